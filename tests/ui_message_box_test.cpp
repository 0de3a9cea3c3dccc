// Message boxes on the headless console: the save prompt cell by cell, the
// answers of keys, buttons and the mouse, time-outs across midnight, the
// layout rules, boxes that stay, prompts, colour codes, and the caller's
// state put back after every way out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialog_support.h"
#include "toolkit_fixture.h"
#include "platform/keys.h"
#include "ui_internal.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using dialog_support::Screen;

const std::string kImportant = "\xB5 IMPORTANT! \xC6";
const std::string kSaveMessage = ";Save new information?CENTERTEXT";
const std::string kSaveButtons = "BUTTONS=YES NO CANCEL";

constexpr uint8_t kRedBox = 15 + 16 * 4;      // white on red: box and text colours
constexpr uint8_t kSelectedButton = 14 + 16 * 2;  // yellow on green
constexpr uint8_t kButtonShadow = 0 + 16 * 4;  // black on the text background

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(2); }

  // The program's settings of the save prompt over a screen of dots.
  void Start(int mouse_buttons) {
    dialog_support::StartLayers(mouse_buttons);
    ui::SetButtonColors(15, 4, 14, 2);
    ui::SetMessageColors(15, 4, 15, 4);
    ui::SetMessageTitle(10, 130, kImportant);
    dialog_support::FillScreen(Screen::Filled('.', 7));
    ui::SetColors(9, 15, 1, 3);
    platform::SetCursorPos(4, 6);
    ui::CursorOn();
  }

  // Shows the box and leaves it on the screen as it waits: the script runs
  // dry and the wait gives up.
  void ShowWaiting(const std::string& message, const std::string& options) {
    EXPECT_THROW(ui::MessageBox(message, options), headless::InputExhausted);
  }

  dialog_support::Mouse mouse_;
};

// The save prompt with YES selected on a colour display: frame 27-53 by
// 10-16, text area 29-51.
Screen SavePromptColour() {
  Screen e = Screen::Filled('.', 7);
  e.DoubleFrame(27, 10, 53, 16, kRedBox);
  e.Put(34, 10, kImportant, kRedBox);
  e.Shadow(27, 10, 53, 16);
  e.Put(30, 12, "Save new information?", kRedBox);
  e.Put(29, 14, " YES ", kSelectedButton);
  e.Put(34, 14, "\xDC", kButtonShadow);
  e.Put(30, 15, std::string(5, '\xDF'), kButtonShadow);
  e.Put(36, 14, " NO ", kRedBox);
  e.Put(42, 14, " CANCEL ", kRedBox);
  return e;
}

TEST_F(MessageBoxTest, SavePromptOnAColourDisplay) {
  ShowWaiting(kSaveMessage, kSaveButtons);
  dialog_support::ExpectScreen(SavePromptColour());
}

TEST_F(MessageBoxTest, SavePromptOnAMonochromeDisplay) {
  ui::MessageBoxes.color_display = false;
  ShowWaiting(kSaveMessage, kSaveButtons);
  // The 21-character line is wider than the 20-column bar: text area 30-50.
  Screen e = Screen::Filled('.', 7);
  e.DoubleFrame(28, 10, 52, 16, kRedBox);
  e.Put(34, 10, kImportant, kRedBox);
  e.Shadow(28, 10, 52, 16);
  e.Put(30, 12, "Save new information?", kRedBox);
  e.Put(30, 14, " YES ", kSelectedButton);
  e.Put(36, 14, " NO ", kRedBox);
  e.Put(41, 14, " CANCEL ", kRedBox);
  dialog_support::ExpectScreen(e);
}

TEST_F(MessageBoxTest, SelectionMovesTheShadow) {
  headless::PushKey(keys::kTab);
  ShowWaiting(kSaveMessage, kSaveButtons);
  Screen e = SavePromptColour();
  e.Put(29, 14, " YES ", kRedBox);
  e.Put(34, 14, " ", kButtonShadow);
  e.Put(30, 15, std::string(5, ' '), kButtonShadow);
  e.Put(36, 14, " NO ", kSelectedButton);
  e.Put(40, 14, "\xDC", kButtonShadow);
  e.Put(37, 15, std::string(4, '\xDF'), kButtonShadow);
  dialog_support::ExpectScreen(e);
}

