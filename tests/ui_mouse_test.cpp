// Click regions, event bits, double clicks, the wheel, the mouse stack and
// the event wait, on the headless console with a scripted mouse driver.
#include <gtest/gtest.h>

#include <string>

#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace headless = platform::headless;

namespace {

namespace keys = platform::keys;

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWithButtons(2); }

  void StartWithButtons(int buttons) {
    headless::Start();
    headless::SetMouseButtons(buttons);
    testing_support::StartUi();
    held_ = 0;
  }

  // One driver report with the pointer on a cell: handed to the handler at
  // the program's next poll for input, then processed at the given tick.
  void Report(uint16_t buttons, int col, int row, uint32_t tick = 100) {
    testing_support::PushButtonsReport(held_, buttons, col, row);
    held_ = buttons;
    platform::KeyPressed();
    headless::SetTicks(tick);
    ui::EventWaiting();
  }

  // The next event, with a key behind it so that a missing click does not
  // wait forever.
  ui::EventRecord NextEvent() {
    headless::PushKey('z');
    ui::EventRecord event;
    ui::WaitEvent(event);
    if (event.kind == ui::kMouseEvent) {
      ui::EventRecord key;
      ui::WaitEvent(key);
      EXPECT_EQ(key.Ascii(), 'z');
    }
    return event;
  }

  uint16_t held_ = 0;
};

// A driver report of the wheel turned by notches (negative: up) with the
// pointer on a cell and the buttons held.
void PushWheel(int notches, int col, int row, uint16_t held = 0) {
  headless::PushMouseReport(platform::kMouseWheelMoved,
                            static_cast<uint16_t>(static_cast<uint8_t>(notches) << 8 | held), (col - 1) * 8,
                            (row - 1) * 8);
}

TEST_F(MouseTest, NewestRegionContainingTheCellWins) {
  ui::AddMouseRegion(1, 1, 20, 10, 1, ui::kLeftDown);
  ui::AddMouseRegion(10, 5, 30, 15, 2, ui::kLeftDown);
  ui::ActivateMouse();
  struct Case {
    int col, row;
    int16_t code;  // 0: no event
  } cases[] = {
      {15, 7, 2}, {10, 5, 2}, {9, 5, 1}, {1, 1, 1}, {20, 10, 2}, {20, 4, 1},
      {30, 15, 2}, {31, 15, 0}, {30, 16, 0}, {50, 20, 0},
  };
  for (const Case& c : cases) {
    Report(1, c.col, c.row);
    ui::EventRecord event = NextEvent();
    SCOPED_TRACE(testing::Message() << "cell " << c.col << "," << c.row);
    if (c.code == 0) {
      EXPECT_EQ(event.kind, ui::kKeyEvent);
    } else {
      EXPECT_EQ(event.kind, ui::kMouseEvent);
      EXPECT_EQ(event.code, c.code);
      EXPECT_EQ(event.Column(), c.col);
      EXPECT_EQ(event.Row(), c.row);
      EXPECT_EQ(event.bits, ui::kLeftDown);
    }
    Report(0, c.col, c.row);
  }
}

TEST_F(MouseTest, MouseEventCarriesShiftStateAndWindowPosition) {
  ui::AddMouseRegion(1, 1, 80, 25, -32767, ui::kRightReleased);
  ui::ActivateMouse();
  platform::SetConsoleWindow(11, 6, 70, 20);
  headless::SetShiftState(4);
  Report(2, 15, 9);
  Report(0, 15, 9);
  ui::EventRecord event = NextEvent();
  EXPECT_EQ(event.kind, ui::kMouseEvent);
  EXPECT_EQ(event.shift, 4);
  EXPECT_EQ(event.Column(), 15);
  EXPECT_EQ(event.Row(), 9);
  EXPECT_EQ(event.window_col, 5);
  EXPECT_EQ(event.window_row, 4);
  EXPECT_EQ(event.bits, ui::kRightReleased);
  EXPECT_EQ(event.code, -32767);
  EXPECT_FALSE(event.double_click);
}

