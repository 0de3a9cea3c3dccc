// Pick lists on the headless console: the window and its rows, the keys and
// the letter search, scrolling and the indicators, the mouse with double
// clicks and held buttons, the wheel, the calls of the row-text function,
// the screen put back, and the list that could not save the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "toolkit_fixture.h"
#include "platform/keys.h"
#include "ui_internal.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;

// The caller's rows and the calls of the row-text function.
std::vector<std::string> texts;  // rows 1..n; beyond them "Row <n>"
std::vector<int> calls;

std::string RowText(int16_t row) {
  calls.push_back(row);
  if (row >= 1 && row <= static_cast<int>(texts.size())) return texts[static_cast<std::size_t>(row - 1)];
  return "Row " + std::to_string(row);
}

// A driver report of the wheel turned by notches (negative: up) with the
// pointer on a cell and the buttons held.
void Wheel(int notches, int col = 40, int row = 10, uint16_t held = 0) {
  headless::PushMouseReport(platform::kMouseWheelMoved,
                            static_cast<uint16_t>(static_cast<uint8_t>(notches) << 8 | held), (col - 1) * 8,
                            (row - 1) * 8);
}

// The list's result, or kStillWaiting when it was still waiting for a key
// after the script's last one.
constexpr int32_t kStillWaiting = -100;
int32_t Chosen(int32_t first, int32_t last, int32_t start) {
  try {
    return ui::PickList(RowText, first, last, start);
  } catch (const headless::InputExhausted&) {
    return kStillWaiting;
  }
}

constexpr uint8_t kLine = 15 + 16 * 4;  // white on red
constexpr uint8_t kBar = 14 + 16 * 7;   // yellow on light grey

// The chooser's window: frame columns 20-77, rows 2-23; 20 lines of 56
// columns from column 21, screen rows 3-22.
class PickListTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(2); }

  void Start(int mouse_buttons) {
    dialog_support::StartLayers(mouse_buttons);
    dialog_support::FillPattern();
    ui::SetPickColors(15, 4, 14, 15);
    ui::OpenPickList(20, 2, 77, 23, 130, "\xB5 File Directories \xC6");
    texts.clear();
    calls.clear();
  }

  // Shows the list and leaves it on the screen as it waits for more.
  void ShowWaiting(int first, int last, int start) {
    EXPECT_THROW(ui::PickList(RowText, first, last, start), headless::InputExhausted);
  }

  // Text of list line k, without trailing blanks.
  static std::string Line(int k) {
    std::string text = headless::RowText(2 + k).substr(20, 56);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  static uint8_t LineAttr(int k, int col = 21) { return headless::RowAttrs(2 + k)[static_cast<std::size_t>(col - 1)]; }
  static uint8_t UpIndicator() { return headless::CellAt(77, 21).ch; }
  static uint8_t DownIndicator() { return headless::CellAt(77, 22).ch; }

  void ExpectRowsShown(int first_row, int bar_line) {
    for (int k = 1; k <= 20; ++k) {
      EXPECT_EQ(Line(k), "Row " + std::to_string(first_row + k - 1)) << "line " << k;
      EXPECT_EQ(LineAttr(k), k == bar_line ? kBar : kLine) << "line " << k;
      EXPECT_EQ(LineAttr(k, 76), k == bar_line ? kBar : kLine) << "line " << k;
    }
  }

  dialog_support::Mouse mouse_;
};

TEST_F(PickListTest, FiftyRowsFromTheFirst) {
  ShowWaiting(1, 50, 1);
  ExpectRowsShown(1, 1);
  EXPECT_EQ(UpIndicator(), 186);  // the frame's side
  EXPECT_EQ(DownIndicator(), 25);
  EXPECT_EQ(headless::RowText(2).substr(19, 58),
            "\xC9" + std::string(18, '\xCD') + "\xB5 File Directories \xC6" + std::string(18, '\xCD') + "\xBB");
}

TEST_F(PickListTest, EndScrollsToTheLastRows) {
  headless::PushExtendedKey(keys::kEnd);
  ShowWaiting(1, 50, 1);
  ExpectRowsShown(31, 20);
  EXPECT_EQ(UpIndicator(), 24);
  EXPECT_EQ(DownIndicator(), 186);
}

TEST_F(PickListTest, CentredOnTheStartRow) {
  ShowWaiting(1, 50, 30);
  ExpectRowsShown(20, 11);
  EXPECT_EQ(UpIndicator(), 24);
  EXPECT_EQ(DownIndicator(), 25);
}

TEST_F(PickListTest, AStartNearTheEndStillFillsTheWindow) {
  headless::PushExtendedKey(keys::kUp);
  ShowWaiting(1, 50, 50);
  ExpectRowsShown(31, 19);
}

TEST_F(PickListTest, ScrollingUpAndDown) {
  // Down 25 times from row 1, then Up 10 times: rows 7-26 shown after the
  // Downs, and the bar on row 16 at line 10.
  for (int i = 0; i < 25; ++i) headless::PushExtendedKey(keys::kDown);
  for (int i = 0; i < 10; ++i) headless::PushExtendedKey(keys::kUp);
  ShowWaiting(1, 50, 1);
  ExpectRowsShown(7, 10);
  headless::PushExtendedKey(keys::kPgUp);
  headless::PushExtendedKey(keys::kUp);
  ShowWaiting(1, 50, 15);  // rows 5-24, bar on row 15 (line 11); PgUp to 1, Up stays
  ExpectRowsShown(1, 1);
}

