// A reference terminal for tests: the screen that a terminal of one of the
// terminfo descriptions the program runs under (xterm-256color, vt100,
// linux, screen, st-256color, tmux-256color, rxvt-unicode) shows after it
// has interpreted the program's output. It is written from those
// terminals' documented behaviour, apart from the program's own output
// code, so that what that code sends can be checked cell by cell against
// the screen it meant. The xterm and tmux behaviours (the pending wrap and
// what each control does to it, REP, the line-drawing glyphs, position
// reports) were compared with xterm 379 and tmux 3.3a shown the same bytes;
// not modelled: tmux's BS at the first column of a row that an earlier one
// wrapped into, which goes back onto that row's last column.
//
// The model: a grid of rows x columns (25 x 80 unless set otherwise) whose
// cells hold a character and its colours and attributes; a cursor with the
// wrap pending after the last column (the terminfo am + xenl behaviour) or,
// for a terminal without xenl, an immediate wrap; a scrolling region; the
// G0 and G1 character sets with the line-drawing set; the alternate screen
// as a second buffer; answers to cursor-position requests; on the Linux
// console its mode without UTF-8 and its code page 437 mapping, and each
// character as the glyph of the console's font that shows it. Every
// character is one column wide. Tab stops are fixed every eight columns. Unknown
// control sequences and strings (OSC, DCS, APC, PM, SOS) are swallowed.
//
// Procedural like the program: a Terminal holds the state, free functions
// work on it.
//   reference_terminal::Terminal t = reference_terminal::NewTerminal(
//       reference_terminal::OptionsFor("xterm-256color"));
//   reference_terminal::Feed(t, bytes);
//   EXPECT_EQ(reference_terminal::RowText(t, 0), "...") << reference_terminal::Dump(t);
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core.h"

namespace reference_terminal {

// One cell. An erased cell is a blank in the default colours, or with the
// current background on a terminal with bce.
struct Cell {
  char32_t ch = U' ';
  int fg = -1;  // -1: the terminal's default colour; else 0-255
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Cell&) const = default;
};

// The glyphs of the line-drawing set (designated with ESC ( 0 or ESC ) 0).
// All have DEC special graphics for _ to ~ (box lines, shade, diamond,
// degree, ...); they differ in the arrows and block of the curses entries.
enum class LineDrawing : uint8_t {
  kDec,    // nothing more: + , - . 0 stay themselves (xterm, vt100)
  kLinux,  // + , - . as arrows, 0 as a full block (the Linux console)
  kTmux,   // + , - . as arrows, 0 as a vertical block (tmux)
  kRxvt,   // A-G as arrows, full block, board, lantern (rxvt-unicode, st)
};

// How the terminal behaves where terminals differ.
struct Options {
  int rows = 25;
  int cols = 80;
  // Writing the last column leaves the wrap pending until the next
  // printable character (which wraps) or a cursor move (which cancels it).
  // Without: the cursor wraps at once, and at the bottom right the screen
  // scrolls.
  bool xenl = true;
  // Erases, insertions, deletions and scrolls fill with the current
  // background; without, with the default one.
  bool bce = false;
  // CSI n b repeats the graphic character written just before it (with
  // nothing in between, not even another REP) n more times; without, it is
  // ignored.
  bool rep = true;
  // Only an ASCII character is repeated (tmux).
  bool rep_ascii_only = false;
  // The repeat stops at the end of the row instead of wrapping (tmux).
  bool rep_within_row = false;
  // The bytes are UTF-8; without, each byte is one character (Latin-1),
  // and 0x80-0x9F mean nothing.
  bool utf8 = true;
  LineDrawing line_drawing = LineDrawing::kDec;
  // The Linux console's palette sequences ESC ] R and ESC ] P nrrggbb end
  // without a terminator.
  bool linux_palette = false;
  // The Linux console's character modes (console_codes(4), the kernel's
  // drivers/tty/vt): ESC % @ leaves UTF-8 for its 8-bit mode, ESC % G (or
  // ESC % 8) enters it again; ESC ( U and ESC ) U map G0 or G1 to code page
  // 437, ESC ( B to Latin-1, ESC ( 0 to the line-drawing set, mappings that
  // only the 8-bit mode uses. There only NUL, BEL to SI, CAN, SUB, ESC, DEL
  // and CSI (0x9B) are controls; every other byte shows its glyph. A cell
  // holds the glyph of the console's default font (code page 437 with its
  // Unicode table) that shows the character: ShownGlyph.
  bool linux_charsets = false;
  // A DEC VT100: no colours, no insert, delete or erase of characters or
  // lines, no scrolling sequences (only the region's), no row or column
  // positioning of its own (only CUP), no insert mode, no cursor hiding, no
  // alternate screen, no REP. Such sequences are ignored.
  bool vt100_only = false;
  // tmux: while the wrap is pending the cursor is past the last column (its
  // position reports give column cols + 1). Erasing to the end of the row,
  // ECH, ICH and DCH there change nothing; LF, IND, RI, VPA and the erases
  // keep the wrap pending, so that the next character still wraps; BS and
  // CUB count from past the edge; ESC 8 never restores a pending wrap.
  bool wrap_past_edge = false;
  // IL and DL leave the cursor's column (and a pending wrap) as they were;
  // without, they move it to the first column (xterm, VT102).
  bool lines_keep_column = false;
  // Whether saving and restoring the cursor (ESC 7 / 8, and the alternate
  // screen's 1049) keeps the character sets too, as xterm and tmux do; st
  // keeps only the place and the rendition, so the set in use when the
  // alternate screen is left stays in use.
  bool cursor_keeps_charsets = true;
};