TEST_F(MouseTest, RegionMustTakeEveryBitOfTheReport) {
  ui::AddMouseRegion(1, 1, 80, 25, 7, ui::kLeftDown | ui::kLeftReleased);
  ui::ActivateMouse();
  struct Step {
    uint16_t buttons;
    uint8_t bits;  // 0: no event
  } steps[] = {
      {0, 0},                                      // a move with no button
      {2, 0},                                      // right down
      {3, 0},                                      // left down with right held
      {0, 0},                                      // both released
      {1, ui::kLeftDown},                          // left down
      {1, ui::kLeftDown},                          // moved with left held
      {0, ui::kLeftReleased},                      // left released
      {4, 0},                                      // middle down
      {0, 0},                                      // middle released
  };
  for (const Step& s : steps) {
    Report(s.buttons, 40, 12);
    ui::EventRecord event = NextEvent();
    SCOPED_TRACE(testing::Message() << "buttons " << s.buttons);
    if (s.bits == 0) {
      EXPECT_EQ(event.kind, ui::kKeyEvent);
    } else {
      EXPECT_EQ(event.kind, ui::kMouseEvent);
      EXPECT_EQ(event.bits, s.bits);
    }
  }
}

TEST_F(MouseTest, ReleaseOnlyRegionIgnoresThePress) {
  ui::AddMouseRegion(5, 5, 10, 5, 3, ui::kLeftReleased);
  ui::ActivateMouse();
  Report(1, 7, 5);
  EXPECT_FALSE(ui::EventWaiting());
  Report(0, 7, 5);
  EXPECT_TRUE(ui::EventWaiting());
  ui::EventRecord event = NextEvent();
  EXPECT_EQ(event.code, 3);
  EXPECT_EQ(event.bits, ui::kLeftReleased);
}

TEST_F(MouseTest, DoubleClickWithinFiveTicksOfTheLastRelease) {
  struct Case {
    uint32_t first, second;
    bool is_double;
  } cases[] = {
      {1000, 1004, true}, {1000, 1005, true}, {1000, 1006, false}, {1000, 1000, true},
      {2, 4, true},  // the first release right after midnight is still a single click
  };
  for (const Case& c : cases) {
    StartWithButtons(2);
    ui::AddMouseRegion(1, 1, 80, 25, 9, ui::kLeftReleased);
    ui::ActivateMouse();
    SCOPED_TRACE(testing::Message() << "releases at " << c.first << " and " << c.second);
    Report(1, 3, 3, c.first);
    Report(0, 3, 3, c.first);
    EXPECT_FALSE(NextEvent().double_click);
    Report(1, 3, 3, c.second);
    Report(0, 3, 3, c.second);
    ui::EventRecord event = NextEvent();
    EXPECT_EQ(event.code, 9);
    EXPECT_EQ(event.double_click, c.is_double);
  }
}

TEST_F(MouseTest, PressesNeverCountAsDoubleClicks) {
  ui::AddMouseRegion(1, 1, 80, 25, 9, ui::kLeftDown | ui::kLeftReleased);
  ui::ActivateMouse();
  Report(1, 3, 3, 1000);
  Report(0, 3, 3, 1001);
  EXPECT_FALSE(NextEvent().double_click);
  Report(1, 3, 3, 1002);
  ui::EventRecord press = NextEvent();
  EXPECT_EQ(press.bits, ui::kLeftDown);
  EXPECT_FALSE(press.double_click);
  Report(0, 3, 3, 1003);
  EXPECT_TRUE(NextEvent().double_click);
}

TEST_F(MouseTest, ReleaseInAnotherRegionKeepsEachRegionsTiming) {
  ui::AddMouseRegion(1, 1, 10, 5, 1, ui::kLeftReleased);
  ui::AddMouseRegion(20, 1, 30, 5, 2, ui::kLeftReleased);
  ui::ActivateMouse();
  struct Click {
    int col;
    uint32_t tick;
    int16_t code;
    bool is_double;
  } clicks[] = {
      {5, 1000, 1, false},
      {25, 1003, 2, false},
      {5, 1004, 1, true},   // 4 after the last release in region 1
      {25, 1009, 2, false},  // 6 after region 2's last
      {5, 1010, 1, false},   // 6 after region 1's last, 1 after region 2's
      {25, 1013, 2, true},
  };
  for (const Click& c : clicks) {
    Report(1, c.col, 3, c.tick);
    Report(0, c.col, 3, c.tick);
    ui::EventRecord event = NextEvent();
    SCOPED_TRACE(testing::Message() << "release at " << c.tick);
    EXPECT_EQ(event.code, c.code);
    EXPECT_EQ(event.double_click, c.is_double);
  }
}