TEST_F(PickListTest, KeysMoveTheBar) {
  struct Case {
    const char* name;
    std::function<void()> key;
    int32_t result;  // after Enter, from row 25 of 50
  } cases[] = {
      {"Up", [] { headless::PushExtendedKey(keys::kUp); }, 24},
      {"Shift-Tab", [] { headless::PushExtendedKey(keys::kShiftTab); }, 24},
      {"Ctrl-E", [] { headless::PushKey(keys::kCtrlE); }, 24},
      {"Down", [] { headless::PushExtendedKey(keys::kDown); }, 26},
      {"Tab", [] { headless::PushKey(keys::kTab); }, 26},
      {"Space", [] { headless::PushKey(keys::kSpace); }, 26},
      {"Ctrl-X", [] { headless::PushKey(keys::kCtrlX); }, 26},
      {"PgUp", [] { headless::PushExtendedKey(keys::kPgUp); }, 5},
      {"Ctrl-R", [] { headless::PushKey(keys::kCtrlR); }, 5},
      {"PgDn", [] { headless::PushExtendedKey(keys::kPgDn); }, 45},
      {"Ctrl-C", [] { headless::PushKey(keys::kCtrlC); }, 45},
      {"Home", [] { headless::PushExtendedKey(keys::kHome); }, 1},
      {"Ctrl-A", [] { headless::PushKey(keys::kCtrlA); }, 1},
      {"End", [] { headless::PushExtendedKey(keys::kEnd); headless::PushWait(1); }, 50},
      {"End with the Enter typed ahead", [] { headless::PushExtendedKey(keys::kEnd); }, 50},
      {"Left without arrow exit", [] { headless::PushExtendedKey(keys::kLeft); }, 25},
      {"Ctrl-D without arrow exit", [] { headless::PushKey(keys::kCtrlD); }, 25},
      {"other extended keys", [] { headless::PushExtendedKey(keys::kF2); }, 25},
      {"PgUp past the first row", [] { headless::PushExtendedKey(keys::kPgUp); headless::PushExtendedKey(keys::kPgUp); }, 1},
      {"PgDn past the last row", [] { headless::PushExtendedKey(keys::kPgDn); headless::PushExtendedKey(keys::kPgDn); }, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(0);
    dialog_support::CallerState before = dialog_support::Capture();
    c.key();
    headless::PushKey(keys::kEnter);
    EXPECT_EQ(ui::PickList(RowText, 1, 50, 25), c.result);
    EXPECT_EQ(calls.back(), c.result);
    dialog_support::ExpectUnchanged(before);
  }
}

TEST_F(PickListTest, ArrowExit) {
  struct Case {
    std::function<void()> key;
    int32_t result;
  } cases[] = {
      {[] { headless::PushExtendedKey(keys::kLeft); }, ui::kPickLeft},
      {[] { headless::PushKey(keys::kCtrlS); }, ui::kPickLeft},
      {[] { headless::PushExtendedKey(keys::kRight); }, ui::kPickRight},
      {[] { headless::PushKey(keys::kCtrlD); }, ui::kPickRight},
  };
  for (const Case& c : cases) {
    Start(0);
    ui::PickLists.arrow_exit = true;
    c.key();
    EXPECT_EQ(ui::PickList(RowText, 1, 50, 25), c.result);
  }
}

TEST_F(PickListTest, OneRow) {
  dialog_support::CallerState before = dialog_support::Capture();
  for (uint8_t scan : {keys::kUp, keys::kDown, keys::kPgUp, keys::kPgDn, keys::kEnd, keys::kHome})
    headless::PushExtendedKey(scan);
  ShowWaiting(1, 1, 1);
  EXPECT_EQ(Line(1), "Row 1");
  EXPECT_EQ(LineAttr(1), kBar);
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(LineAttr(2), kLine);
  EXPECT_EQ(UpIndicator(), 186);
  EXPECT_EQ(DownIndicator(), 186);

  Start(0);
  before = dialog_support::Capture();
  for (uint8_t scan : {keys::kUp, keys::kDown, keys::kPgUp, keys::kPgDn, keys::kEnd, keys::kHome})
    headless::PushExtendedKey(scan);
  headless::PushKey('R');
  headless::PushKey(keys::kEnter);
  EXPECT_EQ(ui::PickList(RowText, 1, 1, 1), 1);
  dialog_support::ExpectUnchanged(before);
}

TEST_F(PickListTest, EscAfterMovingRestoresTheScreen) {
  for (int rows_first : {0, 1}) {
    Start(2);
    ui::RowFirst = rows_first == 1;
    ui::AddMouseRegion(0, 0, 0, 5, 9, ui::kLeftDown);
    ui::ActivateMouse();
    dialog_support::CallerState before = dialog_support::Capture();
    for (int i = 0; i < 30; ++i) headless::PushExtendedKey(keys::kDown);
    headless::PushKey(keys::kEsc);
    EXPECT_EQ(ui::PickList(RowText, 1, 50, 1), 0);
    dialog_support::ExpectUnchanged(before);
  }
}

TEST_F(PickListTest, LetterSearch) {
  struct Case {
    int start;
    char key;
    int32_t result;
  } cases[] = {
      {4, 'S', 2},  // from the last row over to the top: Sierra
      {3, 'Z', 3},  // nothing matches: the bar stays on Bravo
      {4, 'Z', 1},  // from the last row nothing matches: the search stopped on Alpha
      {1, 's', 2},  // lower case searches too
      {2, 'S', 4},  // the next match after the bar
      {2, 'A', 1},  // over the end to the top
      {1, 'A', 1},
      {3, '9', 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", key " << c.key);
    Start(0);
    texts = {"Alpha", "  Sierra", "Bravo", "Sigma"};
    headless::PushKey(static_cast<uint8_t>(c.key));
    headless::PushWait(1);
    headless::PushKey(keys::kEnter);
    EXPECT_EQ(ui::PickList(RowText, 1, 4, c.start), c.result);
    EXPECT_EQ(calls.back(), c.result);
  }
  Start(0);
  texts = {"Alpha", "Sierra", "Bravo", "Sigma"};
  ui::PickLists.letter_search = false;
  headless::PushKeys("S\r");  // no search, so the Enter is not thrown away
  EXPECT_EQ(ui::PickList(RowText, 1, 4, 1), 1);
}

TEST_F(PickListTest, TheSearchTestsTheFirstRowAfterTheLast) {
  // From the last row the search goes over to the top: the first row is
  // the next one, and it is tested like any other.
  struct Case {
    int start;
    char key;
    int32_t result;
  } cases[] = {
      {4, 'A', 1},  // Apple, not Avocado after it
      {4, 'B', 3},
      {3, 'A', 4},  // the next match after the bar, on the last row
      {1, 'A', 2},
      {2, 'A', 4},
      {4, 'Z', 1},  // nothing matches: the search stopped on the first row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", key " << c.key);
    Start(0);
    texts = {"Apple", "Avocado", "Banana", "Apricot"};
    headless::PushKey(static_cast<uint8_t>(c.key));
    headless::PushWait(1);
    headless::PushKey(keys::kEnter);
    EXPECT_EQ(Chosen(1, 4, c.start), c.result);
    EXPECT_EQ(calls.back(), c.result);
  }
}

TEST_F(PickListTest, KeysTypedAheadActAsIfTypedOneAtATime) {
  // However the keys arrive, in one read from the terminal, queued one
  // behind the other, or a tick apart, each acts in turn: the letter
  // search and End run to their end and the keys behind them follow.
  struct Case {
    const char* name;
    std::vector<std::function<void()>> keys;
    int32_t result;  // of rows 1-50 from row 25; Match on 30, Mango on 40
  } cases[] = {
      {"letter, Enter", {[] { headless::PushKey('M'); }}, 30},
      {"lower-case letter, Enter", {[] { headless::PushKey('m'); }}, 30},
      {"letter twice, Enter", {[] { headless::PushKey('M'); }, [] { headless::PushKey('M'); }}, 40},
      {"letter three times, Enter",
       {[] { headless::PushKey('M'); }, [] { headless::PushKey('M'); }, [] { headless::PushKey('M'); }}, 30},
      {"letter without a match, Enter", {[] { headless::PushKey('Z'); }}, 25},
      {"letter, Down, Enter", {[] { headless::PushKey('M'); }, [] { headless::PushExtendedKey(keys::kDown); }}, 31},
      {"End, Enter", {[] { headless::PushExtendedKey(keys::kEnd); }}, 50},
      {"End, Up, Enter", {[] { headless::PushExtendedKey(keys::kEnd); }, [] { headless::PushExtendedKey(keys::kUp); }}, 49},
      {"End, letter, Enter", {[] { headless::PushExtendedKey(keys::kEnd); }, [] { headless::PushKey('M'); }}, 30},
      {"Home, End, Enter", {[] { headless::PushExtendedKey(keys::kHome); }, [] { headless::PushExtendedKey(keys::kEnd); }}, 50},
      {"Home, Enter", {[] { headless::PushExtendedKey(keys::kHome); }}, 1},
      {"Ctrl-A, Enter", {[] { headless::PushKey(keys::kCtrlA); }}, 1},
      {"PgDn, Enter", {[] { headless::PushExtendedKey(keys::kPgDn); }}, 45},
      {"PgUp, Enter", {[] { headless::PushExtendedKey(keys::kPgUp); }}, 5},
      {"Down, Enter", {[] { headless::PushExtendedKey(keys::kDown); }}, 26},
      {"Up, Enter", {[] { headless::PushExtendedKey(keys::kUp); }}, 24},
      {"Tab, Enter", {[] { headless::PushKey(keys::kTab); }}, 26},
      {"a wheel notch, Enter", {[] { Wheel(1); }}, 28},
      {"End, a wheel notch up, Enter", {[] { headless::PushExtendedKey(keys::kEnd); }, [] { Wheel(-1); }}, 47},
  };
  enum class Arrival { kOneRead, kQueued, kTickApart };
  for (const Case& c : cases) {
    for (Arrival arrival : {Arrival::kOneRead, Arrival::kQueued, Arrival::kTickApart}) {
      SCOPED_TRACE(testing::Message() << c.name << ", arriving "
                                      << (arrival == Arrival::kOneRead ? "in one read"
                                          : arrival == Arrival::kQueued ? "queued" : "a tick apart"));
      Start(2);
      texts = std::vector<std::string>(50, "Other");
      texts[29] = "Match";
      texts[39] = "Mango";
      dialog_support::CallerState before = dialog_support::Capture();
      if (arrival == Arrival::kOneRead) headless::BeginRead();
      for (const auto& key : c.keys) {
        key();
        if (arrival == Arrival::kTickApart) headless::PushWait(1);
      }
      headless::PushKey(keys::kEnter);
      if (arrival == Arrival::kOneRead) headless::EndRead();
      EXPECT_EQ(Chosen(1, 50, 25), c.result);
      EXPECT_EQ(calls.back(), c.result);
      EXPECT_EQ(headless::ScriptLeft(), 0u);
      dialog_support::ExpectUnchanged(before);
    }
  }
}

TEST_F(PickListTest, ASearchThatScrollsKeepsTheKeysTypedMeanwhile) {
  texts = std::vector<std::string>(30, "Other");
  texts[25] = "Match";
  // The search scrolls the window down to row 26; the Enter typed with the
  // letter then chooses it, and the keys after it are left for the caller.
  headless::PushKeys("M\r\r");
  EXPECT_EQ(Chosen(1, 30, 1), 26);
  EXPECT_EQ(calls.back(), 26);
  EXPECT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), keys::kEnter);
}

