// The cell array, the hardware cursor and console-style (teletype) output
// inside a text window.
#include <algorithm>

#include "backend.h"
#include "platform/platform.h"

namespace platform {
namespace {

Cell cells[kCells];
int cursor_row = 0;  // from 0
int cursor_col = 0;
uint8_t shape_start = 6;
uint8_t shape_end = 7;

// Console output state: window bounds from 1, inclusive.
int win_left = 1, win_top = 1, win_right = kColumns, win_bottom = kRows;
uint8_t console_attr = 7;

void BlankCells(int row, int left, int right, uint8_t attr) {  // row, columns from 1
  for (int c = left; c <= right; ++c) cells[(row - 1) * kColumns + c - 1] = Cell{' ', attr};
}

// Moves the window's rows up by one and blanks its last row.
void ScrollWindowUp() {
  for (int r = win_top; r < win_bottom; ++r)
    std::copy_n(&cells[r * kColumns + win_left - 1], win_right - win_left + 1,
                &cells[(r - 1) * kColumns + win_left - 1]);
  BlankCells(win_bottom, win_left, win_right, console_attr);
}

void LineFeed() {
  if (cursor_row + 1 >= win_bottom) {
    cursor_row = win_bottom - 1;
    ScrollWindowUp();
  } else {
    ++cursor_row;
  }
}

}  // namespace

Cell* TextBuffer() { return cells; }
int VideoMode() { return 3; }
uint8_t RowsMinusOne() { return kRows - 1; }

void SetCursorPos(int row, int col) {
  cursor_row = std::clamp(row, 0, kRows - 1);
  cursor_col = std::clamp(col, 0, kColumns - 1);
}

void GetCursorPos(int& row, int& col) {
  row = cursor_row;
  col = cursor_col;
}

void SetCursorShape(uint8_t start, uint8_t end) {
  shape_start = start;
  shape_end = end;
}

void GetCursorShape(uint8_t& start, uint8_t& end) {
  start = shape_start;
  end = shape_end;
}

void SetConsoleWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom)
    return;  // an impossible window leaves the one in force
  win_left = left;
  win_top = top;
  win_right = right;
  win_bottom = bottom;
  SetCursorPos(top - 1, left - 1);
}

void GetConsoleWindow(int& left, int& top, int& right, int& bottom) {
  left = win_left;
  top = win_top;
  right = win_right;
  bottom = win_bottom;
}

uint8_t ConsoleAttr() { return console_attr; }
void SetConsoleAttr(uint8_t attr) { console_attr = attr; }

void ConsoleGotoXY(int x, int y) {
  int col = win_left + x - 1, row = win_top + y - 1;
  if (x < 1 || y < 1 || col > win_right || row > win_bottom) return;
  SetCursorPos(row - 1, col - 1);
}

int ConsoleWhereX() { return cursor_col + 1 - (win_left - 1); }
int ConsoleWhereY() { return cursor_row + 1 - (win_top - 1); }

void ConsoleWrite(const std::string& text) {
  for (unsigned char ch : text) {
    switch (ch) {
      case 7:  // the bell: silent
        break;
      case 8:
        if (cursor_col + 1 > win_left) --cursor_col;
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        cursor_col = win_left - 1;
        break;
      default:
        cells[cursor_row * kColumns + cursor_col] = Cell{ch, console_attr};
        if (++cursor_col >= win_right) {
          cursor_col = win_left - 1;
          LineFeed();
        }
    }
  }
}

void ConsoleWriteLn(const std::string& text) { ConsoleWrite(text + "\r\n"); }

void ConsoleClear() {
  for (int r = win_top; r <= win_bottom; ++r) BlankCells(r, win_left, win_right, console_attr);
  SetCursorPos(win_top - 1, win_left - 1);
}

namespace detail {

void ResetConsole() {
  std::fill(std::begin(cells), std::end(cells), Cell{' ', 7});
  cursor_row = cursor_col = 0;
  shape_start = 6;
  shape_end = 7;
  win_left = win_top = 1;
  win_right = kColumns;
  win_bottom = kRows;
  console_attr = 7;
}

}  // namespace detail
}  // namespace platform
