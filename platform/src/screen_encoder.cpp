// The screen's output as a whole: the takeover with the probe of the
// repeat, each update (drawn plainly and after each scroll worth trying, the
// shortest sent), the cursor and its shape, the notice on a terminal that is
// too small, the hand-back, what gives the terminal back on a crash or a
// suspension, and the last picture left on the normal screen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "screen_paint.h"

namespace platform::detail {
namespace {

// ---- Scrolling ----------------------------------------------------------------------

// A block of rows that the terminal moves by shift rows (up when positive)
// within the scrolling region top..bottom.
struct Scroll {
  int top, bottom, shift;
};

bool RowKnown(const TerminalView& v, int row) {
  for (int c = 0; c < kColumns; ++c)
    if (!v.known[row * kColumns + c]) return false;
  return true;
}

// How many cells of a new row differ from a row the terminal shows.
int RowDistance(const TerminalView& v, const Cell* cells, int row, int shown_row) {
  int d = 0;
  for (int c = 0; c < kColumns; ++c)
    if (!SameCell(cells[row * kColumns + c], v.cells[shown_row * kColumns + c])) ++d;
  return d;
}

bool CanScroll(const TerminalFacts& f, int shift) {
  return shift > 0 ? (!f.ind.empty() || f.indn.present()) : (!f.ri.empty() || f.rin.present());
}

// For one shift, the block of rows where moving brings the terminal's rows
// nearest the new ones (the most cells then right that were not, less those
// then wrong, summed over the block); its gain, 0 when none is worth it.
int BestBlock(const TerminalView& v, const Cell* cells, const bool* known, const int* stays, int shift,
              Scroll& found) {
  int sum = 0, start = 0, best = 0, best_start = 0, best_end = -1;
  for (int r = 0; r < kRows; ++r) {
    int from = r + shift;
    if (from < 0 || from >= kRows || !known[from]) {
      sum = 0;
      start = r + 1;
      continue;
    }
    if (sum <= 0) {
      sum = 0;
      start = r;
    }
    sum += stays[r] - RowDistance(v, cells, r, from);
    if (sum > best) {
      best = sum;
      best_start = start;
      best_end = r;
    }
  }
  if (best < 16) return 0;  // not worth the region's own bytes
  found = shift > 0 ? Scroll{best_start, best_end + shift, shift} : Scroll{best_start + shift, best_end, shift};
  return best;
}

// The moves worth trying, best first; the bytes of each, drawn out, decide.
std::vector<Scroll> ScrollCandidates(const TerminalFacts& f, const TerminalView& v, const Cell* cells) {
  std::vector<std::pair<int, Scroll>> found;
  bool known[kRows];
  int stays[kRows];
  for (int r = 0; r < kRows; ++r) {
    known[r] = RowKnown(v, r);
    stays[r] = known[r] ? RowDistance(v, cells, r, r) : kColumns;
  }
  for (int shift = -(kRows - 1); shift <= kRows - 1; ++shift) {
    if (shift == 0 || !CanScroll(f, shift)) continue;
    Scroll sc{};
    int gain = BestBlock(v, cells, known, stays, shift, sc);
    // Without a scrolling region only the whole terminal scrolls.
    if (gain == 0 || (!f.csr.present() && (sc.top != 0 || sc.bottom != v.rows - 1))) continue;
    found.push_back({gain, sc});
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<Scroll> out;
  for (std::size_t i = 0; i < found.size() && i < 3; ++i) out.push_back(found[i].second);
  return out;
}

void SetRegion(Painting& p, int top, int bottom) {
  p.out += Expand(p.facts->csr, SIZE_MAX, top, bottom);
  p.view.at_known = false;
  p.view.wrap_pending = false;  // the cursor goes home on most terminals, somewhere on others
}

// The rows as they stand after the scroll; those scrolled in are blank in
// colours not worth knowing.
void Scrolled(TerminalView& v, const Scroll& sc) {
  TerminalView before = v;
  for (int r = sc.top; r <= sc.bottom; ++r) {
    int from = r + sc.shift;
    for (int c = 0; c < kColumns; ++c) {
      int i = r * kColumns + c;
      bool inside = from >= sc.top && from <= sc.bottom;
      if (inside) v.cells[i] = before.cells[from * kColumns + c];
      v.known[i] = inside && before.known[from * kColumns + c];
    }
  }
}

void ApplyScroll(Painting& p, const Scroll& sc) {
  const TerminalFacts& f = *p.facts;
  // Where the terminal fills the rows scrolled in with the colours in
  // force, they reach past the screen's last column on a wider one.
  if (f.bce && p.view.cols > kColumns) SetLook(p, CellLook{});
  bool region = sc.top != 0 || sc.bottom != p.view.rows - 1;
  if (region) SetRegion(p, sc.top, sc.bottom);
  int n = sc.shift > 0 ? sc.shift : -sc.shift;
  if (sc.shift > 0) {
    MoveTo(p, sc.bottom, 0);
    p.out += f.indn.present() && (n > 1 || f.ind.empty()) ? Expand(f.indn, static_cast<std::size_t>(n), n)
                                                          : Repeated(f.ind, n);
  } else {
    MoveTo(p, sc.top, 0);
    p.out += f.rin.present() && (n > 1 || f.ri.empty()) ? Expand(f.rin, static_cast<std::size_t>(n), n)
                                                        : Repeated(f.ri, n);
  }
  p.view.at_known = false;
  p.view.wrap_pending = false;
  if (region) SetRegion(p, 0, p.view.rows - 1);
  Scrolled(p.view, sc);
}

// ---- The cursor ------------------------------------------------------------------------

// The bytes that give the cursor its visibility and shape.
std::string ShapeBytes(const TerminalFacts& f, TerminalView& v, CursorShape shape) {
  std::string bytes;
  if (shape == CursorShape::kHidden) {
    if (v.visible_sent != 0) bytes += f.civis;
    v.visible_sent = 0;
    return bytes;
  }
  if (v.visible_sent != 1) bytes += f.cnorm;
  v.visible_sent = 1;
  const std::string& own = shape == CursorShape::kBlock ? f.shape_block : f.shape_underline;
  if (!own.empty()) v.shape_changed = true;
  return bytes + own;
}

// ---- From scratch -------------------------------------------------------------------

// What every drawing from scratch starts with: the normal character set
// (sgr0 does not end the line-drawing set on every terminal), attributes
// off, a cleared screen.
std::string FromScratch(const TerminalFacts& f) { return f.rmacs + f.sgr0 + f.clear; }

std::string Notice(const TerminalFacts& f, TerminalView& v) {
  char text[96];
  std::snprintf(text, sizeof text, "This screen needs a terminal of %dx%d; this one is %dx%d.", kColumns, kRows,
                v.cols, v.rows);
  int len = static_cast<int>(std::strlen(text));
  std::string out = FromScratch(f);
  out += Expand(f.cup, SIZE_MAX, v.rows / 2, len < v.cols ? (v.cols - len) / 2 : 0);
  out.append(text, static_cast<std::size_t>(std::min(len, v.cols)));
  out += ShapeBytes(f, v, CursorShape::kHidden);
  v.shape_sent = CursorShape::kHidden;
  return out;
}

bool AnyDifference(const TerminalView& v, const Cell* cells) {
  for (int i = 0; i < kCells; ++i)
    if (Differs(v, cells, i)) return true;
  return false;
}

// Every row brought up to date and the cursor where it belongs, from the
// view as it is and after each scroll worth trying: the shortest.
Painting Cheapest(const TerminalFacts& f, const TerminalView& v, const Cell* cells, const CursorWanted& cursor) {
  bool changed = AnyDifference(v, cells);
  auto finish = [&](Painting& p) {
    if (changed) {
      LookAhead(p, cells);
      for (int r = 0; r < kRows; ++r) PaintRow(p, cells, r);
    }
    // A hidden cursor stays where the last cell drawn left it: no move sent.
    if (cursor.shape == CursorShape::kHidden) return;
    MoveTo(p, cursor.row, cursor.col);
    // The look of the cell under the cursor left in force: a character
    // typed there next is then its glyph alone.
    if (p.view.look_known && cursor.row < kRows && cursor.col < kColumns)
      SetLook(p, f.looks[cells[cursor.row * kColumns + cursor.col].attr]);
  };
  Painting best{&f, v, std::string()};
  finish(best);
  if (!changed) return best;
  for (const Scroll& sc : ScrollCandidates(f, v, cells)) {
    Painting p{&f, v, std::string()};
    ApplyScroll(p, sc);
    finish(p);
    if (p.out.size() < best.out.size()) best = std::move(p);
  }
  return best;
}

// A blank in the normal attribute at a row's end: what the cleared normal
// screen already shows.
bool NormalBlank(Cell c) { return BlankGlyph(c.ch) && c.attr == 7; }

}  // namespace

CursorShape ShapeOfLines(uint8_t start, uint8_t end) {
  if (start & 0x20) return CursorShape::kHidden;
  return end - start + 1 >= 4 ? CursorShape::kBlock : CursorShape::kUnderline;
}

bool TooSmall(const TerminalView& v) { return v.rows < kRows || v.cols < kColumns; }

std::string EncodeTakeover(TerminalFacts& f, TerminalView& v) {
  std::string out = f.enacs + f.smcup;  // the line-drawing set made available, the alternate screen
  out += Expand(f.csr, SIZE_MAX, 0, f.rows - 1);  // the whole screen scrolls
  out += f.sgr0.empty() ? f.rmacs + f.rmso + f.rmul : f.sgr0;  // attributes off
  out += f.rmir;  // insert mode off
  if (!f.smam.empty() && !f.rmam.empty()) out += f.am ? f.smam : f.rmam;  // margins as described
  out += f.charset_on;  // the Linux console's own code page
  out += RepeatProbeBytes(f);
  out += f.clear;
  v = TerminalView{};
  v.rows = f.rows;
  v.cols = f.cols;
  ClearView(f, v);
  v.valid = true;
  return out;
}

std::string EncodeUpdate(const TerminalFacts& f, TerminalView& v, const Cell* cells, const CursorWanted& cursor) {
  if (TooSmall(v)) {
    std::string sent = v.notice_shown ? std::string() : Notice(f, v);
    v.notice_shown = true;
    v.valid = false;
    return sent;
  }
  std::string out;
  if (!v.valid || v.notice_shown) {
    v.notice_shown = false;
    out = FromScratch(f);
    ClearView(f, v);
    v.valid = true;
  }
  if (cursor.shape == CursorShape::kHidden && cursor.shape != v.shape_sent) {  // hidden before anything is drawn
    out += ShapeBytes(f, v, cursor.shape);
    v.shape_sent = cursor.shape;
  }
  Painting best = Cheapest(f, v, cells, cursor);
  out += best.out;
  v = best.view;
  if (cursor.shape != CursorShape::kHidden && cursor.shape != v.shape_sent) {  // once the cursor stands where it belongs
    out += ShapeBytes(f, v, cursor.shape);
    v.shape_sent = cursor.shape;
  }
  return out;
}

void ViewResized(TerminalView& v, int rows, int cols) {
  v.valid = false;
  v.notice_shown = false;
  v.shape_sent = CursorShape::kUnknown;
  if (rows > 0 && cols > 0) {
    v.rows = rows;
    v.cols = cols;
  }
}

void ViewResumed(TerminalView& v) {
  // The suspension showed the cursor and reset the attributes behind our back.
  v.visible_sent = -1;
  v.shape_sent = CursorShape::kUnknown;
  v.valid = false;
  v.look_known = false;
}

std::string EncodeShapeReset(const TerminalFacts& f, const TerminalView& v) {
  return v.shape_changed ? f.shape_reset : std::string();
}

std::string EncodeHandBack(const TerminalFacts& f, const TerminalView& v) {
  std::string out = f.rmacs;                    // the normal character set
  out += Expand(f.cup, SIZE_MAX, v.rows - 1, 0);  // the last row
  out += f.rmcup;                               // the normal screen again
  out += '\r';                                  // the terminal's column count back to the margin
  out += f.rmkx;                                // the keypad's own codes
  out += f.charset_off;                         // UTF-8 and the default mapping again
  return out;
}

std::string EncodeRestore(const TerminalFacts& f) {
  // The normal character set, the normal screen, the cursor visible,
  // attributes off, UTF-8 and the default mapping.
  return f.rmacs + f.rmcup + f.cnorm + f.sgr0 + f.charset_off;
}

std::string EncodeResumed(const TerminalFacts& f) { return f.smcup + f.charset_on; }

std::string EncodeFinalPicture(const TerminalFacts& f, const TerminalView& v, const Cell* cells, int cursor_row,
                               int cursor_col, bool below) {
  int rows = std::min(v.rows, kRows), cols = std::min(v.cols, kColumns);
  std::string out = FromScratch(f);
  for (int r = 0; r < rows; ++r) {
    int last = cols - 1;
    while (last >= 0 && NormalBlank(cells[r * kColumns + last])) --last;
    if (last < 0) continue;
    out += Expand(f.cup, SIZE_MAX, r, 0);
    CellLook look;
    for (int c = 0; c <= last; ++c) {
      Cell cell = cells[r * kColumns + c];
      bool resets = false;
      out += LookBytes(f, look, true, f.looks[cell.attr], resets);
      look = f.looks[cell.attr];
      out += f.plain_glyphs[cell.ch];
    }
    // Attributes off: no colour in what the terminal adds after the row.
    if (!(look == CellLook{})) out += f.sgr0;
  }
  if (below) {
    // To the picture's last row, column 1, and on to a new line: what comes
    // next (the shell's prompt) starts on a line of its own, not inside a
    // field of the picture.
    out += Expand(f.cup, SIZE_MAX, rows - 1, 0);
    out += "\r\n";
    return out;
  }
  // The cursor where the console left it.
  out += Expand(f.cup, SIZE_MAX, std::min(cursor_row, rows - 1), std::min(cursor_col, cols - 1));
  return out;
}

}  // namespace platform::detail
