// Saved screen rectangles, the window stack, and framed boxes with shadows,
// three-dimensional edges, centred titles and the growing animation.
#include <algorithm>
#include <cstring>
#include <forward_list>
#include <utility>

#include "core/core.h"
#include "core/glyphs.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace ui {

BoxSettings Boxes;

namespace {

// A window stack entry and the number it was pushed with, so that an owner
// can take off its own entry even when others were pushed after it.
struct StackEntry {
  SavedRect rect;
  unsigned number;
};

// The module's state, put back whole by InitWindows.
struct WindowState {
  platform::Cell* text_buffer = nullptr;
  std::forward_list<StackEntry> stack;  // newest first
  unsigned last_number = 0;
};
WindowState windows;

namespace g = core::glyph;

// Frame characters: top-left, bottom edge, top edge, top-right, side,
// bottom-left, bottom-right.
struct FrameSet {
  uint8_t top_left, bottom, top, top_right, side, bottom_left, bottom_right;
};
constexpr FrameSet kFrames[6] = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' '},
    // single
    {g::kSingleTopLeft, g::kSingleHorizontal, g::kSingleHorizontal, g::kSingleTopRight,
     g::kSingleVertical, g::kSingleBottomLeft, g::kSingleBottomRight},
    // double
    {g::kDoubleTopLeft, g::kDoubleHorizontal, g::kDoubleHorizontal, g::kDoubleTopRight,
     g::kDoubleVertical, g::kDoubleBottomLeft, g::kDoubleBottomRight},
    // block
    {g::kFullBlock, g::kLowerHalfBlock, g::kUpperHalfBlock, g::kFullBlock, g::kFullBlock,
     g::kFullBlock, g::kFullBlock},
    // double sides, single edges
    {g::kDoubleSidesTopLeft, g::kSingleHorizontal, g::kSingleHorizontal, g::kDoubleSidesTopRight,
     g::kDoubleVertical, g::kDoubleSidesBottomLeft, g::kDoubleSidesBottomRight},
    // single sides, double edges
    {g::kDoubleEdgesTopLeft, g::kDoubleHorizontal, g::kDoubleHorizontal, g::kDoubleEdgesTopRight,
     g::kSingleVertical, g::kDoubleEdgesBottomLeft, g::kDoubleEdgesBottomRight},
};

constexpr std::size_t kMaxTitle = 80;

platform::Cell* Cells() {
  return windows.text_buffer != nullptr ? windows.text_buffer : platform::TextBuffer();
}

// Copies one row of a rectangle between the screen and a saved buffer; runs
// past column 80 continue on the next row, cells beyond the screen are
// skipped.
void CopyRow(int cell_index, char* saved, int count, bool to_screen) {
  int first = std::max(cell_index, 0);
  int last = std::min(cell_index + count, platform::kCells);
  if (first >= last) return;
  platform::Cell* screen = Cells() + first;
  char* buffer = saved + 2 * (first - cell_index);
  std::size_t bytes = 2 * static_cast<std::size_t>(last - first);
  static_assert(sizeof(platform::Cell) == 2);
  if (to_screen) {
    std::memcpy(screen, buffer, bytes);
  } else {
    std::memcpy(buffer, screen, bytes);
  }
}

std::string Repeat(int count, uint8_t ch) { return core::Replicate(count, ch); }

// The two bytes a saved rectangle holds for a screen cell, or nullptr when
// the cell is not in it.
char* SavedCell(SavedRect& rect, int col, int row) {
  if (col < rect.left || col > rect.right || row < rect.top || row > rect.bottom) return nullptr;
  std::size_t width = static_cast<std::size_t>(rect.right - rect.left + 1);
  std::size_t at = 2 * (static_cast<std::size_t>(row - rect.top) * width + static_cast<std::size_t>(col - rect.left));
  return at + 1 < rect.cells.size() ? rect.cells.data() + at : nullptr;
}

