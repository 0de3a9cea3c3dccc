// Drawing the 80x25 cell array on the terminal with output of our own over
// the terminal's terminfo capabilities. What the terminal shows is kept
// (cells, cursor, attributes in force); each update compares the cell array
// with it and sends only what differs, choosing for each stretch of cells the
// shortest of what the terminal offers: the glyphs themselves, a repeat of
// one glyph, an erase of blanks, a cursor move absolute or relative, one
// combined colour sequence, and the terminal's scrolling region when a block
// of rows has moved. Also the cursor and its shape, the notice on a terminal
// that is too small, and the last picture left on the normal screen at the
// end, and what takes the terminal over at the start.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "cp437.h"
#include "platform/platform.h"
#include "terminal.h"

namespace platform::detail {
namespace {

// Terminfo colour of each DOS colour 0-7 (DOS counts blue first, terminfo
// red: black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7).
constexpr short kTerminfoColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class ColourDepth { kNone, kEight, kSixteen };
ColourDepth depth = ColourDepth::kNone;
bool utf8_glyphs = true;

// How each character byte is drawn on a terminal without UTF-8: the locale's
// own character, a character of the terminal's line-drawing set (sent
// between smacs and rmacs), or an ASCII stand-in.
wchar_t locale_glyph[256];
char acs_glyph[256];

// ---- Looks and glyphs -----------------------------------------------------------

// How a cell looks on the terminal: its colours (-1: the terminal's own) and
// attributes.
constexpr uint8_t kBold = 1, kBlink = 2, kReverse = 4;
struct Look {
  int8_t fg = -1;
  int8_t bg = -1;
  uint8_t flags = 0;
  bool operator==(const Look&) const = default;
};
Look looks[256];  // of each text attribute

// The bytes of each character byte's glyph, and whether they are meant for
// the alternate (line-drawing) character set.
struct Glyph {
  std::string bytes;
  bool acs = false;
};
Glyph glyphs[256];

bool Blank(uint8_t ch) { return ch == ' ' || ch == 0; }

// The look of a text attribute. Sixteen colours: the colours themselves.
// Eight colours: the bright foregrounds come from bold, and light grey on
// black is the terminal's own colours. No colours: bright foregrounds are
// bold, and the light backgrounds (green, cyan, brown, light grey) are
// reverse video, so that a bar or a selected button on one of them stands
// out from rows on a dark one.
Look LookOf(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  Look look;
  if (attr & 0x80) look.flags |= kBlink;
  switch (depth) {
    case ColourDepth::kSixteen:
      look.fg = static_cast<int8_t>(kTerminfoColour[fg & 7] + (fg & 8));
      look.bg = static_cast<int8_t>(kTerminfoColour[bg]);
      break;
    case ColourDepth::kEight:
      if (bg != 0 || (fg & 7) != 7) {
        look.fg = static_cast<int8_t>(kTerminfoColour[fg & 7]);
        look.bg = static_cast<int8_t>(kTerminfoColour[bg]);
      }
      if (fg & 8) look.flags |= kBold;
      break;
    case ColourDepth::kNone: {
      constexpr bool kLight[8] = {false, false, true, true, false, false, true, true};
      if (fg & 8) look.flags |= kBold;
      if (kLight[bg]) look.flags |= kReverse;
      break;
    }
  }
  return look;
}

// The line-drawing character of a glyph, as the VT100 names it (terminfo's
// acsc maps these names to what the terminal sends), 0 when there is none.
// Double lines become single ones.
char Vt100GlyphOf(uint8_t ch) {
  switch (ch) {
    case 0xB3: case 0xBA: return 'x';
    case 0xC4: case 0xCD: return 'q';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return 'k';
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return 'm';
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return '0';
    case 0x18: case 0x1E: return '-';
    case 0x19: case 0x1F: return '.';
    case 0x1A: case 0x10: return '+';
    case 0x1B: case 0x11: return ',';
    case 0x04: return '`';
    case 0x07: case 0xF9: case 0xFA: return '~';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    default: return 0;
  }
}

// The locale's encoding of a glyph, when it has one.
bool LocaleHas(wchar_t wc) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wc, &state) != static_cast<std::size_t>(-1);
}

// What the terminal's line-drawing set sends for each VT100 name (acsc's
// pairs), 0 where it has none.
std::array<char, 128> AlternateCharacters() {
  std::array<char, 128> alternate{};
  const std::string pairs = TerminfoText("acsc");
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    auto name = static_cast<unsigned char>(pairs[i]);
    if (name != 0 && name < alternate.size()) alternate[name] = pairs[i + 1];
  }
  return alternate;
}

void PrepareLocaleGlyphs() {
  const std::array<char, 128> alternate = AlternateCharacters();
  for (int ch = 0; ch < 256; ++ch) {
    auto c = static_cast<uint8_t>(ch);
    wchar_t wc = static_cast<wchar_t>(Cp437ToUnicode(c));
    locale_glyph[ch] = 0;
    acs_glyph[ch] = 0;
    if (wc < 0x7F || LocaleHas(wc))
      locale_glyph[ch] = wc;
    else if ((acs_glyph[ch] = alternate[static_cast<unsigned char>(Vt100GlyphOf(c))]) == 0)
      locale_glyph[ch] = static_cast<wchar_t>(Cp437ToAscii(c));
  }
}

