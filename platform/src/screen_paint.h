// The parts of the screen's output that its modules share: bytes drawn out
// on a copy of the view, the cursor's moves and the looks between cells,
// and the row painter. Private to the screen's output.
#pragma once

#include <cstdint>
#include <string>

#include "screen_encoder.h"
#include "terminal_facts.h"

namespace platform::detail {

// Bytes being made, and the view that they change as they leave the
// terminal (the terminal's own, or a copy to try a painting on); the rows
// that the terminal already shows as they are to be; for each cell of the
// others, the attribute of the next cell after it that is drawn with a
// glyph other than a blank (-1: none), which the looks of blanks are chosen
// for (on a row shown, nothing is drawn and nothing looked ahead for: left
// as it was); and whether the last bytes were a glyph other than a blank (a
// blank written right after it in its own look, not the glyph's: an
// emulator may draw a run of text of one look with its glyphs' edges
// reaching into the next cell, where a change of look starts a new run
// that covers them). A painting that comes to limit bytes is given up: it
// could no longer beat the one it is weighed against.
struct Painting {
  Painting(const TerminalFacts& f, TerminalView& v) : facts(&f), view(v) {}
  const TerminalFacts* facts;
  TerminalView& view;
  std::string out;
  bool shown[kRows] = {};
  int16_t ahead[kCells];
  bool after_glyph = false;
  std::size_t limit = SIZE_MAX;
};
// Fills in the rows shown (unless given: shown) and what comes ahead of
// each cell on the others, as the view stands before the rows are painted
// (painting a row changes no other).
void LookAhead(Painting& p, const Cell* cells, const bool* shown = nullptr);

inline bool SameCell(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }
inline bool BlankGlyph(uint8_t ch) { return ch == ' ' || ch == 0; }
// A cell is sent again whenever its character or attribute changed, even
// where it would show the same (a blank in another foreground): some
// emulators draw a glyph's edge into the next cell, which only drawing that
// cell again covers.
inline bool Differs(const TerminalView& v, const Cell* cells, int i) {
  return !v.known[i] || !SameCell(v.cells[i], cells[i]);
}
// Whether every cell of a row of the view is known; whether the terminal
// shows a row of the cells as it is, every cell known: nothing in it to
// send.
bool RowKnown(const TerminalView& v, int row);
bool RowShown(const TerminalView& v, const Cell* cells, int row);

// A cleared screen: blanks in the terminal's own colours, the cursor home,
// attributes off.
void ClearView(const TerminalFacts& f, TerminalView& view);

// n copies of a string.
std::string Repeated(const std::string& s, int n);

// Where the cursor stands, as much of the view as a move from there needs.
struct CursorPlace {
  int row = 0, col = 0;
  bool at_known = false;
  bool wrap_pending = false;
};
inline CursorPlace PlaceOf(const TerminalView& v) { return CursorPlace{v.row, v.col, v.at_known, v.wrap_pending}; }

// How many bytes the shortest move of the cursor takes from where it stands
// to the cell.
std::size_t MoveSize(const TerminalFacts& f, const CursorPlace& at, int row, int col);
// Moves the cursor to the cell; for a glyph written next, the wrap pending
// at the end of the row above takes it there.
void MoveTo(Painting& p, int row, int col, bool for_glyph = false);

// The bytes that take the terminal from one look to another (resets: they
// start with sgr0): how many, and they themselves added to out.
std::size_t LookSize(const TerminalFacts& f, const CellLook& from, bool known, const CellLook& to, bool& resets);
void AppendLook(std::string& out, const TerminalFacts& f, const CellLook& from, bool known, const CellLook& to,
                bool& resets);
// The look to write a cell in after the one in force: its own, or for a
// blank whichever look that shows it the same is the cheapest to change to
// and on to the look of the attribute next (-1: none; the blank's own is
// then taken for what follows).
CellLook ChosenLook(const TerminalFacts& f, const CellLook& from, bool known, Cell cell, int next);
void SetLook(Painting& p, const CellLook& to);
void SetCharset(Painting& p, bool acs);
// Writes the cell at the cursor, which stands on it.
void PutCell(Painting& p, int index, Cell cell);
// The cursor after a glyph written at its column.
void Advanced(const TerminalFacts& f, TerminalView& v);

// Brings one row up to date (or stops where the painting comes to its
// limit).
void PaintRow(Painting& p, const Cell* cells, int row);

// How a run of one cell repeated is sent.
enum class RunEncoding { kLiteral, kRepeat, kErase, kEraseLine };
struct Run {
  int start, end;  // the columns written (from 0)
  int reach;       // the last column that holds the same cell
  bool corner;     // the row ends at the bottom-right corner of a terminal that scrolls there
  int last;        // the row's last column that differs
};
// The shortest encoding of the run for the terminal as the view has it.
RunEncoding ChooseRunEncoding(const TerminalFacts& f, const TerminalView& v, int row, const Run& run, Cell cell);

// The fewest bytes that PaintRow can take to bring a row up to date where
// the terminal's row holds shown, known as known says (nullptr: nothing of
// it known): each run it would send, in the encoding that is shortest by
// itself, without the moves and the changes of look and character set
// around them (which only add).
std::size_t LeastRowBytes(const TerminalFacts& f, const TerminalView& v, const Cell* cells, int row,
                          const Cell* shown, const bool* known);

}  // namespace platform::detail