TEST_F(MouseTest, TheWheelIsAnEventOnlyForARegionThatTakesIt) {
  constexpr uint8_t kEveryButtonBit = ui::kLeftDown | ui::kLeftReleased | ui::kRightDown | ui::kRightReleased |
                                      ui::kMiddleDown | ui::kMiddleReleased;
  ui::AddMouseRegion(1, 1, 80, 25, 1, kEveryButtonBit);
  ui::AddMouseRegion(10, 5, 20, 10, 2, ui::kWheelMoved);
  ui::ActivateMouse();
  struct Step {
    int notches;     // 0: a button report of the buttons instead
    uint16_t buttons;
    int col;
    int16_t code;    // 0: no event
    uint8_t bits;
  } steps[] = {
      {-1, 0, 15, 2, ui::kWheelMoved},
      {3, 0, 10, 2, ui::kWheelMoved},
      {1, 0, 40, 0, 0},                    // the other region takes buttons only
      {0, 1, 40, 1, ui::kLeftDown},
      {1, 1, 40, 0, 0},                    // neither a press nor a release
      {-1, 1, 15, 2, ui::kWheelMoved},
      {0, 0, 40, 1, ui::kLeftReleased},    // the left button's release still comes
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "notches " << s.notches << ", buttons " << s.buttons << ", column " << s.col);
    int row = s.col == 10 ? 10 : 7;
    if (s.notches == 0) {
      Report(s.buttons, s.col, row);
    } else {
      PushWheel(s.notches, s.col, row, s.buttons);
      platform::KeyPressed();
      ui::EventWaiting();
    }
    ui::EventRecord event = NextEvent();
    if (s.code == 0) {
      EXPECT_EQ(event.kind, ui::kKeyEvent);
      continue;
    }
    ASSERT_EQ(event.kind, ui::kMouseEvent);
    EXPECT_EQ(event.code, s.code);
    EXPECT_EQ(event.bits, s.bits);
    EXPECT_EQ(event.wheel, s.notches);
    EXPECT_EQ(event.Column(), s.col);
    EXPECT_EQ(event.Row(), row);
    EXPECT_FALSE(event.double_click);
    // The driver's button state holds the buttons, never the notches.
    int x, y;
    uint16_t buttons;
    platform::MouseRead(x, y, buttons);
    EXPECT_EQ(buttons, s.buttons);
  }
}