void AppendLocaleGlyph(std::string& out, uint8_t ch) {
  wchar_t wc = utf8_glyphs ? static_cast<wchar_t>(Cp437ToUnicode(ch)) : locale_glyph[ch];
  if (wc == 0) wc = static_cast<wchar_t>(Cp437ToAscii(ch));
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t n = std::wcrtomb(bytes, wc, &state);
  if (n == static_cast<std::size_t>(-1))
    out += Cp437ToAscii(ch);
  else
    out.append(bytes, n);
}

void PrepareGlyphs() {
  for (int ch = 0; ch < 256; ++ch) {
    auto c = static_cast<uint8_t>(ch);
    Glyph& g = glyphs[ch];
    g.bytes.clear();
    g.acs = false;
    if (utf8_glyphs) {
      core::AppendUtf8(g.bytes, Cp437ToUnicode(c));
    } else if (acs_glyph[ch] != 0) {
      g.acs = true;
      g.bytes = acs_glyph[ch];
    } else {
      AppendLocaleGlyph(g.bytes, c);
    }
  }
}

// ---- What the terminal can do ------------------------------------------------------

// The parameters of a string made only of Select Graphic Rendition sequences
// (CSI ... m), joined with ';' (an empty list is 0); false when it holds
// anything else.
bool SgrParameters(const std::string& s, std::string& params) {
  params.clear();
  if (s.empty()) return false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, 2, "\x1b[") != 0) return false;
    std::size_t j = i + 2;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
    if (j >= s.size() || s[j] != 'm') return false;
    std::string p = s.substr(i + 2, j - i - 2);
    if (!params.empty()) params += ';';
    params += p.empty() ? "0" : p;
    i = j + 1;
  }
  return true;
}

// A parameterized capability's expansions, made the first time each is
// asked for and kept packed: one string holds them all, and each index its
// place and length there (0: not made yet).
struct Expansions {
  const char* name = nullptr;
  bool present = false;
  std::string bytes;
  std::vector<uint32_t> where;
};

void Prepare(Expansions& e, const char* name, std::size_t count) {
  e.name = name;
  e.present = HasTerminfo(name);
  e.bytes.clear();
  e.where.assign(count, 0);
}

std::string Expand(Expansions& e, std::size_t index, int p1, int p2 = INT_MIN) {
  std::string out;
  if (index < e.where.size() && e.where[index] != 0)
    return e.bytes.substr(e.where[index] >> 8, e.where[index] & 0xFF);
  if (p2 == INT_MIN)
    AppendTerminfo(out, e.name, p1);
  else
    AppendTerminfo(out, e.name, p1, p2);
  if (index < e.where.size() && !out.empty() && out.size() < 256 && e.bytes.size() < (1u << 23)) {
    e.where[index] = static_cast<uint32_t>(e.bytes.size() << 8 | out.size());
    e.bytes += out;
  }
  return out;
}

struct Capabilities {
  std::string cr, home, cuf1, cub1, cuu1, cud1, el, clear, civis, cnorm, sgr0, op, bold, blink, rev, smacs,
      rmacs, smir, rmir, ich1, ind, ri;
  Expansions cup, hpa, vpa, cuf, cub, cuu, cud, ech, indn, rin, ich;
  bool csr = false;
  bool am = false, xenl = false, bce = false, msgr = false;
  bool cud1_to_column_0 = false;  // a line feed that the line's output turns into a new line
  // rep: the bytes after a glyph that repeat it n - 1 times more; for a
  // glyph outside ASCII too (rep_wide) unless the terminal repeats only those.
  bool rep = false, rep_wide = false;
  Expansions rep_tail;
  // The attribute and colour strings as sequences of their own, or merged
  // into one Select Graphic Rendition sequence when every one of them is one.
  bool merged = false;
  std::string reset_sgr;  // sgr0 without what it does to the character sets
  std::string bold_p, blink_p, rev_p, op_p;
  std::string fg[16], bg[8], fg_p[16], bg_p[8];
  std::string no_move;  // longer than any move along a row: the start for the shortest
} caps;

int term_rows = kRows, term_cols = kColumns;

