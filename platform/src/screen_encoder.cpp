// The screen's output as a whole: the takeover with the probe of the
// repeat, each update (drawn plainly and after each scroll worth trying, the
// shortest sent; one that cannot come out shorter is not drawn out at all),
// the cursor and its shape, the notice on a terminal that is too small, the
// hand-back, what gives the terminal back on a crash or a suspension, and
// the last picture left on the normal screen.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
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
// The least gain (cells right once moved that were not, less those then
// wrong) worth the bytes of a scroll and its region.
constexpr int kWorthScrolling = 16;

// How many cells of a new row differ from a row the terminal shows, counted
// until there are enough: sixteen cells at a time, four to a word as its
// 16-bit lanes (whichever the byte order, a lane is one cell), each lane
// that differs made 1 and added up, the lanes then summed into the top one
// by a multiplication.
int RowDistance(const TerminalView& v, const Cell* cells, int row, int shown_row, int enough = kColumns) {
  static_assert(sizeof(Cell) == 2 && kColumns % 16 == 0);
  constexpr uint64_t kLow = 0x00FF00FF00FF00FF, kOne = 0x0001000100010001;
  const Cell* a = cells + row * kColumns;
  const Cell* b = v.cells + shown_row * kColumns;
  int d = 0;
  for (int c = 0; c < kColumns && d < enough; c += 16) {
    uint64_t lanes = 0;  // how many of each lane's four cells differ
    for (int k = c; k < c + 16; k += 4) {
      uint64_t x = 0, y = 0;
      std::memcpy(&x, a + k, sizeof x);
      std::memcpy(&y, b + k, sizeof y);
      uint64_t z = x ^ y;
      z = (z | z >> 8) & kLow;           // a lane's low byte: not 0 where its cell differs
      lanes += ((z + kLow) >> 8) & kOne;  // 1 there
    }
    d += static_cast<int>((lanes * kOne) >> 48);
  }
  return d;
}

bool CanScroll(const TerminalFacts& f, int shift) {
  return shift > 0 ? (!f.ind.empty() || f.indn.present()) : (!f.ri.empty() || f.rin.present());
}

// For one shift, the block of rows where moving brings the terminal's rows
// nearest the new ones (the most cells then right that were not, less those
// then wrong, summed over the block); its gain, 0 when none is worth it.
// Past the last row that differs now (last) the gain only falls.
int BestBlock(const TerminalView& v, const Cell* cells, const bool* known, const int* stays, int last, int shift,
              Scroll& found) {
  int sum = 0, start = 0, best = 0, best_start = 0, best_end = -1;
  for (int r = 0; r <= last; ++r) {
    if (sum <= 0 && stays[r] == 0) continue;  // a row already right starts no block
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
    // The row's gain: its cells that differ now, less those that would
    // differ once moved. These are counted only as far as the block could
    // still gain: one that has come to nothing starts afresh after it.
    int worth = sum + stays[r];
    sum = worth > 0 ? worth - RowDistance(v, cells, r, from, worth) : 0;
    if (sum > best) {
      best = sum;
      best_start = start;
      best_end = r;
    }
  }
  if (best < kWorthScrolling) return 0;
  found = shift > 0 ? Scroll{best_start, best_end + shift, shift} : Scroll{best_start + shift, best_end, shift};
  return best;
}

