// The terminal's facts, read once at start-up: colours and glyphs, the
// capabilities the screen's output uses, the cursor's shapes, and the few
// facts that terminfo does not hold, each with the terminal it serves.
#include "terminal_facts.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/core.h"
#include "cp437.h"
#include "terminal.h"

namespace platform::detail {
namespace {

// Terminfo colour of each DOS colour 0-7 (DOS counts blue first, terminfo
// red: black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7).
// The permutation is its own inverse.
constexpr short kTerminfoColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The look of a text attribute. Sixteen colours: the colours themselves.
// Eight colours: the bright foregrounds come from bold, and light grey on
// black is the terminal's own colours. No colours: bright foregrounds are
// bold, and the light backgrounds (green, cyan, brown, light grey) are
// reverse video, so that a bar or a selected button on one of them stands
// out from rows on a dark one.
CellLook LookOf(ColourDepth depth, uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  CellLook look;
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

ColourDepth DepthOfDescription() {
  int colours = TerminfoNumber("colors"), pairs = TerminfoNumber("pairs");
  bool settable = (HasTerminfo("setaf") && HasTerminfo("setab")) || (HasTerminfo("setf") && HasTerminfo("setb"));
  if (!settable) return ColourDepth::kNone;
  if (colours >= 16 && pairs >= 129) return ColourDepth::kSixteen;
  if (colours >= 8 && pairs >= 64) return ColourDepth::kEight;
  return ColourDepth::kNone;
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

// The locale's encoding of a character; false when it has none.
bool LocaleEncoding(wchar_t wc, std::string& out) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t n = std::wcrtomb(bytes, wc, &state);
  if (n == static_cast<std::size_t>(-1)) return false;
  out.append(bytes, n);
  return true;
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

// The bytes that the Linux console takes as controls in its 8-bit mode
// (NUL, BEL to SI, CAN, SUB, ESC, DEL and CSI); every other byte shows its
// glyph of the mapping in G0.
bool ConsoleControl(uint8_t ch) {
  constexpr uint32_t kActions = 0x0d00ff81;  // of the bytes below 32
  return (ch < 32 && ((kActions >> ch) & 1) != 0) || ch == 0x7F || ch == 0x9B;
}

// Each glyph in UTF-8; or without UTF-8 the locale's own character where it
// has one, else a character of the terminal's line-drawing set, else an
// ASCII stand-in; or on the Linux console its own byte of code page 437,
// and for a byte that it takes as a control the glyph in UTF-8 in a
// moment of UTF-8 (a blank for NUL). The picture left behind never uses
// the line-drawing set, nor the console's 8-bit mode (it is drawn after
// the hand-back).
void PrepareGlyphs(TerminalFacts& f) {
  const std::array<char, 128> alternate = AlternateCharacters();
  for (int ch = 0; ch < 256; ++ch) {
    auto c = static_cast<uint8_t>(ch);
    Glyph& g = f.glyphs[ch];
    std::string& plain = f.plain_glyphs[ch];
    g = Glyph{};
    plain.clear();
    char32_t cp = Cp437ToUnicode(c);
    if (f.utf8) {
      core::AppendUtf8(plain, cp);
      if (!f.cp437_direct)
        g.bytes = plain;
      else if (c == 0)
        g.bytes = " ";
      else if (ConsoleControl(c))
        g.bytes = "\x1b%G" + plain + "\x1b%@";
      else
        g.bytes = std::string(1, static_cast<char>(c));
      continue;
    }
    bool own = LocaleEncoding(static_cast<wchar_t>(cp), plain);
    if (!own) plain = std::string(1, Cp437ToAscii(c));
    char line = alternate[static_cast<unsigned char>(Vt100GlyphOf(c))];
    if (!own && line != 0) {
      g.acs = true;
      g.bytes = std::string(1, line);
    } else {
      g.bytes = plain;
    }
  }
}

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

void Prepare(Expansions& e, const char* name, std::size_t count) {
  e.text = TerminfoText(name);
  e.bytes.clear();
  e.where.assign(count, 0);
}

void ReadStrings(TerminalFacts& f) {
  struct Named {
    std::string TerminalFacts::*member;
    const char* name;
  };
  static constexpr Named kStrings[] = {
      {&TerminalFacts::cr, "cr"},       {&TerminalFacts::home, "home"},     {&TerminalFacts::cuf1, "cuf1"},
      {&TerminalFacts::cub1, "cub1"},   {&TerminalFacts::cuu1, "cuu1"},     {&TerminalFacts::cud1, "cud1"},
      {&TerminalFacts::el, "el"},       {&TerminalFacts::clear, "clear"},   {&TerminalFacts::civis, "civis"},
      {&TerminalFacts::cnorm, "cnorm"}, {&TerminalFacts::sgr0, "sgr0"},     {&TerminalFacts::op, "op"},
      {&TerminalFacts::bold, "bold"},   {&TerminalFacts::blink, "blink"},   {&TerminalFacts::rev, "rev"},
      {&TerminalFacts::smacs, "smacs"}, {&TerminalFacts::rmacs, "rmacs"},   {&TerminalFacts::rmso, "rmso"},
      {&TerminalFacts::rmul, "rmul"},     {&TerminalFacts::smir, "smir"},
      {&TerminalFacts::rmir, "rmir"},   {&TerminalFacts::ich1, "ich1"},     {&TerminalFacts::ind, "ind"},
      {&TerminalFacts::ri, "ri"},       {&TerminalFacts::enacs, "enacs"},   {&TerminalFacts::smcup, "smcup"},
      {&TerminalFacts::rmcup, "rmcup"}, {&TerminalFacts::rmkx, "rmkx"},     {&TerminalFacts::smam, "smam"},
      {&TerminalFacts::rmam, "rmam"},   {&TerminalFacts::request_position, "u7"},
  };
  for (const Named& s : kStrings) f.*s.member = Terminfo(s.name);
  Prepare(f.cup, "cup", kCells);
  Prepare(f.hpa, "hpa", kColumns);
  Prepare(f.vpa, "vpa", kRows);
  Prepare(f.cuf, "cuf", kColumns + 1);
  Prepare(f.cub, "cub", kColumns + 1);
  Prepare(f.cuu, "cuu", kRows + 1);
  Prepare(f.cud, "cud", kRows + 1);
  Prepare(f.ech, "ech", kColumns + 1);
  Prepare(f.indn, "indn", kRows + 1);
  Prepare(f.rin, "rin", kRows + 1);
  Prepare(f.ich, "ich", 2);
  Prepare(f.csr, "csr", kRows * kRows);
  Prepare(f.setaf, "setaf", 0);
  Prepare(f.setab, "setab", 0);
  Prepare(f.setf, "setf", 0);
  Prepare(f.setb, "setb", 0);
  Prepare(f.ss, "Ss", 0);
  f.am = TerminfoFlag("am");
  f.xenl = TerminfoFlag("xenl");
  f.msgr = TerminfoFlag("msgr");
  f.no_move = Expand(f.cup, 0, 0, 0) + std::string(16, ' ');
}

// The repeat: its %c carries one byte, so it is used as the glyph itself
// followed by what rep adds after it, which must not depend on the glyph.
// A description without rep that can ask for the cursor's place gets the
// standard repeat (CSI n b) to probe: tmux carries it out although its
// descriptions do not list it, and the probe tells the others apart.
void ReadRepeat(TerminalFacts& f) {
  Prepare(f.rep_tail, "rep", kColumns + 1);
  if (!f.rep_tail.present() && !f.request_position.empty()) f.rep_tail.text = "%p1%c\x1b[%p2%{1}%-%db";
  f.rep_to_probe = false;
  f.rep = f.rep_wide = false;
  if (!f.rep_tail.present()) return;
  std::string a = Expand(f.rep_tail, SIZE_MAX, 'A', 5), b = Expand(f.rep_tail, SIZE_MAX, 'B', 5);
  f.rep_to_probe = a.size() > 1 && a[0] == 'A' && b.size() > 1 && b[0] == 'B' &&
                   a.compare(1, std::string::npos, b, 1) == 0;
}

// Colours: the terminal's ANSI numbers (setaf), or its own (setf, which
// counts blue first as DOS does); then whether every attribute and colour
// string is one Select Graphic Rendition sequence, so that they merge into
// one (what sgr0 does to the character sets aside: the alternate set is
// switched off by its own string here).
void ReadColours(TerminalFacts& f) {
  bool ansi = f.setaf.present() && f.setab.present();
  for (int n = 0; n < 16; ++n)
    f.fg[n] = ansi ? Expand(f.setaf, SIZE_MAX, n) : Expand(f.setf, SIZE_MAX, kTerminfoColour[n & 7] + (n & 8));
  for (int n = 0; n < 8; ++n)
    f.bg[n] = ansi ? Expand(f.setab, SIZE_MAX, n) : Expand(f.setb, SIZE_MAX, kTerminfoColour[n]);
  std::string reset = f.sgr0;
  for (const char* charset : {"\x1b(B", "\x0f"}) {
    std::size_t at = reset.find(charset);
    if (at != std::string::npos) reset.erase(at, std::strlen(charset));
  }
  std::string params;
  bool merged = SgrParameters(reset, params) && params == "0";
  f.reset_sgr = reset;
  auto one = [&merged](const std::string& s, std::string& p) {
    if (!s.empty() && !SgrParameters(s, p)) merged = false;
  };
  one(f.bold, f.bold_p);
  one(f.blink, f.blink_p);
  one(f.rev, f.rev_p);
  one(f.op, f.op_p);
  if (f.depth != ColourDepth::kNone) {
    for (int n = 0; n < (f.depth == ColourDepth::kSixteen ? 16 : 8); ++n) one(f.fg[n], f.fg_p[n]);
    for (int n = 0; n < 8; ++n) one(f.bg[n], f.bg_p[n]);
  }
  f.merged = merged;
}

// The cursor's shapes from the description's Ss and Se (Se absent: Ss with
// 0, the shape the terminal's user chose). The Linux console has neither:
// its soft cursor is set by its own sequence (2 underline, 6 full block, 0
// its default).
void ReadShapes(TerminalFacts& f, bool linux_console) {
  f.shape_block.clear();
  f.shape_underline.clear();
  f.shape_reset.clear();
  if (f.ss.present()) {
    f.shape_block = Expand(f.ss, SIZE_MAX, 1);
    f.shape_underline = Expand(f.ss, SIZE_MAX, 3);
    f.shape_reset = HasTerminfo("Se") ? Terminfo("Se") : Expand(f.ss, SIZE_MAX, 0);
  } else if (linux_console) {
    f.shape_block = "\x1b[?6c";
    f.shape_underline = "\x1b[?2c";
    f.shape_reset = "\x1b[?0c";
  }
}

// ESCDELAY, in milliseconds, as curses programs read it; the default
// otherwise.
int EscapeDelay(const char* text, int fallback) {
  if (text == nullptr || *text == '\0' || std::strlen(text) > 5) return fallback;
  int value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return fallback;
    value = value * 10 + (*p - '0');
  }
  return value;
}

}  // namespace

bool SameOnBlank(const CellLook& a, const CellLook& b) {
  constexpr uint8_t kShown = kReverse | kBlink;
  if ((a.flags & kShown) != (b.flags & kShown)) return false;
  if (a.flags & kReverse) return a.fg == b.fg && (a.flags & kBold) == (b.flags & kBold);
  return a.bg == b.bg;
}

namespace {

// The expansion kept for the index, made and kept first where it is not yet
// (and can be); 0 when it is not kept, and made into made instead.
uint32_t Kept(Expansions& e, std::size_t index, int p1, int p2, std::string& made) {
  if (index < e.where.size() && e.where[index] != 0) return e.where[index];
  made = ExpandCapability(e.text, p1, p2);
  if (index < e.where.size() && !made.empty() && made.size() < 256 && e.bytes.size() < (1u << 23)) {
    e.where[index] = static_cast<uint32_t>(e.bytes.size() << 8 | made.size());
    e.bytes += made;
    return e.where[index];
  }
  return 0;
}

}  // namespace

std::string Expand(Expansions& e, std::size_t index, int p1, int p2) {
  std::string made;
  uint32_t kept = Kept(e, index, p1, p2, made);
  return kept != 0 ? e.bytes.substr(kept >> 8, kept & 0xFF) : made;
}

std::size_t ExpandedSize(Expansions& e, std::size_t index, int p1, int p2) {
  std::string made;
  uint32_t kept = Kept(e, index, p1, p2, made);
  return kept != 0 ? kept & 0xFF : made.size();
}

void AppendExpansion(std::string& out, Expansions& e, std::size_t index, int p1, int p2) {
  std::string made;
  uint32_t kept = Kept(e, index, p1, p2, made);
  if (kept != 0)
    out.append(e.bytes, kept >> 8, kept & 0xFF);
  else
    out += made;
}

void ReadTerminalFacts(TerminalFacts& f, const TerminalEnvironment& env) {
  f.term = env.term != nullptr ? env.term : "";
  bool linux_console = f.term.compare(0, 5, "linux") == 0;
  f.utf8 = env.utf8;
  f.rows = env.rows;
  f.cols = env.cols;
  f.depth = DepthOfDescription();
  for (int a = 0; a < 256; ++a) f.looks[a] = LookOf(f.depth, static_cast<uint8_t>(a));
  // The Linux console in a UTF-8 locale shows each glyph from one byte in
  // its 8-bit mode (ESC % @) with code page 437 in G0 (ESC ( U), where UTF-8
  // takes up to three. Only in UTF-8: there the console does not use its G0
  // mapping, so that the default one given back at the end (ESC % G, ESC
  // ( B) loses nothing, while a locale of 8 bits may have its own mapping
  // loaded there, which cannot be read back; such a locale keeps the
  // locale's characters and the line-drawing set. Not inside tmux or
  // screen, which take the bytes for another terminal whatever TERM says.
  f.cp437_direct = linux_console && env.utf8 && !env.multiplexer;
  f.charset_on = f.cp437_direct ? "\x1b%@\x1b(U" : "";
  f.charset_off = f.cp437_direct ? "\x1b%G\x1b(B" : "";
  PrepareGlyphs(f);
  for (int n = 0; n < 256; ++n) f.blank[n] = f.glyphs[n].bytes == " " && !f.glyphs[n].acs;
  ReadStrings(f);
  ReadRepeat(f);
  ReadColours(f);
  ReadShapes(f, linux_console);
  // tmux and screen erase with their own background, whatever TERM says (it
  // is often set to an xterm's inside them).
  f.bce = TerminfoFlag("bce") && !env.multiplexer;
  f.cud1_to_column_0 = f.cud1 == "\n" && env.onlcr;
  // The Linux console has the mouse only through its own selection service.
  f.mouse = HasTerminfo("kmous") && !linux_console;
  // xterm sends Alt with a letter as an 8-bit character (Alt-a as a typed á)
  // unless asked to send Esc and the letter instead.
  f.meta_escape = f.term.compare(0, 5, "xterm") == 0;
  f.escape_delay_ms = EscapeDelay(env.escdelay, 25);
}

std::string RepeatProbeBytes(TerminalFacts& f) {
  f.probe = RepeatProbe{};
  if (!f.rep_to_probe || f.request_position.empty() || f.rows < 2) return std::string();
  // On the last row, so that the answer (CSI row;col R) cannot be taken for
  // a key: keys that end so always have row 1. Three cells: a glyph and two
  // repeats of it, each glyph one that the cleared screen shows anyway (and
  // the screen is cleared after the probe, whatever a terminal made of it).
  f.probe.row = f.rows - 1;
  f.probe.expected_column = 4;
  // In UTF-8 a glyph outside ASCII too, unless every glyph is one byte.
  f.probe.wide = f.utf8 && !f.cp437_direct;
  std::string out;
  const char* blanks[] = {" ", "\xc2\xa0"};  // a space, and in UTF-8 a no-break space
  for (int i = 0; i < (f.probe.wide ? 2 : 1); ++i) {
    out += Expand(f.cup, SIZE_MAX, f.probe.row, 0);
    out += blanks[i];
    out += Expand(f.rep_tail, SIZE_MAX, ' ', 3).substr(1);
    out += f.request_position;
    ++f.probe.answers_due;
  }
  return out;
}

void RepeatProbeAnswered(TerminalFacts& f, int row, int col) {
  if (f.probe.answers_due <= 0 || row != f.probe.row + 1) return;
  bool carried_out = col == f.probe.expected_column;
  bool first = f.probe.answers_due == (f.probe.wide ? 2 : 1);
  --f.probe.answers_due;
  if (first) {
    f.rep = carried_out;
  } else {
    f.rep_wide = f.rep && carried_out;
  }
}

}  // namespace platform::detail