// A box's writes keep to the screen: a run that starts left of column 1 or
// reaches past column 80 is cut there instead of wrapping onto the rows
// beside it, and rows off the screen are left out.
void PutClipped(const std::string& text, int row, int col, uint8_t attr) {
  if (row < 1 || row > ScreenRows()) return;
  int first = std::max(col, 1);
  int last = std::min(col + static_cast<int>(text.size()) - 1, platform::kColumns);
  if (first > last) return;
  PutText(text.substr(static_cast<std::size_t>(first - col), static_cast<std::size_t>(last - first + 1)), row,
          first, attr);
}

void PaintClipped(int count, int row, int col, uint8_t attr) {
  if (row < 1 || row > ScreenRows()) return;
  int first = std::max(col, 1);
  int last = std::min(col + count - 1, platform::kColumns);
  if (first <= last) PutAttr(last - first + 1, row, first, attr);
}

// One picture of a box, at whole screen cells.
void PaintBox(int x1, int y1, int x2, int y2, uint8_t style, const std::string& title) {
  uint8_t saved_attr = platform::ConsoleAttr();
  int win_left, win_top, win_right, win_bottom;
  platform::GetConsoleWindow(win_left, win_top, win_right, win_bottom);
  uint8_t standard = StandardAttr();
  platform::SetConsoleAttr(standard);
  int rows = ScreenRows();

  if (Boxes.clear_area) {
    // Only the part on the screen: the console refuses a window beyond it.
    int left = std::max(x1, 1), top = std::max(y1, 1);
    int right = std::min(x2, platform::kColumns), bottom = std::min(y2, rows);
    if (left <= right && top <= bottom) {
      platform::SetConsoleWindow(left, top, right, bottom);
      bool hidden = HidePointerForWrite();
      platform::ConsoleClear();
      ShowPointerAfterWrite(hidden);
    }
  }
  platform::SetConsoleWindow(1, 1, platform::kColumns, rows);

  if ((style & 15) > 5) style = 1;
  int frame = style & 15;
  uint8_t top_left_attr = standard;
  uint8_t bottom_right_attr = standard;
  // Edges need a background that is not black, judged by the background bits
  // alone: a blinking colour over black (bit 7 set) is still over black.
  uint8_t background = (standard >> 4) & 7;
  if (background != 0 && (style & (kBoxRaised | kBoxSunken)) != 0) {
    uint8_t light = static_cast<uint8_t>((standard & 0xF0) | (background + 8));
    uint8_t dark = static_cast<uint8_t>(standard & 0xF0);
    bool raised = (style & kBoxRaised) != 0;
    top_left_attr = raised ? light : dark;
    bottom_right_attr = raised ? dark : light;
  }

  if (frame >= 1) {
    const FrameSet& f = kFrames[frame];
    int width = x2 - x1 + 1;
    PutClipped(Repeat(width, f.top), y1, x1, top_left_attr);
    PutClipped(Repeat(width, f.bottom), y2, x1, bottom_right_attr);
    std::string side(1, static_cast<char>(f.side));
    for (int row = y1; row <= y2; ++row) {
      PutClipped(side, row, x1, top_left_attr);
      PutClipped(side, row, x2, bottom_right_attr);
    }
    PutClipped(std::string(1, static_cast<char>(f.top_left)), y1, x1, top_left_attr);
    PutClipped(std::string(1, static_cast<char>(f.top_right)), y1, x2, bottom_right_attr);
    PutClipped(std::string(1, static_cast<char>(f.bottom_left)), y2, x1, top_left_attr);
    PutClipped(std::string(1, static_cast<char>(f.bottom_right)), y2, x2, bottom_right_attr);
  }

  if ((style & kBoxShadow) != 0) {
    int width = x2 <= 78 ? 2 : (x2 == 79 ? 1 : 0);
    if (width > 0) {
      for (int row = y1 + 1; row <= y2 + 1; ++row) PaintClipped(width, row, x2 + 1, Boxes.shadow_attr);
    }
    int count = x2 - x1 - 1 + width;
    if (count > 0 && y2 < rows) PaintClipped(count, y2 + 1, x1 + 2, Boxes.shadow_attr);
  }

  int room = x2 - x1;
  if (!title.empty() && room > 0) {
    std::string shown = title.substr(0, static_cast<std::size_t>(room));
    int length = static_cast<int>(shown.size());
    PutClipped(shown, y1, x1 + 1 + (room - length) / 2, standard);
  }

  platform::SetConsoleWindow(win_left, win_top, win_right, win_bottom);
  platform::SetConsoleAttr(saved_attr);
}

}  // namespace