void PrepareCapabilities() {
  Capabilities& c = caps;
  c.cr = Terminfo("cr");
  c.home = Terminfo("home");
  c.cuf1 = Terminfo("cuf1");
  c.cub1 = Terminfo("cub1");
  c.cuu1 = Terminfo("cuu1");
  c.cud1 = Terminfo("cud1");
  c.el = Terminfo("el");
  c.clear = Terminfo("clear");
  c.civis = Terminfo("civis");
  c.cnorm = Terminfo("cnorm");
  c.sgr0 = Terminfo("sgr0");
  c.op = Terminfo("op");
  c.bold = Terminfo("bold");
  c.blink = Terminfo("blink");
  c.rev = Terminfo("rev");
  c.smacs = Terminfo("smacs");
  c.rmacs = Terminfo("rmacs");
  c.smir = Terminfo("smir");
  c.rmir = Terminfo("rmir");
  c.ich1 = Terminfo("ich1");
  c.ind = Terminfo("ind");
  c.ri = Terminfo("ri");
  Prepare(c.cup, "cup", kCells);
  Prepare(c.hpa, "hpa", kColumns);
  Prepare(c.vpa, "vpa", kRows);
  Prepare(c.cuf, "cuf", kColumns + 1);
  Prepare(c.cub, "cub", kColumns + 1);
  Prepare(c.cuu, "cuu", kRows + 1);
  Prepare(c.cud, "cud", kRows + 1);
  Prepare(c.ech, "ech", kColumns + 1);
  Prepare(c.indn, "indn", kRows + 1);
  Prepare(c.rin, "rin", kRows + 1);
  Prepare(c.ich, "ich", 2);
  c.no_move = Expand(c.cup, 0, 0, 0) + std::string(16, ' ');
  c.csr = HasTerminfo("csr");
  c.am = TerminfoFlag("am");
  c.xenl = TerminfoFlag("xenl");
  // tmux and screen repeat an ASCII character only, and erase with their
  // own background, whatever TERM says (it is often set to an xterm's inside
  // them).
  bool multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr;
  c.bce = TerminfoFlag("bce") && !multiplexer;
  c.msgr = TerminfoFlag("msgr");
  termios modes{};
  c.cud1_to_column_0 = c.cud1 == "\n" && tcgetattr(STDOUT_FILENO, &modes) == 0 &&
                       (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;

  // The repeat: its %c carries one byte, so it is used as the glyph itself
  // followed by what rep adds after it, which must not depend on the glyph.
  c.rep = false;
  if (HasTerminfo("rep")) {
    std::string a, b;
    AppendTerminfo(a, "rep", 'A', 5);
    AppendTerminfo(b, "rep", 'B', 5);
    c.rep = a.size() > 1 && a[0] == 'A' && b.size() > 1 && b[0] == 'B' && a.compare(1, std::string::npos, b, 1) == 0;
    Prepare(c.rep_tail, "rep", kColumns + 1);
  }
  c.rep_wide = c.rep && !multiplexer;

  // Colours: the terminal's ANSI numbers (setaf), or its own (setf, which
  // counts blue first as DOS does).
  bool ansi = HasTerminfo("setaf") && HasTerminfo("setab");
  for (int n = 0; n < 16; ++n) {
    c.fg[n].clear();
    int own = kTerminfoColour[n & 7] + (n & 8);  // the permutation is its own inverse
    if (ansi)
      AppendTerminfo(c.fg[n], "setaf", n);
    else
      AppendTerminfo(c.fg[n], "setf", own);
  }
  for (int n = 0; n < 8; ++n) {
    c.bg[n].clear();
    if (ansi)
      AppendTerminfo(c.bg[n], "setab", n);
    else
      AppendTerminfo(c.bg[n], "setb", kTerminfoColour[n]);
  }

  // One sequence for all: sgr0's own Select Graphic Rendition (what it does to
  // the character sets aside: the alternate set is switched off by its own
  // string here), and every attribute and colour string one as well.
  std::string reset = c.sgr0;
  for (const std::string& charset : {std::string("\x1b(B"), std::string("\x0f")}) {
    std::size_t at = reset.find(charset);
    if (at != std::string::npos) reset.erase(at, charset.size());
  }
  std::string params;
  bool merged = SgrParameters(reset, params) && params == "0";
  c.reset_sgr = reset;
  auto one = [&merged](const std::string& s, std::string& p) {
    if (s.empty()) return;
    if (!SgrParameters(s, p)) merged = false;
  };
  one(c.bold, c.bold_p);
  one(c.blink, c.blink_p);
  one(c.rev, c.rev_p);
  one(c.op, c.op_p);
  if (depth != ColourDepth::kNone) {
    for (int n = 0; n < (depth == ColourDepth::kSixteen ? 16 : 8); ++n) one(c.fg[n], c.fg_p[n]);
    for (int n = 0; n < 8; ++n) one(c.bg[n], c.bg_p[n]);
  }
  c.merged = merged;
}

// ---- What the terminal shows ---------------------------------------------------------

struct Shown {
  Cell cells[kCells];
  bool known[kCells];
  int row = 0, col = 0;
  bool at_known = false;  // where the cursor stands
  // Written in the last column of row with the wrap still to come (am with
  // xenl): a glyph goes to the start of the next row, a carriage return to
  // the start of this one.
  bool wrap_pending = false;
  Look look;
  bool look_known = false;
  bool acs = false;  // the alternate character set is on
};
Shown shown;
bool shown_valid = false;  // false: the next update clears the screen first
bool notice_shown = false;

enum class Shape { kUnknown, kHidden, kUnderline, kBlock };
Shape shape_sent = Shape::kUnknown;  // what the terminal was last told
int visible_sent = -1;               // the cursor shown (1), hidden (0), or not known (-1)
volatile std::sig_atomic_t shape_changed = 0;  // the terminal's own shape was replaced

bool TooSmall() { return term_rows < kRows || term_cols < kColumns; }

// A cleared screen: blanks in the terminal's own colours, the cursor home,
// attributes off.
void Cleared(Shown& s) {
  Look plain;
  bool seven_plain = LookOf(7) == plain;
  for (int i = 0; i < kCells; ++i) {
    s.cells[i] = Cell{' ', 7};
    s.known[i] = seven_plain;
  }
  s.row = s.col = 0;
  s.at_known = true;
  s.wrap_pending = false;
  s.look = plain;
  s.look_known = true;
  s.acs = false;
}

// Whether a run of blanks in this look may be made by erasing: the erase
// fills with the colours in force where the terminal has bce, else with its
// own, and never with reverse video.
bool Erasable(const Look& look) { return (look.flags & kReverse) == 0 && (look.bg == -1 || caps.bce); }

// ---- Output, simulated on a copy of what the terminal shows ---------------------------

struct Paint {
  Shown s;
  std::string out;
};

// The bytes that take the terminal from one look to another: without a
// reset when only attributes are added and colours changed, else from a
// reset; whichever is shorter.
std::string LookBytes(const Look& from, bool known, const Look& to, bool& resets) {
  if (known && from == to) {
    resets = false;
    return std::string();
  }
  const Capabilities& c = caps;
  auto emit = [](std::vector<const std::string*> strings, std::vector<const std::string*> params) {
    std::string out;
    if (caps.merged) {
      if (params.empty()) return out;
      out = "\x1b[";
      for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) out += ';';
        out += *params[i];
      }
      out += 'm';
      if (params.size() == 1 && *params[0] == "0") out = caps.reset_sgr;
    } else {
      for (const std::string* s : strings) out += *s;
    }
    return out;
  };
  static const std::string kZero = "0";
  auto add_flags = [](uint8_t flags, std::vector<const std::string*>& strings,
                        std::vector<const std::string*>& params) {
    if ((flags & kBold) && !caps.bold.empty()) strings.push_back(&caps.bold), params.push_back(&caps.bold_p);
    if ((flags & kBlink) && !caps.blink.empty()) strings.push_back(&caps.blink), params.push_back(&caps.blink_p);
    if ((flags & kReverse) && !caps.rev.empty()) strings.push_back(&caps.rev), params.push_back(&caps.rev_p);
  };
  auto add_colours = [](const Look& l, bool fg, bool bg, std::vector<const std::string*>& strings,
                          std::vector<const std::string*>& params) {
    if (fg && l.fg >= 0) strings.push_back(&caps.fg[l.fg]), params.push_back(&caps.fg_p[l.fg]);
    if (bg && l.bg >= 0) strings.push_back(&caps.bg[l.bg]), params.push_back(&caps.bg_p[l.bg]);
  };

  // From a reset.
  std::vector<const std::string*> strings{&c.sgr0}, params{&kZero};
  add_flags(to.flags, strings, params);
  add_colours(to, true, true, strings, params);
  std::string best = emit(strings, params);
  resets = true;
  if (!known) return best;

  // Without one: no attribute to switch off, and a colour going back to the
  // terminal's own only both at once (op).
  if ((from.flags & ~to.flags) != 0) return best;
  strings.clear();
  params.clear();
  bool fg_default = to.fg < 0 && from.fg >= 0, bg_default = to.bg < 0 && from.bg >= 0;
  if (fg_default || bg_default) {
    if (c.op.empty()) return best;
    strings.push_back(&c.op);
    params.push_back(&c.op_p);
  }
  add_flags(static_cast<uint8_t>(to.flags & ~from.flags), strings, params);
  bool after_op = fg_default || bg_default;
  add_colours(to, to.fg != from.fg || after_op, to.bg != from.bg || after_op, strings, params);
  std::string plain = emit(strings, params);
  if (plain.size() < best.size()) {
    resets = false;
    return plain;
  }
  return best;
}

