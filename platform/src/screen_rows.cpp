// The row painter: each row brought up to date stretch by stretch, a run of
// one cell repeated sent as its glyphs, as a repeat of one glyph, or as an
// erase of blanks, whichever is shortest; cells already right moved over or
// written again, whichever is shorter. And the fewest bytes that a row can
// take, by which a drawing that cannot come out shorter is told without
// making it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "screen_paint.h"

namespace platform::detail {
namespace {

// Whether a run of blanks in this look may be made by erasing: the erase
// fills with the colours in force where the terminal has bce, else with its
// own, and never with reverse video.
bool Erasable(const TerminalFacts& f, const CellLook& look) {
  return (look.flags & kReverse) == 0 && (look.bg == -1 || f.bce);
}

// Whether the rest of the row may be erased in this look: besides the above,
// on a terminal wider than the screen the erase reaches past its last
// column, where the terminal keeps its own colours.
bool EraseToEndAllowed(const TerminalFacts& f, const TerminalView& v, const CellLook& look) {
  if (f.el.empty() || !Erasable(f, look)) return false;
  return v.cols == kColumns || (look.bg == -1 && (look.flags & kReverse) == 0);
}

// The bytes that write cells c..g-1 again from the look and character set
// in force.
std::size_t RewriteCost(const Painting& p, const Cell* cells, int base, int c, int g) {
  const TerminalFacts& f = *p.facts;
  const TerminalView& v = p.view;
  std::size_t again = 0;
  CellLook look = v.look;
  bool acs = v.acs;
  bool after_glyph = p.after_glyph;
  for (int k = c; k < g; ++k) {
    bool resets = false;
    Cell cell = cells[base + k];
    CellLook to = after_glyph ? f.looks[cell.attr] : ChosenLook(f, look, true, cell, p.ahead[base + k]);
    after_glyph = !f.blank[cell.ch];
    again += LookSize(f, look, true, to, resets);
    look = to;
    if (resets && !f.merged) acs = false;
    if (f.glyphs[cell.ch].acs != acs) {
      again += (acs ? f.rmacs : f.smacs).size();
      acs = !acs;
    }
    again += f.glyphs[cell.ch].bytes.size();
  }
  return again;
}

// Cells already right from column c on: moved over, or written again when
// that is shorter (a few cells in the look in force). Returns the column
// after them.
int SkipRight(Painting& p, const Cell* cells, int row, int c, int last, int end) {
  const int base = row * kColumns;
  const TerminalView& v = p.view;
  int g = c;
  while (g <= last && !Differs(v, cells, base + g)) ++g;
  if (g > end) return g;
  if (v.at_known && v.row == row && v.col == c && v.look_known && g - c <= 8 &&
      RewriteCost(p, cells, base, c, g) < MoveSize(*p.facts, PlaceOf(v), row, g))
    for (int k = c; k < g; ++k) PutCell(p, base + k, cells[base + k]);
  return g;
}

// The bottom-right cell of a terminal that scrolls when it is written: the
// glyph goes in one column to the left and is pushed over by inserting the
// glyph of that column in front of it.
void PutCorner(Painting& p, const Cell* cells, int row) {
  const TerminalFacts& f = *p.facts;
  int corner = row * kColumns + kColumns - 1;
  bool insert_mode = !f.smir.empty() && !f.rmir.empty();
  if (!insert_mode && f.ich1.empty() && !f.ich.present()) {  // left as it is
    p.view.cells[corner] = cells[corner];
    p.view.known[corner] = true;
    return;
  }
  MoveTo(p, row, kColumns - 2);
  PutCell(p, corner, cells[corner]);
  MoveTo(p, row, kColumns - 2);
  Cell left = cells[corner - 1];
  SetLook(p, ChosenLook(f, p.view.look, p.view.look_known, left, p.ahead[corner - 1]));
  SetCharset(p, f.glyphs[left.ch].acs);
  if (insert_mode)
    p.out += f.smir + f.glyphs[left.ch].bytes + f.rmir;
  else
    p.out += (!f.ich1.empty() ? f.ich1 : Expand(f.ich, 1, 1)) + f.glyphs[left.ch].bytes;
  p.view.cells[corner - 1] = left;
  p.view.known[corner - 1] = true;
  p.view.at_known = false;
  p.view.wrap_pending = false;
  p.after_glyph = false;
}

void Written(TerminalView& v, int base, int from, int to, Cell cell) {
  for (int k = from; k <= to; ++k) {
    v.cells[base + k] = cell;
    v.known[base + k] = true;
  }
}

// Sends the run in the encoding chosen for it; returns the column after
// what it wrote.
int PaintRun(Painting& p, const Cell* cells, int row, const Run& run) {
  const TerminalFacts& f = *p.facts;
  const int base = row * kColumns;
  Cell cell = cells[base + run.start];
  RunEncoding how = ChooseRunEncoding(f, p.view, row, run, cell);
  MoveTo(p, row, run.start, how == RunEncoding::kLiteral || how == RunEncoding::kRepeat);
  switch (how) {
    case RunEncoding::kEraseLine:
      SetLook(p, ChosenLook(f, p.view.look, p.view.look_known, cell, p.ahead[base + kColumns - 1]));
      p.out += f.el;
      p.after_glyph = false;
      Written(p.view, base, run.start, kColumns - 1, cell);
      return kColumns;
    case RunEncoding::kErase:
      SetLook(p, ChosenLook(f, p.view.look, p.view.look_known, cell, p.ahead[base + run.end]));
      AppendExpansion(p.out, f.ech, static_cast<std::size_t>(run.end - run.start + 1), run.end - run.start + 1);
      p.after_glyph = false;
      Written(p.view, base, run.start, run.end, cell);
      break;
    case RunEncoding::kRepeat: {
      int n = run.end - run.start + 1;
      PutCell(p, base + run.start, cell);
      p.out += Expand(f.rep_tail, static_cast<std::size_t>(n), ' ', n).substr(1);
      Written(p.view, base, run.start + 1, run.end, cell);
      p.view.col = run.start + n - 1;
      Advanced(f, p.view);
      break;
    }
    case RunEncoding::kLiteral:
      for (int k = run.start; k <= run.end; ++k) PutCell(p, base + k, cell);
      break;
  }
  return run.end + 1;
}

// What each encoding of a run takes by itself (SIZE_MAX: not open to it);
// an erase leaves the cursor where it was, and the move on from there is
// not counted here.
struct RunSizes {
  std::size_t literal, repeat = SIZE_MAX, erase = SIZE_MAX, erase_line = SIZE_MAX;
};

RunSizes SizesOf(const TerminalFacts& f, const TerminalView& v, const Run& run, Cell cell) {
  int n = run.end - run.start + 1;
  const Glyph& g = f.glyphs[cell.ch];
  const CellLook& look = f.looks[cell.attr];
  RunSizes sizes{g.bytes.size() * static_cast<std::size_t>(n)};
  // The repeat only where the terminal has shown that it carries it out.
  if (f.rep && !g.acs && n >= 2 && (g.bytes.size() == 1 || f.rep_wide))
    sizes.repeat = g.bytes.size() + ExpandedSize(f.rep_tail, static_cast<std::size_t>(n), ' ', n) - 1;
  bool blank = BlankGlyph(cell.ch);
  if (blank && run.reach == kColumns - 1 && !run.corner && EraseToEndAllowed(f, v, look))
    sizes.erase_line = f.el.size();
  if (blank && f.ech.present() && Erasable(f, look)) sizes.erase = ExpandedSize(f.ech, static_cast<std::size_t>(n), n);
  return sizes;
}

// Whether a row's cells are all known; whether a row shown, known as known
// says, is the row of cells.
bool AllKnown(const bool* known) {
  static const auto kAllKnown = [] {
    std::array<bool, kColumns> all;
    all.fill(true);
    return all;
  }();
  return std::memcmp(known, kAllKnown.data(), kColumns * sizeof(bool)) == 0;
}

bool SameRow(const Cell* shown, const bool* known, const Cell* row) {
  return std::memcmp(shown, row, kColumns * sizeof(Cell)) == 0 && AllKnown(known);
}

}  // namespace

bool RowKnown(const TerminalView& v, int row) { return AllKnown(v.known + row * kColumns); }

bool RowShown(const TerminalView& v, const Cell* cells, int row) {
  return SameRow(v.cells + row * kColumns, v.known + row * kColumns, cells + row * kColumns);
}

RunEncoding ChooseRunEncoding(const TerminalFacts& f, const TerminalView& v, int row, const Run& run, Cell cell) {
  RunSizes sizes = SizesOf(f, v, run, cell);
  // The cursor stays after an erase: what comes next on the row needs a move.
  if (sizes.erase != SIZE_MAX && run.end < run.last)
    sizes.erase += MoveSize(f, CursorPlace{row, run.start, true, false}, row, run.end + 1);
  std::size_t best = std::min({sizes.literal, sizes.repeat, sizes.erase, sizes.erase_line});
  if (best == sizes.erase_line) return RunEncoding::kEraseLine;
  if (best == sizes.erase) return RunEncoding::kErase;
  if (best == sizes.literal) return RunEncoding::kLiteral;
  return RunEncoding::kRepeat;
}

std::size_t LeastRowBytes(const TerminalFacts& f, const TerminalView& v, const Cell* cells, int row,
                          const Cell* shown, const bool* known) {
  const int base = row * kColumns;
  if (shown != nullptr && SameRow(shown, known, cells + base)) return 0;
  bool differs[kColumns];
  int last = -1;
  for (int c = 0; c < kColumns; ++c) {
    differs[c] = shown == nullptr || !known[c] || !SameCell(shown[c], cells[base + c]);
    if (differs[c]) last = c;
  }
  if (last < 0) return 0;
  // The runs as PaintRow finds them.
  bool corner = row == v.rows - 1 && kColumns == v.cols && f.am && !f.xenl;
  int end = corner ? kColumns - 2 : kColumns - 1;
  std::size_t least = 0;
  for (int c = 0; c <= std::min(last, end);) {
    if (!differs[c]) {
      ++c;
      continue;
    }
    Cell cell = cells[base + c];
    int reach = c;
    while (reach < kColumns - 1 && SameCell(cells[base + reach + 1], cell)) ++reach;
    int e = std::min(reach, end);
    while (e > c && !differs[e]) --e;
    if (e == c && !BlankGlyph(cell.ch)) {  // a glyph alone: only as it is
      least += f.glyphs[cell.ch].bytes.size();
    } else {
      RunSizes sizes = SizesOf(f, v, Run{c, e, reach, corner, last}, cell);
      least += std::min(std::min(sizes.literal, sizes.repeat), std::min(sizes.erase, sizes.erase_line));
    }
    c = e + 1;
  }
  return least;
}

void PaintRow(Painting& p, const Cell* cells, int row) {
  const TerminalFacts& f = *p.facts;
  const int base = row * kColumns;
  if (p.shown[row]) return;
  int first = -1, last = -1;
  for (int c = 0; c < kColumns; ++c)
    if (Differs(p.view, cells, base + c)) {
      if (first < 0) first = c;
      last = c;
    }
  if (first < 0) return;
  // The bottom-right corner of a terminal that would scroll on it.
  bool corner = row == p.view.rows - 1 && kColumns == p.view.cols && f.am && !f.xenl;
  int end = corner ? kColumns - 2 : kColumns - 1;  // the last column written the ordinary way
  int c = first;
  while (c <= std::min(last, end) && p.out.size() < p.limit) {
    if (!Differs(p.view, cells, base + c)) {
      int g = SkipRight(p, cells, row, c, last, end);
      if (g > end) break;
      c = g;
      continue;
    }
    // A run of one cell repeated: as far as it goes, then back to its last
    // cell that differs.
    Cell cell = cells[base + c];
    int reach = c;
    while (reach < kColumns - 1 && SameCell(cells[base + reach + 1], cell)) ++reach;
    int e = std::min(reach, end);
    while (e > c && !Differs(p.view, cells, base + e)) --e;
    c = PaintRun(p, cells, row, Run{c, e, reach, corner, last});
  }
  if (corner && Differs(p.view, cells, base + kColumns - 1) && p.out.size() < p.limit) PutCorner(p, cells, row);
}

}  // namespace platform::detail
