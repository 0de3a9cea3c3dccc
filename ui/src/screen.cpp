// Screen output: colour sets, the colour stack, writing text and attributes
// at screen positions, the cursor shape and code-page-437 case mapping.
#include <algorithm>
#include <limits>
#include <vector>

#include "core/core.h"
#include "errors/errors.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace ui {

// When set, Normalize reads a public position as row then column counted from 0, otherwise as
// column then row counted from 1. DrawBox turns it off while it paints and then puts the old value
// back.
bool RowFirst = false;
// Read only by CursorOn, so a change shows at the next CursorOn call. InitScreen leaves it as it
// is.
bool InsertMode = false;

namespace {

using platform::kColumns;

struct ColorNode {
  uint8_t standard, enhanced, selected, console;
};

// The colour state, put back whole by InitScreen.
struct ColorState {
  // Attribute bytes hold the foreground in bits 0 to 3, the background in bits 4 to 6 and blink in
  // bit 7. So 7 is light grey on black and 112 (0x70) is black on light grey.
  uint8_t standard_attr = 7;
  uint8_t enhanced_attr = 112;
  uint8_t selected_attr = 0;
  std::vector<ColorNode> stack;  // newest last
};
ColorState colors;

constexpr uint8_t kNormalShape[2] = {6, 7};
constexpr uint8_t kInsertShape[2] = {4, 7};
constexpr uint8_t kHiddenShape = 32;

// The console's colour setters: a foreground above 15 blinks, a background
// is taken modulo 8.
void ConsoleForeground(int fg) {
  // Foreground 20 becomes 20 % 16 + 128 = 132, which is colour 4 with the blink bit. The mask
  // below keeps only the old background, so a foreground of 15 or less also switches blinking off.
  uint8_t f = fg > 15 ? static_cast<uint8_t>(fg % 16 + 128) : static_cast<uint8_t>(fg);
  platform::SetConsoleAttr(static_cast<uint8_t>((platform::ConsoleAttr() & 0x70) | (f & 0x8F)));
}

void ConsoleBackground(int bg) {
  // The 0x8F mask keeps the blink bit along with the foreground, so setting a background never
  // undoes a blinking foreground.
  platform::SetConsoleAttr(
      static_cast<uint8_t>((platform::ConsoleAttr() & 0x8F) | ((bg % 8) << 4)));
}

// A public position in the current coordinate mode, made window-relative
// column and row counted from 1.
void Normalize(int first, int second, int& col, int& row) {
  if (RowFirst) {
    // This path clamps to the screen, the other passes positions through unchecked. Code after
    // Normalize must therefore still cope with positions off the screen.
    FromRowFirst(first, second, col, row);
  } else {
    col = first;
    row = second;
  }
}

void WindowOrigin(int& left, int& top) {
  int right, bottom;
  platform::GetConsoleWindow(left, top, right, bottom);
}

}  // namespace

bool SetRowFirst(bool on) {
  const bool was = RowFirst;
  RowFirst = on;
  return was;
}

void SetInsertMode(bool on) { InsertMode = on; }

void FromRowFirst(int row0, int col0, int& col, int& row) {
  col = std::clamp(col0 + 1, 1, kColumns);
  row = std::clamp(row0 + 1, 1, static_cast<int>(ScreenRows()));
}

void InitScreen() {
  // Drops all pushed colours too, so a PopColors after this raises 228 until something is pushed
  // again.
  colors = ColorState{};
  platform::SetConsoleAttr(7);
  RowFirst = false;
}

// Each pair is composed in the console attribute and read back from there. The standard pair goes
// last because the console is left in whichever colours were set last.
void SetColors(int std_fg, int std_bg, int enh_fg, int enh_bg) {
  ConsoleForeground(enh_fg);
  ConsoleBackground(enh_bg);
  colors.enhanced_attr = platform::ConsoleAttr();
  ConsoleForeground(std_fg);
  ConsoleBackground(std_bg);
  colors.standard_attr = platform::ConsoleAttr();
}

