// The cursor's moves and the changes of look between cells: for each, the
// shortest of what the terminal's capabilities offer.
#include <algorithm>
#include <climits>
#include <type_traits>

#include "screen_paint.h"

namespace platform::detail {

void ClearView(const TerminalFacts& f, TerminalView& v) {
  bool seven_plain = f.looks[7] == CellLook{};
  for (int i = 0; i < kCells; ++i) {
    v.cells[i] = Cell{' ', 7};
    v.known[i] = seven_plain;
  }
  v.row = v.col = 0;
  v.at_known = true;
  v.wrap_pending = false;
  v.look = CellLook{};
  v.look_known = true;
  v.acs = false;
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---- Moves ------------------------------------------------------------------------

namespace {

// A move as the strings that make it up, sent one after the other: a
// string repeated, or a capability's expansion; and its length. Or, for a
// move only weighed, its length alone: the search is the same (M is Move or
// Weight), the pieces kept only for the move to be sent.
struct Move {
  struct Piece {
    const std::string* text = nullptr;  // sent p1 times; nullptr: the expansion instead
    Expansions* expansion = nullptr;    // with p1, or with p1 and p2 (cup)
    int p1 = 0, p2 = INT_MIN;
  };
  // The most a move takes: a carriage return after a wrap, up or down,
  // another carriage return and along the row.
  Piece pieces[4];
  int count = 0;
  std::size_t size = 0;
};

struct Weight {
  std::size_t size = 0;
};

// An expansion's index among those kept: its parameter, the cell's for cup.
std::size_t IndexOf(const Move::Piece& piece) {
  return static_cast<std::size_t>(piece.p2 == INT_MIN ? piece.p1 : piece.p1 * kColumns + piece.p2);
}

template <class M>
M Sent(const std::string& text, int times = 1) {
  M m;
  if constexpr (std::is_same_v<M, Move>) m.pieces[m.count++] = {&text, nullptr, times, 0};
  m.size = text.size() * static_cast<std::size_t>(times);
  return m;
}

template <class M>
M Expanded(Expansions& e, int p1, int p2 = INT_MIN) {
  M m;
  const Move::Piece piece{nullptr, &e, p1, p2};
  if constexpr (std::is_same_v<M, Move>) m.pieces[m.count++] = piece;
  m.size = ExpandedSize(e, IndexOf(piece), p1, p2);
  return m;
}

Move operator+(Move first, const Move& then) {
  for (int i = 0; i < then.count; ++i) first.pieces[first.count++] = then.pieces[i];
  first.size += then.size;
  return first;
}

Weight operator+(Weight first, Weight then) { return Weight{first.size + then.size}; }

template <class M>
void KeepShorter(M& best, const M& candidate) {
  if (candidate.size < best.size) best = candidate;
}

void Append(std::string& out, const Move& m) {
  for (int i = 0; i < m.count; ++i) {
    const Move::Piece& piece = m.pieces[i];
    if (piece.text == nullptr)
      AppendExpansion(out, *piece.expansion, IndexOf(piece), piece.p1, piece.p2);
    else
      for (int k = 0; k < piece.p1; ++k) out += *piece.text;
  }
}

// The horizontal part of a move along a row, from column from to column to.
template <class M>
M AlongRow(const TerminalFacts& f, int from, int to) {
  if (from == to) return M{};
  M best = Sent<M>(f.no_move);
  if (f.hpa.present()) KeepShorter(best, Expanded<M>(f.hpa, to));
  if (to < from) {
    int n = from - to;
    if (!f.cub1.empty() && n <= 8) KeepShorter(best, Sent<M>(f.cub1, n));
    if (f.cub.present()) KeepShorter(best, Expanded<M>(f.cub, n));
    if (!f.cr.empty()) KeepShorter(best, Sent<M>(f.cr) + AlongRow<M>(f, 0, to));
  } else {
    int n = to - from;
    if (!f.cuf1.empty() && n <= 8) KeepShorter(best, Sent<M>(f.cuf1, n));
    if (f.cuf.present()) KeepShorter(best, Expanded<M>(f.cuf, n));
  }
  return best;
}

// Up or down from the cursor's row, then along the row.
template <class M>
M AcrossRows(const TerminalFacts& f, const CursorPlace& v, int row, int col) {
  M best = Sent<M>(f.no_move);
  int n = row - v.row;
  M along = AlongRow<M>(f, v.col, col);
  if (f.vpa.present()) KeepShorter(best, Expanded<M>(f.vpa, row) + along);
  if (n < 0) {
    if (!f.cuu1.empty() && -n <= 4) KeepShorter(best, Sent<M>(f.cuu1, -n) + along);
    if (f.cuu.present()) KeepShorter(best, Expanded<M>(f.cuu, -n) + along);
  } else {
    if (!f.cud1.empty() && n <= 4)
      KeepShorter(best, Sent<M>(f.cud1, n) + (f.cud1_to_column_0 ? AlongRow<M>(f, 0, col) : along));
    if (f.cud.present()) KeepShorter(best, Expanded<M>(f.cud, n) + along);
  }
  return best;
}

// The shortest move from where the cursor stands to the cell.
template <class M>
M Shortest(const TerminalFacts& f, const CursorPlace& v, int row, int col) {
  if (v.at_known && v.row == row && v.col == col) return M{};
  M best = Expanded<M>(f.cup, row, col);
  if (row == 0 && col == 0 && !f.home.empty()) KeepShorter(best, Sent<M>(f.home));
  if (v.wrap_pending && !f.cr.empty())
    KeepShorter(best, Sent<M>(f.cr) + Shortest<M>(f, CursorPlace{v.row, 0, true, false}, row, col));
  if (!v.at_known) return best;
  KeepShorter(best, row == v.row ? AlongRow<M>(f, v.col, col) : AcrossRows<M>(f, v, row, col));
  return best;
}

}  // namespace

std::size_t MoveSize(const TerminalFacts& f, const CursorPlace& at, int row, int col) {
  return Shortest<Weight>(f, at, row, col).size;
}

void MoveTo(Painting& p, int row, int col, bool for_glyph) {
  TerminalView& v = p.view;
  const TerminalFacts& f = *p.facts;
  if (for_glyph && v.wrap_pending && col == 0 && row == v.row + 1 && row < v.rows) {
    v.row = row;
    v.col = 0;
    v.at_known = true;
    v.wrap_pending = false;
    return;
  }
  if (v.at_known && v.row == row && v.col == col) return;
  Move move = Shortest<Move>(f, PlaceOf(v), row, col);
  if (move.size == 0) return;
  // A terminal that may not move in standout mode gets its attributes off first.
  if (!f.msgr && v.look_known && v.look.flags != 0) SetLook(p, CellLook{});
  if (!f.msgr && !v.look_known) {
    p.out += f.sgr0;
    v.look = CellLook{};
    v.look_known = true;
    v.acs = false;
  }
  Append(p.out, move);
  p.after_glyph = false;
  v.row = row;
  v.col = col;
  v.at_known = true;
  v.wrap_pending = false;
}

// ---- Looks ------------------------------------------------------------------------

namespace {

// The strings that make up a change of look, and their parameters when they
// merge into one Select Graphic Rendition sequence: six at most (a reset or
// op, the three attributes, two colours).
struct LookParts {
  const std::string* strings[6];
  const std::string* params[6];
  int count = 0;
  void Add(const std::string& s, const std::string& p) {
    strings[count] = &s;
    params[count] = &p;
    ++count;
  }
};

// Whether the parts are a reset alone.
bool ResetAlone(const LookParts& parts) { return parts.count == 1 && *parts.params[0] == "0"; }

// The parts as they are sent, and their length: one after the other, or
// merged into nothing, sgr0 alone (reset_sgr), or CSI with the parameters
// joined by ';'.
std::size_t JoinedSize(const TerminalFacts& f, const LookParts& parts) {
  std::size_t size = 0;
  if (!f.merged) {
    for (int i = 0; i < parts.count; ++i) size += parts.strings[i]->size();
    return size;
  }
  if (parts.count == 0) return 0;
  if (ResetAlone(parts)) return f.reset_sgr.size();
  for (int i = 0; i < parts.count; ++i) size += parts.params[i]->size();
  return size + static_cast<std::size_t>(parts.count - 1) + 3;  // CSI, the ';' between, 'm'
}

void AppendJoined(std::string& out, const TerminalFacts& f, const LookParts& parts) {
  if (!f.merged) {
    for (int i = 0; i < parts.count; ++i) out += *parts.strings[i];
    return;
  }
  if (parts.count == 0) return;
  if (ResetAlone(parts)) {
    out += f.reset_sgr;
    return;
  }
  out += "\x1b[";
  for (int i = 0; i < parts.count; ++i) {
    if (i > 0) out += ';';
    out += *parts.params[i];
  }
  out += 'm';
}

void AddFlags(const TerminalFacts& f, uint8_t flags, LookParts& parts) {
  if ((flags & kBold) && !f.bold.empty()) parts.Add(f.bold, f.bold_p);
  if ((flags & kBlink) && !f.blink.empty()) parts.Add(f.blink, f.blink_p);
  if ((flags & kReverse) && !f.rev.empty()) parts.Add(f.rev, f.rev_p);
}

void AddColours(const TerminalFacts& f, const CellLook& l, bool fg, bool bg, LookParts& parts) {
  if (fg && l.fg >= 0) parts.Add(f.fg[l.fg], f.fg_p[l.fg]);
  if (bg && l.bg >= 0) parts.Add(f.bg[l.bg], f.bg_p[l.bg]);
}

// Without a reset when only attributes are added and colours changed, else
// from a reset; whichever is shorter: the parts of one of the two, nullptr
// when the look stays.
const LookParts* ShortestChange(const TerminalFacts& f, const CellLook& from, bool known, const CellLook& to,
                                LookParts& reset, LookParts& change, bool& resets) {
  resets = false;
  if (known && from == to) return nullptr;
  static const std::string kZero = "0";
  reset.Add(f.sgr0, kZero);
  AddFlags(f, to.flags, reset);
  AddColours(f, to, true, true, reset);
  resets = true;
  // Without a reset: no attribute to switch off, and a colour going back to
  // the terminal's own only both at once (op).
  if (!known || (from.flags & ~to.flags) != 0) return &reset;
  bool fg_default = to.fg < 0 && from.fg >= 0, bg_default = to.bg < 0 && from.bg >= 0;
  bool after_op = fg_default || bg_default;
  if (after_op) {
    if (f.op.empty()) return &reset;
    change.Add(f.op, f.op_p);
  }
  AddFlags(f, static_cast<uint8_t>(to.flags & ~from.flags), change);
  AddColours(f, to, to.fg != from.fg || after_op, to.bg != from.bg || after_op, change);
  if (JoinedSize(f, change) < JoinedSize(f, reset)) {
    resets = false;
    return &change;
  }
  return &reset;
}

}  // namespace

std::size_t LookSize(const TerminalFacts& f, const CellLook& from, bool known, const CellLook& to, bool& resets) {
  LookParts reset, change;
  const LookParts* parts = ShortestChange(f, from, known, to, reset, change, resets);
  return parts != nullptr ? JoinedSize(f, *parts) : 0;
}

void AppendLook(std::string& out, const TerminalFacts& f, const CellLook& from, bool known, const CellLook& to,
                bool& resets) {
  LookParts reset, change;
  const LookParts* parts = ShortestChange(f, from, known, to, reset, change, resets);
  if (parts != nullptr) AppendJoined(out, f, *parts);
}

CellLook ChosenLook(const TerminalFacts& f, const CellLook& from, bool known, Cell cell, int next) {
  const CellLook& own = f.looks[cell.attr];
  if (!known || !f.blank[cell.ch]) return own;
  if (SameOnBlank(from, own)) return from;
  const CellLook& after = next >= 0 ? f.looks[next] : own;
  // A look that shows the blank as its own does, with the foreground of
  // another.
  auto with_foreground_of = [&own](const CellLook& other) {
    CellLook look = other;
    constexpr uint8_t kShown = kReverse | kBlink;
    look.flags = static_cast<uint8_t>((other.flags & ~kShown) | (own.flags & kShown));
    if (own.flags & kReverse) {
      look.fg = own.fg;
      look.flags = static_cast<uint8_t>((look.flags & ~kBold) | (own.flags & kBold));
    } else {
      look.bg = own.bg;
    }
    return look;
  };
  CellLook best = own;
  std::size_t least = SIZE_MAX;
  for (const CellLook& candidate : {own, with_foreground_of(from), with_foreground_of(after)}) {
    bool resets = false;
    std::size_t cost = LookSize(f, from, true, candidate, resets) + LookSize(f, candidate, true, after, resets);
    if (cost < least) {
      least = cost;
      best = candidate;
    }
  }
  return best;
}

void LookAhead(Painting& p, const Cell* cells, const bool* shown) {
  const TerminalFacts& f = *p.facts;
  int next = -1;
  for (int r = kRows - 1; r >= 0; --r) {
    const int base = r * kColumns;
    p.shown[r] = shown != nullptr ? shown[r] : RowShown(p.view, cells, r);
    if (p.shown[r]) continue;  // nothing drawn on it, nothing looked ahead for
    for (int i = base + kColumns - 1; i >= base; --i) {
      p.ahead[i] = static_cast<int16_t>(next);
      if (!f.blank[cells[i].ch] && Differs(p.view, cells, i)) next = cells[i].attr;
    }
  }
}

void SetLook(Painting& p, const CellLook& to) {
  if (p.view.look_known && p.view.look == to) return;
  bool resets = false;
  AppendLook(p.out, *p.facts, p.view.look, p.view.look_known, to, resets);
  // sgr0 sent whole also switches the alternate character set off.
  if (resets && !p.facts->merged) p.view.acs = false;
  p.view.look = to;
  p.view.look_known = true;
}

void SetCharset(Painting& p, bool acs) {
  if (p.view.acs == acs) return;
  p.out += acs ? p.facts->smacs : p.facts->rmacs;
  p.view.acs = acs;
}

void Advanced(const TerminalFacts& f, TerminalView& v) {
  if (++v.col < v.cols) return;
  v.col = v.cols - 1;
  v.at_known = false;
  v.wrap_pending = f.am && f.xenl;
}

void PutCell(Painting& p, int index, Cell cell) {
  const TerminalFacts& f = *p.facts;
  const Glyph& g = f.glyphs[cell.ch];
  SetLook(p, p.after_glyph ? f.looks[cell.attr] : ChosenLook(f, p.view.look, p.view.look_known, cell, p.ahead[index]));
  SetCharset(p, g.acs);
  p.out += g.bytes;
  p.after_glyph = !f.blank[cell.ch];
  p.view.cells[index] = cell;
  p.view.known[index] = true;
  Advanced(*p.facts, p.view);
}

}  // namespace platform::detail
