// The pick list: a framed window of rows whose text the caller supplies, a
// highlight bar moved by keys, letters, the mouse and its wheel, and the row
// chosen.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "core/core.h"
#include "errors/errors.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace ui {

PickListSettings PickLists;

namespace {

namespace keys = platform::keys;

constexpr std::size_t kMaxTitle = 80;
constexpr std::size_t kMaxRowText = 80;
constexpr int kMinRow = -32768;
constexpr int kMaxRow = 32767;
constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;
// The frame's side character of each frame type, where no arrow is shown.
constexpr uint8_t kFrameSide[6] = {' ', 179, 186, 219, 186, 179};

// Event codes of the regions other than the list lines (those are -line).
constexpr int16_t kBelowRegion = 1;
constexpr int16_t kAboveRegion = 2;
constexpr int16_t kDownArrowRegion = 3;
constexpr int16_t kUpArrowRegion = 4;
constexpr int16_t kWindowRegion = 5;
constexpr int16_t kWheelRegion = 6;
// Rows the bar moves for each notch of the wheel.
constexpr int kRowsPerNotch = 3;

PickColors colors;
PickWindow window;

enum class Action { kNone, kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kLeft, kRight, kEnter, kEsc, kSearch };

// One call of PickList. Positions are screen columns and rows from 1.
struct Dialogue {
  PickRowText row_text;
  int first, last, current;
  int top_index, bottom_index;  // the rows on the first and last line shown
  int visible;                  // list lines
  int frame_top, frame_bottom, frame_left, frame_right;
  int text_width;
  uint8_t line_attr, bar_attr;
  int last_fetched;
  bool dragging = false;  // the left button is held since a click on a row
  // Key bytes typed while a held button scrolled, in the order typed. They
  // are taken from the keyboard so that the mouse reports behind them come
  // through, and they count as waiting until the list acts on them.
  std::deque<uint8_t> typed_ahead;
};

// Polls the keyboard, which hands mouse reports to the driver's handler,
// and sets aside the keys typed meanwhile.
void SetKeysAside(Dialogue& d) {
  while (platform::KeyPressed()) d.typed_ahead.push_back(platform::ReadKey());
}

bool KeyWaiting(const Dialogue& d) { return !d.typed_ahead.empty() || platform::KeyPressed(); }

// The next key or mouse event, the keys set aside first.
void NextEvent(Dialogue& d, EventRecord& event) {
  if (d.typed_ahead.empty()) {
    WaitEvent(event);
    return;
  }
  auto take = [&d] {
    uint8_t byte = d.typed_ahead.front();
    d.typed_ahead.pop_front();
    return byte;
  };
  event = EventRecord{};
  event.shift = platform::ShiftState();
  event.kind = kKeyEvent;
  uint8_t ch = take();
  if (ch != 0)
    event.second = ch;
  else
    event.first = d.typed_ahead.empty() ? platform::ReadKey() : take();
}


int LineRow(const Dialogue& d, int line) { return d.frame_top + line; }

// A row's text as shown: cut to leave the last column free, and a row
// without text a single blank cell.
std::string Fetch(Dialogue& d, int row) {
  std::string text = d.row_text(static_cast<int16_t>(row));
  d.last_fetched = row;
  std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(std::max(d.text_width - 1, 0)), kMaxRowText);
  if (text.size() > keep) text.resize(keep);
  if (text.find_first_not_of(' ') == std::string::npos) text = std::string(1, '\0');
  return text;
}

void WriteRow(Dialogue& d, int row) {
  PutText(Fetch(d, row), LineRow(d, row - d.top_index + 1), d.frame_left + 1, StandardAttr());
}

void PaintLine(const Dialogue& d, int row, uint8_t attr) {
  PutAttr(d.text_width, LineRow(d, row - d.top_index + 1), d.frame_left + 1, attr);
}

void ClearInterior(const Dialogue& d) {
  std::string blanks(static_cast<std::size_t>(d.text_width), ' ');
  for (int line = 1; line <= d.visible; ++line) PutText(blanks, LineRow(d, line), d.frame_left + 1, StandardAttr());
}