TEST_F(PickListTest, EndTypedAheadReachesTheLastRowOfTheLongestList) {
  headless::BeginRead();
  headless::PushExtendedKey(keys::kEnd);
  headless::PushKey(keys::kEnter);
  headless::EndRead();
  EXPECT_EQ(Chosen(1, 32767, 1), 32767);
  EXPECT_EQ(calls.back(), 32767);
}

TEST_F(PickListTest, AnEmptyRowIsBlankAndChosen) {
  texts = {"First", "", "   ", "Last"};
  ShowWaiting(1, 4, 1);
  EXPECT_EQ(Line(2), std::string(1, '\0'));
  EXPECT_EQ(Line(3), std::string(1, '\0'));
  EXPECT_EQ(Line(4), "Last");
  Start(0);
  texts = {"First", "", "   ", "Last"};
  headless::PushExtendedKey(keys::kDown);
  headless::PushKey(keys::kEnter);
  EXPECT_EQ(ui::PickList(RowText, 1, 4, 1), 2);
}

TEST_F(PickListTest, RowTextsAreCutInsideTheFrame) {
  texts = {std::string(100, 'x')};
  ShowWaiting(1, 1, 1);
  EXPECT_EQ(headless::RowText(3).substr(20, 57), std::string(55, 'x') + " \xBA");
}

