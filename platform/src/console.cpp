// The cell array, the hardware cursor and console-style (teletype) output
// inside a text window.
#include <algorithm>
#include <array>

#include "backend.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Keeps the whole display as one in-memory state that callers change either directly, through the
// pointer from TextBuffer, or as a stream of characters. Streamed text goes through ConsoleWrite,
// which stores each character at the cursor in the current attribute, wraps at the window's right
// edge and scrolls only the window's rows. Cursor positions are stored from 0 over the whole
// screen, while window bounds count from 1, so most methods convert between the two. Nothing here
// draws; the functions only change or report this state.
constexpr std::array<Cell, kCells> BlankScreen() {
  std::array<Cell, kCells> cells{};
  cells.fill(Cell{' ', 7});
  return cells;
}

// The cell array, the cursor and console output's window and attribute, as
// start-up leaves them.
struct ConsoleState {
  std::array<Cell, kCells> cells = BlankScreen();
  int cursor_row = 0;  // from 0
  int cursor_col = 0;
  uint8_t shape_start = 6;
  uint8_t shape_end = 7;
  // Console output's window: bounds from 1, inclusive.
  int win_left = 1, win_top = 1, win_right = kColumns, win_bottom = kRows;
  uint8_t attr = 7;
} console;

// No bounds check: callers rely on SetCursorPos clamping and on SetConsoleWindow refusing bounds
// off the screen.
Cell& CellAt(int row, int col) { return console.cells[row * kColumns + col]; }  // from 0

void BlankCells(int row, int left, int right, uint8_t attr) {  // row, columns from 1
  for (int c = left; c <= right; ++c) CellAt(row - 1, c - 1) = Cell{' ', attr};
}

// Moves the window's rows up by one and blanks its last row.
void ScrollWindowUp() {
  const int left = console.win_left - 1, width = console.win_right - console.win_left + 1;
  // r counts from 1 but CellAt from 0, so CellAt(r, ...) is the row below r. With rows 5 to 8, r =
  // 5 copies index 5 (row 6) to index 4 (row 5), and r = 7 is the last copy.
  for (int r = console.win_top; r < console.win_bottom; ++r)
    std::copy_n(&CellAt(r, left), width, &CellAt(r - 1, left));
  BlankCells(console.win_bottom, console.win_left, console.win_right, console.attr);
}

void LineFeed() {
  // A cursor on or below the window's last row ends on that row and scrolls; the column is left
  // alone.
  if (console.cursor_row + 1 >= console.win_bottom) {
    console.cursor_row = console.win_bottom - 1;
    ScrollWindowUp();
  } else {
    ++console.cursor_row;
  }
}

}  // namespace

Cell* TextBuffer() { return console.cells.data(); }
int VideoMode() { return 3; }
uint8_t RowsMinusOne() { return kRows - 1; }

// Clamps to the screen, not the window, so the cursor may stand outside the window.
void SetCursorPos(int row, int col) {
  console.cursor_row = std::clamp(row, 0, kRows - 1);
  console.cursor_col = std::clamp(col, 0, kColumns - 1);
}

void GetCursorPos(int& row, int& col) {
  row = console.cursor_row;
  col = console.cursor_col;
}

void SetCursorShape(uint8_t start, uint8_t end) {
  console.shape_start = start;
  console.shape_end = end;
}

void GetCursorShape(uint8_t& start, uint8_t& end) {
  start = console.shape_start;
  end = console.shape_end;
}

void SetConsoleWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom)
    return;  // an impossible window leaves the one in force
  console.win_left = left;
  console.win_top = top;
  console.win_right = right;
  console.win_bottom = bottom;
  SetCursorPos(top - 1, left - 1);
}

void GetConsoleWindow(int& left, int& top, int& right, int& bottom) {
  left = console.win_left;
  top = console.win_top;
  right = console.win_right;
  bottom = console.win_bottom;
}

uint8_t ConsoleAttr() { return console.attr; }
void SetConsoleAttr(uint8_t attr) { console.attr = attr; }

// With win_left 10, x = 3 gives column 12, stored as 11. A target outside the window leaves the
// cursor where it was.
void ConsoleGotoXY(int x, int y) {
  int col = console.win_left + x - 1, row = console.win_top + y - 1;
  if (x < 1 || y < 1 || col > console.win_right || row > console.win_bottom) return;
  SetCursorPos(row - 1, col - 1);
}

int ConsoleWhereX() { return console.cursor_col + 1 - (console.win_left - 1); }
int ConsoleWhereY() { return console.cursor_row + 1 - (console.win_top - 1); }

void ConsoleWrite(const std::string& text) {
  for (unsigned char ch : text) {
    switch (ch) {
      case 7:  // the bell: silent
        break;
      case 8:
        // Moves back without erasing and stops at the window's left edge.
        if (console.cursor_col + 1 > console.win_left) --console.cursor_col;
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        console.cursor_col = console.win_left - 1;
        break;
      default:
        CellAt(console.cursor_row, console.cursor_col) = Cell{ch, console.attr};
        // The wrap is immediate: filling the window's bottom right cell already scrolls it.
        if (++console.cursor_col >= console.win_right) {
          console.cursor_col = console.win_left - 1;
          LineFeed();
        }
    }
  }
}

void ConsoleWriteLn(const std::string& text) { ConsoleWrite(text + "\r\n"); }

void ConsoleClear() {
  for (int r = console.win_top; r <= console.win_bottom; ++r)
    BlankCells(r, console.win_left, console.win_right, console.attr);
  SetCursorPos(console.win_top - 1, console.win_left - 1);
}

namespace detail {

// Assigns in place, so a pointer from TextBuffer stays valid.
void ResetConsole() { console = ConsoleState{}; }

}  // namespace detail
}  // namespace platform
