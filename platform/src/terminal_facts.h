// Everything the screen's output and the terminal backend know about the
// terminal: its terminfo description, the few facts the environment adds,
// and what the terminal has shown it carries out (the repeat). Gathered
// once at start-up into one record; nothing else reads TERM, the
// environment or the description for the screen. Private to the platform
// layer.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::detail {

// How a cell looks on the terminal: its colours (-1: the terminal's own)
// and attributes.
constexpr uint8_t kBold = 1, kBlink = 2, kReverse = 4;
struct CellLook {
  int8_t fg = -1;
  int8_t bg = -1;
  uint8_t flags = 0;
  bool operator==(const CellLook&) const = default;
};

// The bytes of a character byte's glyph, and whether they are meant for the
// alternate (line-drawing) character set.
struct Glyph {
  std::string bytes;
  bool acs = false;
};

enum class ColourDepth { kNone, kEight, kSixteen };

// A parameterized capability: its string as the description holds it, and
// its expansions, made the first time each is asked for and kept packed
// (one string holds them all, each index its place and length there; 0:
// not made yet).
struct Expansions {
  std::string text;  // empty: the description has none
  std::string bytes;
  std::vector<uint32_t> where;
  bool present() const { return !text.empty(); }
};

// The terminal's answers to the start-up probe: a cursor-position request
// after a blank repeated with `rep`, and in UTF-8 after a no-break space
// repeated so. Each answer gives the column reached.
struct RepeatProbe {
  int row = 0;        // the row (from 0) that the probe writes on
  int answers_due = 0;
  int expected_column = 0;  // from 1: where the cursor stands when the repeat was carried out
  bool wide = false;        // the second answer, for a glyph outside ASCII, is due too
};

struct TerminalFacts {
  std::string term;  // TERM
  bool utf8 = true;  // the locale's character set is UTF-8
  int rows = kRows, cols = kColumns;  // the size at start-up

  // Colours and glyphs: the look of each text attribute (one rule for every
  // picture, the live screen's and the one left behind), the glyph of each
  // character byte on the live screen, and on the picture left behind
  // (never in the line-drawing set there).
  ColourDepth depth = ColourDepth::kNone;
  CellLook looks[256];
  Glyph glyphs[256];
  std::string plain_glyphs[256];
  // Whether the glyph of a character byte is a blank, whose foreground and
  // bold do not show (SameOnBlank).
  bool blank[256];

  // Strings without parameters, as they are sent.
  std::string cr, home, cuf1, cub1, cuu1, cud1, el, clear, civis, cnorm, sgr0, op, bold, blink, rev, smacs,
      rmacs, rmso, rmul, smir, rmir, ich1, ind, ri, enacs, smcup, rmcup, rmkx, smam, rmam, request_position;
  // Strings with parameters.
  mutable Expansions cup, hpa, vpa, cuf, cub, cuu, cud, ech, indn, rin, ich, csr, rep_tail, setaf, setab, setf,
      setb, ss;
  bool am = false, xenl = false, bce = false, msgr = false;
  // A line feed that the line's output turns into a new line (ONLCR).
  bool cud1_to_column_0 = false;

  // The repeat of the glyph before it: what may be tried (the bytes after a
  // glyph that repeat it n - 1 times more: the description's rep, or where
  // it has none, the standard repeat, CSI n b), and what the terminal has
  // shown it carries out, for an ASCII glyph (rep) and for one outside ASCII
  // (rep_wide). Until the probe's answer comes, neither.
  bool rep_to_probe = false;
  bool rep = false, rep_wide = false;
  RepeatProbe probe;

  // The attribute and colour strings as sequences of their own, or merged
  // into one Select Graphic Rendition sequence when every one of them is one.
  bool merged = false;
  std::string reset_sgr;  // sgr0 without what it does to the character sets
  std::string bold_p, blink_p, rev_p, op_p;
  std::string fg[16], bg[8], fg_p[16], bg_p[8];
  std::string no_move;  // longer than any move along a row: the start for the shortest

  // The cursor's shape: Ss with 1 (blinking block) or 3 (blinking underline),
  // and what gives the terminal's own shape back (Se).
  std::string shape_block, shape_underline, shape_reset;

  // The Linux console's own 8-bit mapping of code page 437 (its null
  // mapping, in its mode without UTF-8): every glyph one byte but those of
  // the bytes it takes as controls. What switches it on at the takeover and
  // after a suspension, and what gives the console back as it was (UTF-8,
  // Latin-1 in G0) on every way out; all empty where it is not used.
  bool cp437_direct = false;
  std::string charset_on, charset_off;

  // Modes of the terminal outside terminfo.
  bool mouse = false;        // reports the mouse as xterm does (SGR reports)
  bool meta_escape = false;  // Alt with a key sends an 8-bit character unless asked otherwise
  int escape_delay_ms = 25;  // how long a lone Esc waits for what may follow
};

// Whether a blank shows the same in both looks: its ground (the foreground
// under reverse video, bold included), reverse video and blink; the
// foreground and bold of a blank do not show.
bool SameOnBlank(const CellLook& a, const CellLook& b);

// What the environment tells beside the description.
struct TerminalEnvironment {
  const char* term = nullptr;     // TERM
  bool utf8 = true;               // the locale's character set
  bool multiplexer = false;       // TMUX or STY set
  const char* escdelay = nullptr;  // ESCDELAY
  bool onlcr = false;             // the line's output turns a line feed into a new line
  int rows = kRows, cols = kColumns;
};

// The facts of the terminal whose description is loaded (setupterm).
void ReadTerminalFacts(TerminalFacts& facts, const TerminalEnvironment& env);

// The expansion of a capability with one or two parameters (cached for
// indexes below the size it was prepared for: the facts' expansions are
// mutable, a cache that changes no fact).
std::string Expand(Expansions& e, std::size_t index, int p1, int p2 = INT_MIN);
// The same expansion's length, and the expansion added to the end of out:
// for the screen's output, which weighs many moves and sends one.
std::size_t ExpandedSize(Expansions& e, std::size_t index, int p1, int p2 = INT_MIN);
void AppendExpansion(std::string& out, Expansions& e, std::size_t index, int p1, int p2 = INT_MIN);

// What the probe sends (empty when the terminal cannot be probed: no
// repeat, or no cursor-position request, in its description).
std::string RepeatProbeBytes(TerminalFacts& facts);
// One answer to the probe: the cursor's row and column (from 1).
void RepeatProbeAnswered(TerminalFacts& facts, int row, int col);

}  // namespace platform::detail