// The behaviour of the terminal that a terminfo name describes: xterm 379,
// a VT100, the Linux console, tmux 3.3 (TERM=screen here means tmux, in
// which the tests run that entry), st, rxvt-unicode. Throws
// std::invalid_argument for a name not listed.
inline Options OptionsFor(std::string_view term) {
  Options o;
  if (term == "xterm-256color" || term == "xterm") {
    o.bce = true;
  } else if (term == "vt100") {
    o.rep = false;
    o.vt100_only = true;
  } else if (term == "linux") {
    o.bce = true;
    o.rep = false;
    o.linux_palette = true;
    o.linux_charsets = true;
    o.line_drawing = LineDrawing::kLinux;
  } else if (term == "screen" || term == "screen-256color" || term == "tmux-256color" || term == "tmux") {
    o.rep_ascii_only = true;
    o.rep_within_row = true;
    o.line_drawing = LineDrawing::kTmux;
    o.wrap_past_edge = true;
    o.lines_keep_column = true;
  } else if (term == "st-256color" || term == "st") {
    o.bce = true;
    o.line_drawing = LineDrawing::kRxvt;
    o.cursor_keeps_charsets = false;
  } else if (term == "rxvt-unicode" || term == "rxvt-unicode-256color") {
    o.bce = true;
    o.rep = false;
    o.line_drawing = LineDrawing::kRxvt;
  } else {
    throw std::invalid_argument("no reference terminal for TERM=" + std::string(term));
  }
  return o;
}

// The graphic rendition that written characters take.
struct Pen {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false;
};

// What ESC 7 (and CSI s, and entering the alternate screen by 1049) keeps.
struct SavedCursor {
  bool set = false;
  int row = 0, col = 0;
  bool pending_wrap = false;
  Pen pen;
  bool g0_graphics = false, g1_graphics = false, shifted_out = false;
  bool g0_cp437 = false, g1_cp437 = false;
};

namespace detail {
enum class Parse : uint8_t { kGround, kEscape, kCsi, kOscStart, kPalette, kString, kStringEsc };
}  // namespace detail

// A terminal's whole state; made by NewTerminal.
struct Terminal {
  Options options;
  std::vector<Cell> cells;        // the screen shown, row after row
  std::vector<Cell> other_cells;  // the other buffer: the normal screen while the alternate is shown
  bool alternate = false;         // the alternate screen is shown
  // The cursor, from 0. With the wrap pending it stays on the last column
  // (where a terminal with wrap_past_edge counts it one column further).
  int row = 0, col = 0;
  bool pending_wrap = false;
  bool cursor_visible = true;  // DECTCEM (CSI ? 25 h / l)
  int cursor_shape = 0;        // the last DECSCUSR (CSI n SP q); 0 is the terminal's default
  int soft_cursor = -1;        // the last Linux console CSI ? n c; -1 for none
  int top = 0, bottom = 0;     // the scrolling region, rows from 0, inclusive
  bool autowrap = true;        // DECAWM (CSI ? 7 h / l)
  bool insert = false;         // IRM (CSI 4 h / l)
  Pen pen;
  bool g0_graphics = false, g1_graphics = false;  // the line-drawing set designated
  bool g0_cp437 = false, g1_cp437 = false;        // code page 437 designated (the Linux console)
  bool shifted_out = false;                       // SO: G1 in use
  bool utf8 = true;                               // the bytes are UTF-8 now (options.utf8 at the start)
  SavedCursor saved[2];                           // for the normal and the alternate screen
  // CSI ? n s: DECAWM and DECTCEM as saved.
  bool saved_autowrap = true, saved_cursor_visible = true;
  bool autowrap_saved = false, cursor_visible_saved = false;
  // The graphic character just written (as received), for REP.
  char32_t last_char = 0;
  bool has_last_char = false;
  // What the terminal answered (cursor-position reports), in order.
  std::string answers;

  // The parser.
  detail::Parse state = detail::Parse::kGround;
  std::string sequence;  // intermediates of an escape; the body of a control sequence
  bool sequence_bad = false;
  bool osc = false;  // the string is an OSC (BEL ends it too)
  int palette_left = 0;
  char32_t utf8_value = 0, utf8_least = 0;
  int utf8_left = 0;
};