void GetColors(int& std_fg, int& std_bg, int& enh_fg, int& enh_bg) {
  std_fg = colors.standard_attr & 0x0F;
  // The shift brings the blink bit along: attribute 0x94 gives foreground 4 and background 9.
  std_bg = colors.standard_attr >> 4;
  enh_fg = colors.enhanced_attr & 0x0F;
  enh_bg = colors.enhanced_attr >> 4;
}

uint8_t StandardAttr() { return colors.standard_attr; }
uint8_t EnhancedAttr() { return colors.enhanced_attr; }
uint8_t SelectedAttr() { return colors.selected_attr; }
void SetSelectedAttr(uint8_t attr) { colors.selected_attr = attr; }

void SayAt(int a, int b, const std::string& text) {
  std::string s = core::Cut(text);
  int col, row;
  Normalize(a, b, col, row);
  // Only column-first positions can arrive here with row 0, since FromRowFirst never returns less
  // than 1.
  if (row == 0) row = 1;
  int left, top;
  WindowOrigin(left, top);
  // PutText takes screen positions, so the window origin is added: row 3 in a window whose top is
  // 5 is screen row 7. The cursor move after it stays window-relative.
  PutText(s, row + top - 1, col + left - 1, colors.standard_attr);
  platform::ConsoleGotoXY(col + static_cast<int>(s.size()), row);
}

void ClearToEol(int a, int b) {
  int col, row;
  Normalize(a, b, col, row);
  int left, top, right, bottom;
  platform::GetConsoleWindow(left, top, right, bottom);
  // Cells from col to the window's right edge, both included: in a window from 1 to 80, column 71
  // leaves 10. A column right of the window gives zero or less and only moves the cursor.
  int count = std::min(right - left + 1 - col + 1, kColumns);
  if (count > 0)
    PutText(std::string(static_cast<std::size_t>(count), ' '), row + top - 1, col + left - 1,
            colors.standard_attr);
  platform::ConsoleGotoXY(col, row);
}

// Blink comes from bit 7 of fg alone, unlike in ConsoleForeground: 132 on 1 gives 4 + 16 + 128 =
// 148, while 20 gives plain colour 4.
uint8_t PaintedAttr(int fg, int bg) { return static_cast<uint8_t>(fg % 16 + 16 * (bg % 8) + (fg & 0x80)); }

void PaintAttr(int a, int b, int count, int fg, int bg) {
  int col, row;
  Normalize(a, b, col, row);
  int left, top;
  WindowOrigin(left, top);
  PutAttr(count, row + top - 1, col + left - 1, PaintedAttr(fg, bg));
}

void PushColors() {
  if (platform::LargestFreeBlock() <= sizeof(ColorNode)) {
    errors::RaiseError(217, "[PushColors]");
    return;
  }
  colors.stack.push_back(
      {colors.standard_attr, colors.enhanced_attr, colors.selected_attr, platform::ConsoleAttr()});
}

void PopColors() {
  if (colors.stack.empty()) {
    errors::RaiseError(228, "Empty Colors Stack [PopColors]");
    return;
  }
  // Copied, not referenced, because pop_back destroys the element.
  ColorNode node = colors.stack.back();
  colors.stack.pop_back();
  colors.standard_attr = node.standard;
  colors.enhanced_attr = node.enhanced;
  colors.selected_attr = node.selected;
  platform::SetConsoleAttr(node.console);
}

void CursorOn() {
  const uint8_t* shape = InsertMode ? kInsertShape : kNormalShape;
  platform::SetCursorShape(shape[0], shape[1]);
}

void CursorOff() { platform::SetCursorShape(kHiddenShape, kHiddenShape); }

bool CursorVisible() {
  uint8_t start, end;
  platform::GetCursorShape(start, end);
  int row, col;
  platform::GetCursorPos(row, col);
  int rows_minus_one = platform::RowsMinusOne();
  int limit = rows_minus_one < 26 ? 26 : rows_minus_one + 2;
  // Video mode 7 is the monochrome text mode with taller characters, so later start lines still
  // count as visible. The hidden shape starts at 32 and fails either limit.
  int start_limit = platform::VideoMode() == 7 ? 14 : 8;
  return start < start_limit && col < 81 && row < limit;
}

