// Drawing the 80x25 cell array on the terminal through curses, which sends
// only what changed; the cursor and its shape; the notice on a terminal that
// is too small; and the last picture left on the normal screen at the end.
#define NCURSES_NOMACROS
#include <curses.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cp437.h"
#include "platform/platform.h"
#include "terminal.h"

namespace platform::detail {
namespace {

// Curses colour of each DOS colour 0-7 (DOS counts blue first, curses red).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourDepth { kNone, kEight, kSixteen };
ColourDepth depth = ColourDepth::kNone;
bool utf8_glyphs = true;

// How each character byte is drawn on a terminal without UTF-8: the locale's
// own character, a curses line-drawing character, or an ASCII stand-in.
wchar_t locale_glyph[256];
chtype acs_glyph[256];

Cell shown[kCells];
bool shown_valid = false;
bool notice_shown = false;

enum class Shape { kUnknown, kHidden, kUnderline, kBlock };
Shape shape_sent = Shape::kUnknown;  // what the terminal was last told
volatile std::sig_atomic_t shape_changed = 0;  // the terminal's own shape was replaced

bool TooSmall() { return LINES < kRows || COLS < kColumns; }

// The colour pair and extra attributes of a text attribute. Sixteen colours:
// one pair for each of the 128 combinations. Eight colours (64 pairs): the
// bright foregrounds come from bold, and light grey on black is pair 0.
void PairOf(uint8_t attr, short& pair, attr_t& extra) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  extra = (attr & 0x80) ? A_BLINK : A_NORMAL;
  switch (depth) {
    case ColourDepth::kSixteen:
      pair = static_cast<short>(1 + fg + 16 * bg);
      break;
    case ColourDepth::kEight:
      pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
      if (fg & 8) extra |= A_BOLD;
      break;
    case ColourDepth::kNone: {
      // No colours: bright foregrounds are bold, and the light backgrounds
      // (green, cyan, brown, light grey) are reverse video, so that a bar or
      // a selected button on one of them stands out from rows on a dark one.
      constexpr bool kLight[8] = {false, false, true, true, false, false, true, true};
      pair = 0;
      if (fg & 8) extra |= A_BOLD;
      if (kLight[bg]) extra |= A_REVERSE;
      break;
    }
  }
}

void InitPairs() {
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      short pair = 0;
      attr_t extra = 0;
      PairOf(static_cast<uint8_t>(fg + 16 * bg), pair, extra);
      short curses_fg = kCursesColour[fg & 7];
      if (depth == ColourDepth::kSixteen && (fg & 8)) curses_fg = static_cast<short>(curses_fg + 8);
      if (pair != 0) init_pair(pair, curses_fg, kCursesColour[bg]);
    }
}

// The curses line-drawing stand-in of a glyph, 0 when there is none. Double
// lines become single ones.
chtype AcsFor(uint8_t ch) {
  switch (ch) {
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    case 0x18: case 0x1E: return ACS_UARROW;
    case 0x19: case 0x1F: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    case 0x04: return ACS_DIAMOND;
    case 0x07: case 0xF9: case 0xFA: return ACS_BULLET;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xF3: return ACS_LEQUAL;
    case 0xF2: return ACS_GEQUAL;
    case 0xE3: return ACS_PI;
    case 0x9C: return ACS_STERLING;
    default: return 0;
  }
}

// The locale's encoding of a glyph, when it has one.
bool LocaleHas(wchar_t wc) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wc, &state) != static_cast<std::size_t>(-1);
}

void PrepareGlyphs() {
  for (int ch = 0; ch < 256; ++ch) {
    auto c = static_cast<uint8_t>(ch);
    wchar_t wc = static_cast<wchar_t>(Cp437ToUnicode(c));
    locale_glyph[ch] = 0;
    acs_glyph[ch] = 0;
    if (wc < 0x7F || LocaleHas(wc))
      locale_glyph[ch] = wc;
    else if ((acs_glyph[ch] = AcsFor(c)) == 0)
      locale_glyph[ch] = static_cast<wchar_t>(Cp437ToAscii(c));
  }
}

void DrawCell(int index, Cell cell) {
  short pair = 0;
  attr_t extra = 0;
  PairOf(cell.attr, pair, extra);
  int row = index / kColumns, col = index % kColumns;
  if (!utf8_glyphs && acs_glyph[cell.ch] != 0) {
    mvwaddch(stdscr, row, col, acs_glyph[cell.ch] | extra | static_cast<chtype>(COLOR_PAIR(pair)));
    return;
  }
  wchar_t text[2] = {utf8_glyphs ? static_cast<wchar_t>(Cp437ToUnicode(cell.ch)) : locale_glyph[cell.ch], 0};
  cchar_t cc;
  setcchar(&cc, text, extra, pair, nullptr);
  mvwadd_wch(stdscr, row, col, &cc);  // ERR at the bottom-right corner, drawn all the same
}