// Moves the interior's lines up (by > 0) or down by that many lines,
// opening blank lines; a move by the window's height or more blanks it all.
void ScrollInterior(const Dialogue& d, int by) {
  const int count = std::min(std::abs(by), d.visible);
  std::array<platform::Cell, platform::kColumns> line;  // the interior is narrower
  bool hidden = HidePointerForWrite();
  auto index = [&](int l) { return (LineRow(d, l) - 1) * platform::kColumns + d.frame_left; };
  if (by > 0) {
    for (int l = 1; l + count <= d.visible; ++l) {
      ReadCells(index(l + count), line.data(), d.text_width);
      WriteCells(line.data(), index(l), d.text_width);
    }
  } else {
    for (int l = d.visible; l - count >= 1; --l) {
      ReadCells(index(l - count), line.data(), d.text_width);
      WriteCells(line.data(), index(l), d.text_width);
    }
  }
  ShowPointerAfterWrite(hidden);
  const std::string blanks(static_cast<std::size_t>(d.text_width), ' ');
  const int first_blank = by > 0 ? d.visible - count + 1 : 1;
  for (int l = first_blank; l < first_blank + count; ++l)
    PutText(blanks, LineRow(d, l), d.frame_left + 1, StandardAttr());
}

// The rows around a centre row, filling the window from the top.
void DrawRows(Dialogue& d, int centre) {
  d.top_index = std::max(d.first, centre - d.visible / 2);
  d.bottom_index = std::min(d.top_index + d.visible - 1, d.last);
  // Near the end the window still shows as many rows as it holds, so that
  // scrolling finds it full.
  d.top_index = std::max(d.first, std::min(d.top_index, d.bottom_index - d.visible + 1));
  ClearInterior(d);
  for (int row = d.top_index; row <= d.bottom_index; ++row) WriteRow(d, row);
}

void MoveBarTo(Dialogue& d, int row) {
  PaintLine(d, d.current, d.line_attr);
  d.current = row;
  PaintLine(d, d.current, d.bar_attr);
}

void Up(Dialogue& d) {
  if (d.current <= d.first) return;
  PaintLine(d, d.current, d.line_attr);
  --d.current;
  if (d.current < d.top_index) {
    ScrollInterior(d, -1);
    d.top_index = std::max(d.first, d.top_index - 1);
    --d.bottom_index;
    WriteRow(d, d.top_index);
  }
  PaintLine(d, d.current, d.bar_attr);
}

void Down(Dialogue& d) {
  if (d.current >= d.last) return;
  PaintLine(d, d.current, d.line_attr);
  ++d.current;
  if (d.current > d.bottom_index) {
    ScrollInterior(d, 1);
    d.bottom_index = std::min(d.last, d.bottom_index + 1);
    d.top_index = d.bottom_index - d.visible + 1;
    WriteRow(d, d.bottom_index);
  }
  PaintLine(d, d.current, d.bar_attr);
}

// The bar on a row in one step, leaving the screen as Down or Up repeated
// up to it would: the window scrolls as far as that walk would take it, and
// only the rows that come into view are asked for, in the walk's order. A
// jump over the whole table costs a window of rows, not a row per row.
void MoveTo(Dialogue& d, int row) {
  row = std::clamp(row, d.first, d.last);
  if (row == d.current) return;
  PaintLine(d, d.current, d.line_attr);
  // Outside the window the window is full (a shorter list shows all of it).
  const int by = row > d.bottom_index ? row - d.bottom_index : row < d.top_index ? row - d.top_index : 0;
  if (by != 0) {
    ScrollInterior(d, by);
    d.top_index += by;
    d.bottom_index += by;
    const int fresh = std::min(std::abs(by), d.visible);
    if (by > 0) {
      for (int r = d.bottom_index - fresh + 1; r <= d.bottom_index; ++r) WriteRow(d, r);
    } else {
      for (int r = d.top_index + fresh - 1; r >= d.top_index; --r) WriteRow(d, r);
    }
  }
  d.current = row;
  PaintLine(d, d.current, d.bar_attr);
}

void Home(Dialogue& d) { MoveTo(d, d.first); }

// To the last row. Keys typed ahead (a fast typist, or a slow link that
// brings them in one read) wait their turn: End then Enter chooses the last
// row. Only the cell array changes here: the terminal is brought up to date
// at the next wait.
void End(Dialogue& d) { MoveTo(d, d.last); }

void DrawIndicators(const Dialogue& d) {
  if (d.last - d.first + 1 <= d.visible) return;
  int frame = (window.style & 15) > 5 ? 1 : window.style & 15;
  uint8_t side = kFrameSide[frame];
  uint8_t up = d.top_index == d.first ? side : kUpArrow;
  uint8_t down = d.bottom_index == d.last ? side : kDownArrow;
  PutText(std::string(1, static_cast<char>(up)), d.frame_bottom - 2, d.frame_right, StandardAttr());
  PutText(std::string(1, static_cast<char>(down)), d.frame_bottom - 1, d.frame_right, StandardAttr());
}

