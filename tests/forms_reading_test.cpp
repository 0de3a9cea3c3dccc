// Readings on the headless console: scripted keys and mouse reports, then
// the variables, LastKey, SGCurrentField and the cells.
#include <gtest/gtest.h>

#include <functional>

#include "field_editor.h"
#include "platform/keys.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using headless::CursorCol;
using headless::CursorRow;
using headless::RowAttrs;
using headless::RowText;
using testing_support::ExitStatusOf;
using testing_support::Row;

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count.
std::string Padded(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

void Key(uint8_t ascii) { headless::PushKey(ascii); }
void Keys(const std::string& s) { headless::PushKeys(s); }
// Extended keys go in by scan code, apart from the plain ones, since the same number can mean
// both: F2's code is also the character '<'.
void Extended(uint8_t scan) { headless::PushExtendedKey(scan); }

// State the routines below leave for the tests.
struct Seen {
  // Counted by InnerForm, Validate, RefuseWithReason and AtMostThousand, so a test should use just
  // one of them.
  int calls = 0;
  int level = 0;
  int max_level = 0;
  std::string row12;
  std::vector<uint8_t> attrs12;
  // What SGBuffer holds once the nested reading is over.
  std::string buffer_after;
  uint8_t inner_last_key = 0;
  // The value SetNextField hands to the reading; set it before the hot key is pressed.
  uint8_t next_field = 0;
  bool refuse_first = false;
  std::string reason;  // what RefuseWithReason says
  // Rows 1 and 12 while a reason showed, and the cursor after it went.
  std::string row1;
  std::vector<uint8_t> attrs1;
  std::string field_row;
  int cursor_col = 0;
  int cursor_row = 0;
} seen;

// Outside the fixture because a hot-key routine takes no arguments.
core::ShortString<10> inner_text{};

// A hot-key routine with a get of its own, read on the nested level.
void InnerForm() {
  ++seen.calls;
  // The level, the row and its attributes are taken before the inner get is placed, so they show
  // what the reading had prepared when it called the routine.
  seen.level = forms::GetLevel();
  seen.row12 = RowText(12);
  seen.attrs12 = RowAttrs(12);
  forms::SayGet(10, 20, "In:", inner_text, forms::kString, 10, 0);
  forms::ReadGets();
  // LastKey now belongs to the inner reading; the outer one sets it again when it ends.
  seen.inner_last_key = forms::LastKey;
  seen.buffer_after = *forms::SGBuffer;
}

// Reads one get of its own and, through F2 again, nests once more.
core::ShortString<3> nest_text[8]{};
// The current level picks both the variable and the row, so no two nested gets share either.
// Element 0 is left to the test's own outer get.
void Nest() {
  // Noted before ReadGets, because that call comes back here through F2 before it returns.
  seen.max_level = std::max(seen.max_level, forms::GetLevel());
  forms::SayGet(1, 2 + forms::GetLevel(), "", nest_text[forms::GetLevel()], forms::kString, 3, 0);
  forms::ReadGets();
}

// The choice takes effect when the field is left, not when the hot key is pressed.
void SetNextField() { forms::SGNextField = seen.next_field; }

// Only ever clears SGValid. The second run is accepted because the flag is true again when the
// routine is called.
void Validate() {
  ++seen.calls;
  if (seen.refuse_first && seen.calls == 1) forms::SGValid = false;
}

// The path check of the configuration form: a backslash at the end.
void ValidatePath() {
  forms::SGValid = true;
  // The buffer comes padded to the field's width, so the blanks go before the last character is
  // looked at.
  std::string text = core::LTrim(core::RTrim(*forms::SGBuffer));
  // "C:\BBS" becomes "C:\BBS\". A text of 44 characters still has room and ends up at 45.
  if (!text.empty() && text.size() < 45 && text.back() != '\\') text += '\\';
  // Reached only by a text that filled all 45 columns without a closing backslash: there is no
  // room to add one, so the field is refused and the buffer left as it was.
  if (text.size() == 45 && text.back() != '\\') {
    forms::SGValid = false;
    return;
  }
  *forms::SGBuffer = Padded(text, 45);
}

// Accepts "OK" only; gives its reason whether it refuses or not.
void RefuseWithReason() {
  ++seen.calls;
  // The buffer is trimmed first, as a short entry is followed by blanks up to the field's width.
  forms::SGValid = core::RTrim(*forms::SGBuffer) == "OK";
  forms::SGMessage = seen.reason;
}
// Queued in the script with PushCall, so it runs in the middle of a reading, while the message is
// still up.
void TakeMessageRow() {
  seen.row1 = Row(1);
  seen.attrs1 = RowAttrs(1);
  seen.field_row = Row(12);
}
void TakeCursor() {
  seen.cursor_col = CursorCol();
  seen.cursor_row = CursorRow();
}

// Leaves the buffer far shorter than the field, to see that the reading pads it and repaints the
// rest.
void Shorten() { *forms::SGBuffer = "Q"; }
// Serves both as a hot key, leaving the field at once, and as a pre_edit routine, passing it
// before a key is read.
void LeaveField() { forms::SGLeaveField = true; }
void Abort() { forms::SGAbort = true; }

// A test scripts the whole input first and then reads, since ReadGets does not return until the
// form is left.
class Reading : public testing_support::FormsLayer {
 protected:
  // Also called inside tests to start afresh between cases. The seen record and the insert mode
  // are globals and would otherwise carry over from the reading before.
  void SetUp() override {
    testing_support::FormsLayer::SetUp();
    seen = Seen{};
    ui::InsertMode = false;
    forms::EscapeOn();
  }

  // The three "@!" fields of the configuration form, red on light grey
  // while inactive and white on blue while read.
  void PlaceForm() {
    // The first pair gives attribute 0x74, or 116, and the second 0x1F, or 31, the two values the
    // tests look for.
    ui::SetColors(4, 15, 15, 1);
    forms::SayGet(28, 12, "", prog_, forms::kString, 45, 0);
    forms::PICTURE("@!");
    forms::SayGet(28, 13, "", ulog_, forms::kString, 45, 0);
    forms::PICTURE("@!");
    forms::SayGet(28, 14, "", drive_, forms::kString, 1, 0);
    forms::PICTURE("@!");
  }

  void Read() {
    // An empty script afterwards proves the reading ended at the expected key and not earlier.
    forms::ReadGets();
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }

  // Reads until the script runs out inside the reading.
  void ReadUntilWaiting() {
    // The exception leaves ReadGets halfway, so the screen, cursor and current field can be
    // examined as the operator would see them. The gets are not cleared this way; call SetUp
    // before another reading.
    EXPECT_THROW(forms::ReadGets(), headless::InputExhausted);
  }

  core::ShortString<45> prog_{};
  core::ShortString<45> ulog_{};
  core::ShortString<1> drive_{};
};

// LastKey reports cursor keys as control codes: Up and Shift-Tab give 5 like Ctrl-E, Left 19, Down
// 24, Right 4. Typing into the field of width 1 fills it, and leaving the last get ends the
// reading with the typed letter as LastKey.
TEST_F(Reading, LeavingTheConfigurationForm) {
  struct Case {
    const char* name;
    std::function<void()> script;
    uint8_t last_key;
    uint8_t current;
  } cases[] = {
      {"Enter through all three", [] { Keys("\r\r\r"); }, 13, 3},
      {"Up in the first", [] { Extended(keys::kUp); }, 5, 1},
      {"Shift-Tab in the first", [] { Extended(keys::kShiftTab); }, 5, 1},
      {"Ctrl-E in the first", [] { Key(keys::kCtrlE); }, 5, 1},
      {"Left on the first column", [] { Extended(keys::kLeft); }, 19, 1},
      {"Down out of the last", [] { Extended(keys::kDown); Extended(keys::kDown); Extended(keys::kDown); }, 24, 3},
      {"Tab out of the last", [] { Keys("\t\t\t"); }, 9, 3},
      {"Right out of the last", [] { Keys("\r\r"); Extended(keys::kRight); }, 4, 3},
      {"typing the width-1 field", [] { Keys("\r\rx"); }, 'x', 3},
      {"PgDn", [] { Extended(keys::kPgDn); }, forms::kLastKeyPgDn, 1},
      {"PgUp in the second", [] { Key('\r'); Extended(keys::kPgUp); }, forms::kLastKeyPgUp, 2},
      {"Ctrl-End", [] { Extended(keys::kCtrlEnd); }, 23, 1},
      {"Ctrl-W", [] { Key(keys::Ctrl('W')); }, 23, 1},
      {"Ctrl-Q", [] { Key(keys::Ctrl('Q')); }, 17, 1},
      {"Esc in the second", [] { Key('\r'); Key(keys::kEsc); }, 27, 2},
      {"End does not leave", [] { Keys("\r\r"); Extended(keys::kEnd); Key('\r'); }, 13, 3},
      {"Ctrl-R back to the first", [] { Keys("\r\r"); Key(keys::kCtrlR); Extended(keys::kUp); }, 5, 1},
      {"Ctrl-C on to the last", [] { Key(keys::kCtrlC); Key('\r'); }, 13, 3},
      {"Down and Up", [] { Extended(keys::kDown); Extended(keys::kUp); Extended(keys::kUp); }, 5, 1},
      {"ignored extended keys", [] { Extended(keys::kCtrlLeft); Extended(keys::Alt('x')); Extended(keys::kF2); Keys("\r\r\r"); }, 13, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for each case because a reading clears its table; the variables keep what the case
    // before stored.
    PlaceForm();
    c.script();
    Read();
    EXPECT_EQ(forms::LastKey, c.last_key);
    EXPECT_EQ(forms::SGCurrentField, c.current);
    EXPECT_EQ(forms::GetCount(), 0);  // the reading clears its table
  }
}

TEST_F(Reading, TypedTextIsStoredWithItsWidth) {
  prog_ = "c:\\bbs\\";
  PlaceForm();
  // Overwrites the "c". The template turns only typed characters into capitals, so "bbs" stays
  // small.
  Key('d');
  Key('\r');
  Keys("abc");
  Key(keys::kEsc);
  Read();
  EXPECT_EQ(prog_.Str(), Padded("D:\\bbs\\", 45));
  EXPECT_EQ(ulog_.Str(), Padded("ABC", 45));  // Esc keeps what was typed
  EXPECT_EQ(forms::LastKey, keys::kEsc);
  EXPECT_EQ(forms::SGCurrentField, 2);
  // The fields keep their text, back in the standard attribute.
  EXPECT_EQ(RowText(12).substr(27, 45), Padded("D:\\bbs\\", 45));
  EXPECT_EQ(RowText(13).substr(27, 45), Padded("ABC", 45));
  // Once the reading is over the field goes from 31 back to 116.
  for (int col = 27; col < 72; ++col) EXPECT_EQ(RowAttrs(13)[static_cast<std::size_t>(col)], 116);
}

TEST_F(Reading, FieldsAreShownActiveWhileRead) {
  prog_ = "abc";
  PlaceForm();
  for (int col = 27; col < 72; ++col) EXPECT_EQ(RowAttrs(12)[static_cast<std::size_t>(col)], 116);
  ReadUntilWaiting();
  // The whole form turns active, not just the get under the cursor, and the cells beside the
  // fields keep their 7.
  for (int row = 12; row <= 13; ++row)
    for (int col = 27; col < 72; ++col) EXPECT_EQ(RowAttrs(row)[static_cast<std::size_t>(col)], 31);
  EXPECT_EQ(RowAttrs(14)[27], 31);
  EXPECT_EQ(RowAttrs(12)[26], 7);
  EXPECT_EQ(RowAttrs(12)[72], 7);
  EXPECT_EQ(CursorCol(), 28);
  EXPECT_EQ(CursorRow(), 12);
  uint8_t start, end;
  platform::GetCursorShape(start, end);
  EXPECT_EQ(start, 6);
}

TEST_F(Reading, InsertAndOverwrite) {
  prog_ = "abc";
  PlaceForm();
  // From column 28 to 29, so the x goes in before the "b" and the cursor ends at 30.
  Extended(keys::kRight);
  Extended(keys::kIns);
  Key('x');
  ReadUntilWaiting();
  EXPECT_TRUE(ui::InsertMode);
  uint8_t start, end;
  platform::GetCursorShape(start, end);
  EXPECT_EQ(start, 4);  // the insert shape
  EXPECT_EQ(Row(12), std::string(27, ' ') + "aXbc");
  EXPECT_EQ(CursorCol(), 30);
}

TEST_F(Reading, EscNeedsEscapeOn) {
  // Undoes the EscapeOn of SetUp. Esc is then ignored, and the three Enters end the form.
  forms::Options.escape_exit = false;
  PlaceForm();
  Key(keys::kEsc);
  Keys("\r\r\r");
  Read();
  EXPECT_EQ(forms::LastKey, keys::kEnter);
}

// Every case ends in get 3, so the number of Enters tells where it began: one from get 3, two from
// get 2, three from get 1. A start beyond the count, 4, falls back to the first get without an
// error, unlike one set during the reading.
TEST_F(Reading, NextFieldStartsTheReading) {
  struct Case {
    uint8_t next;
    const char* keys;
    uint8_t current;
  } cases[] = {{3, "\r", 3}, {4, "\r\r\r", 3}, {2, "\r\r", 3}, {0, "\r\r\r", 3}};
  for (const Case& c : cases) {
    PlaceForm();
    // Set after placing and used up by the reading, which leaves it at 0.
    forms::SGNextField = c.next;
    Keys(c.keys);
    Read();
    EXPECT_EQ(forms::SGCurrentField, c.current) << int(c.next);
    EXPECT_EQ(forms::SGNextField, 0);
  }
}

TEST_F(Reading, HotKeyReadsGetsOfItsOwnOnANestedLevel) {
  forms::SetKey(keys::kF2, InnerForm);
  PlaceForm();
  Keys("ab");
  Extended(keys::kF2);
  // Goes to the inner get, and its Enter ends only the nested reading; the three Enters after it
  // belong to the outer form.
  Keys("xyz\r");
  Keys("\r\r\r");
  Read();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.level, 2);
  // The outer field stays on screen while the routine runs.
  EXPECT_EQ(seen.row12.substr(27, 4), "AB  ");
  EXPECT_EQ(seen.attrs12[27], 31);
  EXPECT_EQ(seen.inner_last_key, 13);
  EXPECT_EQ(seen.buffer_after, Padded("AB", 45));  // SGBuffer is the outer field's again
  EXPECT_EQ(inner_text.Str(), "xyz       ");
  EXPECT_EQ(Row(20), std::string(9, ' ') + "In:xyz");
  EXPECT_EQ(prog_.Str(), Padded("AB", 45));
  EXPECT_EQ(forms::LastKey, keys::kEnter);
  EXPECT_EQ(forms::SGCurrentField, 3);
  EXPECT_EQ(forms::GetLevel(), 1);

  // Without the hot key F2 does nothing; "<" has F2's code but is typed.
  forms::SetKey(keys::kF2, nullptr);
  PlaceForm();
  Extended(keys::kF2);
  Keys("\r\r\r");
  Read();
  EXPECT_EQ(seen.calls, 1);
  forms::SetKey(keys::kF2, InnerForm);
  PlaceForm();
  // Emptied after placing: the reading takes its text from the variable when it starts, or the old
  // "AB" would leave a B behind the "<".
  prog_ = "";
  Keys("<\r\r\r");
  Read();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(prog_.Str(), Padded("<", 45));
}

TEST_F(Reading, NestingFiveTimes) {
  forms::SetKey(keys::kF2, Nest);
  forms::SayGet(1, 2, "", nest_text[0], forms::kString, 3, 0);
  // Five presses lead from level 1 to level 6. Each of the six readings then needs an Enter of its
  // own, the innermost first.
  for (int i = 0; i < 5; ++i) Extended(keys::kF2);
  for (int i = 0; i < 6; ++i) Key('\r');
  Read();
  EXPECT_EQ(seen.max_level, 6);
  EXPECT_EQ(forms::GetLevel(), 1);
  EXPECT_EQ(forms::LastKey, keys::kEnter);
}

TEST_F(Reading, SixthNestingFailsWith220) {
  forms::SetKey(keys::kF2, Nest);
  forms::SayGet(1, 2, "", nest_text[0], forms::kString, 3, 0);
  for (int i = 0; i < 6; ++i) Extended(keys::kF2);
  EXPECT_EQ(ExitStatusOf([] { forms::ReadGets(); }), 220);
  // The refused press never reaches Nest, so the highest level seen stays 6.
  EXPECT_EQ(seen.max_level, 6);
  EXPECT_EQ(Row(4), "Attempting to nest GETS beyond 6 levels [ReadGets]");
}

TEST_F(Reading, HotKeySetsTheNextField) {
  forms::SetKey(keys::kF2, SetNextField);
  seen.next_field = 1;
  PlaceForm();
  Key('\r');
  // Pressed in get 2; nothing moves until the Enter that follows.
  Extended(keys::kF2);
  Key('\r');  // to get 1, not 3
  Extended(keys::kUp);
  Read();
  EXPECT_EQ(forms::LastKey, keys::kCtrlE);
  EXPECT_EQ(forms::SGCurrentField, 1);
}

TEST_F(Reading, NextFieldBeyondTheCountIsError212) {
  forms::SetKey(keys::kF2, SetNextField);
  seen.next_field = 9;
  PlaceForm();
  Key('\r');
  Extended(keys::kF2);
  Key('\r');
  EXPECT_EQ(ExitStatusOf([] { forms::ReadGets(); }), 212);

  // The exit broke off the reading, so the console and the table are set up anew for the second
  // half.
  SetUp();
  forms::SetKey(keys::kF2, SetNextField);
  seen.next_field = 9;
  errors::TrapErrors = false;
  PlaceForm();
  Extended(keys::kF2);
  Key('\r');
  // With errors only recorded, the reading still ends, in the get it was about to leave, and the
  // bad number is cleared.
  Read();
  EXPECT_EQ(errors::ErrorCode, 212);
  EXPECT_EQ(errors::ErrorMessage, "SGNextField = 9\r\nValid Range = 1..3 [ReadGets]");
  EXPECT_EQ(forms::SGCurrentField, 1);
  EXPECT_EQ(forms::SGNextField, 0);
  errors::TrapErrors = true;
}

TEST_F(Reading, HotKeyRoutineAnswers) {
  forms::SetKey(keys::kF2, LeaveField);
  PlaceForm();
  Extended(keys::kF2);  // on to get 2 without the checks
  Key(keys::kEsc);
  Read();
  EXPECT_EQ(forms::SGCurrentField, 2);

  // SGAbort ends the reading at once, without a further key.
  forms::SetKey(keys::kF2, Abort);
  PlaceForm();
  Keys("q");
  Extended(keys::kF2);
  Read();
  EXPECT_EQ(forms::SGCurrentField, 1);
  EXPECT_EQ(prog_.Str(), Padded("Q", 45));  // the field is stored
}

TEST_F(Reading, ValidationRoutineRefuses) {
  seen.refuse_first = true;
  forms::SayGet(28, 12, "", prog_, forms::kString, 45, 0);
  forms::PICTURE("@!");
  forms::SetValid(Validate);
  // The refusal keeps the text, so the X typed next replaces only the "a" and gives "XB".
  Keys("ab\r");  // refused: back to the first column
  headless::PushWait(1);  // typed after the refusal (keys typed ahead are dropped)
  Keys("X\r");
  Read();
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(prog_.Str(), Padded("XB", 45));
  EXPECT_TRUE(forms::SGValid);
}

TEST_F(Reading, RefusalSaysWhyAndDropsTheKeysTypedAhead) {
  forms::RangeMessagesOff();  // the reason shows all the same
  ui::SetColors(4, 15, 15, 1);
  ui::SayAt(1, 1, "title line");
  forms::SayGet(28, 12, "", prog_, forms::kString, 5, 0);
  forms::PICTURE("@!");
  forms::SetValid(RefuseWithReason);
  seen.reason = "Not OK";
  Keys("abcdefgh");  // abcde fills the field and is refused; fgh was typed ahead
  headless::PushWait(1);
  // Runs after the refusal and before the z, the only moment the message is on screen.
  headless::PushCall(TakeMessageRow);
  Key('z');  // takes the reason away; it is not typed
  headless::PushWait(1);
  headless::PushCall(TakeCursor);
  Key(keys::kEsc);
  Read();
  // Esc leaves without asking the validation routine again, and the refused text is stored all the
  // same.
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.row1, std::string(18, ' ') + "Not OK   Press any key...");
  EXPECT_EQ(seen.attrs1, std::vector<uint8_t>(80, ui::StandardAttr()));
  EXPECT_EQ(seen.field_row, std::string(27, ' ') + "ABCDE");
  EXPECT_EQ(seen.cursor_col, 28);  // on the field's first column
  EXPECT_EQ(seen.cursor_row, 12);
  EXPECT_EQ(Row(1), "title line");
  EXPECT_EQ(prog_.Str(), "ABCDE");
}