TEST_F(MessageBoxTest, KeysAnswerTheSavePrompt) {
  struct Case {
    const char* name;
    std::function<void()> script;
    uint8_t answer;
  } cases[] = {
      {"n", [] { headless::PushKey('n'); }, 'N'},
      {"N", [] { headless::PushKey('N'); }, 'N'},
      {"y", [] { headless::PushKey('y'); }, 'Y'},
      {"Enter", [] { headless::PushKey(keys::kEnter); }, 'Y'},
      {"Tab Tab Enter", [] { headless::PushKeys("\t\t\r"); }, 'C'},
      {"Right x3 Enter",
       [] {
         for (int i = 0; i < 3; ++i) headless::PushExtendedKey(keys::kRight);
         headless::PushKey(keys::kEnter);
       },
       'Y'},
      {"Space Enter", [] { headless::PushKeys(" \r"); }, 'N'},
      {"Left Enter",
       [] {
         headless::PushExtendedKey(keys::kLeft);
         headless::PushKey(keys::kEnter);
       },
       'C'},
      {"Shift-Tab Shift-Tab Enter",
       [] {
         headless::PushExtendedKey(keys::kShiftTab);
         headless::PushExtendedKey(keys::kShiftTab);
         headless::PushKey(keys::kEnter);
       },
       'N'},
      {"Esc", [] { headless::PushKey(keys::kEsc); }, 27},
      {"other keys ignored",
       [] {
         headless::PushKeys("xz");
         headless::PushExtendedKey(keys::kF2);
         headless::PushKey('c');
       },
       'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    dialog_support::CallerState before = dialog_support::Capture();
    c.script();
    EXPECT_EQ(ui::MessageBox(kSaveMessage, kSaveButtons), c.answer);
    dialog_support::ExpectUnchanged(before);
  }
}

TEST_F(MessageBoxTest, MouseAnswersTheSavePrompt) {
  struct Case {
    const char* name;
    std::function<void(dialog_support::Mouse&)> script;
    uint8_t answer;
  } cases[] = {
      {"release on NO", [](dialog_support::Mouse& m) { m.Click(37, 14); }, 'N'},
      {"press on NO, release on CANCEL",
       [](dialog_support::Mouse& m) {
         m.Press(37, 14);
         m.MoveTo(45, 14);
         m.Release(45, 14);
       },
       'C'},
      {"right click inside", [](dialog_support::Mouse& m) { m.Click(30, 12, 2); }, 27},
      {"right click on a button", [](dialog_support::Mouse& m) { m.Click(31, 14, 2); }, 27},
      {"clicks outside the box and on its text do nothing",
       [](dialog_support::Mouse& m) {
         m.Click(5, 5, 2);
         m.Click(5, 5);
         m.Click(30, 12);
         headless::PushKey('n');
       },
       'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    // The caller's own click region, active before the box and after it.
    ui::AddMouseRegion(1, 1, 10, 5, 7, ui::kLeftReleased);
    ui::ActivateMouse();
    dialog_support::CallerState before = dialog_support::Capture();
    dialog_support::Mouse m;
    c.script(m);
    EXPECT_EQ(ui::MessageBox(kSaveMessage, kSaveButtons), c.answer);
    dialog_support::ExpectUnchanged(before);
    m.Click(3, 3);
    headless::PushKey('z');
    ui::EventRecord event;
    ui::WaitEvent(event);
    EXPECT_TRUE(event.IsMouse());
    EXPECT_EQ(event.code, 7);
  }
}

TEST_F(MessageBoxTest, ButtonRegionsEndTwoColumnsBeforeTheButtonsColumnsOfTheBar) {
  // A button takes " word" and three blanks of the bar on a colour display,
  // two otherwise; its click region ends two columns before those do: on
  // the blank after the word in colour (the shadow's column is outside), on
  // the word's last letter in monochrome. A click outside every button
  // leaves the Esc typed after it to answer.
  struct Case {
    bool colour;
    int col;
    uint8_t answer;
  } cases[] = {
      // Colour: " YES " 29-33, " NO " 36-39, " CANCEL " 42-49.
      {true, 28, 27}, {true, 29, 'Y'}, {true, 33, 'Y'}, {true, 34, 27}, {true, 36, 'N'},
      {true, 39, 'N'}, {true, 40, 27}, {true, 42, 'C'}, {true, 49, 'C'}, {true, 50, 27},
      // Monochrome: " YES " 30-34, " NO " 36-39, " CANCEL " 41-48.
      {false, 29, 27}, {false, 30, 'Y'}, {false, 33, 'Y'}, {false, 34, 27}, {false, 36, 'N'},
      {false, 38, 'N'}, {false, 39, 27}, {false, 41, 'C'}, {false, 47, 'C'}, {false, 48, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.colour ? "colour" : "monochrome") << ", column " << c.col);
    Start(2);
    ui::MessageBoxes.color_display = c.colour;
    dialog_support::Mouse m;
    m.Click(c.col, 14);
    headless::PushKey(keys::kEsc);
    EXPECT_EQ(ui::MessageBox(kSaveMessage, kSaveButtons), c.answer);
  }
}

TEST_F(MessageBoxTest, WithoutAMouseDriverOnlyKeysAnswer) {
  Start(0);
  mouse_.Click(37, 14);
  headless::PushKey('c');
  EXPECT_EQ(ui::MessageBox(kSaveMessage, kSaveButtons), 'C');
  EXPECT_FALSE(ui::MouseActive());
}

TEST_F(MessageBoxTest, TimeOutFiresAndWaitsPastMidnight) {
  constexpr uint32_t kDay = platform::kTicksPerDay;
  struct Case {
    const char* name;
    std::string message, options;
    uint32_t start;
    int key_after;  // ticks before a key 'k' arrives; -1 none
    uint8_t answer;
    uint32_t end_tick;
  } cases[] = {
      // One second is 18 ticks.
      {"fires", "Busy TIMEOUT=1", "", 100, -1, 0, 118},
      {"fires with buttons", "Busy timeout=1", "BUTTONS=OK", 100, -1, 27, 118},
      {"fires in a key set", "Busy TimeOut=2", "YN", 100, -1, 0, 136},
      {"key before it", "Busy TIMEOUT=1", "", 100, 10, 'K', 110},
      {"fires after midnight", "Busy TIMEOUT=1", "", kDay - 10, -1, 0, 8},
      {"not early across midnight", "Busy TIMEOUT=1", "", kDay - 10, 15, 'K', 5},
      {"buttons across midnight", "Busy TIMEOUT=1", "BUTTONS=OK", kDay - 10, 15, 'O', 5},
      // 999999 s taken modulo 65536: 16959 s, 308653 ticks.
      {"six digits at most, a 16-bit number", "Busy TIMEOUT=9999999", "", kDay - 10, -1, 0, 308653 - 10},
      {"65536 s wraps to none", "Busy TIMEOUT=65536", "", 100, -1, 0, 100},
      {"65537 s wraps to one", "Busy TIMEOUT=65537", "", 100, -1, 0, 118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(0);
    dialog_support::CallerState before = dialog_support::Capture();
    headless::SetTicks(c.start);
    if (c.key_after >= 0) {
      headless::PushWait(static_cast<uint32_t>(c.key_after));
      headless::PushKey(c.answer == 'O' ? 'o' : 'k');
    }
    EXPECT_EQ(ui::MessageBox(c.message, c.options), c.answer);
    EXPECT_EQ(platform::Ticks(), c.end_tick);
    dialog_support::ExpectUnchanged(before);
  }
}

TEST_F(MessageBoxTest, TimeOutTakesSixDigits) {
  // "TIMEOUT=" and the six digits taken go; a seventh stays in the text.
  ui::MessageBox("Wait TIMEOUT=1234567", std::string(1, '\0'));
  EXPECT_EQ(headless::RowText(11).substr(35, 10), "\xBA Wait 7 \xBA");
}

TEST_F(MessageBoxTest, TimeOutWithoutDigitsIsText) {
  ui::MessageBox("Wait TIMEOUT=;x", std::string(1, '\0'));
  EXPECT_EQ(testing_support::Row(11).substr(33, 13), "Wait TIMEOUT=");
  headless::PushWait(100000);
  headless::PushKey('q');
  EXPECT_EQ(ui::MessageBox("Wait TIMEOUT=", ""), 'Q');
}

// Display-only boxes show the layout without a wait.
TEST_F(MessageBoxTest, LinesAndPlaces) {
  const std::string stay(1, '\0');
  struct Case {
    const char* name;
    uint8_t top_setting;
    std::string message;
    int frame_left, frame_top, frame_right, frame_bottom;
    std::vector<std::pair<int, std::string>> lines;  // column, text from the second row on
  } cases[] = {
      {"two lines start at the text column", 5, "Short;A longer line", 32, 5, 48, 8, {{34, "Short"}, {34, "A longer line"}}},
      {"centred in lower case", 5, "Short;A longer linecentertext", 32, 5, 48, 8, {{38, "Short"}, {34, "A longer line"}}},
      {"one line", 5, "Hello", 36, 5, 44, 7, {{38, "Hello"}}},
      {"centred vertically", 255, "Hello", 36, 11, 44, 13, {{38, "Hello"}}},
      {"moved up to stay on the screen", 20, "a;b;c;d;e", 38, 19, 42, 25, {{40, "a"}, {40, "b"}, {40, "c"}, {40, "d"}, {40, "e"}}},
      {"lines cut to 76", 5, std::string(90, 'w'), 1, 5, 80, 7, {{3, std::string(76, 'w')}}},
      {"a row 0 top starts on row 1", 0, "Hello", 36, 1, 44, 3, {{38, "Hello"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(0);
    ui::SetMessageTitle(c.top_setting, 130, "");
    EXPECT_EQ(ui::MessageBox(c.message, stay), 0);
    std::string top = headless::RowText(c.frame_top), bottom = headless::RowText(c.frame_bottom);
    EXPECT_EQ(top[c.frame_left - 1], '\xC9');
    EXPECT_EQ(top[c.frame_right - 1], '\xBB');
    EXPECT_EQ(bottom[c.frame_left - 1], '\xC8');
    EXPECT_EQ(bottom[c.frame_right - 1], '\xBC');
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const auto& [col, text] = c.lines[i];
      EXPECT_EQ(headless::RowText(c.frame_top + 1 + static_cast<int>(i)).substr(col - 1, text.size()), text)
          << "line " << i + 1;
      EXPECT_EQ(headless::RowText(c.frame_top + 1 + static_cast<int>(i))[col - 2], ' ') << "line " << i + 1;
    }
  }
}

TEST_F(MessageBoxTest, ABoxTallerThanTheScreenKeepsTheLinesThatFit) {
  std::string message = "1";
  for (int i = 2; i <= 30; ++i) message += ";" + std::to_string(i);
  ui::SetMessageTitle(255, 130, "");
  ui::MessageBox(message, std::string(1, '\0'));
  EXPECT_EQ(headless::RowText(1)[37], '\xC9');
  EXPECT_EQ(headless::RowText(24).substr(39, 2), "23");
  EXPECT_EQ(headless::RowText(25)[37], '\xC8');
}

TEST_F(MessageBoxTest, OneLineCentredOverTheButtons) {
  ShowWaiting("Hi", "BUTTONS=CANCEL");
  // Text area 36-45 (the 10-column bar), the line in its middle.
  EXPECT_EQ(headless::RowText(11).substr(33, 14), "\xBA     Hi     \xBA");
  EXPECT_EQ(headless::RowText(13).substr(35, 8), " CANCEL ");
}

TEST_F(MessageBoxTest, DisplayOnlyBoxesStayUntilTheNextCall) {
  dialog_support::CallerState before = dialog_support::Capture();
  EXPECT_EQ(ui::MessageBox("Working...", std::string(1, '\0')), 0);
  EXPECT_EQ(ui::OpenMessageBoxes(), 1);
  EXPECT_EQ(ui::WindowDepth(), 1);
  EXPECT_NE(testing_support::Row(11).find("Working..."), std::string::npos);
  EXPECT_FALSE(headless::CursorHidden());
  EXPECT_EQ(ui::StandardAttr(), before.standard);

  EXPECT_EQ(ui::MessageBox("", ""), 0);  // removes it, shows nothing
  EXPECT_EQ(ui::OpenMessageBoxes(), 0);
  dialog_support::ExpectUnchanged(before);

  EXPECT_EQ(ui::MessageBox("Working...", std::string(1, '\1')), 0);
  EXPECT_TRUE(headless::CursorHidden());
  headless::PushKey('n');
  EXPECT_EQ(ui::MessageBox(kSaveMessage, kSaveButtons), 'N');  // removes the first box too
  EXPECT_EQ(ui::WindowDepth(), 0);
  EXPECT_EQ(headless::RowText(11), std::string(80, '.'));
}

TEST_F(MessageBoxTest, StackedBoxesComeOffOneAtATime) {
  dialog_support::CallerState before = dialog_support::Capture();
  ui::MessageBoxes.stack_boxes = true;
  ui::SetMessageTitle(3, 130, "");
  ui::MessageBox("First", std::string(1, '\0'));
  ui::SetMessageTitle(6, 130, "");
  ui::MessageBox("Second", std::string(1, '\0'));
  EXPECT_EQ(ui::OpenMessageBoxes(), 2);
  ui::MessageBoxes.stack_boxes = false;
  ui::MessageBox("", "");
  EXPECT_EQ(ui::OpenMessageBoxes(), 1);
  EXPECT_EQ(testing_support::Row(7), std::string(80, '.'));
  EXPECT_NE(testing_support::Row(4).find("First"), std::string::npos);
  ui::MessageBox("", "");
  dialog_support::ExpectUnchanged(before);
}

TEST_F(MessageBoxTest, PressAnyKeyPrompts) {
  struct Case {
    char style;
    uint8_t attr;
  } cases[] = {{'\2', kRedBox}, {'\4', 15 + 16 * 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    Start(0);
    ShowWaiting("Done", std::string(1, c.style));
    // The 18-column text area of a short message, 32-49; the prompt on the
    // bottom frame line.
    EXPECT_EQ(headless::RowText(12).substr(29, 22), "\xC8\xCD Press any key... \xCD\xBC");
    std::vector<uint8_t> attrs = headless::RowAttrs(12);
    EXPECT_EQ(attrs[31], c.attr);
    EXPECT_EQ(attrs[48], c.attr);
    EXPECT_EQ(headless::RowText(11).substr(29, 22), "\xBA        Done        \xBA");
  }
  for (char style : {'\2', '\3', '\4'}) {
    Start(0);
    dialog_support::CallerState before = dialog_support::Capture();
    headless::PushWait(50);
    headless::PushExtendedKey(keys::kF1);
    EXPECT_EQ(ui::MessageBox("Done", std::string(1, style)), keys::kF1 + keys::kExtendedOffset);
    dialog_support::ExpectUnchanged(before);
  }
}

// The prompt is written again at each move, then turned one character to
// the left for the next: the first move shows it as it was.
std::vector<std::string> prompts_seen;
void SeePrompt() { prompts_seen.push_back(headless::RowText(12).substr(31, 18)); }

TEST_F(MessageBoxTest, TheMovingPromptIsWrittenThenTurned) {
  prompts_seen.clear();
  headless::SetTicks(1000);
  headless::PushCall(SeePrompt);  // before any move
  for (int move = 1; move <= 3; ++move) {
    headless::PushWait(3);  // more than two ticks: one move
    headless::PushCall(SeePrompt);
  }
  headless::PushKey('x');
  EXPECT_EQ(ui::MessageBox("Done", "\3"), 'X');
  const std::vector<std::string> expected = {" Press any key... ", " Press any key... ", "Press any key...  ",
                                             "ress any key...  P"};
  EXPECT_EQ(prompts_seen, expected);
}

TEST_F(MessageBoxTest, TheMovingPromptTurns) {
  // Every third tick a move; the 20th writes the prompt turned 19 times,
  // once round its 18 characters and one more.
  prompts_seen.clear();
  headless::PushWait(60);
  headless::PushCall(SeePrompt);
  headless::PushKey('x');
  EXPECT_EQ(ui::MessageBox("Done", "\3"), 'X');
  EXPECT_EQ(prompts_seen, std::vector<std::string>{"Press any key...  "});
}

TEST_F(MessageBoxTest, ColourCodesInALine) {
  ui::SetMessageColors(15, 4, 7, 1);  // text light grey on blue: 23
  ui::SetSelectedAttr(14 + 16 * 2);
  std::string line = std::string("a\1b\2c\0d\4e\5f\0g\3h", 15);
  EXPECT_EQ(ui::MessageBox(line, std::string(1, '\0')), 0);
  // Eight characters in an 8-column text area from column 37.
  EXPECT_EQ(headless::RowText(11).substr(36, 8), "abcdefgh");
  std::vector<uint8_t> attrs = headless::RowAttrs(11);
  std::vector<uint8_t> expected = {23, 31, 23, 23, 23 + 128, 128 + 16 * 7 + 1, 23, 14 + 16 * 2};
  EXPECT_EQ(std::vector<uint8_t>(attrs.begin() + 36, attrs.begin() + 44), expected);
  ui::MessageBox("", "");
  // A line that leaves codes open still leaves the colour stack as it was:
  // empty, so that one more pop ends the program.
  ui::MessageBox(std::string("\0\1open\4", 7), std::string(1, '\0'));
  ui::MessageBox("", "");
  EXPECT_EQ(testing_support::ExitStatusOf([] { ui::PopColors(); }), 228);
}

TEST_F(MessageBoxTest, EveryCharacterDrawnTakesAColumn) {
  // The characters 1 to 5 are colour codes only in a line that also holds
  // the character 0; elsewhere they are drawn like any other character and
  // the box is as wide as the line. The text stands on row 11.
  struct Case {
    const char* name;
    std::string message;
    int frame_left, frame_right, frame_bottom;  // from row 10
    int col;                                    // where the first line starts
    std::string shown;                          // what stands there
  } cases[] = {
      {"codes 1 and 2 without a 0", "abc\x01\x02", 36, 44, 12, 38, "abc\x01\x02"},
      {"codes 1 to 5 alone", "\x01\x02\x03\x04\x05", 36, 44, 12, 38, "\x01\x02\x03\x04\x05"},
      {"one code at the end", "x\x05", 38, 43, 12, 40, "x\x05"},
      {"the same codes with a 0 take no column", std::string("a\0\1bc", 5), 37, 43, 12, 39, "abc"},
      {"centred over a wider line", "abc\x01\x02;abcdefgCENTERTEXT", 35, 45, 13, 38, "abc\x01\x02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(0);
    ui::SetMessageTitle(10, 130, "");
    EXPECT_EQ(ui::MessageBox(c.message, std::string(1, '\0')), 0);
    for (int row = 10; row <= c.frame_bottom; ++row) {
      std::string text = headless::RowText(row);
      bool top = row == 10, bottom = row == c.frame_bottom;
      EXPECT_EQ(static_cast<uint8_t>(text[c.frame_left - 1]), top ? 0xC9 : bottom ? 0xC8 : 0xBA) << "row " << row;
      EXPECT_EQ(static_cast<uint8_t>(text[c.frame_right - 1]), top ? 0xBB : bottom ? 0xBC : 0xBA) << "row " << row;
    }
    std::string line = headless::RowText(11);
    EXPECT_EQ(line.substr(static_cast<std::size_t>(c.col - 1), c.shown.size()), c.shown);
    EXPECT_EQ(line[c.col - 2], ' ');
    EXPECT_EQ(line[c.col - 1 + c.shown.size()], ' ');
  }
}

TEST_F(MessageBoxTest, NormalAndSelectedCodesBuildTheirColoursAsSetColorsDoes) {
  // Code 2 takes the foreground modulo 8, code 3 the selected-field
  // attribute's two halves; either way the background is taken modulo 8,
  // so neither blinks. Line 1 "a", code 2 "b", code 0 "c", code 3 "d";
  // line 2 code 4 "e", then code 2 "f". Text area 39-42.
  struct Case {
    int text_fg, text_bg;
    uint8_t selected;
    uint8_t a, b, d, e;  // f is as b
  } cases[] = {
      {7, 1, 14 + 16 * 2, 23, 23, 14 + 16 * 2, 23 + 128},
      {20, 1, 0xB4, 4 + 16 + 128, 4 + 16, 4 + 16 * 3, 4 + 16 + 128},     // blinking red; background 11
      {30, 1, 0x9F, 14 + 16 + 128, 6 + 16, 15 + 16 * 1, 14 + 16 + 128},  // blinking yellow; background 9
      {15, 6, 0x70, 15 + 16 * 6, 7 + 16 * 6, 0x70, 15 + 16 * 6 + 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << c.text_fg << " on " << c.text_bg << ", selected "
                                    << static_cast<int>(c.selected));
    Start(0);
    ui::SetMessageColors(15, 4, c.text_fg, c.text_bg);
    ui::SetSelectedAttr(c.selected);
    std::string message = std::string("\0a\2b\0c\3d;\0\4e\2f", 15);
    EXPECT_EQ(ui::MessageBox(message, std::string(1, '\0')), 0);
    EXPECT_EQ(headless::RowText(11).substr(38, 4), "abcd");
    EXPECT_EQ(headless::RowText(12).substr(38, 2), "ef");
    std::vector<uint8_t> line1 = headless::RowAttrs(11), line2 = headless::RowAttrs(12);
    EXPECT_EQ(line1[38], c.a);
    EXPECT_EQ(line1[39], c.b);
    EXPECT_EQ(line1[40], c.a);
    EXPECT_EQ(line1[41], c.d);
    EXPECT_EQ(line2[38], c.e);
    EXPECT_EQ(line2[39], c.b);
    ui::MessageBox("", "");
    EXPECT_EQ(testing_support::ExitStatusOf([] { ui::PopColors(); }), 228);  // the colour stack as it was
  }
}

TEST_F(MessageBoxTest, WithoutMemoryForTheScreenUnderItNothingIsShown) {
  // With trapping off the shortage is reported and the call goes on: the
  // box is not drawn, nothing is popped, and the answer is 0.
  struct Case {
    const char* name;
    std::string options;
    bool callers_window;
  } cases[] = {
      {"buttons", kSaveButtons, false},
      {"buttons over the caller's window", kSaveButtons, true},
      {"any key", "", true},
      {"display only", std::string(1, '\0'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    if (c.callers_window) ui::PushWindow(1, 1, 80, 25);
    dialog_support::CallerState before = dialog_support::Capture();
    errors::TrapErrors = false;
    errors::ErrorCode = 0;
    headless::SetLargestFreeBlock(100);  // the save prompt's cells take 480 bytes
    headless::PushKey('n');
    uint8_t answer = 255;
    try {
      answer = ui::MessageBox(kSaveMessage, c.options);
    } catch (const headless::InputExhausted&) {
      ADD_FAILURE() << "the box waited";
    }
    headless::SetLargestFreeBlock(std::size_t{1} << 30);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(errors::ErrorCode, 217);
    EXPECT_EQ(errors::ErrorMessage, "Insufficient Memory  [PushWindow/FillWindow]");
    EXPECT_EQ(ui::OpenMessageBoxes(), 0);
    dialog_support::ExpectUnchanged(before);
    // The next box pops nothing of the caller's.
    EXPECT_EQ(ui::MessageBox("", ""), 0);
    EXPECT_EQ(errors::ErrorCode, 217);
    dialog_support::ExpectUnchanged(before);
    errors::TrapErrors = true;
  }
}

TEST_F(MessageBoxTest, ABoxLeftOpenIsRemovedFromUnderTheCallersWindow) {
  // A box stays on rows 3-5; the caller then saves the screen, writes on
  // it (once over the box), and asks the save prompt. The prompt takes the
  // box that stayed off the screen and off the stack, and leaves the
  // caller's window and writing; the caller's pop then brings back its
  // screen as if the box had never been there.
  dialog_support::CallerState before = dialog_support::Capture();
  ui::SetMessageTitle(3, 130, "");
  EXPECT_EQ(ui::MessageBox("Working...", std::string(1, '\0')), 0);
  EXPECT_NE(testing_support::Row(4).find("Working..."), std::string::npos);
  ui::PushWindow(1, 1, 80, 25);
  ui::SayAt(1, 20, "The caller's line");
  ui::SayAt(36, 4, "XY");  // over the box
  ui::SetMessageTitle(10, 130, kImportant);
  headless::PushKey('n');
  EXPECT_EQ(ui::MessageBox(kSaveMessage, kSaveButtons), 'N');
  EXPECT_EQ(ui::OpenMessageBoxes(), 0);
  EXPECT_EQ(ui::WindowDepth(), 1);
  EXPECT_EQ(testing_support::Row(3), std::string(80, '.'));
  EXPECT_EQ(testing_support::Row(4), std::string(35, '.') + "XY" + std::string(43, '.'));
  EXPECT_EQ(testing_support::Row(5), std::string(80, '.'));
  EXPECT_EQ(testing_support::Row(20).substr(0, 17), "The caller's line");
  ui::PopWindow();
  platform::SetCursorPos(4, 6);  // as the caller's writing left them
  ui::SetColors(9, 15, 1, 3);
  dialog_support::ExpectUnchanged(before);
  // A box whose entry the caller took off itself is not looked for again.
  ui::MessageBox("Working...", std::string(1, '\0'));
  ui::PopWindow();
  ui::PushWindow(1, 1, 80, 25);
  EXPECT_EQ(ui::MessageBox("", ""), 0);
  EXPECT_EQ(ui::WindowDepth(), 1);
  ui::PopWindow();
}

TEST_F(MessageBoxTest, KeysOfABoxWithoutButtons) {
  struct Case {
    const char* name;
    std::string options;
    std::function<void(dialog_support::Mouse&)> script;
    uint8_t answer;
  } cases[] = {
      {"any key", "", [](dialog_support::Mouse&) { headless::PushKey('q'); }, 'Q'},
      {"a key of the set", "YN", [](dialog_support::Mouse&) { headless::PushKeys("xn"); }, 'N'},
      {"an extended key of the set", "\xBB",
       [](dialog_support::Mouse&) {
         headless::PushKey('y');
         headless::PushExtendedKey(keys::kF1);
       },
       keys::kF1 + keys::kExtendedOffset},
      {"an extended key too large to name", "\r\x1B",
       [](dialog_support::Mouse&) {
         headless::PushExtendedKey(keys::kCtrlUp);  // 141 + 128 would wrap to 13
         headless::PushKey(keys::kEsc);
       },
       27},
      {"a release in the box", "", [](dialog_support::Mouse& m) { m.Click(38, 11, 2); }, ' '},
      {"a release outside it", "", [](dialog_support::Mouse& m) {
         m.Click(2, 2);
         headless::PushKey('k');
       }, 'K'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    dialog_support::CallerState before = dialog_support::Capture();
    dialog_support::Mouse m;
    c.script(m);
    EXPECT_EQ(ui::MessageBox("Hello", c.options), c.answer);
    dialog_support::ExpectUnchanged(before);
  }
}

TEST_F(MessageBoxTest, AnEmptyMessageShowsNothing) {
  dialog_support::CallerState before = dialog_support::Capture();
  for (const char* message : {"", "CENTERTEXT", "TIMEOUT=5", "centertextTIMEOUT=12"}) {
    EXPECT_EQ(ui::MessageBox(message, kSaveButtons), 0) << message;
    dialog_support::ExpectUnchanged(before);
  }
}

TEST_F(MessageBoxTest, ButtonWords) {
  struct Case {
    const char* name;
    bool colour;
    std::string options;
    uint8_t first_hot_key, last_hot_key;
    int buttons;
  } cases[] = {
      {"blank runs collapsed, letter case kept", true, "buttons=  ok   later  ", 'O', 'L', 2},
      {"at most 16", false, "BUTTONS=a b c d e f g h i j k l m n o p q r s t", 'A', 'P', 16},
      {"a bar within 76 columns", true, "BUTTONS=a b c d e f g h i j k l m n o p q r s t", 'A', 'O', 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(0);
    ui::MessageBoxes.color_display = c.colour;
    headless::PushExtendedKey(keys::kLeft);
    headless::PushKey(keys::kEnter);
    EXPECT_EQ(ui::MessageBox("x", c.options), c.last_hot_key);
    // One Right per button comes back to the first.
    for (int i = 0; i < c.buttons; ++i) headless::PushExtendedKey(keys::kRight);
    headless::PushKey(keys::kEnter);
    EXPECT_EQ(ui::MessageBox("x", c.options), c.first_hot_key);
  }
}

TEST_F(MessageBoxTest, RowFirstModeAroundTheBox) {
  ui::RowFirst = true;
  ui::SetMessageTitle(9, 130, kImportant);  // row 9 from 0: row 10
  dialog_support::CallerState before = dialog_support::Capture();
  headless::PushKey('y');
  EXPECT_EQ(ui::MessageBox(kSaveMessage, kSaveButtons), 'Y');
  dialog_support::ExpectUnchanged(before);
  EXPECT_TRUE(ui::RowFirst);
  ShowWaiting(kSaveMessage, kSaveButtons);
  ui::RowFirst = false;
  dialog_support::ExpectScreen(SavePromptColour());
}

}  // namespace