namespace detail {

// Code page 437 as the Linux console maps it to Unicode (its IBMPC_MAP).
inline constexpr char16_t kConsoleCp437[256] = {
    0x0000, 0x263a, 0x263b, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25d8, 0x25cb, 0x25d9, 0x2642, 0x2640,
    0x266a, 0x266b, 0x263c, 0x25b6, 0x25c0, 0x2195, 0x203c, 0x00b6, 0x00a7, 0x25ac, 0x21a8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221f, 0x2194, 0x25b2, 0x25bc, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002a, 0x002b, 0x002c, 0x002d, 0x002e, 0x002f, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003a, 0x003b, 0x003c, 0x003d, 0x003e, 0x003f, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004a, 0x004b, 0x004c, 0x004d,
    0x004e, 0x004f, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005a,
    0x005b, 0x005c, 0x005d, 0x005e, 0x005f, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006a, 0x006b, 0x006c, 0x006d, 0x006e, 0x006f, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007a, 0x007b, 0x007c, 0x007d, 0x007e, 0x2302, 0x00c7, 0x00fc,
    0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4,
    0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6, 0x00dc, 0x00a2,
    0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba, 0x00bf,
    0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, 0x2514, 0x2534, 0x252c,
    0x251c, 0x2500, 0x253c, 0x255e, 0x255f, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c, 0x2588, 0x2584,
    0x258c, 0x2590, 0x2580, 0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4, 0x03a6, 0x0398,
    0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7,
    0x2248, 0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

// Characters that the console's default font shows with the glyph of
// another (its Unicode table, cp437.uni): those of the dingbats and the
// Greek letters, and the replacement character.
struct FontAlias {
  char32_t ch;
  uint8_t position;
};
inline constexpr FontAlias kConsoleAliases[] = {
    {0x25C6, 0x04}, {0x00A4, 0x0F}, {0x25BA, 0x10}, {0x25C4, 0x11}, {0x03B2, 0xE1}, {0x03BC, 0xE6},
    {0x00D8, 0xE8}, {0x2126, 0xEA}, {0x00F0, 0xEB}, {0x00F8, 0xED}, {0x2208, 0xEE}, {0xFFFD, 0xFE},
};

}  // namespace detail

// The character as a terminal shows it: on the Linux console the
// character of code page 437 whose glyph of the font shows it (U+25BA and
// U+25B6 are one glyph there); elsewhere the character itself.
inline char32_t ShownGlyph(const Options& options, char32_t ch) {
  if (!options.linux_charsets || (ch >= 0x20 && ch < 0x7F)) return ch;
  for (int i = 1; i < 256; ++i)
    if (detail::kConsoleCp437[i] == ch) return ch;
  for (const detail::FontAlias& a : detail::kConsoleAliases)
    if (a.ch == ch) return detail::kConsoleCp437[a.position];
  return ch;
}

namespace detail {

inline Cell& At(Terminal& t, int r, int c) {
  return t.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(t.options.cols) +
                 static_cast<std::size_t>(c)];
}

// An erased cell.
inline Cell Blank(const Terminal& t) {
  Cell c;
  if (t.options.bce) c.bg = t.pen.bg;
  return c;
}

// Columns [from, to) of row r erased.
inline void Erase(Terminal& t, int r, int from, int to) {
  const Cell blank = Blank(t);
  for (int c = std::max(from, 0); c < std::min(to, t.options.cols); ++c) At(t, r, c) = blank;
}

// Rows first..last (inclusive) moved up by n, the rows left at the bottom erased.
inline void ScrollUp(Terminal& t, int first, int last, int n) {
  n = std::min(n, last - first + 1);
  if (n <= 0) return;
  for (int r = first; r <= last - n; ++r)
    for (int c = 0; c < t.options.cols; ++c) At(t, r, c) = At(t, r + n, c);
  for (int r = last - n + 1; r <= last; ++r) Erase(t, r, 0, t.options.cols);
}

inline void ScrollDown(Terminal& t, int first, int last, int n) {
  n = std::min(n, last - first + 1);
  if (n <= 0) return;
  for (int r = last; r >= first + n; --r)
    for (int c = 0; c < t.options.cols; ++c) At(t, r, c) = At(t, r - n, c);
  for (int r = first; r < first + n; ++r) Erase(t, r, 0, t.options.cols);
}

// IND (and LF): down a row; at the bottom of the region the region scrolls.
inline void Index(Terminal& t) {
  if (t.row == t.bottom)
    ScrollUp(t, t.top, t.bottom, 1);
  else if (t.row < t.options.rows - 1)
    ++t.row;
}

// RI: up a row; at the top of the region the region scrolls down.
inline void ReverseIndex(Terminal& t) {
  if (t.row == t.top)
    ScrollDown(t, t.top, t.bottom, 1);
  else if (t.row > 0)
    --t.row;
}

// The glyph of an ASCII character in the line-drawing set; the character
// itself where the set has none.
inline char32_t LineDrawingGlyph(LineDrawing table, char32_t ch) {
  // DEC special graphics, 0x5F-0x7E.
  static constexpr char32_t kDec[] = {
      U' ',      U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
      U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
      U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
      U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
  };
  if (ch >= 0x5F && ch <= 0x7E) return kDec[ch - 0x5F];
  switch (table) {
    case LineDrawing::kDec: return ch;
    case LineDrawing::kRxvt: {
      // A-G: up, down, right and left arrow, block, board, lantern.
      static constexpr char32_t kRxvtExtra[] = {U'\u2191', U'\u2193', U'\u2192', U'\u2190',
                                                U'\u2588', U'\u259A', U'\u2603'};
      return ch >= 'A' && ch <= 'G' ? kRxvtExtra[ch - 'A'] : ch;
    }
    case LineDrawing::kLinux:
    case LineDrawing::kTmux:
      switch (ch) {
        case '+': return U'\u2192';
        case ',': return U'\u2190';
        case '-': return U'\u2191';
        case '.': return U'\u2193';
        case '0': return table == LineDrawing::kLinux ? U'\u2588' : U'\u25AE';
        default: return ch;
      }
  }
  return ch;
}

// A graphic character written at the cursor.
inline void Print(Terminal& t, char32_t ch) {
  const int cols = t.options.cols;
  if (t.pending_wrap) {
    t.pending_wrap = false;
    if (t.autowrap) {
      t.col = 0;
      Index(t);
    }
  }
  // The Linux console maps characters only in its 8-bit mode.
  const bool graphics = (t.shifted_out ? t.g1_graphics : t.g0_graphics) && !(t.options.linux_charsets && t.utf8);
  const char32_t glyph =
      ShownGlyph(t.options, graphics && ch < 0x80 ? LineDrawingGlyph(t.options.line_drawing, ch) : ch);
  if (t.insert) {
    for (int c = cols - 1; c > t.col; --c) At(t, t.row, c) = At(t, t.row, c - 1);
  }
  Cell& cell = At(t, t.row, t.col);
  cell.ch = glyph;
  cell.fg = t.pen.fg;
  cell.bg = t.pen.bg;
  cell.bold = t.pen.bold;
  cell.blink = t.pen.blink;
  cell.reverse = t.pen.reverse;
  if (t.col < cols - 1) {
    ++t.col;
  } else if (t.autowrap) {
    if (t.options.xenl) {
      t.pending_wrap = true;
    } else {
      t.col = 0;
      Index(t);
    }
  }
  t.last_char = ch;
  t.has_last_char = true;
}

inline void SaveCursor(Terminal& t) {
  SavedCursor& s = t.saved[t.alternate ? 1 : 0];
  s = SavedCursor{true,          t.row,         t.col,         t.pending_wrap, t.pen,
                  t.g0_graphics, t.g1_graphics, t.shifted_out, t.g0_cp437,     t.g1_cp437};
}

// Without a saved cursor: the top left, the default rendition and sets.
// A pending wrap comes back with the place (as xterm keeps it).
inline void RestoreCursor(Terminal& t) {
  const SavedCursor s = t.saved[t.alternate ? 1 : 0];
  t.row = std::min(s.row, t.options.rows - 1);
  t.col = std::min(s.col, t.options.cols - 1);
  t.pen = s.pen;
  if (t.options.cursor_keeps_charsets) {
    t.g0_graphics = s.g0_graphics;
    t.g1_graphics = s.g1_graphics;
    t.shifted_out = s.shifted_out;
    t.g0_cp437 = s.g0_cp437;
    t.g1_cp437 = s.g1_cp437;
  }
  t.pending_wrap = s.pending_wrap && !t.options.wrap_past_edge;
}

inline void ShowBuffer(Terminal& t, bool alternate) {
  if (t.alternate == alternate) return;
  std::swap(t.cells, t.other_cells);
  t.alternate = alternate;
  t.pending_wrap = false;
}

inline void ClearScreen(Terminal& t) { std::fill(t.cells.begin(), t.cells.end(), Cell{}); }

// The state at power-on (RIS): both screens blank, everything default.
inline void FullReset(Terminal& t) {
  const std::size_t size = static_cast<std::size_t>(t.options.rows) * static_cast<std::size_t>(t.options.cols);
  t.cells.assign(size, Cell{});
  t.other_cells.assign(size, Cell{});
  t.alternate = false;
  t.row = t.col = 0;
  t.pending_wrap = false;
  t.cursor_visible = true;
  t.cursor_shape = 0;
  t.soft_cursor = -1;
  t.top = 0;
  t.bottom = t.options.rows - 1;
  t.autowrap = true;
  t.insert = false;
  t.pen = Pen{};
  t.g0_graphics = t.g1_graphics = t.shifted_out = false;
  t.g0_cp437 = t.g1_cp437 = false;
  t.utf8 = t.options.utf8;
  t.saved[0] = t.saved[1] = SavedCursor{};
  t.saved_autowrap = t.saved_cursor_visible = true;
  t.autowrap_saved = t.cursor_visible_saved = false;
  t.has_last_char = false;
}

// DECSTR: the modes, rendition, sets and region reset; the screen and the
// cursor's place stay.
inline void SoftReset(Terminal& t) {
  t.cursor_visible = true;
  t.autowrap = true;
  t.insert = false;
  t.pen = Pen{};
  t.g0_graphics = t.g1_graphics = t.shifted_out = false;
  t.g0_cp437 = t.g1_cp437 = false;
  t.top = 0;
  t.bottom = t.options.rows - 1;
  t.saved[0] = t.saved[1] = SavedCursor{};
  t.pending_wrap = false;
}

// A row move that keeps a pending wrap past the edge, and cancels it
// otherwise.
inline void KeepOrCancelWrap(Terminal& t) {
  if (!t.options.wrap_past_edge) t.pending_wrap = false;
}

// Whether the cursor is past the last column, where edits of the row
// change nothing.
inline bool PastEdge(const Terminal& t) { return t.pending_wrap && t.options.wrap_past_edge; }

// A C0 control.
inline void Execute(Terminal& t, uint8_t b) {
  t.has_last_char = false;
  switch (b) {
    case 0x08:  // BS; from past the edge onto the last column
      if (t.col > 0 && !(t.pending_wrap && t.options.wrap_past_edge)) --t.col;
      t.pending_wrap = false;
      break;
    case 0x09:  // HT; a pending wrap stays
      if (!t.pending_wrap) t.col = std::min(t.options.cols - 1, (t.col / 8 + 1) * 8);
      break;
    case 0x0A: case 0x0B: case 0x0C:  // LF, VT, FF
      KeepOrCancelWrap(t);
      Index(t);
      break;
    case 0x0D:  // CR
      t.pending_wrap = false;
      t.col = 0;
      break;
    case 0x0E: t.shifted_out = true; break;   // SO
    case 0x0F: t.shifted_out = false; break;  // SI
    default: break;                           // BEL and the rest: nothing
  }
}

inline void EscDispatch(Terminal& t, std::string_view intermediates, uint8_t final) {
  t.has_last_char = false;
  if (intermediates.empty()) {
    switch (final) {
      case '7': SaveCursor(t); break;
      case '8': RestoreCursor(t); break;
      case 'D':  // IND
        KeepOrCancelWrap(t);
        Index(t);
        break;
      case 'E':  // NEL
        t.pending_wrap = false;
        t.col = 0;
        Index(t);
        break;
      case 'M':  // RI
        KeepOrCancelWrap(t);
        ReverseIndex(t);
        break;
      case 'c': FullReset(t); break;
      default: break;  // keypad modes, tab stops, flash: nothing on the screen
    }
  } else if (intermediates == "(") {
    t.g0_graphics = final == '0';
    t.g0_cp437 = t.options.linux_charsets && final == 'U';
  } else if (intermediates == ")") {
    t.g1_graphics = final == '0';
    t.g1_cp437 = t.options.linux_charsets && final == 'U';
  } else if (intermediates == "%" && t.options.linux_charsets) {
    if (final == '@') t.utf8 = false;
    if (final == 'G' || final == '8') t.utf8 = true;
  }
}

// A control sequence's parameters: groups separated by ';', each a number
// and the sub-parameters after ':' (-1 where empty).
struct Params {
  char marker = 0;  // a private marker: < = > ?
  std::vector<std::vector<int>> groups;
  std::string intermediates;
  bool ok = true;
};

inline Params ParseParams(std::string_view body) {
  Params p;
  std::size_t i = 0;
  if (!body.empty() && body[0] >= 0x3C && body[0] <= 0x3F) p.marker = body[i++];
  std::size_t end = i;
  while (end < body.size() && body[end] >= 0x30 && body[end] <= 0x3F) ++end;
  p.intermediates = std::string(body.substr(end));
  if (end == i) return p;
  std::vector<int> group{-1};
  for (char c : body.substr(i, end - i)) {
    if (c >= '0' && c <= '9') {
      int& v = group.back();
      v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 99999);
    } else if (c == ';') {
      p.groups.push_back(group);
      group.assign(1, -1);
    } else if (c == ':') {
      group.push_back(-1);
    } else {
      p.ok = false;  // a private marker where a number belongs
    }
  }
  p.groups.push_back(group);
  return p;
}

