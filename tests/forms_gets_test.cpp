// The get table: placing gets with their type's width, range and template,
// pictures, hot keys, painting, the limits and the errors of placing.
#include <gtest/gtest.h>

#include "forms_internal.h"
#include "platform/keys.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"
#include "variable_support.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using headless::CursorCol;
using headless::CursorRow;
using headless::RowAttrs;
using headless::RowText;
using testing_support::ExitStatusOf;
using testing_support::Row;

// Places form fields with SayGet and reads back what came of them: the table entry, the text and
// attributes on the headless console, or the error variables. PICTURE and SetValid name no get and
// act on the one placed last, so each has to follow its SayGet directly. The table, the colors,
// ErrorCode and TrapErrors are shared state, so looped cases clear or reset what they depend on.
// With TrapErrors off a refusal is only recorded; with it on the program ends with the error as
// its exit status.
class GetTable : public testing_support::FormsLayer {
 protected:
  // Gets are numbered from 1, so the count is also the last get's number. The result is
  // dereferenced unchecked: call it only when a get has been placed.
  const forms::GetEntry& Last() { return *forms::GetAt(forms::GetCount()); }

  // Gets are bound to these variables, which as fixture members last for the whole test body.
  testing_support::Variables vars_;
};

// Does nothing; the tests only compare its address with the routine the table hands back.
void NoRoutine() {}

TEST_F(GetTable, CharacterGetOfTheConfigurationForm) {
  ui::SetColors(4, 15, 4, 15);
  vars_.text = "C:\\BBS\\";
  forms::SayGet(28, 12, "", vars_.text, forms::kString, 45, 0);
  const forms::GetEntry& g = Last();
  EXPECT_EQ(g.field_col, 28);
  // 28 + 45 - 1 = 72: columns count from 1 and last_col is still inside the field.
  EXPECT_EQ(g.last_col, 72);
  EXPECT_EQ(g.number, 1);
  EXPECT_EQ(g.function, forms::kNoFunction);
  EXPECT_FALSE(g.range);
  // RowText counts from 0, so column 28 is index 27. The 7 characters of the path are padded with
  // 38 blanks to the width of 45.
  EXPECT_EQ(RowText(12).substr(27, 45), "C:\\BBS\\" + std::string(38, ' '));
  std::vector<uint8_t> attrs = RowAttrs(12);
  EXPECT_EQ(attrs[26], 7);
  // 116 is 7 * 16 + 4: foreground 4 on background 7, the low three bits of the 15 given to
  // SetColors. The cells on either side, 26 and 72, keep attribute 7.
  for (int c = 27; c < 72; ++c) EXPECT_EQ(attrs[static_cast<std::size_t>(c)], 116) << c;
  EXPECT_EQ(attrs[72], 7);
  EXPECT_EQ(CursorCol(), 74);
  EXPECT_EQ(CursorRow(), 12);

  forms::PICTURE("@!");
  // A function alone repeats its symbol over the whole width. The reference g still points at the
  // entry, so it shows what PICTURE changed.
  EXPECT_EQ(g.templ, std::string(45, '!'));
  EXPECT_EQ(g.function, '!');
  EXPECT_EQ(g.last_col, 72);
}

TEST_F(GetTable, PromptComesBeforeTheField) {
  vars_.text = "abc";
  // Width 0 asks for the default width. The six letters of the prompt start at column 10, which
  // puts the field at 16.
  forms::SayGet(10, 3, "Prompt", vars_.text, forms::kString, 0, 0);
  EXPECT_EQ(Row(3), std::string(9, ' ') + "Promptabc");
  EXPECT_EQ(Last().prompt_col, 10);
  EXPECT_EQ(Last().field_col, 16);
  EXPECT_EQ(Last().width, 3);  // the variable's current length
}

