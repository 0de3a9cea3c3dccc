// The field editor as a step: a get placed on the headless console, then
// keys fed straight to the editor, checking buffer, cursor, bell and the
// stored variable.
#include <gtest/gtest.h>

#include <vector>

#include "field_editor.h"
#include "platform/keys.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"
#include "variable_support.h"

namespace {

namespace keys = platform::keys;

// Keys as the reading hands them on: translated codes, typed characters.
// Del comes as Ctrl-G, Ins as Ctrl-V, Home and End as Ctrl-K and Ctrl-O,
// Left and Right as Ctrl-S and Ctrl-D, the word keys as Ctrl-A and Ctrl-F.
std::vector<uint8_t> Typed(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// One row of the table tests: the get to place, the keys to feed it and what must be left
// afterwards. Rows are filled by position, so a new field has to go in at the same place in every
// table.
struct Case {
  const char* name;
  uint8_t type;
  uint8_t width;
  uint8_t decimals;
  const char* picture;  // nullptr: none
  const char* initial;
  bool insert;
  std::vector<uint8_t> keys;
  // Compared at full width, so trailing blanks count: "ab" in a field of 5 is written "ab   ".
  const char* buffer;  // expected edit buffer
  // Counted from 0 and not confined to the field: Left in the first column gives -1, and Right or
  // typing in the last column gives the width.
  int cursor;          // expected cursor offset
  int bells;           // refused keys
  // This can differ from the buffer: a byte get still shows "999" while 255 is stored.
  const char* stored;  // expected variable after storing; nullptr: not checked
};

// Run does the whole work of a table row and leaves the get, the rules and the edit state in the
// members, so a test can look further at them after the call. It can be called repeatedly, since
// it clears the gets and resets the variables and the edit state first.
class Editor : public testing_support::FormsLayer {
 protected:
  // Places the get and runs the keys through the editor.
  void Run(const Case& c) {
    // The rows share the expectations below, so this name is what tells which row a failure
    // belongs to.
    SCOPED_TRACE(c.name);
    // With the list emptied, the get placed below is the only one, and GetAt(GetCount()) finds it.
    forms::ClearGets();
    vars_ = testing_support::Variables{};
    vars_.Set(c.type, c.initial);
    forms::SayGet(10, 5, "", vars_.For(c.type), c.type, c.width, c.decimals);
    // The picture names no get and follows directly on SayGet. It has to be in place before
    // BeginEdit, because it decides templates, literals and choices.
    if (c.picture != nullptr) forms::PICTURE(c.picture);
    get_ = forms::GetAt(forms::GetCount());
    // A failed assertion here leaves Run only; the calling loop goes on with its next row.
    ASSERT_NE(get_, nullptr);
    // The rules follow the national style in force now, so a test that wants another style must
    // set it before calling Run.
    rules_ = forms::CurrentRules();
    state_ = forms::EditState{};
    forms::BeginEdit(*get_, rules_, state_);
    // Set after BeginEdit, so that the row's choice holds whatever BeginEdit put into the state.
    state_.insert = c.insert;
    int bells = 0;
    // Zero stands for no key yet. The editor is told the key before the current one, and a refused
    // key counts as previous too.
    uint8_t previous = 0;
    for (uint8_t key : c.keys) {
      // Run before each key so that the key acts on a position that can be edited. It is not run
      // after the last key: when "0230" leaves a date's cursor on 6, typing itself has stepped
      // over the slash at offset 5.
      forms::SkipLiterals(*get_, state_);
      forms::KeyEffect effect = forms::EditKey(*get_, rules_, state_, key, previous);
      if (effect.bell) ++bells;
      previous = key;
      // No key may lengthen or shorten the buffer: what insert pushes out is lost, and what a
      // deletion frees is filled with blanks.
      EXPECT_EQ(state_.buffer.size(), get_->width);
    }
    EXPECT_EQ(state_.buffer, c.buffer);
    EXPECT_EQ(state_.cursor, c.cursor);
    EXPECT_EQ(bells, c.bells);
    // Storing is a step of its own, done here only for rows that name a stored value.
    if (c.stored != nullptr) {
      forms::StoreBuffer(*get_, rules_, state_.buffer);
      EXPECT_EQ(vars_.Get(c.type), c.stored);
    }
  }

  // Holds the variable the get edits, so it has to live as long as the get is in use.
  testing_support::Variables vars_;
  forms::GetEntry* get_ = nullptr;
  forms::EditRules rules_;
  forms::EditState state_;
};

// The path is 7 characters and the padding 38, together the 45 columns of the field. It is a named
// string because the row keeps only a pointer to its characters.
const std::string kBbs = std::string("D:\\bbs\\") + std::string(38, ' ');

// The word keys depend on where they start. In "one two six", End goes to offset 10 and word left
// then to 4, past the start of "six"; from the blank after "two" it goes to the start of "two"
// itself. Word right with no further word stops on the last letter, offset 6 in "one two". Ctrl-T
// in "two" leaves the blanks on both sides, and on blanks it removes the whole run.
TEST_F(Editor, KeysInsideTheField) {
  // A number is typed from the left over what is there and aligned later: "3" in a real get gives
  // "3   0.00", and the point turns that into "    3.00" with the cursor on 6, the first decimal.
  // Literals divide a field, so Del at the start of "12-34" gives "2 -34", and inserting 9 gives
  // "91-34", the 2 being lost at the hyphen.
  const Case cases[] = {
      {"@! overwrite upper-cases the typed character only", forms::kString, 45, 0, "@!",
       "c:\\bbs\\", false, Typed("d"), kBbs.c_str(), 1, 0, kBbs.c_str()},
      {"insert pushes the run right", forms::kString, 5, 0, nullptr, "abcde", true, Typed("X"),
       "Xabcd", 1, 0, "Xabcd"},
      {"Del at the first column", forms::kString, 5, 0, nullptr, "abcde", false, {keys::kCtrlG},
       "bcde ", 0, 0, "bcde "},
      {"Backspace at the first column", forms::kString, 5, 0, nullptr, "abcde", false,
       {keys::kBackspace}, "abcde", 0, 0, nullptr},
      {"Backspace deletes left", forms::kString, 5, 0, nullptr, "abcde", false,
       {keys::kCtrlD, keys::kCtrlD, keys::kBackspace}, "acde ", 1, 0, nullptr},
      {"Ctrl-Y on the third column", forms::kString, 5, 0, nullptr, "abcde", false,
       {keys::kCtrlD, keys::kCtrlD, keys::kCtrlY}, "ab   ", 2, 0, "ab   "},
      {"End after the text", forms::kString, 5, 0, nullptr, "ab", false, {keys::kCtrlO}, "ab   ", 2,
       0, nullptr},
      {"End in a blank field", forms::kString, 5, 0, nullptr, "", false, {keys::kCtrlO}, "     ", 0,
       0, nullptr},
      {"End in a full field stays on the last column", forms::kString, 5, 0, nullptr, "abcde",
       false, {keys::kCtrlO}, "abcde", 4, 0, nullptr},
      {"Home", forms::kString, 5, 0, nullptr, "abcde", false,
       {keys::kCtrlD, keys::kCtrlD, keys::kCtrlD, keys::kCtrlK}, "abcde", 0, 0, nullptr},
      {"Left before the field column", forms::kString, 5, 0, nullptr, "abcde", false,
       {keys::kCtrlS}, "abcde", -1, 0, nullptr},
      {"Right past the last column", forms::kString, 2, 0, nullptr, "ab", false,
       {keys::kCtrlD, keys::kCtrlD}, "ab", 2, 0, nullptr},
      {"typing the last position moves past it", forms::kString, 2, 0, nullptr, "", false,
       Typed("xy"), "xy", 2, 0, "xy"},
      {"word right", forms::kString, 11, 0, nullptr, "one two six", false, {keys::kCtrlF},
       "one two six", 4, 0, nullptr},
      {"word right without a further word", forms::kString, 9, 0, nullptr, "one two", false,
       {keys::kCtrlF, keys::kCtrlF}, "one two  ", 6, 0, nullptr},
      {"word left", forms::kString, 11, 0, nullptr, "one two six", false,
       {keys::kCtrlO, keys::kCtrlA}, "one two six", 4, 0, nullptr},
      {"word left to the field column", forms::kString, 11, 0, nullptr, "one two six", false,
       {keys::kCtrlF, keys::kCtrlA}, "one two six", 0, 0, nullptr},
      {"word left from the blank after a word goes to that word", forms::kString, 10, 0, nullptr,
       "one two", false, {keys::kCtrlO, keys::kCtrlA}, "one two   ", 4, 0, nullptr},
      {"word left from further blanks goes to the same word", forms::kString, 10, 0, nullptr,
       "one two", false, {keys::kCtrlO, keys::kCtrlD, keys::kCtrlA}, "one two   ", 4, 0, nullptr},
      {"Ctrl-T deletes the word", forms::kString, 11, 0, nullptr, "one two six", false,
       {keys::kCtrlF, keys::kCtrlT}, "one  six   ", 4, 0, nullptr},
      {"Ctrl-T on blanks deletes the blanks", forms::kString, 8, 0, nullptr, "ab   cd", false,
       {keys::kCtrlD, keys::kCtrlD, keys::kCtrlT}, "abcd    ", 2, 0, nullptr},
      {"Ctrl-U brings the variable back", forms::kString, 5, 0, nullptr, "abcde", false,
       {keys::kCtrlG, keys::kCtrlG, keys::kCtrlD, keys::kCtrlU}, "abcde", 0, 0, "abcde"},
      {"character get with decimals stores trimmed", forms::kString, 6, 1, nullptr, "", false,
       {keys::kCtrlD, 'a', 'b'}, " ab   ", 3, 0, "ab"},
      {"byte 999 refuses a letter", forms::kByte, 3, 0, "999", "0", false, Typed("a"), "  0", 0, 1,
       "0"},
      {"byte 999 takes a digit", forms::kByte, 3, 0, "999", "0", false, Typed("7"), "7 0", 1, 0,
       "7"},
      {"word 12 right-aligned on Enter", forms::kWord, 5, 0, nullptr, "0", false,
       {'1', '2', keys::kEnter}, "   12", 2, 0, "12"},
      {"no alignment after Home", forms::kWord, 5, 0, nullptr, "0", false,
       {'1', '2', keys::kCtrlK, keys::kEnter}, "   12", 0, 0, "12"},
      {"integer minus", forms::kInteger, 6, 0, nullptr, "0", false, {'-', '4', keys::kEnter},
       "    -4", 2, 0, "-4"},
      {"byte stores clamped", forms::kByte, 3, 0, nullptr, "0", false, {'9', '9', '9'}, "999", 3, 0,
       "255"},
      {"shortint stores clamped", forms::kShortInt, 4, 0, nullptr, "0", false, {'-', '9', '9', '9'},
       "-999", 4, 0, "-128"},
      {"real 3 then the point", forms::kReal, 8, 2, nullptr, "0", false, Typed("3."), "    3.00",
       6, 0, "3.00"},
      {"real decimals after the point", forms::kReal, 8, 2, nullptr, "0", false, Typed("12.5"),
       "   12.50", 7, 0, "12.50"},
      {"real minus before a zero integer part", forms::kReal, 8, 2, nullptr, "0", false,
       Typed("-."), "   -0.00", 6, 0, nullptr},
      {"real minus refused inside the number", forms::kReal, 8, 2, nullptr, "0", false,
       Typed("3-"), "3   0.00", 1, 1, nullptr},
      {"real point refused without decimals", forms::kReal, 5, 0, nullptr, "0", false, Typed("."),
       "    0", 0, 1, nullptr},
      {"longint", forms::kLongInt, 11, 0, nullptr, "0", false, {'1', '2', '3', keys::kEnter},
       "        123", 3, 0, "123"},
      {"logical t stores true", forms::kLogical, 1, 0, nullptr, "0", false, Typed("t"), "t", 1, 0,
       "1"},
      {"logical q refused", forms::kLogical, 1, 0, nullptr, "0", false, Typed("q"), "N", 0, 1, "0"},
      {"single character", forms::kChar, 1, 0, nullptr, "a", false, Typed("z"), "z", 1, 0, "z"},
      {"password keeps the clear text", forms::kPassword, 5, 0, nullptr, "", false, Typed("ab"),
       "ab   ", 2, 0, "ab   "},
      {"display-only takes no text", forms::kDisplay, 5, 0, nullptr, "abc", false,
       {'x', keys::kCtrlG, keys::kCtrlY, keys::kCtrlD}, "abc  ", 1, 0, "abc"},
      {"K blanks on the first typed character", forms::kString, 5, 0, "@K", "abcde", false,
       Typed("x"), "x    ", 1, 0, nullptr},
      {"K after a cursor key keeps the text", forms::kString, 5, 0, "@K", "abcde", false,
       {keys::kCtrlD, 'x'}, "axcde", 2, 0, nullptr},
      {"E starts after the text", forms::kString, 6, 0, "@E", "ab", false, Typed("c"), "abc   ", 3,
       0, nullptr},
      {"A takes letters and upper-cases", forms::kString, 3, 0, "AAA", "", false, Typed("a1b"),
       "AB ", 2, 1, nullptr},
      {"literals are skipped while typing", forms::kString, 5, 0, "99-99", "", false, Typed("1234"),
       "12-34", 5, 0, "12-34"},
      {"Del stops at the next literal", forms::kString, 5, 0, "99-99", "12-34", false,
       {keys::kCtrlG}, "2 -34", 0, 0, nullptr},
      {"insert stops at the next literal", forms::kString, 5, 0, "99-99", "12-34", true, Typed("9"),
       "91-34", 1, 0, nullptr},
      {"M cycles the choices", forms::kString, 3, 0, "@M Yes;No", "No", false, {' ', ' ', ' '},
       "Yes", 0, 0, "Yes"},
      {"M ignores typing", forms::kString, 3, 0, "@M Yes;No", "Yes", false, {'x', ' '}, "No ", 0, 0,
       nullptr},
      {"Ins toggles insert", forms::kString, 5, 0, nullptr, "abcde", false, {keys::kCtrlV, 'X'},
       "Xabcd", 1, 0, nullptr},
  };
  for (const Case& c : cases) Run(c);
}

// A choice get holds one of its choices: Space picks the next, the cursor
// keys move, and every key that edits text does nothing.
TEST_F(Editor, ChoiceGetsOnlyChoose) {
  // Ctrl-U does not bring the first value back here, as it does in a text get: "No" stays chosen.
  // Enter leaves a chosen number as it stands, "1  ", without aligning it to the right.
  const Case cases[] = {
      {"Del", forms::kString, 3, 0, "@M Yes;No", "Yes", false, {keys::kCtrlG}, "Yes", 0, 0, "Yes"},
      {"Backspace", forms::kString, 3, 0, "@M Yes;No", "Yes", false,
       {keys::kCtrlD, keys::kBackspace}, "Yes", 1, 0, "Yes"},
      {"Ctrl-T", forms::kString, 3, 0, "@M Yes;No", "Yes", false, {keys::kCtrlT}, "Yes", 0, 0,
       "Yes"},
      {"Ctrl-Y", forms::kString, 3, 0, "@M Yes;No", "Yes", false, {keys::kCtrlD, keys::kCtrlY},
       "Yes", 1, 0, "Yes"},
      {"Ctrl-U after a choice", forms::kString, 3, 0, "@M Yes;No", "Yes", false,
       {' ', keys::kCtrlU}, "No ", 0, 0, "No "},
      {"Ins, then a letter", forms::kString, 3, 0, "@M Yes;No", "Yes", false, {keys::kCtrlV, 'N'},
       "Yes", 0, 0, "Yes"},
      {"typed letters and digits", forms::kString, 3, 0, "@M Yes;No", "Yes", false, Typed("No1"),
       "Yes", 0, 0, "Yes"},
      {"cursor keys move", forms::kString, 3, 0, "@M Yes;No", "Yes", false,
       {keys::kCtrlD, keys::kCtrlD, keys::kCtrlS, keys::kCtrlO}, "Yes", 2, 0, nullptr},
      {"Space after the cursor keys", forms::kString, 3, 0, "@M Yes;No", "Yes", false,
       {keys::kCtrlD, keys::kCtrlK, ' '}, "No ", 0, 0, "No "},
      {"a numeric choice get", forms::kByte, 3, 0, "@M 1;2;30", "2", false,
       {keys::kCtrlG, '9', ' ', keys::kCtrlD, keys::kBackspace, keys::kEnter}, "1  ", 1, 0, "1"},
  };
  for (const Case& c : cases) {
    Run(c);
    // These rows start with insert off, so it could be on only if Ctrl-V had switched it, as it
    // does in a text get.
    EXPECT_FALSE(state_.insert) << c.name;
  }
}

TEST_F(Editor, DatesInStyleZero) {
  // Width 0 is enough for a date, as the get takes its width from the template.
  const Case cases[] = {
      {"cursor jumps over the slashes", forms::kDate, 0, 0, nullptr, "", false, Typed("0230"),
       "02/30/  ", 6, 0, nullptr},
      {"letters refused", forms::kDate, 0, 0, nullptr, "", false, Typed("a"), "  /  /  ", 0, 1,
       nullptr},
  };
  for (const Case& c : cases) Run(c);

  // A blank date is valid and stays blank, and a blank year is filled in, here as 26. A
  // half-filled month such as "1 " is refused.
  struct Check {
    const char* text;
    bool valid;
    const char* canonical;
  } checks[] = {
      {"02/30/99", false, nullptr},   {"02/29/00", true, "02/29/00"},
      {"02/29/99", false, nullptr},   {"  /  /  ", true, "  /  /  "},
      {"12/31/  ", true, "12/31/26"}, {"13/01/99", false, nullptr},
      {"00/10/99", false, nullptr},   {"04/31/99", false, nullptr},
      {"04/30/99", true, "04/30/99"}, {"1 /10/99", false, nullptr},
      {"02/28/01", true, "02/28/01"}, {"02/29/04", true, "02/29/04"},
  };
  vars_.text = "";
  forms::SayGet(1, 1, "", vars_.text, forms::kDate, 0, 0);
  // Run has left its last get in the list, so the new one is found by the count and not by 1.
  const forms::GetEntry& date = *forms::GetAt(forms::GetCount());
  EXPECT_EQ(date.templ, "99/99/99");
  for (const Check& c : checks) {
    // A copy, because ValidDateTime writes the completed date back into the buffer it is given.
    std::string buffer = c.text;
    EXPECT_EQ(forms::ValidDateTime(date, forms::CurrentRules(), buffer), c.valid) << c.text;
    // Refused rows have a null canonical text, which must not be compared with a string.
    if (c.valid) {
      EXPECT_EQ(buffer, c.canonical) << c.text;
    }
  }
}

// The style sets the order of the parts and the separator, the century option the length of the
// year. With four year digits, "99  " becomes 2099 and not 1999, blanks become 2026, and three
// digits are refused. 29 February is refused in 1900 and accepted in 2000.
TEST_F(Editor, DatesByStyleAndCentury) {
  struct Check {
    uint8_t style;
    bool century;
    const char* templ;
    const char* text;
    bool valid;
    const char* canonical;
  } checks[] = {
      {3, false, "99-99-99", "31-12-99", true, "31-12-99"},
      {3, false, "99-99-99", "29-02-01", false, nullptr},
      {5, false, "99.99.99", "29.02.00", true, "29.02.00"},
      {5, true, "99.99.9999", "29.02.1900", false, nullptr},
      {5, true, "99.99.9999", "29.02.2000", true, "29.02.2000"},
      {5, true, "99.99.9999", "01.03.99  ", true, "01.03.2099"},
      {5, true, "99.99.9999", "01.03.    ", true, "01.03.2026"},
      {5, true, "99.99.9999", "01.03.199 ", false, nullptr},
      {0, true, "99/99/9999", "12/31/1999", true, "12/31/1999"},
      {1, false, "99.99.99", "99.12.31", true, "99.12.31"},
      {1, true, "9999.99.99", "2000.02.29", true, "2000.02.29"},
      {1, true, "9999.99.99", "1999.02.29", false, nullptr},
      // style 7 shows "/" in its template but writes "."
      {7, false, "99/99/99", "31/12/99", true, "31.12.99"},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.text);
    // Style and century are set before the get is placed, since its template and width must
    // already follow them.
    errors::SetNationalStyle(c.style);
    forms::Options.century = c.century;
    forms::ClearGets();
    vars_.text = "";
    forms::SayGet(1, 1, "", vars_.text, forms::kDate, 0, 0);
    const forms::GetEntry& date = *forms::GetAt(1);
    EXPECT_EQ(date.templ, c.templ);
    EXPECT_EQ(date.width, std::string(c.templ).size());
    std::string buffer = c.text;
    EXPECT_EQ(forms::ValidDateTime(date, forms::CurrentRules(), buffer), c.valid);
    if (c.valid) {
      EXPECT_EQ(buffer, c.canonical);
    }
  }
}

// Blanks count as zeros, wherever they stand: "1 : 5" becomes "10:05", and an empty time becomes
// all zeros. Picture "H" lets a five-column time such as "75:00" pass, which is refused without
// it; the eight-column form takes 99 in its first part even so.
TEST_F(Editor, Times) {
  struct Check {
    uint8_t width;
    const char* picture;
    const char* text;
    bool valid;
    const char* canonical;
  } checks[] = {
      {5, nullptr, "75:00", false, nullptr}, {5, "H", "75:00", true, "75:00"},
      {5, nullptr, "59:59", true, "59:59"},  {5, nullptr, "12:60", false, nullptr},
      {5, nullptr, "1 : 5", true, "10:05"},  {8, nullptr, "99:59:59", true, "99:59:59"},
      {8, nullptr, "23:60:00", false, nullptr}, {8, nullptr, "  :  :  ", true, "00:00:00"},
      {5, "H", "  :  ", true, "00:00"},       {5, nullptr, "7 :60", false, nullptr},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.text);
    forms::ClearGets();
    vars_.text = "";
    forms::SayGet(1, 1, "", vars_.text, forms::kTime, c.width, 3);
    if (c.picture != nullptr) forms::PICTURE(c.picture);
    const forms::GetEntry& time = *forms::GetAt(1);
    // The width chooses between the two templates: 5 columns for two parts, 8 for three.
    EXPECT_EQ(time.templ, c.width == 5 ? "99:99" : "99:99:99");
    std::string buffer = c.text;
    EXPECT_EQ(forms::ValidDateTime(time, forms::CurrentRules(), buffer), c.valid);
    // A refused time is left as it was typed.
    EXPECT_EQ(buffer, c.valid ? c.canonical : c.text);
  }
}