// The message starts in column 19 if it can. 50 letters, 3 blanks and the 16 characters of the
// prompt make 69, which from there would pass column 80, so it starts in column 12. A reason of 90
// letters is cut at 80 and pushes the prompt off the row.
TEST_F(Reading, RefusalReasonFitsTheRow) {
  struct Case {
    std::string reason;
    std::string row;
  } cases[] = {
      {"Too long", std::string(18, ' ') + "Too long   Press any key..."},
      // Ending in column 80 when it would not fit from column 19.
      {std::string(50, 'w'), std::string(11, ' ') + std::string(50, 'w') + "   Press any key..."},
      {std::string(90, 'w'), std::string(80, 'w')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // The reading of the case before was broken off with its message still showing.
    SetUp();
    forms::SayGet(28, 12, "", prog_, forms::kString, 5, 0);
    forms::SetValid(RefuseWithReason);
    seen.reason = c.reason;
    Key('\r');
    ReadUntilWaiting();
    EXPECT_EQ(Row(1), c.row);
  }
}

TEST_F(Reading, AcceptedFieldShowsNoReasonAndKeepsTheKeysTypedAhead) {
  ui::SayAt(1, 1, "title line");
  PlaceForm();
  // Set on the entry itself, because SetValid reaches only the get placed last.
  forms::GetAt(1)->valid = RefuseWithReason;
  seen.reason = "Not OK";
  // No wait in between: "xy" is typed ahead and must survive into the second get, since nothing
  // was refused.
  Keys("ok\rxy\r");
  Key(keys::kEsc);
  Read();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(Row(1), "title line");
  EXPECT_EQ(prog_.Str(), Padded("OK", 45));
  EXPECT_EQ(ulog_.Str(), Padded("XY", 45));
}

TEST_F(Reading, ValidationRoutineRewritesTheBuffer) {
  PlaceForm();
  forms::GetAt(1)->valid = ValidatePath;
  forms::GetAt(2)->valid = Shorten;
  Keys("c:\\bbs\r");
  Keys("abcdef\r");
  Key('\r');
  Read();
  EXPECT_EQ(prog_.Str(), Padded("C:\\BBS\\", 45));
  EXPECT_EQ(ulog_.Str(), Padded("Q", 45));
  EXPECT_EQ(Row(12), std::string(27, ' ') + "C:\\BBS\\");
  EXPECT_EQ(Row(13), std::string(27, ' ') + "Q");  // no old characters left behind
}

TEST_F(Reading, RangeMessageShowsAndPutsTheRowBack) {
  uint8_t value = 7;
  ui::SayAt(1, 1, "title line");
  forms::SayGet(10, 5, "", value, forms::kByte, 3, 0);
  // The third digit fills the field and leaves it, so the range is checked without an Enter.
  Keys("300");
  ReadUntilWaiting();
  EXPECT_EQ(Row(1), std::string(18, ' ') + "Range = 0 to 255   Press any key...");
  EXPECT_EQ(RowAttrs(1), std::vector<uint8_t>(80, ui::StandardAttr()));

  SetUp();
  ui::SayAt(1, 1, "title line");
  forms::SayGet(10, 5, "", value, forms::kByte, 3, 0);
  Keys("300");
  Key('z');  // dismisses the message; keys typed along with it are thrown away
  Key('x');
  headless::PushWait(1);
  // Enter takes the number left of the cursor, so this gives 1 and not 100, although the refused
  // 300 was still in the field.
  Keys("1\r");
  Read();
  EXPECT_EQ(Row(1), "title line");
  EXPECT_EQ(value, 1);
  EXPECT_EQ(Row(5), std::string(9, ' ') + "  1");
}

TEST_F(Reading, RangeMessagesOffShowNothing) {
  uint8_t value = 7;
  forms::RangeMessagesOff();
  ui::SayAt(1, 1, "title line");
  forms::SayGet(10, 5, "", value, forms::kByte, 3, 0);
  Keys("300");
  ReadUntilWaiting();
  EXPECT_EQ(Row(1), "title line");
  EXPECT_EQ(CursorCol(), 10);  // back on the field's first column
  EXPECT_EQ(value, 7);
}

TEST_F(Reading, RangeRefusalWithoutMessagesDropsTheKeysTypedAhead) {
  uint8_t value = 7;
  forms::RangeMessagesOff();
  forms::SayGet(10, 5, "", value, forms::kByte, 3, 0);
  // Refused with no message to wait on, yet the keys behind it are dropped just as they are with
  // one.
  Keys("300");
  Keys("12");  // typed ahead of the refusal: dropped
  headless::PushWait(1);
  Keys("1\r");
  Read();
  EXPECT_EQ(value, 1);
}

// Refuses a number above 1000.
void AtMostThousand() {
  ++seen.calls;
  // CurrentRules gives the number rules of the get being read, so the buffer is understood as the
  // reading itself would.
  forms::SGValid = forms::LongValue(*forms::SGBuffer, forms::CurrentRules()) <= 1000;
}
void NoRoutine() {}

// 70000 is above 65535 and fills the five columns, so it is refused without an Enter; 2000 fits
// and needs one. The second Enter must check the whole text again, which is why the routine runs
// twice.
TEST_F(Reading, EnterAfterARefusalChecksTheTextAgain) {
  // A refusal puts the cursor on the field's first column; the text left
  // of it is empty, but that is not a 0 the operator typed.
  struct Case {
    const char* name;
    forms::Routine valid;
    const char* typed;             // refused when the field is left
    std::function<void()> before;  // keys after the refusal, before Enter
    const char* shown;             // the field, still refused
    int calls;                     // runs of the validation routine
  } cases[] = {
      {"range", nullptr, "70000", [] {}, "70000", 0},
      {"range, then a hot key", nullptr, "70000", [] { Extended(keys::kF2); }, "70000", 0},
      {"range, then an ignored key", nullptr, "70000", [] { Extended(keys::kCtrlLeft); }, "70000", 0},
      {"validation routine", AtMostThousand, "2000\r", [] {}, " 2000", 2},
      {"validation routine, then a hot key", AtMostThousand, "2000\r", [] { Extended(keys::kF2); },
       " 2000", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    forms::RangeMessagesOff();
    forms::SetKey(keys::kF2, NoRoutine);
    uint16_t word = 500;
    forms::SayGet(10, 5, "", word, forms::kWord, 5, 0);
    forms::SetValid(c.valid);
    // A second get, so that a field wrongly accepted would show as SGCurrentField 2.
    forms::SayGet(10, 6, "", prog_, forms::kString, 5, 0);
    Keys(c.typed);
    headless::PushWait(1);  // after the refusal, which drops the keys typed ahead
    c.before();
    Key('\r');
    ReadUntilWaiting();
    EXPECT_EQ(forms::SGCurrentField, 1);  // refused again: still in the field
    // A refused number never reaches the variable.
    EXPECT_EQ(word, 500);
    EXPECT_EQ(Row(5), std::string(9, ' ') + c.shown);
    EXPECT_EQ(seen.calls, c.calls);
  }
}

TEST_F(Reading, DatesAndRequiredFieldsAreCheckedOnLeaving) {
  core::ShortString<8> date{};
  core::ShortString<5> name{};
  forms::SayGet(10, 5, "", date, forms::kDate, 0, 0);
  forms::SayGet(10, 6, "", name, forms::kString, 5, 0);
  forms::PICTURE("@R");
  // February 30 does not exist, while February 29 of year 00 is accepted. This refusal keeps the
  // keys behind it, so no wait is needed before the second date.
  Keys("023099");  // refused on leaving, cursor back on the first column
  Keys("022900");
  Key('\r');       // the empty required field is refused
  Keys("ok\r");
  Read();
  EXPECT_EQ(date.Str(), "02/29/00");
  EXPECT_EQ(name.Str(), "ok   ");
  EXPECT_EQ(forms::SGCurrentField, 2);
}

TEST_F(Reading, LogicalShowsTheNationalLetter) {
  uint8_t flag = 0;
  forms::SayGet(10, 5, "", flag, forms::kLogical, 1, 0);
  // The q is no answer and is ignored; t counts as true, fills the field and ends the reading. The
  // cell shows Y, not the letter typed.
  Keys("qt");
  Read();
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Row(5), std::string(9, ' ') + "Y");
}

TEST_F(Reading, PasswordShowsStars) {
  core::ShortString<6> secret{};
  forms::SayGet(10, 5, "", secret, forms::kPassword, 6, 0);
  Keys("abc\r");
  Read();
  EXPECT_EQ(secret.Str(), "abc   ");
  // Stars stand only for the characters typed; the blanks stored behind them stay blank on screen.
  EXPECT_EQ(Row(5), std::string(9, ' ') + "***");
}

TEST_F(Reading, SkippedAndPassedGets) {
  PlaceForm();
  // The first Enter goes straight from get 1 to get 3.
  forms::GetAt(2)->skip = true;
  Keys("\r\r");
  Read();
  EXPECT_EQ(forms::LastKey, keys::kEnter);
  EXPECT_EQ(forms::SGCurrentField, 3);

  PlaceForm();
  // SGLeaveField set before editing passes the get without using up a key, so Esc is read in get
  // 3.
  forms::GetAt(2)->pre_edit = LeaveField;
  Key('\r');
  Key(keys::kEsc);
  Read();
  EXPECT_EQ(forms::SGCurrentField, 3);
}

TEST_F(Reading, RefusedPageKeyIsDropped) {
  core::ShortString<8> date{};
  forms::SayGet(10, 5, "", date, forms::kDate, 0, 0);
  forms::SayGet(10, 6, "", prog_, forms::kString, 5, 0);
  Keys("1399");
  Extended(keys::kPgDn);  // 13/99 is refused: the page key is dropped
  Keys("0101\r");          // so Enter moves on instead of ending
  Key(keys::kEsc);
  Read();
  EXPECT_EQ(forms::SGCurrentField, 2);
  // Only day and month were typed; the blank year was filled in on leaving.
  EXPECT_EQ(date.Str(), "01/01/26");
}

class MouseReading : public Reading {
 protected:
  // The mouse has to be there before the layers start, so the steps are spelled out here and
  // Reading's SetUp is not called.
  void SetUp() override {
    headless::Start();
    headless::SetMouseButtons(2);
    app::StartLayers();
    seen = Seen{};
    ui::InsertMode = false;
    forms::EscapeOn();
  }

  void Report(uint16_t mask, uint16_t buttons, int col, int row) {
    // Bit 0 of the mask, movement, is set in every report. Positions go in as pixels from 0 at 8
    // to a cell, so column 30 is 232 and row 13 is 96.
    headless::PushMouseReport(static_cast<uint16_t>(mask | 1), buttons, (col - 1) * 8, (row - 1) * 8);
  }
  // Bit 1 reports the left button going down and bit 2 its release, with the button state going
  // from 1 to 0.
  void LeftClick(int col, int row) {
    Report(2, 1, col, row);
    Report(4, 0, col, row);
  }
};

TEST_F(MouseReading, ClickMovesToTheClickedColumnOfAnotherGet) {
  ulog_ = "defgh";
  PlaceForm();
  // Column 30 is the third of a field that starts at 28, so the z replaces the "f".
  LeftClick(30, 13);
  Key('z');
  Keys("\r\r");
  Read();
  EXPECT_EQ(ulog_.Str(), Padded("deZgh", 45));
  EXPECT_EQ(forms::LastKey, keys::kEnter);
  EXPECT_EQ(forms::SGCurrentField, 3);
}

TEST_F(MouseReading, ClickInTheCurrentFieldMovesTheCursor) {
  prog_ = "abcdef";
  PlaceForm();
  // Column 31 is the fourth character, the "d". The later click outside leaves the cursor where it
  // was, and the y replaces the "e".
  LeftClick(31, 12);
  Key('x');
  LeftClick(5, 12);  // outside every field: no region
  Key('y');
  Key(keys::kEsc);
  Read();
  EXPECT_EQ(prog_.Str(), Padded("abcXYf", 45));
}

TEST_F(MouseReading, RightButtonIsEsc) {
  PlaceForm();
  Key('\r');
  // Bits 3 and 4 are the right button going down and up. The place is outside the form, so where
  // the click falls does not matter.
  Report(8, 2, 70, 3);
  Report(16, 0, 70, 3);
  Read();
  EXPECT_EQ(forms::LastKey, keys::kEsc);
  EXPECT_EQ(forms::SGCurrentField, 2);
}

TEST_F(MouseReading, RefusedClickStaysInTheField) {
  core::ShortString<8> date{};
  ui::SetColors(4, 15, 15, 1);
  forms::SayGet(10, 5, "", date, forms::kDate, 0, 0);
  forms::SayGet(10, 6, "", prog_, forms::kString, 5, 0);
  Keys("1399");
  // Moving to another get by mouse passes the same check as a key: 13/99 is no date, so the click
  // is refused.
  LeftClick(11, 6);
  Key(keys::kEsc);
  Read();
  EXPECT_EQ(forms::SGCurrentField, 1);
  EXPECT_EQ(forms::LastKey, keys::kEsc);
}

}  // namespace