// The save prompt and a box without buttons: a press on NO would select
// it, a release on a button answers, a right release in the box is Esc, and
// any release ends the box without buttons. The wheel does none of these.
TEST_F(MouseTest, MessageBoxesIgnoreTheWheel) {
  ui::SetMessageTitle(10, 130, "\xB5 IMPORTANT! \xC6");  // frame 27-53 by 10-16, buttons on row 14
  for (int col : {31, 37, 45, 40}) {
    PushWheel(1, col, 14);
    PushWheel(-1, col, 14, 1);
  }
  headless::PushKey(keys::kEnter);
  EXPECT_EQ(ui::MessageBox(";Save new information?CENTERTEXT", "BUTTONS=YES NO CANCEL"), 'Y');
  EXPECT_EQ(headless::ScriptLeft(), 0u);

  for (int row = 10; row <= 14; ++row) PushWheel(row % 2 == 0 ? 1 : -1, 40, row, row % 2);
  headless::PushKey('q');
  EXPECT_EQ(ui::MessageBox("Press a key.", ""), 'Q');
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

// A form: a press on the second field would move there, and a right
// release anywhere is Esc. The wheel does neither.
TEST_F(MouseTest, FormsIgnoreTheWheel) {
  forms::InitGets();
  forms::EscapeOn();
  core::ShortString<10> first{};
  core::ShortString<10> second{};
  forms::SayGet(28, 12, "", first, forms::kString, 10, 0);
  forms::SayGet(28, 13, "", second, forms::kString, 10, 0);
  PushWheel(1, 30, 13, 1);
  PushWheel(-1, 30, 13);
  PushWheel(1, 5, 5, 2);
  PushWheel(-1, 5, 5);
  headless::PushKey('x');
  headless::PushKey(keys::kEsc);
  forms::ReadGets();
  EXPECT_EQ(headless::ScriptLeft(), 0u);
  EXPECT_EQ(forms::LastKey, keys::kEsc);
  EXPECT_EQ(forms::SGCurrentField, 1);
  EXPECT_EQ(first.Str(), "x" + std::string(9, ' '));
  EXPECT_EQ(second.Str(), "");
}

TEST_F(MouseTest, WaitEventDeliversKeysAsScanAndAscii) {
  struct Case {
    int buttons;
    bool extended;
    uint8_t byte;
    uint8_t scan, ascii;
  } cases[] = {
      {0, true, keys::kUp, keys::kUp, 0},  {0, false, 'a', 0, 97},
      {0, false, keys::kEnter, 0, 13},     {2, true, keys::kF2, keys::kF2, 0},
      {2, false, 'a', 0, 97},
  };
  for (const Case& c : cases) {
    StartWithButtons(c.buttons);
    headless::SetShiftState(1);
    if (c.extended) {
      headless::PushExtendedKey(c.byte);
    } else {
      headless::PushKey(c.byte);
    }
    ui::EventRecord event;
    ui::WaitEvent(event);
    SCOPED_TRACE(testing::Message() << "key " << int(c.byte) << " buttons " << c.buttons);
    EXPECT_TRUE(event.IsKey());
    EXPECT_EQ(event.shift, 1);
    EXPECT_EQ(event.ScanCode(), c.scan);
    EXPECT_EQ(event.Ascii(), c.ascii);
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }
}

// A click and keys that came in one read from the terminal arrive as events
// in the order they were sent: clicking a button and then pressing Enter
// acts on the click first.
TEST_F(MouseTest, ClickAndKeysReadTogetherArriveInTheOrderSent) {
  struct Case {
    const char* input;   // p press and r release on the button, other letters keys
    const char* events;  // m the click, other letters the keys
  } cases[] = {
      {"pr\r", "m\r"}, {"\rpr", "\rm"}, {"apr\rb", "am\rb"}, {"prpr", "mm"},
  };
  for (const Case& c : cases) {
    StartWithButtons(2);
    ui::AddMouseRegion(30, 12, 35, 12, 78, ui::kLeftReleased);  // a NO button
    ui::ActivateMouse();
    headless::BeginRead();
    for (const char* in = c.input; *in != '\0'; ++in) {
      if (*in == 'p') {
        headless::PushMouseReport(3, 1, 31 * 8, 11 * 8);
      } else if (*in == 'r') {
        headless::PushMouseReport(4, 0, 31 * 8, 11 * 8);
      } else {
        headless::PushKey(static_cast<uint8_t>(*in));
      }
    }
    headless::EndRead();
    SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(std::string(c.input)));
    for (const char* want = c.events; *want != '\0'; ++want) {
      ui::EventRecord event;
      ui::WaitEvent(event);
      if (*want == 'm') {
        EXPECT_TRUE(event.IsMouse());
        EXPECT_EQ(event.code, 78);
        EXPECT_EQ(event.bits, ui::kLeftReleased);
        EXPECT_EQ(event.Column(), 32);
      } else {
        EXPECT_TRUE(event.IsKey());
        EXPECT_EQ(event.Ascii(), static_cast<uint8_t>(*want));
      }
    }
    EXPECT_EQ(headless::ScriptLeft(), 0u);
    EXPECT_FALSE(ui::EventWaiting());
  }
}

TEST_F(MouseTest, WaitEventLoopsOnIdleUntilAKeyComes) {
  headless::PushWait(7);
  headless::PushKey('q');
  ui::EventRecord event;
  ui::WaitEvent(event);
  EXPECT_EQ(event.second, 'q');
  EXPECT_EQ(platform::Ticks(), 7u);
}

TEST_F(MouseTest, WithoutMouseOnlyKeysArrive) {
  struct Case {
    int buttons;
    bool use;
  } cases[] = {{0, true}, {2, false}};
  for (const Case& c : cases) {
    StartWithButtons(c.buttons);
    errors::MouseUse = c.use;
    SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " use " << c.use);
    ui::AddMouseRegion(1, 1, 80, 25, 1, 126);
    ui::ActivateMouse();
    EXPECT_FALSE(ui::MouseActive());
    ui::ShowMouse();
    EXPECT_EQ(ui::MouseShowCount(), -1);
    ui::PushMouse();
    ui::PopMouse();  // no stack to check
    EXPECT_EQ(errors::ErrorCode, 0);
    ui::SetMousePosition(10, 10);
    int col = -1, row = -1;
    ui::MousePosition(col, row);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
    Report(1, 5, 5);
    EXPECT_FALSE(ui::LeftButtonDown());
    EXPECT_EQ(NextEvent().kind, ui::kKeyEvent);
  }
}