// Parameter i, or def when it is missing or empty.
inline int Arg(const Params& p, std::size_t i, int def) {
  return i < p.groups.size() && p.groups[i][0] >= 0 ? p.groups[i][0] : def;
}
// A count: missing, empty and 0 are 1.
inline int Count(const Params& p, std::size_t i) { return std::max(1, Arg(p, i, 1)); }

inline int Clamp(int v, int low, int high) { return std::max(low, std::min(v, high)); }

inline void SelectGraphicRendition(Terminal& t, const Params& p) {
  if (p.groups.empty()) {
    t.pen = Pen{};
    return;
  }
  const bool colours = !t.options.vt100_only;
  for (std::size_t i = 0; i < p.groups.size(); ++i) {
    const std::vector<int>& g = p.groups[i];
    const int v = std::max(g[0], 0);
    if (v == 38 || v == 48) {
      // An indexed colour (38;5;n or 38:5:n); a direct colour is skipped.
      int colour = -2;
      if (g.size() > 1) {
        if (g[1] == 5 && g.size() > 2) colour = g[2];
      } else if (i + 1 < p.groups.size()) {
        const int kind = p.groups[i + 1][0];
        if (kind == 5 && i + 2 < p.groups.size()) {
          colour = p.groups[i + 2][0];
          i += 2;
        } else if (kind == 2) {
          i = std::min(i + 4, p.groups.size() - 1);
        } else {
          i += 1;
        }
      }
      if (colours && colour >= 0 && colour <= 255) (v == 38 ? t.pen.fg : t.pen.bg) = colour;
      continue;
    }
    switch (v) {
      case 0: t.pen = Pen{}; break;
      case 1: t.pen.bold = true; break;
      case 5: case 6: t.pen.blink = true; break;
      case 7: t.pen.reverse = true; break;
      case 22: t.pen.bold = false; break;
      case 25: t.pen.blink = false; break;
      case 27: t.pen.reverse = false; break;
      case 39: if (colours) t.pen.fg = -1; break;
      case 49: if (colours) t.pen.bg = -1; break;
      default:
        if (!colours) break;
        if (v >= 30 && v <= 37) t.pen.fg = v - 30;
        else if (v >= 40 && v <= 47) t.pen.bg = v - 40;
        else if (v >= 90 && v <= 97) t.pen.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107) t.pen.bg = v - 100 + 8;
        break;  // dim, italic, underline, hidden, fonts: not modelled
    }
  }
}

