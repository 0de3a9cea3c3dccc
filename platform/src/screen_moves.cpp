// The cursor's moves and the changes of look between cells: for each, the
// shortest of what the terminal's capabilities offer.
#include <vector>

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

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---- Moves ------------------------------------------------------------------------

std::string MoveAlongRow(const TerminalFacts& f, int from, int to) {
  if (from == to) return std::string();
  std::string best = f.no_move;
  if (f.hpa.present()) KeepShorter(best, Expand(f.hpa, static_cast<std::size_t>(to), to));
  if (to < from) {
    int n = from - to;
    if (!f.cub1.empty() && n <= 8) KeepShorter(best, Repeated(f.cub1, n));
    if (f.cub.present()) KeepShorter(best, Expand(f.cub, static_cast<std::size_t>(n), n));
    if (!f.cr.empty()) KeepShorter(best, f.cr + MoveAlongRow(f, 0, to));
  } else {
    int n = to - from;
    if (!f.cuf1.empty() && n <= 8) KeepShorter(best, Repeated(f.cuf1, n));
    if (f.cuf.present()) KeepShorter(best, Expand(f.cuf, static_cast<std::size_t>(n), n));
  }
  return best;
}

// Up or down from the cursor's row, then along the row.
std::string MoveAcrossRows(const TerminalFacts& f, const TerminalView& v, int row, int col) {
  std::string best = f.no_move;
  int n = row - v.row;
  std::string along = MoveAlongRow(f, v.col, col);
  if (f.vpa.present()) KeepShorter(best, Expand(f.vpa, static_cast<std::size_t>(row), row) + along);
  if (n < 0) {
    if (!f.cuu1.empty() && -n <= 4) KeepShorter(best, Repeated(f.cuu1, -n) + along);
    if (f.cuu.present()) KeepShorter(best, Expand(f.cuu, static_cast<std::size_t>(-n), -n) + along);
  } else {
    if (!f.cud1.empty() && n <= 4)
      KeepShorter(best, Repeated(f.cud1, n) + (f.cud1_to_column_0 ? MoveAlongRow(f, 0, col) : along));
    if (f.cud.present()) KeepShorter(best, Expand(f.cud, static_cast<std::size_t>(n), n) + along);
  }
  return best;
}

std::string MoveBytes(const TerminalFacts& f, const TerminalView& v, int row, int col) {
  if (v.at_known && v.row == row && v.col == col) return std::string();
  std::string best = Expand(f.cup, static_cast<std::size_t>(row * kColumns + col), row, col);
  if (row == 0 && col == 0 && !f.home.empty()) KeepShorter(best, f.home);
  if (v.wrap_pending && !f.cr.empty()) {
    TerminalView start = v;
    start.wrap_pending = false;
    start.at_known = true;
    start.col = 0;
    KeepShorter(best, f.cr + MoveBytes(f, start, row, col));
  }
  if (!v.at_known) return best;
  KeepShorter(best, row == v.row ? MoveAlongRow(f, v.col, col) : MoveAcrossRows(f, v, row, col));
  return best;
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
  std::string bytes = MoveBytes(f, v, row, col);
  if (bytes.empty()) return;
  // A terminal that may not move in standout mode gets its attributes off first.
  if (!f.msgr && v.look_known && v.look.flags != 0) SetLook(p, CellLook{});
  if (!f.msgr && !v.look_known) {
    p.out += f.sgr0;
    v.look = CellLook{};
    v.look_known = true;
    v.acs = false;
  }
  p.out += bytes;
  p.after_glyph = false;
  v.row = row;
  v.col = col;
  v.at_known = true;
  v.wrap_pending = false;
}

// ---- Looks ------------------------------------------------------------------------

namespace {

// The strings that make up a change of look, and their parameters when they
// merge into one Select Graphic Rendition sequence.
struct LookParts {
  std::vector<const std::string*> strings, params;
  void Add(const std::string& s, const std::string& p) {
    strings.push_back(&s);
    params.push_back(&p);
  }
};

std::string Joined(const TerminalFacts& f, const LookParts& parts) {
  std::string out;
  if (!f.merged) {
    for (const std::string* s : parts.strings) out += *s;
    return out;
  }
  if (parts.params.empty()) return out;
  if (parts.params.size() == 1 && *parts.params[0] == "0") return f.reset_sgr;
  out = "\x1b[";
  for (std::size_t i = 0; i < parts.params.size(); ++i) {
    if (i > 0) out += ';';
    out += *parts.params[i];
  }
  out += 'm';
  return out;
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

}  // namespace

// Without a reset when only attributes are added and colours changed, else
// from a reset; whichever is shorter.
std::string LookBytes(const TerminalFacts& f, const CellLook& from, bool known, const CellLook& to, bool& resets) {
  resets = false;
  if (known && from == to) return std::string();
  static const std::string kZero = "0";
  LookParts reset;
  reset.Add(f.sgr0, kZero);
  AddFlags(f, to.flags, reset);
  AddColours(f, to, true, true, reset);
  std::string best = Joined(f, reset);
  resets = true;
  // Without a reset: no attribute to switch off, and a colour going back to
  // the terminal's own only both at once (op).
  if (!known || (from.flags & ~to.flags) != 0) return best;
  LookParts change;
  bool fg_default = to.fg < 0 && from.fg >= 0, bg_default = to.bg < 0 && from.bg >= 0;
  bool after_op = fg_default || bg_default;
  if (after_op) {
    if (f.op.empty()) return best;
    change.Add(f.op, f.op_p);
  }
  AddFlags(f, static_cast<uint8_t>(to.flags & ~from.flags), change);
  AddColours(f, to, to.fg != from.fg || after_op, to.bg != from.bg || after_op, change);
  std::string plain = Joined(f, change);
  if (plain.size() < best.size()) {
    resets = false;
    return plain;
  }
  return best;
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
    std::size_t cost = LookBytes(f, from, true, candidate, resets).size() +
                       LookBytes(f, candidate, true, after, resets).size();
    if (cost < least) {
      least = cost;
      best = candidate;
    }
  }
  return best;
}

void LookAhead(Painting& p, const Cell* cells) {
  const TerminalFacts& f = *p.facts;
  int next = -1;
  for (int i = kCells - 1; i >= 0; --i) {
    p.ahead[i] = static_cast<int16_t>(next);
    if (!f.blank[cells[i].ch] && Differs(p.view, cells, i)) next = cells[i].attr;
  }
}

void SetLook(Painting& p, const CellLook& to) {
  bool resets = false;
  p.out += LookBytes(*p.facts, p.view.look, p.view.look_known, to, resets);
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