TEST_F(MouseTest, ShowCountNeverRisesAboveZero) {
  struct Step {
    bool show;
    int count;
  } steps[] = {{true, 0}, {true, 0}, {false, -1}, {false, -2}, {true, -1}, {true, 0}};
  for (const Step& s : steps) {
    if (s.show) {
      ui::ShowMouse();
    } else {
      ui::HideMouse();
    }
    EXPECT_EQ(ui::MouseShowCount(), s.count);
    EXPECT_EQ(ui::MousePointerShown(), s.count == 0);
  }
}

TEST_F(MouseTest, WriteHidingLeavesTheShowCountAlone) {
  EXPECT_FALSE(ui::HidePointerForWrite());  // not shown yet
  ui::ShowMouse();
  bool hidden = ui::HidePointerForWrite();
  EXPECT_TRUE(hidden);
  ui::ShowPointerAfterWrite(hidden);
  EXPECT_EQ(ui::MouseShowCount(), 0);
  errors::MouseUse = false;  // the hiding around writes still works
  EXPECT_TRUE(ui::HidePointerForWrite());
}

TEST_F(MouseTest, ActivateNeedsRegionsAndDeactivateFreesThem) {
  ui::ActivateMouse();
  EXPECT_FALSE(ui::MouseActive());
  ui::AddMouseRegion(1, 1, 80, 25, 1, ui::kLeftDown);
  ui::ActivateMouse();
  EXPECT_TRUE(ui::MouseActive());
  EXPECT_TRUE(ui::MousePointerShown());
  ui::DeactivateMouse();
  EXPECT_FALSE(ui::MouseActive());
  EXPECT_FALSE(ui::MousePointerShown());
  ui::ActivateMouse();  // the regions went with the handler
  EXPECT_FALSE(ui::MouseActive());
}

TEST_F(MouseTest, ActivateDropsAnOldPendingEvent) {
  ui::AddMouseRegion(1, 1, 80, 25, 1, ui::kLeftDown);
  ui::ActivateMouse();
  Report(1, 2, 2);
  ui::PushMouse();
  ui::AddMouseRegion(1, 1, 80, 25, 2, ui::kLeftDown);
  ui::ActivateMouse();
  EXPECT_EQ(NextEvent().kind, ui::kKeyEvent);
}

TEST_F(MouseTest, PushAndPopRestoreRegionsAndHandler) {
  ui::AddMouseRegion(1, 1, 10, 10, 1, ui::kLeftDown);
  ui::ActivateMouse();

  ui::PushMouse();
  EXPECT_FALSE(ui::MouseActive());
  EXPECT_EQ(ui::MouseShowCount(), -1);
  Report(1, 5, 5);  // no handler: the driver keeps the report to itself
  EXPECT_EQ(NextEvent().kind, ui::kKeyEvent);
  Report(0, 5, 5);

  ui::AddMouseRegion(20, 1, 30, 10, 2, ui::kLeftDown);
  ui::ActivateMouse();
  Report(1, 25, 5);
  EXPECT_EQ(NextEvent().code, 2);
  Report(0, 25, 5);

  ui::PopMouse();
  EXPECT_TRUE(ui::MouseActive());
  EXPECT_EQ(ui::MouseShowCount(), 0);
  Report(1, 25, 5);
  EXPECT_EQ(NextEvent().kind, ui::kKeyEvent);
  Report(0, 25, 5);
  Report(1, 5, 5);
  EXPECT_EQ(NextEvent().code, 1);
}

TEST_F(MouseTest, PopReactivatesOnlyWhatWasActive) {
  ui::AddMouseRegion(1, 1, 10, 10, 1, ui::kLeftDown);  // declared, not activated
  ui::PushMouse();
  ui::AddMouseRegion(1, 1, 80, 25, 2, ui::kLeftDown);  // a dialogue's, never activated
  ui::PopMouse();
  EXPECT_FALSE(ui::MouseActive());
  ui::ActivateMouse();  // the first region came back, the dialogue's did not
  Report(1, 20, 20);
  EXPECT_EQ(NextEvent().kind, ui::kKeyEvent);
  Report(0, 20, 20);
  Report(1, 5, 5);
  EXPECT_EQ(NextEvent().code, 1);
}

TEST_F(MouseTest, NestedPushesPopInOrder) {
  for (int16_t code = 1; code <= 3; ++code) {
    ui::AddMouseRegion(1, 1, 80, 25, code, ui::kLeftDown);
    ui::ActivateMouse();
    ui::PushMouse();
  }
  for (int16_t code = 3; code >= 1; --code) {
    ui::PopMouse();
    Report(1, 5, 5);
    EXPECT_EQ(NextEvent().code, code);
    Report(0, 5, 5);
  }
}

