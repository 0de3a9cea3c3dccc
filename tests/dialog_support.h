// Shared by the dialogue tests: the toolkit's layers started on the headless
// console (with or without a mouse), the caller's state a dialogue must put
// back, expected screens built cell by cell, and scripted mouse clicks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/glyphs.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace dialog_support {

namespace headless = platform::headless;

// Everything of the caller's that a dialogue changes for a while.
struct CallerState {
  std::vector<platform::Cell> cells;
  int cursor_row = 0, cursor_col = 0;
  uint8_t shape_start = 0, shape_end = 0;
  uint8_t standard = 0, enhanced = 0, selected = 0, console = 0;
  int win_left = 0, win_top = 0, win_right = 0, win_bottom = 0;
  int window_depth = 0;
  bool row_first = false;
  bool mouse_active = false;
  int mouse_show_count = 0;
};

inline CallerState Capture() {
  CallerState s;
  const platform::Cell* cells = platform::TextBuffer();
  s.cells.assign(cells, cells + platform::kCells);
  platform::GetCursorPos(s.cursor_row, s.cursor_col);
  platform::GetCursorShape(s.shape_start, s.shape_end);
  s.standard = ui::StandardAttr();
  s.enhanced = ui::EnhancedAttr();
  s.selected = ui::SelectedAttr();
  s.console = platform::ConsoleAttr();
  platform::GetConsoleWindow(s.win_left, s.win_top, s.win_right, s.win_bottom);
  s.window_depth = ui::WindowDepth();
  s.row_first = ui::RowFirst;
  s.mouse_active = ui::MouseActive();
  s.mouse_show_count = ui::MouseShowCount();
  return s;
}

inline void ExpectUnchanged(const CallerState& before) {
  CallerState now = Capture();
  int differing = 0;
  for (int i = 0; i < platform::kCells; ++i) {
    if (now.cells[i].ch != before.cells[i].ch || now.cells[i].attr != before.cells[i].attr) {
      if (++differing <= 3)
        ADD_FAILURE() << "cell column " << i % 80 + 1 << ", row " << i / 80 + 1 << " not restored";
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(now.cursor_row, before.cursor_row);
  EXPECT_EQ(now.cursor_col, before.cursor_col);
  EXPECT_EQ(now.shape_start, before.shape_start);
  EXPECT_EQ(now.shape_end, before.shape_end);
  EXPECT_EQ(now.standard, before.standard);
  EXPECT_EQ(now.enhanced, before.enhanced);
  EXPECT_EQ(now.selected, before.selected);
  EXPECT_EQ(now.console, before.console);
  EXPECT_EQ(now.win_left, before.win_left);
  EXPECT_EQ(now.win_top, before.win_top);
  EXPECT_EQ(now.win_right, before.win_right);
  EXPECT_EQ(now.win_bottom, before.win_bottom);
  EXPECT_EQ(now.window_depth, before.window_depth);
  EXPECT_EQ(now.row_first, before.row_first);
  EXPECT_EQ(now.mouse_active, before.mouse_active);
  EXPECT_EQ(now.mouse_show_count, before.mouse_show_count);
}

// An expected screen, rows 1-25, columns 1-80.
struct Screen {
  std::string text[26];
  std::vector<uint8_t> attrs[26];

  // Every cell the same character and attribute.
  static Screen Filled(char ch, uint8_t attr) {
    Screen s;
    for (int row = 1; row <= 25; ++row) {
      s.text[row] = std::string(80, ch);
      s.attrs[row] = std::vector<uint8_t>(80, attr);
    }
    return s;
  }
  void Put(int col, int row, const std::string& t, uint8_t attr) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      text[row][col - 1 + i] = t[i];
      attrs[row][col - 1 + i] = attr;
    }
  }
  void Paint(int col, int row, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i) attrs[row][col - 1 + i] = attr;
  }
  // A double frame over a blanked area, all in one attribute.
  void DoubleFrame(int x1, int y1, int x2, int y2, uint8_t attr) {
    std::size_t inner = static_cast<std::size_t>(x2 - x1 - 1);
    namespace g = core::glyph;
    const std::string across = testing_support::Repeat(static_cast<int>(inner), g::kDoubleHorizontal);
    const std::string side = g::Glyph(g::kDoubleVertical);
    Put(x1, y1, g::Glyph(g::kDoubleTopLeft) + across + g::Glyph(g::kDoubleTopRight), attr);
    for (int row = y1 + 1; row < y2; ++row) Put(x1, row, side + std::string(inner, ' ') + side, attr);
    Put(x1, y2, g::Glyph(g::kDoubleBottomLeft) + across + g::Glyph(g::kDoubleBottomRight), attr);
  }
  // The shadow of a box of style 130 ending left of column 79.
  void Shadow(int x1, int y1, int x2, int y2) {
    for (int row = y1 + 1; row <= y2 + 1; ++row) Paint(x2 + 1, row, 2, 8);
    Paint(x1 + 2, y2 + 1, x2 - x1 + 1, 8);
  }
};

inline void FillScreen(const Screen& s) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      platform::TextBuffer()[(row - 1) * 80 + col - 1] =
          platform::Cell{static_cast<uint8_t>(s.text[row][col - 1]), s.attrs[row][col - 1]};
}

inline void ExpectScreen(const Screen& e) {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(headless::RowText(row), e.text[row]) << "row " << row;
    EXPECT_EQ(headless::RowAttrs(row), e.attrs[row]) << "row " << row;
  }
}

// A different character and attribute in every cell.
inline void FillPattern() {
  platform::Cell* cells = platform::TextBuffer();
  for (int i = 0; i < platform::kCells; ++i)
    cells[i] = platform::Cell{static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>((i * 7) % 256)};
}

// Scripted mouse driver reports with the button state carried from one to
// the next, so that presses and releases get their condition bits.
class Mouse {
 public:
  void Press(int col, int row, uint16_t button = 1) { Report(static_cast<uint16_t>(held_ | button), col, row); }
  void Release(int col, int row, uint16_t button = 1) { Report(static_cast<uint16_t>(held_ & ~button), col, row); }
  void MoveTo(int col, int row) { Report(held_, col, row); }
  void Click(int col, int row, uint16_t button = 1) {
    Press(col, row, button);
    Release(col, row, button);
  }

 private:
  void Report(uint16_t buttons, int col, int row) {
    testing_support::PushButtonsReport(held_, buttons, col, row);
    held_ = buttons;
  }
  uint16_t held_ = 0;
};

// The toolkit's layers on a fresh headless console; mouse_buttons 0 means
// no mouse driver.
inline void StartLayers(int mouse_buttons) {
  headless::Start();
  headless::SetMouseButtons(mouse_buttons);
  testing_support::StartUi();
}

}  // namespace dialog_support