inline void SetPrivateModes(Terminal& t, const Params& p, bool on) {
  for (std::size_t i = 0; i < p.groups.size(); ++i) {
    const int mode = Arg(p, i, 0);
    if (mode == 7) {
      t.autowrap = on;
      continue;
    }
    if (t.options.vt100_only) continue;
    switch (mode) {
      case 25: t.cursor_visible = on; break;
      case 47: ShowBuffer(t, on); break;
      case 1047:
        if (!on && t.alternate) ClearScreen(t);
        ShowBuffer(t, on);
        break;
      case 1048:
        if (on) SaveCursor(t); else RestoreCursor(t);
        break;
      case 1049:
        if (on && !t.alternate) {
          SaveCursor(t);
          ShowBuffer(t, true);
          ClearScreen(t);
        } else if (!on && t.alternate) {
          ShowBuffer(t, false);
          RestoreCursor(t);
        }
        break;
      default: break;
    }
  }
}

inline void SavePrivateModes(Terminal& t, const Params& p, bool save) {
  for (std::size_t i = 0; i < p.groups.size(); ++i) {
    const int mode = Arg(p, i, 0);
    if (mode == 7) {
      if (save) {
        t.saved_autowrap = t.autowrap;
        t.autowrap_saved = true;
      } else if (t.autowrap_saved) {
        t.autowrap = t.saved_autowrap;
      }
    } else if (mode == 25) {
      if (save) {
        t.saved_cursor_visible = t.cursor_visible;
        t.cursor_visible_saved = true;
      } else if (t.cursor_visible_saved) {
        t.cursor_visible = t.saved_cursor_visible;
      }
    }
  }
}