TEST_F(PickListTest, OpeningTheWindow) {
  struct Case {
    const char* name;
    bool row_first;
    int a, b, c, d;
    std::string title;
    int left, top, right, bottom;  // stored, from 0
  } cases[] = {
      {"as given", false, 20, 2, 77, 23, "", 19, 1, 76, 22},
      {"corners swapped", false, 77, 23, 20, 2, "", 19, 1, 76, 22},
      {"limited to the screen", false, 10, 5, 95, 30, "", 9, 4, 79, 24},
      {"row-first order from 0", true, 1, 19, 22, 76, "", 19, 1, 76, 22},
      {"a wider title widens it", false, 20, 2, 30, 10, std::string(20, 't'), 19, 1, 40, 9},
      {"never beyond column 80", false, 60, 2, 70, 10, std::string(30, 't'), 59, 1, 79, 9},
      {"at least two lines and a column", false, 10, 5, 10, 5, "", 9, 4, 11, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(0);
    ui::RowFirst = c.row_first;
    ui::OpenPickList(c.a, c.b, c.c, c.d, 130, c.title);
    ui::RowFirst = false;
    const ui::PickWindow& w = ui::CurrentPickWindow();
    EXPECT_EQ(w.left, c.left);
    EXPECT_EQ(w.top, c.top);
    EXPECT_EQ(w.right, c.right);
    EXPECT_EQ(w.bottom, c.bottom);
    EXPECT_EQ(w.text_width, c.right - c.left - 1);
    EXPECT_EQ(w.title, c.title);
  }
}

TEST_F(PickListTest, ATitleWiderThanTheWindowFitsBetweenTheFrames) {
  ui::OpenPickList(20, 2, 30, 10, 130, "\xB5 A long list title \xC6");  // 21 characters
  ShowWaiting(1, 5, 1);
  EXPECT_EQ(headless::RowText(2).substr(19, 23), "\xC9\xB5 A long list title \xC6\xBB");
}

TEST_F(PickListTest, TheBarSwapsTheColoursWhenBothPairsAreEqual) {
  ui::SetPickColors(15, 4, 15, 4);
  ShowWaiting(1, 5, 2);
  EXPECT_EQ(LineAttr(2), 4 + 16 * 7);  // red on light grey
  EXPECT_EQ(LineAttr(1), kLine);
}

TEST_F(PickListTest, IndicatorsUseTheFrameTypesSide) {
  ui::OpenPickList(20, 2, 77, 23, 129, "");
  ShowWaiting(1, 50, 1);
  EXPECT_EQ(UpIndicator(), 179);
  EXPECT_EQ(DownIndicator(), 25);
}

TEST_F(PickListTest, MouseClicks) {
  struct Case {
    const char* name;
    std::function<void(dialog_support::Mouse&)> script;
    int32_t result;
  } cases[] = {
      {"a click moves the bar", [](dialog_support::Mouse& m) { m.Click(30, 7); headless::PushKey(keys::kEnter); }, 5},
      {"a double click chooses", [](dialog_support::Mouse& m) { m.Click(30, 9); m.Click(30, 9); }, 7},
      {"clicks further apart do not",
       [](dialog_support::Mouse& m) {
         m.Click(30, 9);
         headless::PushWait(10);
         m.Click(30, 9);
         headless::PushKey(keys::kEsc);
       },
       0},
      {"a double click on a line without a row does nothing",
       [](dialog_support::Mouse& m) { m.Click(30, 22); m.Click(30, 22); headless::PushKey(keys::kEnter); }, 3},
      {"dragging over the lines", [](dialog_support::Mouse& m) {
         m.Press(30, 5);
         m.MoveTo(30, 6);
         m.MoveTo(30, 8);
         m.Release(30, 8);
         headless::PushKey(keys::kEnter);
       }, 6},
      {"a right click on the frame", [](dialog_support::Mouse& m) { m.Click(20, 10, 2); }, 0},
      {"a right click on a row", [](dialog_support::Mouse& m) { m.Click(40, 5, 2); }, 0},
      {"a right click outside the window does nothing",
       [](dialog_support::Mouse& m) { m.Click(5, 5, 2); headless::PushKey(keys::kEnter); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    dialog_support::CallerState before = dialog_support::Capture();
    dialog_support::Mouse m;
    c.script(m);
    // 19 rows in the 20 lines, the bar on row 3.
    EXPECT_EQ(ui::PickList(RowText, 1, 19, 3), c.result);
    if (c.result > 0) {
      EXPECT_EQ(calls.back(), c.result);
    }
    dialog_support::ExpectUnchanged(before);
  }
}

TEST_F(PickListTest, ARightClickThatEndsTheListIsNotSeenByTheCallerAfterIt) {
  // The caller, like a form, takes a right-button release anywhere as Esc.
  ui::PushMouse();
  ui::AddMouseRegion(1, 1, 80, 25, -32767, ui::kRightReleased);
  ui::ActivateMouse();
  mouse_.Press(40, 5, 2);
  headless::PushWait(3);  // the release comes a moment later, as from a hand
  mouse_.Release(40, 5, 2);
  EXPECT_EQ(ui::PickList(RowText, 1, 19, 3), 0);
  EXPECT_EQ(headless::ScriptLeft(), 0u);
  EXPECT_FALSE(ui::EventWaiting());
  ui::DeactivateMouse();
  ui::PopMouse();
}

TEST_F(PickListTest, TheLastCallIsForTheRowChosenByADoubleClickThatMovedTheBar) {
  mouse_.Click(30, 10);    // row 8: its line's first release
  mouse_.Press(30, 9);     // the bar on row 7, its text asked for
  mouse_.Release(30, 10);  // on row 8 again at once: a double click there
  EXPECT_EQ(ui::PickList(RowText, 1, 19, 3), 8);
  EXPECT_EQ(calls.back(), 8);
}

TEST_F(PickListTest, HeldButtonsScroll) {
  struct Case {
    const char* name;
    std::function<void(dialog_support::Mouse&)> script;
    int32_t result;  // after Enter, from row 1 of 50
  } cases[] = {
      {"a click on the down arrow moves one row", [](dialog_support::Mouse& m) { m.Click(77, 22); }, 2},
      // After the first two edges of the tick count's lowest bit (ticks
      // 1002 and 1004), one row at every edge from 1006 to 1042, the last
      // when the release is seen, and one more after it.
      {"holding it moves one row every second tick",
       [](dialog_support::Mouse& m) {
         m.Press(77, 22);
         headless::PushWait(40);
         m.Release(77, 22);
       },
       21},
      {"leaving the cell stops it",
       [](dialog_support::Mouse& m) {
         m.Press(77, 22);
         headless::PushWait(40);
         m.MoveTo(70, 22);
         headless::PushWait(40);
         m.Release(70, 22);
       },
       21},
      {"dragging from a row below the window",
       [](dialog_support::Mouse& m) {
         m.Press(30, 4);
         m.MoveTo(30, 24);
         headless::PushWait(40);
         m.Release(30, 24);
       },
       22},
      // A key typed while the button is held waits for the end of the
      // scrolling: the Up after it takes the bar back one row.
      {"a key typed meanwhile does not stop it",
       [](dialog_support::Mouse& m) {
         m.Press(77, 22);
         headless::PushWait(10);
         headless::PushExtendedKey(keys::kUp);
         headless::PushWait(30);
         m.Release(77, 22);
       },
       20},
      {"a key typed just before the release",
       [](dialog_support::Mouse& m) {
         m.Press(77, 22);
         headless::PushWait(40);
         headless::BeginRead();
         headless::PushExtendedKey(keys::kUp);
         m.Release(77, 22);
         headless::EndRead();
       },
       20},
      {"a press below the window alone does nothing",
       [](dialog_support::Mouse& m) {
         m.Press(30, 24);
         headless::PushWait(40);
         m.Release(30, 24);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    headless::SetTicks(1000);
    dialog_support::Mouse m;
    c.script(m);
    headless::PushKey(keys::kEnter);
    EXPECT_EQ(ui::PickList(RowText, 1, 50, 1), c.result);
  }
  // The up arrow and dragging above the window, from row 50.
  Start(2);
  headless::SetTicks(1000);
  mouse_ = dialog_support::Mouse{};
  mouse_.Click(77, 21);
  headless::PushWait(10);
  mouse_.Press(30, 20);
  mouse_.MoveTo(30, 1);
  headless::PushWait(40);
  mouse_.Release(30, 1);
  headless::PushKey(keys::kEnter);
  EXPECT_EQ(ui::PickList(RowText, 1, 50, 50), 48 - 20);
}

TEST_F(PickListTest, TheWheelMovesTheBarThreeRowsANotch) {
  struct Case {
    const char* name;
    std::function<void()> script;
    int32_t start;
    int32_t result;  // after Enter, of rows 1-50
  } cases[] = {
      {"a notch down", [] { Wheel(1); }, 25, 28},
      {"a notch up", [] { Wheel(-1); }, 25, 22},
      {"three notches down", [] { Wheel(1); Wheel(1); Wheel(1); }, 25, 34},
      {"down and up again", [] { Wheel(1); Wheel(-1); }, 25, 25},
      {"two notches in one report", [] { Wheel(-2); }, 25, 19},
      {"near the first row it stops there", [] { Wheel(-1); }, 2, 1},
      {"on the first row it stays", [] { Wheel(-1); Wheel(-1); }, 1, 1},
      {"near the last row it stops there", [] { Wheel(1); }, 49, 50},
      {"on the last row it stays", [] { Wheel(1); Wheel(1); }, 50, 50},
      {"over a row it is no click on that row", [] { Wheel(1, 30, 15); }, 3, 6},
      {"over the frame", [] { Wheel(1, 20, 12); Wheel(1, 77, 2); }, 3, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    c.script();
    headless::PushKey(keys::kEnter);
    EXPECT_EQ(ui::PickList(RowText, 1, 50, c.start), c.result);
    EXPECT_EQ(calls.back(), c.result);
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }
}

TEST_F(PickListTest, TheWheelMovesTheBarOnlyOverTheWindow) {
  // The window is columns 20-77, rows 2-23, frame included; a notch down
  // from row 25 of 50 takes the bar to row 28 there and nowhere else.
  struct Case {
    const char* name;
    int col, row;
    bool moves;
  } cases[] = {
      {"the screen's top left corner", 1, 1, false},
      {"the screen's bottom right corner", 80, 25, false},
      {"the background left of the window", 5, 12, false},
      {"just left of the frame", 19, 12, false},
      {"just right of the frame", 78, 12, false},
      {"just above the frame", 40, 1, false},
      {"just below the frame", 40, 24, false},
      {"diagonally off the top left corner", 19, 1, false},
      {"diagonally off the bottom right corner", 78, 24, false},
      {"the frame's left side", 20, 12, true},
      {"the frame's right side", 77, 12, true},
      {"the title line", 40, 2, true},
      {"the frame's bottom", 40, 23, true},
      {"the top left corner", 20, 2, true},
      {"the bottom right corner", 77, 23, true},
      {"the down arrow", 77, 22, true},
      {"a row", 40, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " (column " << c.col << ", row " << c.row << ")");
    Start(2);
    Wheel(1, c.col, c.row);
    headless::PushKey(keys::kEnter);
    EXPECT_EQ(ui::PickList(RowText, 1, 50, 25), c.moves ? 28 : 25);
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }
}

TEST_F(PickListTest, TheWheelScrollsAsDownAndUpDo) {
  // From row 1, seven notches down take the bar to row 22: rows 3-22
  // shown, the bar on the last line; two up take it to row 16 at line 14.
  for (int i = 0; i < 7; ++i) Wheel(1);
  ShowWaiting(1, 50, 1);
  ExpectRowsShown(3, 20);
  EXPECT_EQ(UpIndicator(), 24);
  Start(2);
  for (int i = 0; i < 7; ++i) Wheel(1);
  Wheel(-1);
  Wheel(-1);
  ShowWaiting(1, 50, 1);
  ExpectRowsShown(3, 14);
}

TEST_F(PickListTest, TheWheelNeverEndsTheListNorMakesAClickDouble) {
  struct Case {
    const char* name;
    std::function<void(dialog_support::Mouse&)> script;
    int32_t result;  // of rows 1-19 from row 3
  } cases[] = {
      {"notches alone, then Esc", [](dialog_support::Mouse&) { Wheel(1); Wheel(-1); Wheel(1); headless::PushKey(keys::kEsc); }, 0},
      {"a click, a notch, and the click on that row again is single",
       [](dialog_support::Mouse& m) {
         m.Click(30, 9);
         Wheel(1);
         m.Click(30, 9);
         headless::PushKey(keys::kEsc);
       },
       0},
      {"a notch, then a double click chooses the row clicked",
       [](dialog_support::Mouse& m) {
         Wheel(1);
         m.Click(30, 12);
         m.Click(30, 12);
       },
       10},
      {"a notch between a press and its release: the click chooses its row",
       [](dialog_support::Mouse& m) {
         m.Press(30, 7);
         Wheel(1, 30, 7, 1);
         m.Release(30, 7);
         headless::PushKey(keys::kEnter);
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    dialog_support::CallerState before = dialog_support::Capture();
    dialog_support::Mouse m;
    c.script(m);
    EXPECT_EQ(ui::PickList(RowText, 1, 19, 3), c.result);
    EXPECT_EQ(headless::ScriptLeft(), 0u);
    dialog_support::ExpectUnchanged(before);
  }
}

TEST_F(PickListTest, NoMemoryToSaveTheScreen) {
  dialog_support::CallerState before = dialog_support::Capture();
  errors::TrapErrors = false;
  headless::SetLargestFreeBlock(1000);  // the window and its shadow take 2 x 61 x 23 bytes
  EXPECT_EQ(ui::PickList(RowText, 1, 50, 1), ui::kPickNoMemory);
  EXPECT_TRUE(calls.empty());
  dialog_support::ExpectUnchanged(before);
  errors::TrapErrors = true;
  EXPECT_EQ(testing_support::ExitStatusOf([] { ui::PickList(RowText, 1, 50, 1); }), 217);
}

TEST_F(PickListTest, WithoutSavingTheWindowStays) {
  ui::PickLists.save_screen = false;
  headless::PushKey(keys::kEnter);
  EXPECT_EQ(ui::PickList(RowText, 1, 50, 1), 1);
  EXPECT_EQ(Line(1), "Row 1");
}

TEST_F(PickListTest, RowsAreSixteenBitNumbers) {
  // Arguments beyond the 16-bit range are limited to it; first and last in
  // the wrong order are swapped.
  headless::PushExtendedKey(keys::kEnd);
  headless::PushWait(1);
  headless::PushKey(keys::kEnter);
  EXPECT_EQ(ui::PickList(RowText, 40000, 32760, 32760), 32767);
  Start(0);
  headless::PushExtendedKey(keys::kHome);
  headless::PushKey(keys::kEnter);
  EXPECT_EQ(ui::PickList(RowText, -5, -40000, -5), -32768);
}

TEST_F(PickListTest, EndOverTheLongestList) {
  headless::PushExtendedKey(keys::kEnd);
  ShowWaiting(1, 32767, 1);
  ExpectRowsShown(32748, 20);
  // The first window's rows, the last window's (End jumps there: the rows
  // it passes are never asked for), and the current row before each of the
  // two waits.
  EXPECT_EQ(calls.size(), 20u + 20u + 2u);
}

// The screen and the calls so far, taken each time the list waits for the
// key after a move.
std::vector<std::vector<platform::Cell>> screens;
std::vector<std::size_t> calls_at;

void TakeScreen() {
  screens.emplace_back(platform::TextBuffer(), platform::TextBuffer() + platform::kCells);
  calls_at.push_back(calls.size());
}

// The rows on a taken screen's list lines, top to bottom, in the window
// from screen row 2 with its text from column 21, and the bar's row.
std::vector<int> RowsShown(const std::vector<platform::Cell>& screen, int lines, int* bar_row) {
  std::vector<int> rows;
  for (int k = 1; k <= lines; ++k) {
    const std::size_t cell = static_cast<std::size_t>((1 + k) * 80 + 20);
    std::string text;
    for (std::size_t c = cell; c < cell + 10; ++c) text += static_cast<char>(screen[c].ch);
    if (text.rfind("Row ", 0) != 0) continue;  // a line below the last row
    rows.push_back(std::stoi(text.substr(4)));
    if (bar_row != nullptr && screen[cell].attr == kBar) *bar_row = rows.back();
  }
  return rows;
}

TEST_F(PickListTest, NotchesOutsideTheWindowLeaveTheScreenAsItWas) {
  // With a form behind the list that takes the wheel all over the screen:
  // the screen when the list first waits and again after notches around
  // the window (the background, and just outside the frame on each side)
  // are the same cell for cell, and no row was asked for meanwhile; one
  // notch more, over a row, moves the bar. No notch is left for the form.
  ui::AddMouseRegion(1, 1, 80, 25, 9, ui::kWheelMoved);
  ui::ActivateMouse();
  screens.clear();
  calls_at.clear();
  headless::PushCall(TakeScreen);
  Wheel(1, 5, 12);
  Wheel(2, 19, 12);
  Wheel(1, 78, 12);
  Wheel(1, 40, 1);
  Wheel(1, 40, 24);
  Wheel(1, 1, 25);
  headless::PushWait(1);
  headless::PushCall(TakeScreen);
  Wheel(1, 40, 12);
  headless::PushWait(1);
  headless::PushCall(TakeScreen);
  headless::PushKey(keys::kEnter);
  EXPECT_EQ(ui::PickList(RowText, 1, 50, 25), 28);
  EXPECT_EQ(headless::ScriptLeft(), 0u);
  EXPECT_FALSE(ui::EventWaiting());
  ui::DeactivateMouse();
  ASSERT_EQ(screens.size(), 3u);
  for (int i = 0; i < platform::kCells; ++i) {
    const platform::Cell& first = screens[0][static_cast<std::size_t>(i)];
    const platform::Cell& after = screens[1][static_cast<std::size_t>(i)];
    EXPECT_TRUE(first.ch == after.ch && first.attr == after.attr) << "column " << i % 80 + 1 << ", row " << i / 80 + 1;
  }
  EXPECT_EQ(calls_at[1], calls_at[0]);
  int bar_row = 0;
  EXPECT_EQ(RowsShown(screens[1], 20, &bar_row).front(), 15);
  EXPECT_EQ(bar_row, 25);
  EXPECT_EQ(RowsShown(screens[2], 20, &bar_row).front(), 15);
  EXPECT_EQ(bar_row, 28);
}

TEST_F(PickListTest, JumpsLeaveTheScreenThatStepsLeaveAndAskOnlyForTheRowsShown) {
  // Each jump against the same move made with Downs or Ups one row at a
  // time, over lists shorter than the window, as long, and longer, in
  // windows of 2, 5 and 20 lines, from rows at the ends and in between.
  enum Jump { kEnd, kHome, kPgDn, kPgUp };
  const std::vector<std::vector<Jump>> sequences = {
      {kEnd}, {kHome}, {kPgDn}, {kPgUp}, {kPgDn, kPgDn}, {kEnd, kPgUp}, {kEnd, kHome}, {kHome, kPgDn, kPgDn, kPgDn}};
  const char* names[] = {"End", "Home", "PgDn", "PgUp"};
  const uint8_t scans[] = {keys::kEnd, keys::kHome, keys::kPgDn, keys::kPgUp};
  struct Run {
    std::vector<std::vector<platform::Cell>> screens;
    std::vector<std::vector<int>> calls;  // asked for by each move and before the wait after it
    int32_t chosen;
  };
  auto run = [&](int lines, int first, int last, int start, const std::function<void()>& moves) {
    Start(2);
    ui::OpenPickList(20, 2, 77, 3 + lines, 130, "\xB5 File Directories \xC6");
    screens.clear();
    calls_at.clear();
    headless::PushCall(TakeScreen);
    moves();
    headless::PushKey(keys::kEnter);
    Run r;
    r.chosen = ui::PickList(RowText, first, last, start);
    r.screens = screens;
    for (std::size_t i = 1; i < calls_at.size(); ++i)
      r.calls.emplace_back(calls.begin() + static_cast<std::ptrdiff_t>(calls_at[i - 1]),
                           calls.begin() + static_cast<std::ptrdiff_t>(calls_at[i]));
    EXPECT_EQ(calls.back(), r.chosen);
    return r;
  };
  for (int lines : {2, 5, 20}) {
    for (int size : {1, 3, lines - 1, lines, lines + 1, 50, 200}) {
      if (size < 1) continue;
      const int first = size == 50 ? -7 : 1;  // rows below 1 too
      const int last = first + size - 1;
      for (int start : {first, first + 1, first + size / 2, last - 1, last}) {
        if (start < first) continue;
        for (const std::vector<Jump>& sequence : sequences) {
          std::string name;
          for (Jump j : sequence) name += std::string(names[j]) + " ";
          SCOPED_TRACE(testing::Message() << name << "over rows " << first << "-" << last << " from " << start
                                          << " in " << lines << " lines");
          Run jumped = run(lines, first, last, start, [&] {
            for (Jump j : sequence) {
              headless::PushExtendedKey(scans[j]);
              headless::PushCall(TakeScreen);
            }
          });
          Run stepped = run(lines, first, last, start, [&] {
            int current = start;
            for (Jump j : sequence) {
              int to = j == kEnd ? last : j == kHome ? first : current + (j == kPgDn ? lines : -lines);
              to = std::clamp(to, first, last);
              for (; current < to; ++current) headless::PushExtendedKey(keys::kDown);
              for (; current > to; --current) headless::PushExtendedKey(keys::kUp);
              headless::PushCall(TakeScreen);
            }
          });
          EXPECT_EQ(jumped.chosen, stepped.chosen);
          ASSERT_EQ(jumped.screens.size(), sequence.size() + 1);
          ASSERT_EQ(stepped.screens.size(), sequence.size() + 1);
          for (std::size_t step = 1; step < jumped.screens.size(); ++step) {
            SCOPED_TRACE(testing::Message() << "after move " << step);
            int differing = 0;
            for (int i = 0; i < platform::kCells; ++i) {
              const platform::Cell& a = jumped.screens[step][static_cast<std::size_t>(i)];
              const platform::Cell& b = stepped.screens[step][static_cast<std::size_t>(i)];
              if ((a.ch != b.ch || a.attr != b.attr) && ++differing <= 3)
                ADD_FAILURE() << "column " << i % 80 + 1 << ", row " << i / 80 + 1 << " differs";
            }
            EXPECT_EQ(differing, 0);
            // Asked for: the rows that came into view, each once, and then
            // the bar's row.
            int bar_row = 0;
            const std::vector<int> shown = RowsShown(jumped.screens[step], lines, &bar_row);
            const std::vector<int> before = RowsShown(jumped.screens[step - 1], lines, nullptr);
            std::vector<int> coming;
            for (int row : shown)
              if (std::find(before.begin(), before.end(), row) == before.end()) coming.push_back(row);
            std::vector<int> asked = jumped.calls[step - 1];
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.back(), bar_row);
            asked.pop_back();
            std::sort(asked.begin(), asked.end());
            EXPECT_EQ(asked, coming);
          }
        }
      }
    }
  }
}

}  // namespace