void ShowNotice() {
  char text[96];
  std::snprintf(text, sizeof text, "This screen needs a terminal of %dx%d; this one is %dx%d.", kColumns,
                kRows, COLS, LINES);
  int len = static_cast<int>(std::strlen(text));
  werase(stdscr);
  mvwaddnstr(stdscr, LINES / 2, len < COLS ? (COLS - len) / 2 : 0, text, COLS);
  curs_set(0);
  shape_sent = Shape::kHidden;
  wnoutrefresh(stdscr);
  doupdate();
}

Shape ShapeOf(uint8_t start, uint8_t end) {
  if (start & 0x20) return Shape::kHidden;
  return end - start + 1 >= 4 ? Shape::kBlock : Shape::kUnderline;
}

bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

// Tells the terminal the cursor's visibility and shape.
void SendShape(Shape shape) {
  curs_set(shape == Shape::kHidden ? 0 : 1);
  if (shape == Shape::kHidden) return;
  std::string bytes;
  if (HasTerminfo("Ss")) {
    // Ss 3: blinking underline; Ss 1: blinking block.
    AppendTerminfo(bytes, "Ss", shape == Shape::kBlock ? 1 : 3);
  } else if (IsLinuxConsole()) {
    // The console's soft cursor: 2 underline, 6 full block.
    bytes = shape == Shape::kBlock ? "\x1b[?6c" : "\x1b[?2c";
  }
  if (!bytes.empty()) {
    WriteTerminal(bytes);
    shape_changed = 1;
  }
}

// The SGR of a text attribute for writing outside curses.
void AppendAttr(std::string& out, uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  AppendTerminfo(out, "sgr0");  // attributes off
  if (depth == ColourDepth::kNone) {
    if (fg & 8) AppendTerminfo(out, "bold");  // bright text
    if (bg != 0) AppendTerminfo(out, "rev");  // any background as reverse video
  } else {
    int curses_fg = kCursesColour[fg & 7];
    if (fg & 8) {
      if (depth == ColourDepth::kSixteen)
        curses_fg += 8;
      else
        AppendTerminfo(out, "bold");  // bright foreground on eight colours
    }
    AppendTerminfo(out, "setaf", curses_fg);          // foreground colour
    AppendTerminfo(out, "setab", kCursesColour[bg]);  // background colour
  }
  if (attr & 0x80) AppendTerminfo(out, "blink");  // blinking text
}

void AppendGlyph(std::string& out, uint8_t ch) {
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

// A blank in the normal attribute: what the cleared normal screen already shows.
bool Plain(Cell c) { return (c.ch == ' ' || c.ch == 0) && c.attr == 7; }

}  // namespace

void ScreenStart(bool utf8) {
  utf8_glyphs = utf8;
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 129)
      depth = ColourDepth::kSixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
      depth = ColourDepth::kEight;
  }
  // Sixteen colours draw every cell with a pair of its own, so pair 0 can be
  // the terminal's own colours: what curses goes back to after each update
  // is then one short sequence instead of two colours set again.
  if (depth == ColourDepth::kSixteen) use_default_colors();
  if (depth != ColourDepth::kNone) InitPairs();
  if (!utf8) PrepareGlyphs();
  shown_valid = false;
}

void ScreenResized() {
  shown_valid = false;
  notice_shown = false;
  shape_sent = Shape::kUnknown;
  clearok(curscr, TRUE);
  werase(stdscr);
}

void ScreenResumed() {
  // The suspension showed the cursor behind curses' back: hidden now on
  // both sides, so that the next update shows it again if it is to show.
  curs_set(1);
  curs_set(0);
  shape_sent = Shape::kUnknown;
}

bool ScreenTooSmall() { return TooSmall(); }

void ScreenShow() {
  if (TooSmall()) {
    if (!notice_shown) ShowNotice();
    notice_shown = true;
    shown_valid = false;
    return;
  }
  if (notice_shown) {
    notice_shown = false;
    werase(stdscr);
  }
  const Cell* cells = TextBuffer();
  for (int i = 0; i < kCells; ++i) {
    if (shown_valid && cells[i].ch == shown[i].ch && cells[i].attr == shown[i].attr) continue;
    DrawCell(i, cells[i]);
    shown[i] = cells[i];
  }
  shown_valid = true;
  int row = 0, col = 0;
  GetCursorPos(row, col);
  uint8_t start = 0, end = 0;
  GetCursorShape(start, end);
  Shape shape = ShapeOf(start, end);
  if (shape != shape_sent) {
    SendShape(shape);
    shape_sent = shape;
  }
  // A hidden cursor stays where the last cell drawn left it: no move sent.
  if (shape != Shape::kHidden) wmove(stdscr, row, col);
  wnoutrefresh(stdscr);
  doupdate();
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
  int rows = LINES < kRows ? LINES : kRows;
  int cols = COLS < kColumns ? COLS : kColumns;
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
      AppendGlyph(out, cell.ch);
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