inline void Repeat(Terminal& t, int n) {
  if (!t.options.rep || !t.has_last_char) return;
  if (t.options.rep_ascii_only && t.last_char >= 0x80) return;
  if (t.options.rep_within_row) n = std::min(n, PastEdge(t) ? 0 : t.options.cols - t.col);
  for (int i = 0; i < std::min(n, 65535); ++i) Print(t, t.last_char);
  t.has_last_char = false;  // a second REP repeats nothing (xterm, tmux)
}

inline void CsiDispatch(Terminal& t, std::string_view body, uint8_t final) {
  const Params p = ParseParams(body);
  if (!p.ok) {
    t.has_last_char = false;
    return;
  }
  if (final == 'b' && p.marker == 0 && p.intermediates.empty()) {
    if (!t.options.vt100_only) Repeat(t, Count(p, 0));
    return;
  }
  t.has_last_char = false;
  const int rows = t.options.rows, cols = t.options.cols;
  if (!p.intermediates.empty()) {
    if (p.intermediates == " " && final == 'q' && p.marker == 0) t.cursor_shape = Arg(p, 0, 0);  // DECSCUSR
    if (p.intermediates == "!" && final == 'p' && p.marker == 0) SoftReset(t);                   // DECSTR
    return;
  }
  if (p.marker == '?') {
    switch (final) {
      case 'h': SetPrivateModes(t, p, true); break;
      case 'l': SetPrivateModes(t, p, false); break;
      case 's': SavePrivateModes(t, p, true); break;
      case 'r': SavePrivateModes(t, p, false); break;
      case 'c': t.soft_cursor = Arg(p, 0, 0); break;  // the Linux console's cursor shape
      default: break;
    }
    return;
  }
  if (p.marker != 0) return;
  // What a VT100 does not know.
  if (t.options.vt100_only && std::string_view("@EFGLMPSTX`ade").find(static_cast<char>(final)) != std::string_view::npos)
    return;
  const int n = Count(p, 0);
  switch (final) {
    case 'A':  // CUU: stops at the region's top when below it
      t.pending_wrap = false;
      t.row = std::max(t.row >= t.top ? t.top : 0, t.row - n);
      break;
    case 'B': case 'e':  // CUD, VPR
      t.pending_wrap = false;
      t.row = std::min(t.row <= t.bottom ? t.bottom : rows - 1, t.row + n);
      break;
    case 'C': case 'a':  // CUF, HPR
      t.pending_wrap = false;
      t.col = std::min(cols - 1, t.col + n);
      break;
    case 'D':  // CUB, counted from past the edge there
      t.col = std::max(0, t.col + (PastEdge(t) ? 1 : 0) - n);
      t.pending_wrap = false;
      break;
    case 'E':  // CNL
      t.pending_wrap = false;
      t.row = std::min(t.row <= t.bottom ? t.bottom : rows - 1, t.row + n);
      t.col = 0;
      break;
    case 'F':  // CPL
      t.pending_wrap = false;
      t.row = std::max(t.row >= t.top ? t.top : 0, t.row - n);
      t.col = 0;
      break;
    case 'G': case '`':  // CHA, HPA
      t.pending_wrap = false;
      t.col = Clamp(n - 1, 0, cols - 1);
      break;
    case 'H': case 'f':  // CUP, HVP
      t.pending_wrap = false;
      t.row = Clamp(n - 1, 0, rows - 1);
      t.col = Clamp(Count(p, 1) - 1, 0, cols - 1);
      break;
    case 'd':  // VPA
      KeepOrCancelWrap(t);
      t.row = Clamp(n - 1, 0, rows - 1);
      break;
    case 'J':  // ED
      KeepOrCancelWrap(t);
      switch (Arg(p, 0, 0)) {
        case 0:
          Erase(t, t.row, PastEdge(t) ? cols : t.col, cols);
          for (int r = t.row + 1; r < rows; ++r) Erase(t, r, 0, cols);
          break;
        case 1:
          for (int r = 0; r < t.row; ++r) Erase(t, r, 0, cols);
          Erase(t, t.row, 0, t.col + 1);
          break;
        case 2:
          for (int r = 0; r < rows; ++r) Erase(t, r, 0, cols);
          break;
        default: break;  // 3: the scrollback, which there is none of
      }
      break;
    case 'K':  // EL
      KeepOrCancelWrap(t);
      switch (Arg(p, 0, 0)) {
        case 0: Erase(t, t.row, PastEdge(t) ? cols : t.col, cols); break;
        case 1: Erase(t, t.row, 0, t.col + 1); break;
        case 2: Erase(t, t.row, 0, cols); break;
        default: break;
      }
      break;
    case 'X':  // ECH
      if (PastEdge(t)) break;
      t.pending_wrap = false;
      Erase(t, t.row, t.col, t.col + n);
      break;
    case '@': {  // ICH
      if (PastEdge(t)) break;
      t.pending_wrap = false;
      const int k = std::min(n, cols - t.col);
      for (int c = cols - 1; c >= t.col + k; --c) At(t, t.row, c) = At(t, t.row, c - k);
      Erase(t, t.row, t.col, t.col + k);
      break;
    }
    case 'P': {  // DCH
      if (PastEdge(t)) break;
      t.pending_wrap = false;
      const int k = std::min(n, cols - t.col);
      for (int c = t.col; c < cols - k; ++c) At(t, t.row, c) = At(t, t.row, c + k);
      Erase(t, t.row, cols - k, cols);
      break;
    }
    case 'L': case 'M':  // IL, DL: inside the region only
      if (t.row < t.top || t.row > t.bottom) break;
      if (final == 'L')
        ScrollDown(t, t.row, t.bottom, n);
      else
        ScrollUp(t, t.row, t.bottom, n);
      if (!t.options.lines_keep_column) {
        t.col = 0;
        t.pending_wrap = false;
      }
      break;
    case 'S':  // SU
      if (p.groups.size() <= 1) ScrollUp(t, t.top, t.bottom, n);
      break;
    case 'T':  // SD (with more parameters it is mouse highlighting)
      if (p.groups.size() <= 1) ScrollDown(t, t.top, t.bottom, n);
      break;
    case 'r': {  // DECSTBM: a region of two rows at least; the cursor goes home
      const int first = Count(p, 0) - 1;
      const int last = std::min(Arg(p, 1, 0) > 0 ? Arg(p, 1, 0) : rows, rows) - 1;
      if (first < last) {
        t.top = first;
        t.bottom = last;
        t.row = t.col = 0;
        t.pending_wrap = false;
      }
      break;
    }
    case 'm': SelectGraphicRendition(t, p); break;
    case 'h': case 'l':
      for (std::size_t i = 0; i < p.groups.size(); ++i)
        if (Arg(p, i, 0) == 4 && !t.options.vt100_only) t.insert = final == 'h';  // IRM
      break;
    case 'n':  // DSR
      if (Arg(p, 0, 0) == 6)
        t.answers += "\x1b[" + std::to_string(t.row + 1) + ";" + std::to_string(t.col + 1 + (PastEdge(t) ? 1 : 0)) + "R";
      else if (Arg(p, 0, 0) == 5)
        t.answers += "\x1b[0n";
      break;
    case 's':  // SCOSC
      if (p.groups.empty()) SaveCursor(t);
      break;
    case 'u':  // SCORC
      if (p.groups.empty()) RestoreCursor(t);
      break;
    default: break;
  }
}