bool StartsWith(Dialogue& d, int row, uint8_t key) {
  std::string text = core::LTrim(Fetch(d, row));
  return !text.empty() && UpperChar(static_cast<uint8_t>(text[0])) == key;
}

// The next row after the bar whose text starts with the key, over the end
// to the top. From the last row the first row is the next one and is
// tested like the others. When no row matches the bar stays, except that
// from the last row it ends on the first. The search always runs to its
// end: keys typed ahead wait their turn.
void LetterSearch(Dialogue& d, uint8_t key) {
  if (d.current == d.last) {
    Home(d);
    if (StartsWith(d, d.current, key)) return;
  }
  int starting = d.current;
  while (d.current != d.last) {
    Down(d);
    if (StartsWith(d, d.current, key)) return;
  }
  Home(d);
  while (d.current != starting && !StartsWith(d, d.current, key)) Down(d);
}

// Waits until the lowest bit of the tick count goes from 1 to 0, about
// every 110 ms. Keys typed meanwhile are set aside for later.
void WaitTickEdge(Dialogue& d) {
  uint32_t previous = platform::Ticks() & 1;
  for (;;) {
    SetKeysAside(d);
    platform::Idle();
    uint32_t now = platform::Ticks() & 1;
    if (previous == 1 && now == 0) return;
    previous = now;
  }
}

// Moves while the left button stays held with the pointer in the region:
// one move after two tick edges, one more each edge while held, and one
// when the button is let go or the pointer leaves. Keys do not stop it.
template <class Move, class Inside>
void RepeatWhileHeld(Dialogue& d, Move move, Inside inside) {
  WaitTickEdge(d);
  WaitTickEdge(d);
  for (;;) {
    int col, row;
    MousePosition(col, row);
    if (!LeftButtonDown() || !inside(col, row)) break;
    SetKeysAside(d);
    WaitTickEdge(d);
    move(d);
  }
  move(d);
  if (!LeftButtonDown()) d.dragging = false;
}

Action Translate(const EventRecord& event) {
  uint8_t scan = event.ScanCode();
  uint8_t ascii = event.Ascii();
  if (ascii == 0) {
    switch (scan) {
      case keys::kUp:
      case keys::kShiftTab: return Action::kUp;
      case keys::kDown: return Action::kDown;
      case keys::kPgUp: return Action::kPageUp;
      case keys::kPgDn: return Action::kPageDown;
      case keys::kHome: return Action::kHome;
      case keys::kEnd: return Action::kEnd;
      case keys::kLeft: return Action::kLeft;
      case keys::kRight: return Action::kRight;
      default: return Action::kNone;
    }
  }
  switch (ascii) {
    case keys::kCtrlE: return Action::kUp;
    case keys::kTab:
    case keys::kSpace:
    case keys::kCtrlX: return Action::kDown;
    case keys::kCtrlR: return Action::kPageUp;
    case keys::kCtrlC: return Action::kPageDown;
    case keys::kCtrlA: return Action::kHome;
    case keys::kCtrlS: return Action::kLeft;
    case keys::kCtrlD: return Action::kRight;
    case keys::kEnter: return Action::kEnter;
    case keys::kEsc: return Action::kEsc;
    default: return Action::kSearch;
  }
}

bool Searches(uint8_t key) { return (key >= 33 && key <= 96) || (key >= 123 && key <= 126); }

// Acts on a mouse event; returns the action that ends the list, if any.
Action OnMouse(Dialogue& d, const EventRecord& event) {
  switch (event.code) {
    case kWindowRegion:
      // The list ends on the press; its release is the list's too, not a
      // click for whatever comes back on the screen (the form would take
      // it for Esc). A key typed meanwhile stops the wait.
      while (RightButtonDown() && !KeyWaiting(d)) {
        EventWaiting();
        platform::Idle();
      }
      EventWaiting();
      return Action::kEsc;
    case kUpArrowRegion:
      RepeatWhileHeld(d, Up, [&](int col, int row) { return col == d.frame_right && row == d.frame_bottom - 2; });
      return Action::kNone;
    case kDownArrowRegion:
      RepeatWhileHeld(d, Down, [&](int col, int row) { return col == d.frame_right && row == d.frame_bottom - 1; });
      return Action::kNone;
    case kAboveRegion:
      if (d.dragging) RepeatWhileHeld(d, Up, [&](int, int row) { return row <= d.frame_top; });
      return Action::kNone;
    case kBelowRegion:
      if (d.dragging) RepeatWhileHeld(d, Down, [&](int, int row) { return row >= d.frame_bottom; });
      return Action::kNone;
    case kWheelRegion:
      // As Up or Down, kRowsPerNotch rows a notch; the bar stops at the ends.
      for (int i = 0; i < std::abs(event.wheel) * kRowsPerNotch; ++i) {
        if (event.wheel < 0)
          Up(d);
        else
          Down(d);
      }
      return Action::kNone;
    default:
      break;
  }
  int line = -event.code;
  if (line < 1 || line > d.visible) return Action::kNone;
  int row = d.top_index + line - 1;
  bool released = (event.bits & kLeftDown) == 0;
  d.dragging = !released;
  if (row > d.bottom_index) return Action::kNone;  // a line below the last row
  if (row != d.current) MoveBarTo(d, row);
  return released && event.double_click ? Action::kEnter : Action::kNone;
}