// A range end is the type's limit or the largest number the width holds, whichever is nearer zero.
// An integer of width 5 gets -9999, as the sign takes a column, but 32767, as 99999 is beyond the
// type. At the narrowest widths listed no range is set.
TEST_F(GetTable, WidthsRangesAndTemplatesByType) {
  struct Case {
    uint8_t type;
    uint8_t width;
    uint8_t decimals;
    int expect_width;
    const char* low;  // "" no range
    const char* high;
    // An empty string differs from nullptr: a real of width 0 has a template, but one without
    // characters.
    const char* templ;  // nullptr none
  } cases[] = {
      {forms::kByte, 0, 0, 3, "0", "255", nullptr},
      {forms::kByte, 2, 0, 2, "0", "99", nullptr},
      {forms::kByte, 1, 0, 1, "", "", nullptr},
      {forms::kWord, 0, 0, 5, "0", "65535", nullptr},
      {forms::kWord, 3, 0, 3, "0", "999", nullptr},
      {forms::kWord, 7, 0, 7, "0", "65535", nullptr},
      {forms::kWord, 1, 0, 1, "", "", nullptr},
      {forms::kInteger, 0, 0, 6, "-32768", "32767", nullptr},
      {forms::kInteger, 5, 0, 5, "-9999", "32767", nullptr},
      {forms::kInteger, 4, 0, 4, "", "", nullptr},
      {forms::kShortInt, 0, 0, 3, "-99", "127", nullptr},
      {forms::kShortInt, 4, 0, 4, "-128", "127", nullptr},
      {forms::kShortInt, 2, 0, 2, "", "", nullptr},
      {forms::kLongInt, 0, 0, 11, "-2147483648", "2147483647", nullptr},
      {forms::kLongInt, 10, 0, 10, "-999999999", "2147483647", nullptr},
      {forms::kLongInt, 9, 0, 9, "", "", nullptr},
      {forms::kLogical, 7, 0, 1, "", "", nullptr},
      {forms::kChar, 0, 0, 1, "", "", nullptr},
      {forms::kReal, 8, 2, 8, "", "", "#####.##"},
      {forms::kReal, 5, 0, 5, "", "", "#####"},
      {forms::kReal, 0, 0, 0, "", "", ""},
      {forms::kDate, 3, 0, 8, "", "", "99/99/99"},
      {forms::kTime, 5, 0, 5, "", "", "99:99"},
      {forms::kTime, 0, 0, 8, "", "", "99:99:99"},
      {forms::kTime, 6, 0, 8, "", "", "99:99:99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " width " << int(c.width));
    forms::ClearGets();
    // For picks the variable whose layout suits the type; SayGet refuses any other.
    forms::SayGet(1, 1, "", vars_.For(c.type), c.type, c.width, c.decimals);
    // Has to stop the test on failure, because Last() would go on to dereference a get that is not
    // there.
    ASSERT_EQ(forms::GetCount(), 1);
    const forms::GetEntry& g = Last();
    EXPECT_EQ(g.width, c.expect_width);
    EXPECT_EQ(g.last_col, g.field_col + c.expect_width - 1);
    EXPECT_EQ(g.range, std::string(c.low) != "");
    EXPECT_EQ(g.range_low, c.low);
    EXPECT_EQ(g.range_high, c.high);
    EXPECT_EQ(g.has_template, c.templ != nullptr);
    if (c.templ != nullptr) {
      EXPECT_EQ(g.templ, c.templ);
    }
  }
}

TEST_F(GetTable, NationalPointAndDateStyleInTemplates) {
  // The template is built while the get is placed, so style and century must be set before SayGet.
  errors::SetNationalStyle(4);
  forms::SayGet(1, 1, "", vars_.real, forms::kReal, 8, 2);
  EXPECT_EQ(Last().templ, "#####,##");
  errors::SetNationalStyle(3);
  forms::SayGet(1, 2, "", vars_.text, forms::kDate, 0, 0);
  EXPECT_EQ(Last().templ, "99-99-99");
  EXPECT_EQ(Last().width, 8);
  forms::Options.century = true;
  forms::SayGet(1, 3, "", vars_.text, forms::kDate, 0, 0);
  EXPECT_EQ(Last().templ, "99-99-9999");
  // The four-digit year adds two columns to the usual 8.
  EXPECT_EQ(Last().width, 10);
}

TEST_F(GetTable, PaintedValues) {
  struct Case {
    const char* name;
    std::function<void()> place;
    const char* shown;
  };
  testing_support::Variables& v = vars_;
  v.text = "";
  // Stars stand for a number too wide for its field: 200 needs three columns and has two. A
  // password shows a star up to its last nonblank character, inner blanks included. A template
  // literal covers the character beneath it, so the 4 of 1234567 gives way to the dash.
  const Case cases[] = {
      {"byte 200 in width 2", [&] { v.byte = 200; forms::SayGet(1, 1, "", v.byte, forms::kByte, 2, 0); }, "**"},
      {"shortint -5 in width 3", [&] { v.shortint = -5; forms::SayGet(1, 1, "", v.shortint, forms::kShortInt, 3, 0); }, " -5"},
      {"word 0", [&] { v.word = 0; forms::SayGet(1, 1, "", v.word, forms::kWord, 5, 0); }, "    0"},
      {"real 0 with Z", [&] {
         v.real = core::Real48::FromDouble(0);
         forms::SayGet(1, 1, "", v.real, forms::kReal, 8, 2);
         // The picture comes after SayGet has painted the zero, so blanks here mean that PICTURE
         // painted the field again.
         forms::PICTURE("@Z");
       }, "        "},
      {"real 3.5", [&] { v.real = core::Real48::FromDouble(3.5); forms::SayGet(1, 1, "", v.real, forms::kReal, 8, 2); }, "    3.50"},
      {"byte 0 with Z", [&] { v.byte = 0; forms::SayGet(1, 1, "", v.byte, forms::kByte, 3, 0); forms::PICTURE("@Z"); }, "   "},
      {"logical true", [&] { v.byte = 1; forms::SayGet(1, 1, "", v.byte, forms::kLogical, 1, 0); }, "Y"},
      {"logical false", [&] { v.byte = 0; forms::SayGet(1, 1, "", v.byte, forms::kLogical, 1, 0); }, "N"},
      {"password", [&] { v.text = "ab c  "; forms::SayGet(1, 1, "", v.text, forms::kPassword, 0, 0); }, "****  "},
      {"template literals", [&] { v.text = "1234567"; forms::SayGet(1, 1, "", v.text, forms::kString, 7, 0); forms::PICTURE("999-9999"); forms::PaintInactive(*forms::GetAt(1)); }, "123-567"},
      {"time literals", [&] { v.text = ""; forms::SayGet(1, 1, "", v.text, forms::kTime, 5, 0); }, "  :  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forms::ClearGets();
    // The dots make a column that was never painted differ from one painted blank, and wipe out
    // the previous case.
    ui::SayAt(1, 1, std::string(20, '.'));
    c.place();
    EXPECT_EQ(RowText(1).substr(0, std::string(c.shown).size()), c.shown);
  }
}

TEST_F(GetTable, PictureFunctions) {
  vars_.text = "abc";
  forms::SayGet(5, 1, "", vars_.text, forms::kString, 10, 0);
  const forms::GetEntry& g = Last();
  struct Case {
    const char* picture;
    const char* templ;
    uint8_t function;
    int last_col;
    bool required;
  } cases[] = {
      {"@!", "!!!!!!!!!!", '!', 14, false},
      {"@X", "XXXXXXXXXX", 'X', 14, false},
      {"@R", "", 'R', 14, true},
      {"@r 999", "999", 'r', 7, true},
      {"@K", "", 'K', 14, false},
      {"@m Yes;No  ", "Yes;No;", 'M', 14, false},
      {"@! AAA", "AAA", '!', 7, false},
      {"99-99", "99-99", forms::kNoFunction, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // All cases reuse one get, and a picture without a function sets none, so the marks of the
    // previous case are taken off first. 14 is the unpictured end, 5 + 10 - 1; the template 999
    // moves it to 5 + 3 - 1 = 7.
    forms::GetEntry* e = forms::GetAt(1);
    e->function = forms::kNoFunction;
    e->required = false;
    e->last_col = 14;
    forms::PICTURE(c.picture);
    EXPECT_EQ(g.templ, c.templ);
    EXPECT_EQ(g.function, c.function);
    EXPECT_EQ(g.last_col, c.last_col);
    EXPECT_EQ(g.required, c.required);
  }
}

TEST_F(GetTable, PicturesOfDatesTimesAndReals) {
  forms::SayGet(1, 1, "", vars_.text, forms::kDate, 0, 0);
  // A date keeps its own template whatever function the picture names.
  forms::PICTURE("@!");
  EXPECT_EQ(Last().templ, "99/99/99");
  forms::SayGet(1, 2, "", vars_.text, forms::kTime, 5, 0);
  forms::PICTURE("h");
  // For a time, the picture h is kept in decimals and leaves the template alone.
  EXPECT_EQ(Last().decimals, 1);
  EXPECT_EQ(Last().templ, "99:99");
  forms::SayGet(1, 3, "", vars_.real, forms::kReal, 6, 1);
  forms::PICTURE("@z");
  EXPECT_EQ(Last().function, 'Z');
  EXPECT_EQ(Last().templ, "####.#");
}

TEST_F(GetTable, EmptyTableIgnoresPictureAndValid) {
  // With no get placed there is no last one to change; both calls must return without creating an
  // entry.
  forms::PICTURE("@!");
  forms::SetValid(NoRoutine);
  EXPECT_EQ(forms::GetCount(), 0);
  forms::SayGet(1, 1, "", vars_.text, forms::kString, 5, 0);
  forms::SetValid(NoRoutine);
  EXPECT_EQ(Last().valid, &NoRoutine);
}

TEST_F(GetTable, HotKeysOnlyForFunctionKeyCodes) {
  forms::SetKey(keys::kF2, NoRoutine);
  EXPECT_EQ(forms::HotKey(keys::kF2), &NoRoutine);
  // Setting nullptr takes the routine off the key again.
  forms::SetKey(keys::kF2, nullptr);
  EXPECT_EQ(forms::HotKey(keys::kF2), nullptr);
  // The codes just outside F1 to Alt-F10 name no function key.
  const uint8_t below_f1 = keys::kF1 - 1, above_alt_f10 = keys::AltF(10) + 1;
  forms::SetKey(below_f1, NoRoutine);
  forms::SetKey(above_alt_f10, NoRoutine);
  EXPECT_EQ(forms::HotKey(below_f1), nullptr);
  EXPECT_EQ(forms::HotKey(above_alt_f10), nullptr);
  // Alt-F10 itself is the last code accepted.
  forms::SetKey(keys::AltF(10), NoRoutine);
  EXPECT_EQ(forms::HotKey(keys::AltF(10)), &NoRoutine);
}

TEST_F(GetTable, The129thGetIsNotPlaced) {
  for (int i = 0; i < forms::kMaxGets; ++i) forms::SayGet(1, 2, "", vars_.byte, forms::kByte, 3, 0);
  EXPECT_EQ(forms::GetCount(), 128);
  EXPECT_EQ(Last().number, 128);
  // The message appears at the position of the refused get, column 30 of row 20, hence the 29
  // blanks before it.
  forms::SayGet(30, 20, "", vars_.byte, forms::kByte, 3, 0);
  EXPECT_EQ(forms::GetCount(), 128);
  EXPECT_EQ(Row(20), std::string(29, ' ') + "Too many GETs");
  forms::ClearGets();
  EXPECT_EQ(forms::GetCount(), 0);
}

TEST_F(GetTable, RefusedTypesAndVariables) {
  struct Case {
    uint8_t type;
    const char* message;
  } cases[] = {
      {forms::kMemo, "Memo unit not linked into program. [SayGet]"},
      {forms::kUndefined, "\"_UNDEFINED\" field type specified [SayGet]"},
      {15, "\"_UNDEFINED\" field type specified [SayGet]"},
  };
  errors::TrapErrors = false;
  for (const Case& c : cases) {
    // Cleared for each case, so that a code left by the one before cannot pass for a new refusal.
    errors::ErrorCode = 0;
    forms::SayGet(1, 1, "", vars_.longint, c.type, 4, 0);
    EXPECT_EQ(errors::ErrorCode, 220);
    EXPECT_EQ(errors::ErrorMessage, c.message);
    EXPECT_EQ(forms::GetCount(), 0);
  }
  // A variable of another layout than the type's.
  errors::ErrorCode = 0;
  // One byte of storage cannot take a four-byte longint; in the next call a longint is not a short
  // string.
  forms::SayGet(1, 1, "", vars_.byte, forms::kLongInt, 4, 0);
  EXPECT_EQ(errors::ErrorCode, 220);
  forms::SayGet(1, 1, "", vars_.longint, forms::kString, 4, 0);
  EXPECT_EQ(forms::GetCount(), 0);
  errors::TrapErrors = true;
  // The same refusal with trapping on ends the program, with 220 as its status.
  EXPECT_EQ(ExitStatusOf([&] { forms::SayGet(1, 1, "", vars_.longint, forms::kMemo, 4, 0); }), 220);
}

TEST_F(GetTable, ShortHeapRefusesTheGet) {
  errors::TrapErrors = false;
  // An entry takes 73 bytes: a block of that size is not enough, one more is.
  headless::SetLargestFreeBlock(73);
  forms::SayGet(20, 7, "", vars_.text, forms::kString, 5, 0);
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[SayGet]");
  EXPECT_EQ(forms::GetCount(), 0);
  headless::SetLargestFreeBlock(74);
  errors::ErrorCode = 0;
  forms::SayGet(20, 7, "", vars_.text, forms::kString, 5, 0);
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(forms::GetCount(), 1);
  forms::ClearGets();
  // Ample memory again, so that placing succeeds and only the picture runs short.
  headless::SetLargestFreeBlock(1 << 20);
  forms::SayGet(20, 7, "", vars_.text, forms::kString, 5, 0);
  // Four bytes are too few for the template of five exclamation marks. The get itself stays in the
  // table, without a template.
  headless::SetLargestFreeBlock(4);
  errors::ErrorCode = 0;
  forms::PICTURE("@!");
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[PICTURE]");
  EXPECT_FALSE(Last().has_template);
  errors::TrapErrors = true;
}

TEST_F(GetTable, StringWidthStaysWithinTheVariable) {
  // The string is empty but has a capacity of 4: an explicit width of 45 is cut to the capacity,
  // not to the current length.
  core::ShortString<4> small{};
  forms::SayGet(1, 1, "", small, forms::kString, 45, 0);
  EXPECT_EQ(Last().width, 4);
  EXPECT_EQ(Last().last_col, 4);
}

TEST_F(GetTable, RowFirstPositions) {
  ui::RowFirst = true;
  forms::SayGet(4, 9, "", vars_.text, forms::kString, 3, 0);  // row 4, column 9 from 0
  // Switched back before the checks, as the setting is global; the entry already holds its
  // position, counted from 1.
  ui::RowFirst = false;
  EXPECT_EQ(Last().row, 5);
  EXPECT_EQ(Last().field_col, 10);
}

TEST_F(GetTable, LevelsNestToSix) {
  errors::TrapErrors = false;
  for (int level = 2; level <= forms::kMaxLevels; ++level) {
    // Each new level starts with an empty table of its own.
    forms::PushGetLevel();
    EXPECT_EQ(forms::GetLevel(), level);
    EXPECT_EQ(forms::GetCount(), 0);
  }
  // A seventh level is refused and the sixth stays current.
  forms::PushGetLevel();
  EXPECT_EQ(forms::GetLevel(), 6);
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(errors::ErrorMessage, "Attempting to nest GETS beyond 6 levels [ReadGets]");
  for (int level = 5; level >= 1; --level) {
    forms::PopGetLevel();
    EXPECT_EQ(forms::GetLevel(), level);
  }
  forms::PopGetLevel();  // level 1 stays
  EXPECT_EQ(forms::GetLevel(), 1);
  // Too little memory for another level: the level stays at 1 and the message names the one that
  // could not be opened. The code changes from the earlier 220 to 217, so it belongs to this call.
  headless::SetLargestFreeBlock(511);
  forms::PushGetLevel();
  EXPECT_EQ(forms::GetLevel(), 1);
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "Preparing for level 2 of nested GETS [ReadGets]");
  errors::TrapErrors = true;
}

TEST_F(GetTable, EndOfProgramGivesTheCursorShapeBack) {
  forms::SayGet(1, 1, "", vars_.text, forms::kString, 5, 0);
  // Differs from the 6 to 7 expected after the exit, so the check fails if ending the program
  // leaves the shape alone.
  platform::SetCursorShape(4, 7);
  EXPECT_EQ(ExitStatusOf([] { platform::Exit(0); }), 0);
  uint8_t start, end;
  platform::GetCursorShape(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

}  // namespace