// The moves worth trying, best first; the bytes of each, drawn out, decide.
std::vector<Scroll> ScrollCandidates(const TerminalFacts& f, const TerminalView& v, const Cell* cells,
                                     const bool* shown) {
  std::vector<std::pair<int, Scroll>> found;
  found.reserve(2 * kRows);
  bool known[kRows];
  int stays[kRows];
  int differing = 0, last = 0;
  for (int r = 0; r < kRows; ++r) {
    known[r] = shown[r] || RowKnown(v, r);
    stays[r] = shown[r] ? 0 : known[r] ? RowDistance(v, cells, r, r) : kColumns;
    differing += stays[r];
    if (stays[r] > 0) last = r;
  }
  // No block gains more than its rows' cells that differ now.
  if (differing < kWorthScrolling) return {};
  for (int shift = -(kRows - 1); shift <= kRows - 1; ++shift) {
    if (shift == 0 || !CanScroll(f, shift)) continue;
    Scroll sc{};
    int gain = BestBlock(v, cells, known, stays, last, shift, sc);
    // Without a scrolling region only the whole terminal scrolls.
    if (gain == 0 || (!f.csr.present() && (sc.top != 0 || sc.bottom != v.rows - 1))) continue;
    found.push_back({gain, sc});
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<Scroll> out;
  out.reserve(std::min<std::size_t>(found.size(), 3));
  for (std::size_t i = 0; i < found.size() && i < 3; ++i) out.push_back(found[i].second);
  return out;
}

// Where a scrolling region's bytes are kept: by the rows of the screen (not
// past its last row on a taller terminal).
std::size_t RegionIndex(int top, int bottom) {
  return bottom < kRows ? static_cast<std::size_t>(top * kRows + bottom) : SIZE_MAX;
}

bool OwnRegion(const TerminalView& v, const Scroll& sc) { return sc.top != 0 || sc.bottom != v.rows - 1; }

// What moves the rows of the region: the scroll itself, the cursor on the
// region's edge.
std::string ShiftBytes(const TerminalFacts& f, int shift) {
  int n = shift > 0 ? shift : -shift;
  if (shift > 0)
    return f.indn.present() && (n > 1 || f.ind.empty()) ? Expand(f.indn, static_cast<std::size_t>(n), n)
                                                        : Repeated(f.ind, n);
  return f.rin.present() && (n > 1 || f.ri.empty()) ? Expand(f.rin, static_cast<std::size_t>(n), n)
                                                    : Repeated(f.ri, n);
}

void SetRegion(Painting& p, int top, int bottom) {
  AppendExpansion(p.out, p.facts->csr, RegionIndex(top, bottom), top, bottom);
  p.view.at_known = false;
  p.view.wrap_pending = false;  // the cursor goes home on most terminals, somewhere on others
}

// The rows as they stand after the scroll; those scrolled in are blank in
// colours not worth knowing.
void Scrolled(TerminalView& v, const Scroll& sc) {
  // Row after row the way the rows move, each read before it is written over.
  const int step = sc.shift > 0 ? 1 : -1;
  for (int r = sc.shift > 0 ? sc.top : sc.bottom; r >= sc.top && r <= sc.bottom; r += step) {
    const int from = r + sc.shift;
    bool* known = v.known + r * kColumns;
    if (from >= sc.top && from <= sc.bottom) {
      std::memcpy(v.cells + r * kColumns, v.cells + from * kColumns, kColumns * sizeof(Cell));
      std::memcpy(known, v.known + from * kColumns, kColumns * sizeof(bool));
    } else {
      std::fill(known, known + kColumns, false);
    }
  }
}

void ApplyScroll(Painting& p, const Scroll& sc) {
  const TerminalFacts& f = *p.facts;
  // Where the terminal fills the rows scrolled in with the colours in
  // force, they reach past the screen's last column on a wider one.
  if (f.bce && p.view.cols > kColumns) SetLook(p, CellLook{});
  bool region = OwnRegion(p.view, sc);
  if (region) SetRegion(p, sc.top, sc.bottom);
  MoveTo(p, sc.shift > 0 ? sc.bottom : sc.top, 0);
  p.out += ShiftBytes(f, sc.shift);
  p.view.at_known = false;
  p.view.wrap_pending = false;
  if (region) SetRegion(p, 0, p.view.rows - 1);
  Scrolled(p.view, sc);
}

// The fewest bytes that a painting can take, plain or after a scroll: the
// scroll's own (its regions and the shift, without the move and the look),
// and each row's least (LeastRowBytes) as the rows then stand: as they are
// now (least_now) outside the region, not known where scrolled in
// (least_afresh), moved within it. Counted row by row only until there are
// enough; a count that stopped short goes on from where it stopped. The
// counts of the rows as they are now and afresh are kept for the other
// paintings (SIZE_MAX: not counted yet).
struct LeastCount {
  std::size_t least = 0;
  int counted = -1;  // the rows counted (of the region, after a scroll; -1: nothing yet)
  bool whole = false;
};

void CountLeast(const TerminalFacts& f, const TerminalView& v, const Cell* cells, const Scroll* sc,
                std::size_t* least_now, std::size_t* least_afresh, std::size_t enough, LeastCount& count) {
  auto now = [&](int r) {
    if (least_now[r] == SIZE_MAX)
      least_now[r] = LeastRowBytes(f, v, cells, r, v.cells + r * kColumns, v.known + r * kColumns);
    return least_now[r];
  };
  if (sc == nullptr) {  // the plain painting: every row as it is now
    if (count.counted < 0) count.counted = 0;
    for (; count.counted < kRows && count.least < enough; ++count.counted) count.least += now(count.counted);
    count.whole = count.counted == kRows;
    return;
  }
  if (count.counted < 0) {
    count.least = ShiftBytes(f, sc->shift).size();
    if (OwnRegion(v, *sc))
      count.least += ExpandedSize(f.csr, RegionIndex(sc->top, sc->bottom), sc->top, sc->bottom) +
                     ExpandedSize(f.csr, RegionIndex(0, v.rows - 1), 0, v.rows - 1);
    for (int r = 0; r < kRows; ++r)
      if (r < sc->top || r > sc->bottom) count.least += now(r);
    count.counted = 0;
  }
  // The rows scrolled in, first, are the region's last n when it moves up,
  // its first n when it moves down.
  const int n = sc->shift > 0 ? sc->shift : -sc->shift, height = sc->bottom - sc->top + 1;
  for (; count.counted < height && count.least < enough; ++count.counted) {
    const int k = count.counted;
    if (k < n) {
      int r = sc->shift > 0 ? sc->bottom - n + 1 + k : sc->top + k;
      if (least_afresh[r] == SIZE_MAX) least_afresh[r] = LeastRowBytes(f, v, cells, r, nullptr, nullptr);
      count.least += least_afresh[r];
    } else {
      int r = sc->shift > 0 ? sc->top + k - n : sc->top + k, from = r + sc->shift;
      count.least += LeastRowBytes(f, v, cells, r, v.cells + from * kColumns, v.known + from * kColumns);
    }
  }
  count.whole = count.counted == height;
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

// The pen: where the cursor stands, and the look and character set in
// force.
struct Pen {
  int row, col;
  bool at_known, wrap_pending;
  CellLook look;
  bool look_known, acs;
};

Pen PenOf(const TerminalView& v) { return Pen{v.row, v.col, v.at_known, v.wrap_pending, v.look, v.look_known, v.acs}; }

void SetPen(TerminalView& v, const Pen& pen) {
  v.row = pen.row;
  v.col = pen.col;
  v.at_known = pen.at_known;
  v.wrap_pending = pen.wrap_pending;
  v.look = pen.look;
  v.look_known = pen.look_known;
  v.acs = pen.acs;
}

// The picture to paint: the cells and the cursor, and which rows the
// terminal shows as they are to be.
struct Picture {
  const TerminalFacts& facts;
  const Cell* cells;
  const CursorWanted& cursor;
  bool shown[kRows];
  bool changed;  // a row is not shown
};

// Every row brought up to date and the cursor where it belongs; whether
// that came out shorter than the painting's limit. scrolled: on a view
// other than the one the rows shown are of.
bool Finish(const Picture& pic, Painting& p, bool scrolled) {
  if (pic.changed) {
    LookAhead(p, pic.cells, scrolled ? nullptr : pic.shown);
    for (int r = 0; r < kRows && p.out.size() < p.limit; ++r) PaintRow(p, pic.cells, r);
  }
  // A hidden cursor stays where the last cell drawn left it: no move sent.
  const CursorWanted& cursor = pic.cursor;
  if (cursor.shape != CursorShape::kHidden && p.out.size() < p.limit) {
    MoveTo(p, cursor.row, cursor.col);
    // The look of the cell under the cursor left in force: a character
    // typed there next is then its glyph alone.
    if (p.view.look_known && cursor.row < kRows && cursor.col < kColumns)
      SetLook(p, pic.facts.looks[pic.cells[cursor.row * kColumns + cursor.col].attr]);
  }
  return p.out.size() < p.limit;
}

// The paintings to weigh: the plain one, then one after each scroll; the
// shortest is added to out (the first of them, in that order, where two
// are as short), and the view is then as the terminal shows it.
//
// Each painting is weighed first by the fewest bytes it can take, counted
// row by row, a count going on only while it is the fewest so far, until
// the fewest is whole: that one is painted first, and the rest are counted
// on only as far as it takes to tell that they cannot beat it. A
// painting's bytes only grow as it goes on: one that comes to the length of
// the best so far (or one beyond it, for a painting before it in the order)
// cannot beat it and stops there.
//
// A painting that comes out whole leaves every cell as the cells have it:
// paintings differ only in their bytes and in the pen they leave. So the
// first is made on v itself; for a count or a painting after it, the view
// as it was is made again from v, the rows not shown (kept aside) and the
// pen as it was.
void PaintShortest(const Picture& pic, TerminalView& v, const std::vector<Scroll>& scrolls, std::string& out) {
  const TerminalFacts& f = pic.facts;
  const Cell* cells = pic.cells;
  struct Trial {
    LeastCount count;
    int order;  // 0: the plain painting, then each scroll's
  };
  std::size_t least_now[kRows], least_afresh[kRows];
  for (int r = 0; r < kRows; ++r) least_now[r] = pic.shown[r] ? 0 : SIZE_MAX;
  std::fill(least_afresh, least_afresh + kRows, SIZE_MAX);
  auto scroll_of = [&scrolls](const Trial& t) {
    return t.order > 0 ? &scrolls[static_cast<std::size_t>(t.order - 1)] : nullptr;
  };
  std::vector<Trial> trials;
  trials.reserve(scrolls.size() + 1);
  for (int order = 0; order <= static_cast<int>(scrolls.size()); ++order) {
    trials.push_back(Trial{LeastCount{}, order});
    CountLeast(f, v, cells, scroll_of(trials.back()), least_now, least_afresh, 0, trials.back().count);
  }
  auto fewer = [](const Trial& a, const Trial& b) {
    return a.count.least != b.count.least ? a.count.least < b.count.least : a.order < b.order;
  };
  for (;;) {
    Trial& fewest = *std::min_element(trials.begin(), trials.end(), fewer);
    if (fewest.count.whole) break;
    CountLeast(f, v, cells, scroll_of(fewest), least_now, least_afresh, fewest.count.least + 1, fewest.count);
  }
  std::sort(trials.begin(), trials.end(), fewer);

  Cell kept_cells[kCells];
  bool kept_known[kCells];
  for (int r = 0; r < kRows; ++r) {
    if (pic.shown[r]) continue;
    std::memcpy(kept_cells + r * kColumns, v.cells + r * kColumns, kColumns * sizeof(Cell));
    std::memcpy(kept_known + r * kColumns, v.known + r * kColumns, kColumns * sizeof(bool));
  }
  const Pen pen_before = PenOf(v);
  std::optional<TerminalView> as_was;
  bool as_was_whole = false;  // not painted on since it was made
  auto view_as_was = [&]() -> TerminalView& {
    if (!as_was_whole) {
      as_was = v;
      for (int r = 0; r < kRows; ++r) {
        if (pic.shown[r]) continue;
        std::memcpy(as_was->cells + r * kColumns, kept_cells + r * kColumns, kColumns * sizeof(Cell));
        std::memcpy(as_was->known + r * kColumns, kept_known + r * kColumns, kColumns * sizeof(bool));
      }
      SetPen(*as_was, pen_before);
      as_was_whole = true;
    }
    return *as_was;
  };

  bool first = true;
  int best_order = 0;
  std::string best_out;
  Pen best_pen = pen_before;
  for (Trial& trial : trials) {
    std::size_t limit = first ? SIZE_MAX : best_out.size() + (trial.order < best_order ? 1 : 0);
    const Scroll* sc = scroll_of(trial);
    if (trial.count.least < limit)
      CountLeast(f, first ? v : view_as_was(), cells, sc, least_now, least_afresh, limit, trial.count);
    if (trial.count.least >= limit) continue;
    TerminalView& view = first ? v : view_as_was();
    as_was_whole = false;
    Painting p(f, view);
    p.limit = limit;
    if (sc != nullptr) ApplyScroll(p, *sc);
    if (p.out.size() < p.limit && Finish(pic, p, sc != nullptr)) {
      best_order = trial.order;
      best_out = std::move(p.out);
      best_pen = PenOf(view);
    }
    first = false;
  }
  out += best_out;
  SetPen(v, best_pen);
}

// Every row brought up to date and the cursor where it belongs, from the
// view as it is and after each scroll worth trying, whichever is shortest,
// added to out; the view then as the terminal shows it. Without a scroll to
// try the view itself is painted.
void PaintCheapest(const TerminalFacts& f, TerminalView& v, const Cell* cells, const CursorWanted& cursor,
                   std::string& out) {
  Picture pic{f, cells, cursor, {}, false};
  for (int r = 0; r < kRows; ++r) {
    pic.shown[r] = RowShown(v, cells, r);
    pic.changed = pic.changed || !pic.shown[r];
  }
  const std::vector<Scroll> scrolls = pic.changed ? ScrollCandidates(f, v, cells, pic.shown) : std::vector<Scroll>();
  if (!scrolls.empty()) {
    PaintShortest(pic, v, scrolls, out);
    return;
  }
  Painting p(f, v);
  p.out = std::move(out);
  Finish(pic, p, false);
  out = std::move(p.out);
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
  PaintCheapest(f, v, cells, cursor, out);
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
      AppendLook(out, f, look, true, f.looks[cell.attr], resets);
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