TEST_F(Editor, NationalDecimalPoint) {
  // Set before Run, which reads the rules anew for each row. The comma appears only in the buffer;
  // the stored number reads "3.50" as before.
  errors::SetNationalStyle(5);  // "," as decimal point, "." between thousands
  const Case cases[] = {
      {"real with the comma", forms::kReal, 8, 2, nullptr, "0", false, Typed("3,5"), "    3,50",
       7, 0, "3.50"},
      {"the dot is refused", forms::kReal, 8, 2, nullptr, "0", false, Typed("3."), "3   0,00", 1,
       1, nullptr},
      {"logical J", forms::kLogical, 1, 0, nullptr, "0", false, Typed("j"), "j", 1, 0, "1"},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(Editor, TextToNumberRules) {
  // Both sets of rules are taken as values, one on each side of the change of style, so the same
  // text can be read under either.
  forms::EditRules dot = forms::CurrentRules();
  errors::SetNationalStyle(5);
  forms::EditRules comma = forms::CurrentRules();
  struct Whole {
    const char* text;
    int32_t value;
  } wholes[] = {
      {"", 0}, {"  42", 42}, {" + 42", 42}, {"1,234", 1234}, {"$12", 12}, {"12 34", 12},
      {"12x4", 12}, {"-7", -7}, {"99999", 32767}, {"-99999", -32768}, {"abc", 0},
  };
  // Reading stops at the first character that does not fit, so "12x4" and "12 34" both give 12,
  // while "$" and the thousands separator are passed over. Results are held to 16 bits: 99999
  // gives 32767.
  for (const Whole& w : wholes) EXPECT_EQ(forms::WholeValue(w.text, dot), w.value) << w.text;
  struct Real {
    const char* text;
    double dot_value, comma_value;
  } reals[] = {
      {"3.25", 3.25, 325},     {"3,25", 325, 3.25}, {" -.5", -0.5, -5}, {"$1,000.5", 1000.5, 1.0005},
      {"+ -2", -2, -2},        {"7.", 7, 7},        {"", 0, 0},         {"1.2.3", 1.2, 123},
  };
  for (const Real& r : reals) {
    EXPECT_DOUBLE_EQ(forms::RealValue(r.text, dot), r.dot_value) << r.text;
    // With the comma as decimal point the dot only separates thousands: "3.25" is 325, and
    // "$1,000.5" is read as 1,0005, that is 1.0005. A second decimal point ends the number, so
    // "1.2.3" is 1.2 under the dot rules but 123 here.
    EXPECT_DOUBLE_EQ(forms::RealValue(r.text, comma), r.comma_value) << r.text;
  }
  // Held to 32 bits in the same way; a fraction is cut off, not rounded, so "-12.9" gives -12.
  EXPECT_EQ(forms::LongValue("3000000000", dot), 2147483647);
  EXPECT_EQ(forms::LongValue("-12.9", dot), -12);
}

}  // namespace