void AddRegions(const Dialogue& d) {
  // Regions are tested newest first; RowFirst is off while they are added.
  int rows = ScreenRows();
  for (int line = 1; line <= d.visible; ++line)
    AddMouseRegion(d.frame_left + 1, LineRow(d, line), d.frame_right - 1, LineRow(d, line),
                   static_cast<int16_t>(-line), kLeftDown | kLeftReleased);
  AddMouseRegion(d.frame_left, d.frame_top, d.frame_right, d.frame_bottom, kWindowRegion, kRightDown);
  AddMouseRegion(d.frame_right, d.frame_bottom - 2, d.frame_right, d.frame_bottom - 2, kUpArrowRegion, kLeftDown);
  AddMouseRegion(d.frame_right, d.frame_bottom - 1, d.frame_right, d.frame_bottom - 1, kDownArrowRegion, kLeftDown);
  AddMouseRegion(1, 1, platform::kColumns, d.frame_top, kAboveRegion, kLeftDown);
  AddMouseRegion(1, d.frame_bottom, platform::kColumns, rows, kBelowRegion, kLeftDown);
  // The wheel moves the bar only with the pointer on the window, its frame
  // included; a notch over the screen around it is ignored.
  AddMouseRegion(d.frame_left, d.frame_top, d.frame_right, d.frame_bottom, kWheelRegion, kWheelMoved);
}

}  // namespace

void InitPickList() {
  colors = PickColors{};
  window = PickWindow{};
  window.bottom = static_cast<uint8_t>(ScreenRows() - 1);
  window.right = platform::kColumns - 1;
  window.style = 1;
  window.text_width = window.right - window.left - 1;
  PickLists = PickListSettings{};
}

void SetPickColors(int std_fg, int std_bg, int enh_fg, int enh_bg) {
  colors = PickColors{std_fg, std_bg, enh_fg, enh_bg};
}

const PickColors& CurrentPickColors() { return colors; }

void OpenPickList(int left, int top, int right, int bottom, uint8_t style, const std::string& title) {
  int rows = ScreenRows();
  if (RowFirst) {
    // Row, then column, from 0.
    std::swap(left, top);
    std::swap(right, bottom);
  } else {
    --left, --top, --right, --bottom;
  }
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::clamp(left, 0, platform::kColumns - 1);
  right = std::clamp(right, 0, platform::kColumns - 1);
  top = std::clamp(top, 0, rows - 1);
  bottom = std::clamp(bottom, 0, rows - 1);
  // Minimum window size: at least two list lines (the up and down arrows
  // take one line each) and one column inside the frame. A window given
  // with fewer (one list line, none, or the frame rows on top of each
  // other) grows down, else up where it meets the last screen row, and
  // likewise to the right, else to the left.
  if (bottom - top < 3) {
    bottom = std::min(top + 3, rows - 1);
    top = bottom - 3;
  }
  if (right - left < 2) {
    right = std::min(left + 2, platform::kColumns - 1);
    left = right - 2;
  }
  window.title = title.substr(0, std::min(title.size(), kMaxTitle));
  int length = static_cast<int>(window.title.size());
  if (length > right - left - 1) right = std::min(left + length + 1, platform::kColumns - 1);
  window.left = static_cast<uint8_t>(left);
  window.top = static_cast<uint8_t>(top);
  window.right = static_cast<uint8_t>(right);
  window.bottom = static_cast<uint8_t>(bottom);
  window.style = style;
  window.text_width = static_cast<uint8_t>(right - left - 1);
}