inline void BeginEscape(Terminal& t) {
  t.state = Parse::kEscape;
  t.sequence.clear();
}

inline void BeginString(Terminal& t, bool osc) {
  t.state = Parse::kString;
  t.osc = osc;
}

// A byte in the Linux console's 8-bit mode: a control only where the
// kernel takes it as one, else the glyph of the byte in the set in use.
inline void LinuxEightBit(Terminal& t, uint8_t b) {
  constexpr uint32_t kControls = 0x0d00ff81;  // NUL, BEL to SI, CAN, SUB, ESC
  if (b == 0x1B) {
    BeginEscape(t);
  } else if (b == 0x9B) {
    t.state = Parse::kCsi;
    t.sequence.clear();
    t.sequence_bad = false;
  } else if (b < 0x20 && ((kControls >> b) & 1) != 0) {
    Execute(t, b);
  } else if (b == 0x7F) {
    // DEL: nothing
  } else if (t.shifted_out ? t.g1_cp437 : t.g0_cp437) {
    Print(t, kConsoleCp437[b]);
  } else {
    Print(t, b);  // Latin-1, or the line-drawing set (Print maps it)
  }
}

// A byte in the ground state (text and C0 controls), UTF-8 decoded.
inline void Ground(Terminal& t, uint8_t b) {
  if (t.options.linux_charsets && !t.utf8) {
    LinuxEightBit(t, b);
    return;
  }
  if (t.utf8_left > 0) {
    if ((b & 0xC0) == 0x80) {
      t.utf8_value = (t.utf8_value << 6) | (b & 0x3F);
      if (--t.utf8_left > 0) return;
      const char32_t v = t.utf8_value;
      const bool bad = v < t.utf8_least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF);
      if (bad)
        Print(t, U'\uFFFD');
      else if (v >= 0xA0)
        Print(t, v);  // U+0080-U+009F are C1 controls, which mean nothing here
      return;
    }
    t.utf8_left = 0;
    Print(t, U'\uFFFD');  // a character broken off; the byte stands on its own
  }
  if (b == 0x1B) {
    BeginEscape(t);
  } else if (b < 0x20) {
    Execute(t, b);
  } else if (b == 0x7F) {
    // DEL: nothing
  } else if (b < 0x80) {
    Print(t, b);
  } else if (!t.utf8) {
    if (b >= 0xA0) Print(t, b);
  } else if (b >= 0xC2 && b <= 0xDF) {
    t.utf8_value = b & 0x1F;
    t.utf8_left = 1;
    t.utf8_least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    t.utf8_value = b & 0x0F;
    t.utf8_left = 2;
    t.utf8_least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    t.utf8_value = b & 0x07;
    t.utf8_left = 3;
    t.utf8_least = 0x10000;
  } else {
    Print(t, U'\uFFFD');
  }
}