void SetLook(Paint& p, const Look& to) {
  bool resets = false;
  std::string bytes = LookBytes(p.s.look, p.s.look_known, to, resets);
  p.out += bytes;
  // sgr0 sent whole also switches the alternate character set off.
  if (resets && !caps.merged) p.s.acs = false;
  p.s.look = to;
  p.s.look_known = true;
}

void SetCharset(Paint& p, bool acs) {
  if (p.s.acs == acs) return;
  p.out += acs ? caps.smacs : caps.rmacs;
  p.s.acs = acs;
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

void Consider(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// The horizontal part of a move along a row, from column from to column to.
std::string Across(int from, int to) {
  Capabilities& c = caps;
  if (from == to) return std::string();
  std::string best = c.no_move;
  if (c.hpa.present) Consider(best, Expand(c.hpa, static_cast<std::size_t>(to), to));
  if (to < from) {
    int n = from - to;
    if (!c.cub1.empty() && n <= 8) Consider(best, Repeated(c.cub1, n));
    if (c.cub.present) Consider(best, Expand(c.cub, static_cast<std::size_t>(n), n));
    if (!c.cr.empty()) Consider(best, c.cr + Across(0, to));
  } else {
    int n = to - from;
    if (!c.cuf1.empty() && n <= 8) Consider(best, Repeated(c.cuf1, n));
    if (c.cuf.present) Consider(best, Expand(c.cuf, static_cast<std::size_t>(n), n));
  }
  return best;
}

// The shortest bytes that move the cursor from where it stands to the cell.
std::string MoveBytes(const Shown& s, int row, int col) {
  Capabilities& c = caps;
  if (s.at_known && s.row == row && s.col == col) return std::string();
  std::string best = Expand(c.cup, static_cast<std::size_t>(row * kColumns + col), row, col);
  if (row == 0 && col == 0 && !c.home.empty()) Consider(best, c.home);
  if (s.wrap_pending && !c.cr.empty()) {
    Shown start = s;
    start.wrap_pending = false;
    start.at_known = true;
    start.col = 0;
    Consider(best, c.cr + MoveBytes(start, row, col));
  }
  if (!s.at_known) return best;
  if (row == s.row) {
    Consider(best, Across(s.col, col));
    return best;
  }
  // Up or down first, then along the row.
  int n = row - s.row;
  if (c.vpa.present) Consider(best, Expand(c.vpa, static_cast<std::size_t>(row), row) + Across(s.col, col));
  if (n < 0) {
    if (!c.cuu1.empty() && -n <= 4) Consider(best, Repeated(c.cuu1, -n) + Across(s.col, col));
    if (c.cuu.present) Consider(best, Expand(c.cuu, static_cast<std::size_t>(-n), -n) + Across(s.col, col));
  } else {
    if (!c.cud1.empty() && n <= 4)
      Consider(best, Repeated(c.cud1, n) + Across(c.cud1_to_column_0 ? 0 : s.col, col));
    if (c.cud.present) Consider(best, Expand(c.cud, static_cast<std::size_t>(n), n) + Across(s.col, col));
  }
  return best;
}

// Moves the cursor to the cell; for a glyph written next, the wrap pending
// at the end of the row above takes it there.
void MoveTo(Paint& p, int row, int col, bool for_glyph = false) {
  if (for_glyph && p.s.wrap_pending && col == 0 && row == p.s.row + 1 && row < term_rows) {
    p.s.row = row;
    p.s.col = 0;
    p.s.at_known = true;
    p.s.wrap_pending = false;
    return;
  }
  std::string bytes = MoveBytes(p.s, row, col);
  if (bytes.empty()) return;
  // A terminal that may not move in standout mode gets its attributes off first.
  if (!caps.msgr && p.s.look_known && p.s.look.flags != 0) SetLook(p, Look{});
  if (!caps.msgr && !p.s.look_known) {
    p.out += caps.sgr0;
    p.s.look = Look{};
    p.s.look_known = true;
    p.s.acs = false;
  }
  p.out += bytes;
  p.s.row = row;
  p.s.col = col;
  p.s.at_known = true;
  p.s.wrap_pending = false;
}

// After a glyph written at the cursor's column.
void Advanced(Shown& s) {
  if (++s.col < term_cols) return;
  s.col = term_cols - 1;
  s.at_known = false;
  s.wrap_pending = caps.am && caps.xenl;
}

// Writes the cell at the cursor, which stands on it.
void PutCell(Paint& p, int index, Cell cell) {
  const Glyph& g = glyphs[cell.ch];
  SetLook(p, looks[cell.attr]);
  SetCharset(p, g.acs);
  p.out += g.bytes;
  p.s.cells[index] = cell;
  p.s.known[index] = true;
  Advanced(p.s);
}

bool Differs(const Shown& s, const Cell* cells, int i) {
  return !s.known[i] || s.cells[i].ch != cells[i].ch || s.cells[i].attr != cells[i].attr;
}

bool Same(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }

// The bottom-right cell of a terminal that scrolls when it is written: the
// glyph goes in one column to the left and is pushed over by inserting the
// glyph of that column in front of it.
void PutCorner(Paint& p, const Cell* cells, int row) {
  int corner = row * kColumns + kColumns - 1;
  bool inserts = (!caps.smir.empty() && !caps.rmir.empty()) || !caps.ich1.empty() || caps.ich.present;
  if (!inserts) {  // left as it is
    p.s.cells[corner] = cells[corner];
    p.s.known[corner] = true;
    return;
  }
  MoveTo(p, row, kColumns - 2);
  PutCell(p, corner, cells[corner]);
  MoveTo(p, row, kColumns - 2);
  Cell left = cells[corner - 1];
  SetLook(p, looks[left.attr]);
  SetCharset(p, glyphs[left.ch].acs);
  if (!caps.smir.empty() && !caps.rmir.empty()) {
    p.out += caps.smir + glyphs[left.ch].bytes + caps.rmir;
  } else {
    p.out += (!caps.ich1.empty() ? caps.ich1 : Expand(caps.ich, 1, 1)) + glyphs[left.ch].bytes;
  }
  p.s.cells[corner - 1] = left;
  p.s.known[corner - 1] = true;
  p.s.at_known = false;
  p.s.wrap_pending = false;
}

// Brings one row up to date.
void PaintRow(Paint& p, const Cell* cells, int row) {
  const int base = row * kColumns;
  int first = -1, last = -1;
  for (int c = 0; c < kColumns; ++c)
    if (Differs(p.s, cells, base + c)) {
      if (first < 0) first = c;
      last = c;
    }
  if (first < 0) return;
  // The bottom-right corner of a terminal that would scroll on it.
  bool corner = row == term_rows - 1 && kColumns == term_cols && caps.am && !caps.xenl;
  int end = corner ? kColumns - 2 : kColumns - 1;  // the last column written the ordinary way
  int c = first;
  while (c <= std::min(last, end)) {
    int i = base + c;
    if (!Differs(p.s, cells, i)) {
      // Cells already right: move over them, or write them again when that is
      // shorter (a few cells in the look in force).
      int g = c;
      while (g <= last && !Differs(p.s, cells, base + g)) ++g;
      if (g > end) break;
      if (p.s.at_known && p.s.row == row && p.s.col == c && p.s.look_known && g - c <= 8) {
        std::size_t move = MoveBytes(p.s, row, g).size();
        std::size_t again = 0;
        Look look = p.s.look;
        bool acs = p.s.acs;
        for (int k = c; k < g; ++k) {
          bool resets = false;
          Cell cell = cells[base + k];
          again += LookBytes(look, true, looks[cell.attr], resets).size();
          look = looks[cell.attr];
          if (resets && !caps.merged) acs = false;
          if (glyphs[cell.ch].acs != acs) {
            again += (acs ? caps.rmacs : caps.smacs).size();
            acs = !acs;
          }
          again += glyphs[cell.ch].bytes.size();
        }
        if (again < move)
          for (int k = c; k < g; ++k) PutCell(p, base + k, cells[base + k]);
      }
      c = g;
      continue;
    }
    // A run of one cell repeated: as far as it goes, then back to its last
    // cell that differs.
    Cell cell = cells[i];
    int reach = c;
    while (reach < kColumns - 1 && Same(cells[base + reach + 1], cell)) ++reach;
    int e = std::min(reach, end);
    while (e > c && !Differs(p.s, cells, base + e)) --e;
    int n = e - c + 1;
    const Glyph& g = glyphs[cell.ch];
    const Look& look = looks[cell.attr];
    std::size_t literal = g.bytes.size() * static_cast<std::size_t>(n);
    std::size_t repeat = SIZE_MAX, erase = SIZE_MAX, erase_line = SIZE_MAX;
    if (caps.rep && !g.acs && n >= 2 && (g.bytes.size() == 1 || caps.rep_wide))
      repeat = g.bytes.size() + Expand(caps.rep_tail, static_cast<std::size_t>(n), ' ', n).size() - 1;
    bool blank = Blank(cell.ch) && Erasable(look);
    if (blank && reach == kColumns - 1 && !caps.el.empty() && !corner) erase_line = caps.el.size();
    if (blank && caps.ech.present) {
      erase = Expand(caps.ech, static_cast<std::size_t>(n), n).size();
      // The cursor stays: what comes next on the row needs a move.
      if (e < last) {
        Shown at = p.s;
        at.row = row;
        at.col = c;
        at.at_known = true;
        at.wrap_pending = false;
        erase += MoveBytes(at, row, e + 1).size();
      }
    }
    std::size_t best = std::min({literal, repeat, erase, erase_line});
    MoveTo(p, row, c, best == literal || best == repeat);
    if (best == erase_line) {
      SetLook(p, look);
      p.out += caps.el;
      for (int k = c; k < kColumns; ++k) {
        p.s.cells[base + k] = cell;
        p.s.known[base + k] = true;
      }
      c = kColumns;
      continue;
    }
    if (best == erase) {
      SetLook(p, look);
      p.out += Expand(caps.ech, static_cast<std::size_t>(n), n);
      for (int k = c; k <= e; ++k) {
        p.s.cells[base + k] = cell;
        p.s.known[base + k] = true;
      }
    } else if (best == repeat) {
      PutCell(p, i, cell);
      p.out += Expand(caps.rep_tail, static_cast<std::size_t>(n), ' ', n).substr(1);
      for (int k = c + 1; k <= e; ++k) {
        p.s.cells[base + k] = cell;
        p.s.known[base + k] = true;
      }
      p.s.col = c + n - 1;
      Advanced(p.s);
    } else {
      for (int k = c; k <= e; ++k) PutCell(p, base + k, cell);
    }
    c = e + 1;
  }
  if (corner && Differs(p.s, cells, base + kColumns - 1)) PutCorner(p, cells, row);
}

// ---- Scrolling ----------------------------------------------------------------------

// A block of rows that the terminal moves by shift rows (up when positive)
// within the scrolling region top..bottom.
struct Scroll {
  int top, bottom, shift;
};

bool RowKnown(const Shown& s, int row) {
  for (int c = 0; c < kColumns; ++c)
    if (!s.known[row * kColumns + c]) return false;
  return true;
}

// How many cells of a new row differ from a row the terminal shows.
int RowDistance(const Shown& s, const Cell* cells, int row, int shown_row) {
  int d = 0;
  for (int c = 0; c < kColumns; ++c)
    if (!Same(cells[row * kColumns + c], s.cells[shown_row * kColumns + c])) ++d;
  return d;
}

bool CanScroll(int shift) {
  return shift > 0 ? (!caps.ind.empty() || caps.indn.present) : (!caps.ri.empty() || caps.rin.present);
}

// The moves worth trying: for each shift, the block of rows where moving
// brings the terminal's rows nearest the new ones (the most cells then right
// that were not, less those then wrong, summed over the block); the bytes of
// each, drawn out, decide.
std::vector<Scroll> ScrollCandidates(const Shown& s, const Cell* cells) {
  std::vector<std::pair<int, Scroll>> found;
  bool known[kRows];
  int stays[kRows];
  for (int r = 0; r < kRows; ++r) {
    known[r] = RowKnown(s, r);
    stays[r] = known[r] ? RowDistance(s, cells, r, r) : kColumns;
  }
  for (int shift = -(kRows - 1); shift <= kRows - 1; ++shift) {
    if (shift == 0 || !CanScroll(shift)) continue;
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
      sum += stays[r] - RowDistance(s, cells, r, from);
      if (sum > best) {
        best = sum;
        best_start = start;
        best_end = r;
      }
    }
    if (best < 16) continue;  // not worth the region's own bytes
    int a = best_start, b = best_end;
    Scroll sc = shift > 0 ? Scroll{a, b + shift, shift} : Scroll{a + shift, b, shift};
    // Without a scrolling region only the whole terminal scrolls.
    if (!caps.csr && (sc.top != 0 || sc.bottom != term_rows - 1)) continue;
    found.push_back({best, sc});
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<Scroll> out;
  for (std::size_t i = 0; i < found.size() && i < 3; ++i) out.push_back(found[i].second);
  return out;
}

void SetRegion(Paint& p, int top, int bottom) {
  AppendTerminfo(p.out, "csr", top, bottom);
  p.s.at_known = false;
  p.s.wrap_pending = false;  // the cursor goes home on most terminals, somewhere on others
}

void ApplyScroll(Paint& p, const Scroll& sc) {
  bool region = sc.top != 0 || sc.bottom != term_rows - 1;
  if (region) SetRegion(p, sc.top, sc.bottom);
  int n = sc.shift > 0 ? sc.shift : -sc.shift;
  if (sc.shift > 0) {
    MoveTo(p, sc.bottom, 0);
    if (caps.indn.present && (n > 1 || caps.ind.empty()))
      p.out += Expand(caps.indn, static_cast<std::size_t>(n), n);
    else
      p.out += Repeated(caps.ind, n);
  } else {
    MoveTo(p, sc.top, 0);
    if (caps.rin.present && (n > 1 || caps.ri.empty()))
      p.out += Expand(caps.rin, static_cast<std::size_t>(n), n);
    else
      p.out += Repeated(caps.ri, n);
  }
  p.s.at_known = false;
  p.s.wrap_pending = false;
  if (region) SetRegion(p, 0, term_rows - 1);
  // The rows as they now stand; those scrolled in are blank in colours not
  // worth knowing.
  Shown before = p.s;
  for (int r = sc.top; r <= sc.bottom; ++r) {
    int from = r + sc.shift;
    for (int c = 0; c < kColumns; ++c) {
      int i = r * kColumns + c;
      if (from >= sc.top && from <= sc.bottom) {
        p.s.cells[i] = before.cells[from * kColumns + c];
        p.s.known[i] = before.known[from * kColumns + c];
      } else {
        p.s.known[i] = false;
      }
    }
  }
}

// ---- The cursor ------------------------------------------------------------------------

Shape ShapeOf(uint8_t start, uint8_t end) {
  if (start & 0x20) return Shape::kHidden;
  return end - start + 1 >= 4 ? Shape::kBlock : Shape::kUnderline;
}

bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

// The bytes that give the cursor its visibility and shape.
std::string ShapeBytes(Shape shape) {
  std::string bytes;
  if (shape == Shape::kHidden) {
    if (visible_sent != 0) bytes += caps.civis;
    visible_sent = 0;
    return bytes;
  }
  if (visible_sent != 1) bytes += caps.cnorm;
  visible_sent = 1;
  std::string own;
  if (HasTerminfo("Ss")) {
    // Ss 3: blinking underline; Ss 1: blinking block.
    AppendTerminfo(own, "Ss", shape == Shape::kBlock ? 1 : 3);
  } else if (IsLinuxConsole()) {
    // The console's soft cursor: 2 underline, 6 full block.
    own = shape == Shape::kBlock ? "\x1b[?6c" : "\x1b[?2c";
  }
  if (!own.empty()) shape_changed = 1;
  return bytes + own;
}

std::size_t Send(const std::string& bytes) {
  if (bytes.empty()) return 0;
  WriteTerminal(bytes);
  return bytes.size();
}

std::size_t ShowNotice() {
  char text[96];
  std::snprintf(text, sizeof text, "This screen needs a terminal of %dx%d; this one is %dx%d.", kColumns,
                kRows, term_cols, term_rows);
  int len = static_cast<int>(std::strlen(text));
  std::string out = caps.sgr0 + caps.clear;
  AppendTerminfo(out, "cup", term_rows / 2, len < term_cols ? (term_cols - len) / 2 : 0);
  out.append(text, static_cast<std::size_t>(std::min(len, term_cols)));
  out += ShapeBytes(Shape::kHidden);
  shape_sent = Shape::kHidden;
  return Send(out);
}

// ---- The last picture -------------------------------------------------------------------

// The SGR of a text attribute for writing outside the screen's updates.
void AppendAttr(std::string& out, uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  AppendTerminfo(out, "sgr0");  // attributes off
  if (depth == ColourDepth::kNone) {
    if (fg & 8) AppendTerminfo(out, "bold");  // bright text
    if (bg != 0) AppendTerminfo(out, "rev");  // any background as reverse video
  } else {
    int fg_colour = kTerminfoColour[fg & 7];
    if (fg & 8) {
      if (depth == ColourDepth::kSixteen)
        fg_colour += 8;
      else
        AppendTerminfo(out, "bold");  // bright foreground on eight colours
    }
    AppendTerminfo(out, "setaf", fg_colour);          // foreground colour
    AppendTerminfo(out, "setab", kTerminfoColour[bg]);  // background colour
  }
  if (attr & 0x80) AppendTerminfo(out, "blink");  // blinking text
}

// A blank in the normal attribute: what the cleared normal screen already shows.
bool Plain(Cell c) { return (c.ch == ' ' || c.ch == 0) && c.attr == 7; }

}  // namespace

void ScreenStart(bool utf8) {
  utf8_glyphs = utf8;
  depth = ColourDepth::kNone;
  int colours = TerminfoNumber("colors"), pairs = TerminfoNumber("pairs");
  bool settable = (HasTerminfo("setaf") && HasTerminfo("setab")) || (HasTerminfo("setf") && HasTerminfo("setb"));
  if (settable) {
    if (colours >= 16 && pairs >= 129)
      depth = ColourDepth::kSixteen;
    else if (colours >= 8 && pairs >= 64)
      depth = ColourDepth::kEight;
  }
  for (int a = 0; a < 256; ++a) looks[a] = LookOf(static_cast<uint8_t>(a));
  if (!utf8) PrepareLocaleGlyphs();
  PrepareGlyphs();
  PrepareCapabilities();
  TerminalSize(term_rows, term_cols);
  WriteTerminal(TerminalEntry(term_rows));  // ends on a cleared screen
  Cleared(shown);
  shown_valid = true;
  notice_shown = false;
  shape_sent = Shape::kUnknown;
  visible_sent = -1;
}

void ScreenResized(int rows, int cols) {
  shown_valid = false;
  notice_shown = false;
  shape_sent = Shape::kUnknown;
  if (rows > 0 && cols > 0) {
    term_rows = rows;
    term_cols = cols;
  }
}

std::string ScreenHandBack() { return TerminalExit(term_rows); }

void ScreenResumed() {
  // The suspension showed the cursor and reset the attributes behind our back.
  visible_sent = -1;
  shape_sent = Shape::kUnknown;
  shown_valid = false;
  shown.look_known = false;
}

bool ScreenTooSmall() { return TooSmall(); }

std::size_t ScreenShow() {
  if (TooSmall()) {
    std::size_t sent = notice_shown ? 0 : ShowNotice();
    notice_shown = true;
    shown_valid = false;
    return sent;
  }
  std::string out;
  if (!shown_valid || notice_shown) {
    notice_shown = false;
    out = caps.sgr0 + caps.clear;
    Cleared(shown);
    shown_valid = true;
  }
  const Cell* cells = TextBuffer();
  int row = 0, col = 0;
  GetCursorPos(row, col);
  uint8_t start = 0, end = 0;
  GetCursorShape(start, end);
  Shape shape = ShapeOf(start, end);
  if (shape == Shape::kHidden && shape != shape_sent) {  // hidden before anything is drawn
    out += ShapeBytes(shape);
    shape_sent = shape;
  }

  bool changed = false;
  for (int i = 0; i < kCells && !changed; ++i) changed = Differs(shown, cells, i);
  auto finish = [&](Paint& p) {
    if (changed)
      for (int r = 0; r < kRows; ++r) PaintRow(p, cells, r);
    // A hidden cursor stays where the last cell drawn left it: no move sent.
    if (shape != Shape::kHidden) MoveTo(p, row, col);
  };
  Paint plain{shown, std::string()};
  finish(plain);
  Paint* best = &plain;
  Paint scrolled;
  if (changed) {
    for (const Scroll& sc : ScrollCandidates(shown, cells)) {
      Paint p{shown, std::string()};
      ApplyScroll(p, sc);
      finish(p);
      if (p.out.size() < best->out.size()) {
        scrolled = std::move(p);
        best = &scrolled;
      }
    }
  }
  out += best->out;
  shown = best->s;
  if (shape != Shape::kHidden && shape != shape_sent) {  // shown once the cursor stands where it belongs
    out += ShapeBytes(shape);
    shape_sent = shape;
  }
  return Send(out);
}

bool ScreenShapeChanged() { return shape_changed != 0; }

std::string ScreenShapeReset() {
  std::string bytes;
  if (HasTerminfo("Ss")) {
    // Shape 0: in most terminals (tmux among them) the shape their user
    // configured, where terminfo's reset (Se) often names a fixed steady
    // block; xterm itself takes 0 for a blinking block.
    bytes = "\x1b[0 q";
  } else if (IsLinuxConsole()) {
    bytes = "\x1b[?0c";  // the console's default cursor
  }
  return bytes;
}

std::string ScreenFinalPicture(bool below) {
  const Cell* cells = TextBuffer();
  int cursor_row = 0, cursor_col = 0;
  GetCursorPos(cursor_row, cursor_col);
  int rows = term_rows < kRows ? term_rows : kRows;
  int cols = term_cols < kColumns ? term_cols : kColumns;
  std::string out;
  AppendTerminfo(out, "sgr0");   // attributes off
  AppendTerminfo(out, "clear");  // blank screen, cursor home
  for (int r = 0; r < rows; ++r) {
    int last = cols - 1;
    while (last >= 0 && Plain(cells[r * kColumns + last])) --last;
    if (last < 0) continue;
    AppendTerminfo(out, "cup", r, 0);  // to the row's first column
    int attr = -1;
    for (int c = 0; c <= last; ++c) {
      Cell cell = cells[r * kColumns + c];
      if (cell.attr != attr) {
        AppendAttr(out, cell.attr);
        attr = cell.attr;
      }
      AppendLocaleGlyph(out, cell.ch);
    }
    AppendTerminfo(out, "sgr0");  // attributes off: no colour in what the terminal adds after the row
  }
  if (below) {
    // To the picture's last row, column 1, and on to a new line: what comes
    // next (the shell's prompt) starts on a line of its own, not inside a
    // field of the picture.
    AppendTerminfo(out, "cup", rows - 1, 0);
    out += "\r\n";
    return out;
  }
  // The cursor where the console left it.
  AppendTerminfo(out, "cup", cursor_row < rows ? cursor_row : rows - 1,
                 cursor_col < cols ? cursor_col : cols - 1);
  return out;
}

}  // namespace platform::detail
