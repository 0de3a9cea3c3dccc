// The screen's output as bytes: from the terminal's facts, what the
// terminal shows now and the picture wanted (cells and cursor), the bytes
// that take it there. Nothing here writes or reads the terminal: the
// backend (terminal.cpp) sends what these return. Private to the platform
// layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "terminal_facts.h"

namespace platform::detail {

enum class CursorShape : uint8_t { kUnknown, kHidden, kUnderline, kBlock };

// The cursor wanted: where, and its shape (hidden included).
struct CursorWanted {
  int row = 0, col = 0;
  CursorShape shape = CursorShape::kUnderline;
};
// The shape of the console's cursor lines (start, end): hidden when bit 5 of
// the start is set, a block from four lines up.
CursorShape ShapeOfLines(uint8_t start, uint8_t end);

// What the terminal shows, as far as the bytes sent so far tell.
struct TerminalView {
  int rows = kRows, cols = kColumns;  // the terminal's size
  Cell cells[kCells];
  bool known[kCells] = {};
  int row = 0, col = 0;
  bool at_known = false;  // where the cursor stands
  // Written in the last column of a row with the wrap still to come (am
  // with xenl): a glyph goes to the start of the next row, a carriage
  // return to the start of this one.
  bool wrap_pending = false;
  CellLook look;
  bool look_known = false;
  bool acs = false;  // the alternate character set is on
  // false: the next update draws from scratch (after a resize, a
  // suspension, the notice).
  bool valid = false;
  bool notice_shown = false;
  CursorShape shape_sent = CursorShape::kUnknown;
  int visible_sent = -1;  // the cursor shown (1), hidden (0), or not known (-1)
  bool shape_changed = false;  // the terminal's own shape was replaced
};

// The terminal is smaller than the 80x25 screen (a notice shows instead).
bool TooSmall(const TerminalView& view);

// What takes the terminal over for a full screen (the line-drawing set made
// available, the alternate screen, the whole screen as scrolling region,
// attributes and insert mode off, the margins as described), with the
// probe of the repeat, and ends on a cleared screen; the view is then that
// screen.
std::string EncodeTakeover(TerminalFacts& facts, TerminalView& view);

// The bytes that bring the terminal from the view to the picture: only what
// differs, in the fewest bytes its capabilities allow; the notice instead on
// a terminal that is too small. The view becomes what the terminal then
// shows.
std::string EncodeUpdate(const TerminalFacts& facts, TerminalView& view, const Cell* cells,
                         const CursorWanted& cursor);

// After a change of the terminal's size (0 rows or columns: not known, the
// size stays), and after a suspension: the next update draws afresh.
void ViewResized(TerminalView& view, int rows, int cols);
void ViewResumed(TerminalView& view);

// What gives the cursor's shape back as the terminal had it (empty when
// the program never changed it).
std::string EncodeShapeReset(const TerminalFacts& facts, const TerminalView& view);

// What hands the terminal back: the normal character set, the cursor on
// the last row, the normal screen, the keypad's own codes, the character
// mapping as it was.
std::string EncodeHandBack(const TerminalFacts& facts, const TerminalView& view);

// What a signal's handler writes to give the terminal back as it was, on a
// crash and for a suspension (prepared at start-up): the normal character
// set and screen, the cursor visible, attributes off, the character
// mapping as it was. And what takes it over again once the program is
// continued (the alternate screen, the mapping), before everything is
// drawn afresh.
std::string EncodeRestore(const TerminalFacts& facts);
std::string EncodeResumed(const TerminalFacts& facts);

// The last picture for the terminal's normal screen once it is back: the
// rows of the cells, drawn in the looks of the live screen, and the cursor
// where the console left it, or, with below, at the start of a fresh line
// under the picture.
std::string EncodeFinalPicture(const TerminalFacts& facts, const TerminalView& view, const Cell* cells,
                               int cursor_row, int cursor_col, bool below);

}  // namespace platform::detail