void InitWindows() {
  windows = WindowState{};
  windows.text_buffer = platform::TextBuffer();
  Boxes = BoxSettings{};
}

void FillWindow(int left, int top, int right, int bottom, SavedRect& rect) {
  if (left == 255 || top == 255 || right == 255 || bottom == 255) {
    platform::GetConsoleWindow(left, top, right, bottom);
  }
  rect.left = static_cast<uint8_t>(left);
  rect.top = static_cast<uint8_t>(top);
  rect.right = static_cast<uint8_t>(right);
  rect.bottom = static_cast<uint8_t>(bottom);
  rect.cells = std::string();
  if (rect.right < rect.left || rect.bottom < rect.top) return;

  int width = rect.right - rect.left + 1;
  int height = rect.bottom - rect.top + 1;
  std::size_t size = static_cast<std::size_t>(width) * 2 * static_cast<std::size_t>(height);
  if (platform::LargestFreeBlock() < size) {
    errors::RaiseError(217, "Insufficient Memory  [PushWindow/FillWindow]");
    return;
  }
  rect.cells.assign(size, '\0');
  rect.keep_cells = false;

  bool hidden = HidePointerForWrite();
  for (int i = 0; i < height; ++i) {
    int row = rect.top + i;
    CopyRow((row - 1) * platform::kColumns + (rect.left - 1), rect.cells.data() + 2 * i * width, width, false);
  }
  ShowPointerAfterWrite(hidden);
}

void RestoreWindow(SavedRect& rect) {
  if (rect.cells.empty()) return;
  int width = rect.right - rect.left + 1;
  int height = rect.bottom - rect.top + 1;
  // The corners are the caller's to change: never more rows than were saved.
  if (width <= 0) height = 0;
  else height = std::min<int>(height, static_cast<int>(rect.cells.size() / (2 * static_cast<std::size_t>(width))));
  for (int i = 0; i < height; ++i) {
    int row = rect.top + i;
    bool hidden = HidePointerForWrite();
    CopyRow((row - 1) * platform::kColumns + (rect.left - 1), rect.cells.data() + 2 * i * width, width, true);
    ShowPointerAfterWrite(hidden);
  }
  if (!rect.keep_cells) {
    rect.cells = std::string();
  }
}

void PushWindow(int left, int top, int right, int bottom) {
  if (platform::LargestFreeBlock() < sizeof(SavedRect)) {
    errors::RaiseError(217, "Insufficient Memory [PushWindow]");
    return;
  }
  SavedRect entry;
  FillWindow(left, top, right, bottom, entry);
  // An empty rectangle saves no cells but still gets its entry, so that the
  // pop that belongs to this push does not take the caller's window; only a
  // rectangle whose cells found no memory (already reported) is not pushed.
  bool empty = entry.right < entry.left || entry.bottom < entry.top;
  if (!entry.cells.empty() || empty)
    windows.stack.push_front(StackEntry{std::move(entry), ++windows.last_number});
}

void PopWindow() {
  if (windows.stack.empty()) {
    errors::RaiseError(218, "Empty Window Stack [PopWindow]");
    return;
  }
  SavedRect& top = windows.stack.front().rect;
  top.keep_cells = false;
  RestoreWindow(top);
  windows.stack.pop_front();
}

int WindowDepth() { return static_cast<int>(std::distance(windows.stack.begin(), windows.stack.end())); }

unsigned TopWindowEntry() { return windows.stack.empty() ? 0 : windows.stack.front().number; }