TEST_F(MouseTest, PopMouseOnEmptyStackEndsOnFatalErrorScreen) {
  try {
    ui::PopMouse();
    FAIL() << "the program went on";
  } catch (const headless::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 218);
  }
  EXPECT_EQ(headless::RowText(1), std::string(80, ' '));
  EXPECT_EQ(headless::RowText(2).substr(0, 16), "Program halted. ");
  EXPECT_EQ(headless::RowText(3).substr(0, 40), "Error # 218 (Invalid pointer specified) ");
  EXPECT_EQ(headless::RowText(4).substr(0, 29), "Empty mouse stack [PopMouse] ");
  EXPECT_EQ(headless::RowText(5), std::string(80, '-'));
}

TEST_F(MouseTest, StackErrorsWithTrappingOff) {
  errors::TrapErrors = false;
  ui::AddMouseRegion(1, 1, 80, 25, 1, ui::kLeftDown);
  ui::ActivateMouse();

  ui::PopMouse();
  EXPECT_EQ(errors::ErrorCode, 218);
  EXPECT_EQ(errors::ErrorMessage, "Empty mouse stack [PopMouse]");
  EXPECT_TRUE(ui::MouseActive());

  // Less than any stack entry takes, on every target: an entry holds at
  // least its list of regions, a pointer, and the state beside it.
  headless::SetLargestFreeBlock(sizeof(void*));
  ui::PushMouse();
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "Insufficient memory[PushMouse]");
  EXPECT_TRUE(ui::MouseActive());  // nothing pushed
  Report(1, 5, 5);
  EXPECT_EQ(NextEvent().code, 1);

  errors::ErrorCode = 0;
  ui::PopMouse();
  EXPECT_EQ(errors::ErrorCode, 218);
}

TEST_F(MouseTest, RegionWithoutMemoryIsLeftOutSilently) {
  headless::SetLargestFreeBlock(4);
  ui::AddMouseRegion(1, 1, 80, 25, 1, ui::kLeftDown);
  headless::SetLargestFreeBlock(std::size_t{1} << 20);
  EXPECT_EQ(errors::ErrorCode, 0);
  ui::ActivateMouse();
  EXPECT_FALSE(ui::MouseActive());
}

TEST_F(MouseTest, RowFirstRegionsAreConverted) {
  ui::RowFirst = true;
  ui::AddMouseRegion(4, 9, 6, 19, 5, ui::kLeftDown);  // rows 5-7, columns 10-20
  ui::AddMouseRegion(30, 90, 40, 100, 6, ui::kLeftDown);  // clamped to row 25, column 80
  ui::RowFirst = false;
  ui::ActivateMouse();
  struct Case {
    int col, row;
    int16_t code;
  } cases[] = {{10, 5, 5}, {20, 7, 5}, {21, 7, 0}, {9, 5, 0}, {15, 8, 0}, {80, 25, 6}, {79, 25, 0}};
  for (const Case& c : cases) {
    Report(1, c.col, c.row);
    ui::EventRecord event = NextEvent();
    SCOPED_TRACE(testing::Message() << "cell " << c.col << "," << c.row);
    EXPECT_EQ(event.code, c.code);
    Report(0, c.col, c.row);
  }
}

TEST_F(MouseTest, PointerPositionAndButton) {
  ui::SetMousePosition(40, 12);
  int col = 0, row = 0;
  ui::MousePosition(col, row);
  EXPECT_EQ(col, 40);
  EXPECT_EQ(row, 12);
  EXPECT_FALSE(ui::LeftButtonDown());
  headless::PushMouseReport(2, 1, 8 * 9, 8 * 4);
  platform::Idle();
  EXPECT_TRUE(ui::LeftButtonDown());
  ui::MousePosition(col, row);
  EXPECT_EQ(col, 10);
  EXPECT_EQ(row, 5);
}

TEST_F(MouseTest, EndOfProgramTakesTheHandlerOut) {
  ui::AddMouseRegion(1, 1, 80, 25, 1, ui::kLeftDown);
  ui::ActivateMouse();
  ui::PushMouse();
  ui::AddMouseRegion(1, 1, 80, 25, 2, ui::kLeftDown);
  ui::ActivateMouse();
  try {
    platform::Exit(0);
  } catch (const headless::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_FALSE(ui::MouseActive());
  errors::TrapErrors = false;
  ui::PopMouse();  // the stack went as well
  EXPECT_EQ(errors::ErrorCode, 218);
}

}  // namespace