// One byte; false when it is to be taken again in the state it led to.
inline bool Step(Terminal& t, uint8_t b) {
  const bool cancel = b == 0x18 || b == 0x1A;  // CAN, SUB
  switch (t.state) {
    case Parse::kGround:
      Ground(t, b);
      return true;
    case Parse::kEscape:
      if (cancel) {
        t.state = Parse::kGround;
      } else if (b == 0x1B) {
        BeginEscape(t);
      } else if (b < 0x20) {
        Execute(t, b);
      } else if (b <= 0x2F) {
        t.sequence += static_cast<char>(b);
      } else if (b <= 0x7E) {
        t.state = Parse::kGround;
        if (t.sequence.empty() && b == '[') {
          t.state = Parse::kCsi;
          t.sequence_bad = false;
        } else if (t.sequence.empty() && b == ']') {
          if (t.options.linux_palette)
            t.state = Parse::kOscStart;
          else
            BeginString(t, true);
        } else if (t.sequence.empty() && (b == 'P' || b == 'X' || b == '^' || b == '_')) {
          BeginString(t, false);
        } else {
          EscDispatch(t, t.sequence, b);
        }
      }
      return true;
    case Parse::kCsi:
      if (cancel) {
        t.state = Parse::kGround;
      } else if (b == 0x1B) {
        BeginEscape(t);
      } else if (b < 0x20) {
        Execute(t, b);  // a control inside a sequence takes effect at once
      } else if (b <= 0x3F) {
        const bool after_intermediate =
            !t.sequence.empty() && static_cast<uint8_t>(t.sequence.back()) <= 0x2F;
        if (b >= 0x30 && after_intermediate) t.sequence_bad = true;
        if (t.sequence.size() >= 256) t.sequence_bad = true;
        if (!t.sequence_bad) t.sequence += static_cast<char>(b);
      } else if (b <= 0x7E) {
        t.state = Parse::kGround;
        if (!t.sequence_bad) CsiDispatch(t, t.sequence, b);
        else t.has_last_char = false;
      }
      return true;
    case Parse::kOscStart:  // the Linux console: ESC ] R, ESC ] P nrrggbb
      if (b == 'R') {
        t.state = Parse::kGround;
        return true;
      }
      if (b == 'P') {
        t.state = Parse::kPalette;
        t.palette_left = 7;
        return true;
      }
      BeginString(t, true);
      return false;
    case Parse::kPalette:
      if (--t.palette_left == 0) t.state = Parse::kGround;
      return true;
    case Parse::kString:
      if (cancel || (b == 0x07 && t.osc) || (!t.utf8 && b == 0x9C))
        t.state = Parse::kGround;
      else if (b == 0x1B)
        t.state = Parse::kStringEsc;
      return true;
    case Parse::kStringEsc:
      if (b == '\\') {
        t.state = Parse::kGround;
        return true;
      }
      BeginEscape(t);  // the string broken off by another sequence
      return false;
  }
  return true;
}

}  // namespace detail

// A terminal as it is at power-on: blank, the cursor at the top left.
inline Terminal NewTerminal(const Options& options = {}) {
  Terminal t;
  t.options = options;
  t.options.rows = std::max(options.rows, 2);
  t.options.cols = std::max(options.cols, 2);
  detail::FullReset(t);
  return t;
}

// Interprets the bytes, continuing whatever sequence or character the
// previous bytes left incomplete.
inline void Feed(Terminal& t, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (detail::Step(t, static_cast<uint8_t>(bytes[i]))) ++i;
  }
}

// The cell at row and column, from 0.
inline const Cell& CellAt(const Terminal& t, int row, int col) {
  return t.cells.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(t.options.cols) +
                    static_cast<std::size_t>(col));
}

// The answers the terminal sent since the last call, emptied.
inline std::string TakeAnswers(Terminal& t) { return std::exchange(t.answers, {}); }

// A character as UTF-8.
inline std::string Utf8(char32_t c) {
  std::string s;
  core::AppendUtf8(s, c);
  return s;
}

// The characters of a row (from 0) as UTF-8.
inline std::string RowText(const Terminal& t, int row) {
  std::string s;
  for (int c = 0; c < t.options.cols; ++c) core::AppendUtf8(s, CellAt(t, row, c).ch);
  return s;
}

// A cell for a failure message: "'─' U+2500 fg 7 bg 4 bold".
inline std::string DescribeCell(const Cell& cell) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cell.ch));
  std::string s = "'" + Utf8(cell.ch) + "' " + code;
  s += " fg " + std::to_string(cell.fg) + " bg " + std::to_string(cell.bg);
  if (cell.bold) s += " bold";
  if (cell.blink) s += " blink";
  if (cell.reverse) s += " reverse";
  return s;
}

// The whole screen for a failure message: each row's text between bars,
// then the cursor.
inline std::string Dump(const Terminal& t) {
  std::string s;
  for (int r = 0; r < t.options.rows; ++r) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d |", r);
    s += number + RowText(t, r) + "|\n";
  }
  s += "cursor " + std::to_string(t.row) + "," + std::to_string(t.col) +
       (t.cursor_visible ? " visible" : " hidden") + (t.pending_wrap ? ", wrap pending" : "") +
       (t.alternate ? ", alternate screen" : "") + "\n";
  return s;
}

}  // namespace reference_terminal