void PopWindowEntry(unsigned entry) {
  if (entry == 0 || windows.stack.empty()) return;
  if (windows.stack.front().number == entry) {
    PopWindow();
    return;
  }
  auto before = windows.stack.begin();
  while (std::next(before) != windows.stack.end() && std::next(before)->number != entry) ++before;
  auto gone = std::next(before);
  if (gone == windows.stack.end()) return;
  // Entries pushed after this one saved the screen with whatever was drawn
  // over its rectangle. What the oldest of them saved there is taken as
  // that drawing; wherever a newer entry or the screen still shows it, the
  // cell this entry saved comes back, and what was drawn over it since is
  // left alone. Popping the newer entries then never brings it back.
  SavedRect& rect = gone->rect;
  SavedRect& oldest_after = before->rect;
  platform::Cell* screen = Cells();
  auto same = [](const char* a, const char* b) { return a[0] == b[0] && a[1] == b[1]; };
  bool hidden = HidePointerForWrite();
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int col = rect.left; col <= std::min<int>(rect.right, platform::kColumns); ++col) {
      const char* under = SavedCell(rect, col, row);
      int index = (row - 1) * platform::kColumns + (col - 1);
      if (under == nullptr || index < 0 || index >= platform::kCells) continue;
      char* on_screen = reinterpret_cast<char*>(screen + index);
      const char* seen = SavedCell(oldest_after, col, row);
      const char drawn[2] = {seen != nullptr ? seen[0] : on_screen[0], seen != nullptr ? seen[1] : on_screen[1]};
      for (auto newer = windows.stack.begin(); newer != gone; ++newer) {
        char* saved = SavedCell(newer->rect, col, row);
        if (saved != nullptr && same(saved, drawn)) std::memcpy(saved, under, 2);
      }
      if (same(on_screen, drawn)) std::memcpy(on_screen, under, 2);
    }
  }
  ShowPointerAfterWrite(hidden);
  windows.stack.erase_after(before);
}

void DrawBox(int left, int top, int right, int bottom, uint8_t style, const std::string& title) {
  std::string shown = title.substr(0, std::min(title.size(), kMaxTitle));
  int cursor_row, cursor_col;
  platform::GetCursorPos(cursor_row, cursor_col);
  const bool row_first = SetRowFirst(false);
  if (row_first) {
    // Row then column from 0, each corner.
    FromRowFirst(left, top, left, top);
    FromRowFirst(right, bottom, right, bottom);
  }

  bool animate = Boxes.explode_mode == 0 || (Boxes.explode_mode == 2 && (style & kBoxExplode) != 0);
  style = static_cast<uint8_t>(style & ~kBoxExplode);

  // Edges left of column 0 or above row 0 would never be reached.
  if (animate && right >= left && bottom >= top && left >= 0 && top >= 0) {
    double step_x = (right - left) / 20.0;
    double step_y = (bottom - top) / 20.0;
    double centre_x = (left + right) / 2.0;
    double centre_y = (top + bottom) / 2.0;
    double x1 = centre_x - step_x, y1 = centre_y - step_y;
    double x2 = centre_x + step_x, y2 = centre_y + step_y;
    for (;;) {
      auto whole = [](double v) { return static_cast<int>(v); };  // toward zero
      if (whole(x1) <= left && whole(y1) <= top && whole(x2) >= right && whole(y2) >= bottom) break;
      if (whole(x1) < left) x1 = left;
      if (whole(y1) < top) y1 = top;
      if (whole(x2) > right) x2 = right;
      if (whole(y2) > bottom) y2 = bottom;
      PaintBox(whole(x1), whole(y1), whole(x2), whole(y2), style, shown);
      platform::Delay(Boxes.explode_delay);
      x1 = std::max(x1 - step_x, 0.0);
      y1 = std::max(y1 - step_y, 0.0);
      x2 += step_x;
      y2 += step_y;
    }
  }
  PaintBox(left, top, right, bottom, style, shown);

  platform::SetCursorPos(cursor_row, cursor_col);
  SetRowFirst(row_first);
}

}  // namespace ui