uint8_t ScreenRows() {
  uint8_t rows_minus_one = platform::RowsMinusOne();
  return rows_minus_one < 25 ? 25 : static_cast<uint8_t>(rows_minus_one + 1);
}

namespace {
// The part of count cells from cell_index that lies on the screen: its
// first index (0 when none does), how many cells it holds (count), and how
// many cells before it were skipped.
int OnScreen(int cell_index, int& count, int& skipped) {
  // With cell_index -3 and count 10, three cells are skipped, first becomes 0 and seven remain. A
  // negative count skips nothing and ends as 0.
  skipped = cell_index < 0 ? std::min(-cell_index, std::max(count, 0)) : 0;
  int first = cell_index + skipped;
  count = std::clamp(std::min(count - skipped, platform::kCells - first), 0, platform::kCells);
  // Returning 0 for an empty run keeps the callers' pointer arithmetic inside the buffer, even
  // when the start lay far beyond it.
  return count > 0 ? first : 0;
}
}  // namespace

// Row and column are screen positions from 1. Cells are addressed as one linear run, so text
// passing the last column continues on the next row; callers that don't want this must cut it
// first, as PutClipped does.
void PutText(const std::string& text, int row, int col, uint8_t attr) {
  int count = static_cast<int>(std::min<std::size_t>(text.size(), std::numeric_limits<int>::max()));
  int skipped = 0;
  int first = OnScreen((row - 1) * kColumns + (col - 1), count, skipped);
  platform::Cell* cells = platform::TextBuffer() + first;
  const char* chars = text.data() + skipped;
  bool hidden = HidePointerForWrite();
  for (int i = 0; i < count; ++i) cells[i] = platform::Cell{static_cast<uint8_t>(chars[i]), attr};
  ShowPointerAfterWrite(hidden);
}

void PutAttr(int count, int row, int col, uint8_t attr) {
  int skipped = 0;
  int first = OnScreen((row - 1) * kColumns + (col - 1), count, skipped);
  platform::Cell* cells = platform::TextBuffer() + first;
  bool hidden = HidePointerForWrite();
  for (int i = 0; i < count; ++i) cells[i].attr = attr;
  ShowPointerAfterWrite(hidden);
}

void ReadCells(int cell_index, platform::Cell* dest, int count) {
  int skipped = 0;
  int first = OnScreen(cell_index, count, skipped);
  // The offset keeps every cell at its own place in dest; entries for cells off the screen are
  // left untouched.
  if (count > 0) std::copy_n(platform::TextBuffer() + first, count, dest + skipped);
}

void WriteCells(const platform::Cell* src, int cell_index, int count) {
  int skipped = 0;
  int first = OnScreen(cell_index, count, skipped);
  if (count > 0) std::copy_n(src + skipped, count, platform::TextBuffer() + first);
}

// ---- Code-page-437 case mapping --------------------------------------------

namespace {
constexpr uint8_t kSharpS = 225;
}  // namespace

uint8_t UpperChar(uint8_t ch) { return core::Cp437Upper(ch); }

std::string UpperString(const std::string& s) {
  // As Cut before and after: at most a short string's characters in and out.
  const std::size_t length = std::min(s.size(), core::kShortStringMax);
  std::string out(length, '\0');
  std::size_t n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    uint8_t up = UpperChar(static_cast<uint8_t>(s[i]));
    if (up == kSharpS && errors::National().style == 5) {
      // The replacement lengthens out by one, so unread characters still have a slot each. For
      // three characters with the sharp s in the middle, n goes 1, 3, 4 while out grows from 3 to
      // 4.
      out.replace(n, 1, "SS");
      n += 2;
    } else {
      out[n++] = static_cast<char>(up);
    }
  }
  // Doubled letters can push the result past the short string limit, so it is cut again here.
  out.resize(std::min(n, core::kShortStringMax));
  return out;
}

std::string LowerString(const std::string& s) {
  std::string out = core::Cut(s);
  for (char& c : out) c = static_cast<char>(core::Cp437Lower(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace ui