const PickWindow& CurrentPickWindow() { return window; }

int32_t PickList(PickRowText row_text, int32_t first, int32_t last, int32_t start) {
  int cursor_row, cursor_col;
  platform::GetCursorPos(cursor_row, cursor_col);
  uint8_t shape[2];
  platform::GetCursorShape(shape[0], shape[1]);
  if (platform::VideoMode() == 7 && shape[0] == 6 && shape[1] == 7) {
    shape[0] = 12;
    shape[1] = 13;
  }
  int win_left, win_top, win_right, win_bottom;
  platform::GetConsoleWindow(win_left, win_top, win_right, win_bottom);
  const bool row_first = SetRowFirst(true);
  PushColors();
  SetColors(colors.std_fg, colors.std_bg, colors.enh_fg, colors.enh_bg);
  int std_fg, std_bg, enh_fg, enh_bg;
  GetColors(std_fg, std_bg, enh_fg, enh_bg);
  if (enh_fg == std_fg && enh_bg == std_bg) {
    enh_fg = std_bg;
    enh_bg = std_fg;
  }
  int rows = ScreenRows();
  platform::SetConsoleWindow(1, 1, platform::kColumns, rows);

  auto finish = [&](int32_t result) {
    platform::SetCursorShape(shape[0], shape[1]);
    SetRowFirst(row_first);
    platform::SetConsoleWindow(win_left, win_top, win_right, win_bottom);
    platform::SetCursorPos(cursor_row, cursor_col);
    PopColors();
    return result;
  };

  if (first > last) std::swap(first, last);
  Dialogue d{};
  d.row_text = row_text;
  d.first = std::clamp<int32_t>(first, kMinRow, kMaxRow);
  d.last = std::clamp<int32_t>(last, kMinRow, kMaxRow);
  d.current = std::clamp<int32_t>(start, d.first, d.last);
  d.frame_top = window.top + 1;
  d.frame_bottom = window.bottom + 1;
  d.frame_left = window.left + 1;
  d.frame_right = window.right + 1;
  d.text_width = window.text_width;
  d.visible = d.frame_bottom - d.frame_top - 1;
  d.line_attr = StandardAttr();
  d.bar_attr = PaintedAttr(enh_fg, enh_bg);
  d.last_fetched = d.current;

  SavedRect saved;
  if (PickLists.save_screen) {
    int shadow = (window.style & kBoxShadow) != 0 ? 1 : 0;
    FillWindow(d.frame_left, d.frame_top, std::min(d.frame_right + 3, platform::kColumns),
               std::min(d.frame_bottom + shadow, rows), saved);
    if (saved.cells.empty()) return finish(kPickNoMemory);
  }

  PushMouse();
  SetRowFirst(false);
  DrawBox(d.frame_left, d.frame_top, d.frame_right, d.frame_bottom, window.style, window.title);
  AddRegions(d);
  SetRowFirst(true);

  DrawRows(d, d.current);
  CursorOff();
  PaintLine(d, d.current, d.bar_attr);
  ActivateMouse();

  Action action = Action::kNone;
  while (action != Action::kEnter && action != Action::kEsc &&
         !(PickLists.arrow_exit && (action == Action::kLeft || action == Action::kRight))) {
    Fetch(d, d.current);  // leaves the caller's data on the current row
    DrawIndicators(d);
    EventRecord event;
    NextEvent(d, event);
    if (event.IsMouse()) {
      action = OnMouse(d, event);
      continue;
    }
    action = Translate(event);
    switch (action) {
      case Action::kUp: Up(d); break;
      case Action::kDown: Down(d); break;
      case Action::kPageUp: MoveTo(d, d.current - d.visible); break;
      case Action::kPageDown: MoveTo(d, d.current + d.visible); break;
      case Action::kHome: Home(d); break;
      case Action::kEnd: End(d); break;
      case Action::kSearch: {
        uint8_t key = UpperChar(event.Ascii());
        if (PickLists.letter_search && Searches(key)) LetterSearch(d, key);
        break;
      }
      default: break;
    }
  }
  // The caller finds its data on the row returned, even when the last event
  // also moved the bar.
  if (action == Action::kEnter && d.last_fetched != d.current) Fetch(d, d.current);

  PopMouse();
  int32_t result = action == Action::kEnter ? d.current
                 : action == Action::kLeft  ? kPickLeft
                 : action == Action::kRight ? kPickRight
                                            : kPickCancelled;
  if (PickLists.save_screen) RestoreWindow(saved);
  return finish(result);
}

}  // namespace ui
