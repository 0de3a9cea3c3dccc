// The reference terminal the output tests check against: the pending wrap,
// the scrolling region with index and reverse index, REP as xterm, tmux and
// terminals without it take it, erasing with and without bce, the
// line-drawing set, the Linux console's 8-bit mode with code page 437, the
// graphic rendition, and the rest of what the program's output uses. Each screen case is also fed one byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_terminal.h"

namespace {

namespace rt = reference_terminal;

// A small screen, 5 rows of 10 columns, for readable expectations.
rt::Options Small(rt::Options o = {}) {
  // The options come in by value, so the caller's copy keeps its size. Just the two dimensions are
  // replaced here; xenl, rep, bce, utf8 and the rest stay as given.
  o.rows = 5;
  o.cols = 10;
  return o;
}
// Takes a terminal's behaviour by name and shrinks its screen. OptionsFor throws
// std::invalid_argument for a name it does not know, so a misspelt name in a table fails the test
// instead of running with defaults.
rt::Options Small(const char* term) { return Small(rt::OptionsFor(term)); }

rt::Options NoXenl() {
  rt::Options o = Small();
  // With xenl off, the character in the last column moves the cursor on at once: ten characters
  // from the top left end at row 1, column 0, with no wrap pending.
  o.xenl = false;
  return o;
}

// A row's expected text, padded with blanks to the width.
std::string Padded(const std::string& utf8, int cols) {
  int chars = 0;
  for (char c : utf8) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // Text wider than the screen would give a negative count, which as a size_t is enormous. The max
  // returns such text unpadded, and the comparison then shows a plain mismatch.
  return utf8 + std::string(static_cast<std::size_t>(std::max(0, cols - chars)), ' ');
}

struct ScreenCase {
  const char* what;
  rt::Options options;
  std::string bytes;
  std::vector<std::string> rows;  // from the top; rows not listed are blank
  // Counted from 0, while the positions in the escape sequences count from 1: CSI 3;2H is row 2,
  // column 1 here.
  int row, col;                   // the cursor afterwards
  // A case that leaves this out still checks it: no wrap may be pending at the end.
  bool pending = false;
};

// Uses EXPECT throughout, so one failing case reports all its wrong rows and the cursor together,
// and the later cases still run. The text in how tells which of the two ways of feeding failed.
void ExpectScreen(const ScreenCase& c, const rt::Terminal& t, const char* how) {
  for (int r = 0; r < c.options.rows; ++r) {
    // Rows past the end of the list are compared with blanks, not skipped, so a case with an empty
    // list demands a wholly blank screen.
    const std::string want = Padded(r < static_cast<int>(c.rows.size()) ? c.rows[r] : "", c.options.cols);
    EXPECT_EQ(rt::RowText(t, r), want) << c.what << " (" << how << "), row " << r << "\n" << rt::Dump(t);
  }
  EXPECT_EQ(t.row, c.row) << c.what << " (" << how << ")";
  EXPECT_EQ(t.col, c.col) << c.what << " (" << how << ")";
  EXPECT_EQ(t.pending_wrap, c.pending) << c.what << " (" << how << ")";
}

// Both terminals start fresh from the case's options, so no mode, region or character set passes
// from one case or one way of feeding to the other.
void RunScreenCases(const std::vector<ScreenCase>& cases) {
  for (const ScreenCase& c : cases) {
    rt::Terminal whole = rt::NewTerminal(c.options);
    rt::Feed(whole, c.bytes);
    ExpectScreen(c, whole, "at once");
    rt::Terminal bytewise = rt::NewTerminal(c.options);
    // Splits escape sequences and multi-byte characters across calls, so the parser has to keep
    // its state in the terminal between them. The one-character string is built with a length, so
    // a NUL byte is fed too.
    for (char b : c.bytes) rt::Feed(bytewise, std::string(1, b));
    ExpectScreen(c, bytewise, "a byte at a time");
  }
}

// After the last column is written the cursor stays on column 9 with the wrap pending, and the
// next character moves to a new row first. The tmux cases differ because the column counts as 10
// meanwhile: BS goes to 9 and replaces J, where xterm goes from 9 to 8 and replaces I. CUB 2 goes
// from 10 to 8, so K replaces I.
TEST(ReferenceTerminal, PendingWrap) {
  RunScreenCases({
      {"the last column leaves the wrap pending", Small(), "ABCDEFGHIJ", {"ABCDEFGHIJ"}, 0, 9, true},
      {"the next character wraps", Small(), "ABCDEFGHIJK", {"ABCDEFGHIJ", "K"}, 1, 1},
      {"CR cancels it", Small(), "ABCDEFGHIJ\rx", {"xBCDEFGHIJ"}, 0, 1},
      {"BS cancels it and moves left", Small(), "ABCDEFGHIJ\bx", {"ABCDEFGHxJ"}, 0, 9},
      {"LF keeps the column, then writes the last one", Small(), "ABCDEFGHIJ\nK", {"ABCDEFGHIJ", "         K"},
       1, 9, true},
      {"a cursor move cancels it", Small(), "ABCDEFGHIJ\x1b[1;5Hx", {"ABCDxFGHIJ"}, 0, 5},
      {"EL cancels it", Small(), "ABCDEFGHIJ\x1b[Kx", {"ABCDEFGHIx"}, 0, 9, true},
      {"SGR keeps it", Small(), "ABCDEFGHIJ\x1b[1mK", {"ABCDEFGHIJ", "K"}, 1, 1},
      {"at the bottom right it waits, then scrolls", Small(), "1\x1b[5;1HABCDEFGHIJ",
       {"1", "", "", "", "ABCDEFGHIJ"}, 4, 9, true},
      {"the next character scrolls", Small(), "1\x1b[5;1HABCDEFGHIJK", {"", "", "", "ABCDEFGHIJ", "K"}, 4, 1},
      {"without xenl the cursor wraps at once", NoXenl(), "ABCDEFGHIJ", {"ABCDEFGHIJ"}, 1, 0},
      {"without xenl the bottom right scrolls at once", NoXenl(), "1\x1b[5;1HABCDEFGHIJ",
       {"", "", "", "ABCDEFGHIJ"}, 4, 0},
      {"without autowrap the last column is overwritten", Small(), "\x1b[?7lABCDEFGHIJKL", {"ABCDEFGHIL"}, 0, 9},
      {"autowrap back on", Small(), "\x1b[?7l\x1b[?7hABCDEFGHIJK", {"ABCDEFGHIJ", "K"}, 1, 1},
      {"insert mode shifts the line", Small(), "ABCDEFGHIJ\r\x1b[4hxy\x1b[4lz", {"xyzBCDEFGH"}, 0, 3},
      {"ICH and DCH", Small(), "ABCDEFGHIJ\x1b[1;3H\x1b[2@\x1b[1;8H\x1b[P", {"AB  CDEGH"}, 0, 7},
      {"HT keeps it", Small(), "ABCDEFGHIJ\tK", {"ABCDEFGHIJ", "K"}, 1, 1},
      {"ESC 8 brings it back", Small(), "ABCDEFGHIJ\x1b" "7\x1b[3;1H\x1b" "8K", {"ABCDEFGHIJ", "K"}, 1, 1},
      // tmux holds the cursor past the last column meanwhile.
      {"tmux: EL there erases nothing", Small("tmux-256color"), "ABCDEFGHIJ\x1b[KK", {"ABCDEFGHIJ", "K"}, 1, 1},
      {"tmux: ECH there erases nothing", Small("tmux-256color"), "ABCDEFGHIJ\x1b[XK", {"ABCDEFGHIJ", "K"}, 1, 1},
      {"tmux: LF keeps it", Small("tmux-256color"), "ABCDEFGHIJ\nK", {"ABCDEFGHIJ", "", "K"}, 2, 1},
      {"tmux: BS lands on the last column", Small("tmux-256color"), "ABCDEFGHIJ\bK", {"ABCDEFGHIK"}, 0, 9, true},
      {"tmux: CUB counts from past the edge", Small("tmux-256color"), "ABCDEFGHIJ\x1b[2DK", {"ABCDEFGHKJ"}, 0, 9},
      {"tmux: CUU cancels it", Small("tmux-256color"), "\n" "ABCDEFGHIJ\x1b[AK", {"         K", "ABCDEFGHIJ"}, 0, 9,
       true},
      {"tmux: ESC 8 does not bring it back", Small("tmux-256color"), "ABCDEFGHIJ\x1b" "7\x1b[3;1H\x1b" "8K",
       {"ABCDEFGHIK"}, 0, 9, true},
      {"tmux: IL keeps the column", Small("tmux-256color"), "ab\r\ncd\x1b[2;2H\x1b[Lz", {"ab", " z", "cd"}, 1, 2},
  });
}

// Rows 1 to 5 numbered, then a region of rows 2 to 4 (CSI 2;4r homes the cursor).
const std::string kNumbered = "1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r";

// Each case starts from the five numbered rows, so a row that moved shows by its digit, and 1 and
// 5 outside the region show whether the scroll stayed within it. The last case drops the region
// first, so there the whole screen scrolls and 1 is lost.
TEST(ReferenceTerminal, ScrollingRegionWithIndexAndReverseIndex) {
  // SU 2 turns the region's 2, 3, 4 into 4 and two blank rows, and SD 1 then puts a blank above
  // the 4. In the IL and DL case, the insert at row 3 gives 2, blank, 3, and the delete at row 2
  // leaves blank, 3, blank.
  RunScreenCases({
      {"the region homes the cursor", Small(), kNumbered, {"1", "2", "3", "4", "5"}, 0, 0},
      {"LF at the region's bottom scrolls the region", Small(), kNumbered + "\x1b[4;1H\n", {"1", "3", "4", "", "5"},
       3, 0},
      {"IND likewise", Small(), kNumbered + "\x1b[4;1H\x1b" "D\x1b" "D", {"1", "4", "", "", "5"}, 3, 0},
      {"NEL likewise, to the first column", Small(), kNumbered + "\x1b[4;3H\x1b" "E", {"1", "3", "4", "", "5"}, 3,
       0},
      {"RI at the region's top scrolls it down", Small(), kNumbered + "\x1b[2;1H\x1bM", {"1", "", "2", "3", "5"}, 1,
       0},
      {"RI above the region moves up only", Small(), kNumbered + "\x1b[1;1H\x1bM", {"1", "2", "3", "4", "5"}, 0,
       0},
      {"LF below the region stops at the last row", Small(), kNumbered + "\x1b[5;1H\n\n", {"1", "2", "3", "4", "5"},
       4, 0},
      {"SU and SD scroll the region only", Small(), kNumbered + "\x1b[2S\x1b[T", {"1", "", "4", "", "5"}, 0, 0},
      {"IL and DL inside the region", Small(), kNumbered + "\x1b[3;2H\x1b[L\x1b[2;1H\x1b[M", {"1", "", "3", "", "5"},
       1, 0},
      {"CUU and CUD stop at the region's edges", Small(), kNumbered + "\x1b[3;1H\x1b[9A+\x1b[9B-",
       {"1", "+", "3", "4-", "5"}, 3, 2},
      {"a region of one row is ignored", Small(), "\x1b[3;2H\x1b[3;3r", {}, 2, 1},
      {"CSI r alone is the whole screen again", Small(), kNumbered + "\x1b[r\x1b[5;1H\n", {"2", "3", "4", "5"}, 4, 0},
  });
}

// REP repeats the character printed just before it. A cursor move, a control or an earlier REP in
// between leaves nothing to repeat. The terminals part at the row's end: xterm wraps, so x and 11
// more fill ten columns and two of the next row, while tmux cuts a count of 20 after "ab" down to
// the eight cells left.
TEST(ReferenceTerminal, RepeatAsEachTerminalTakesIt) {
  rt::Options no_rep = Small();
  // The sequence must still be read to its end and dropped: the c that follows lands in column 2,
  // with no stray characters before it.
  no_rep.rep = false;
  RunScreenCases({
      {"xterm repeats", Small("xterm-256color"), "ab\x1b[3b", {"abbbb"}, 0, 5},
      {"xterm repeats a character outside ASCII", Small("xterm-256color"), "\xe2\x96\x91\x1b[2b",
       {"\xe2\x96\x91\xe2\x96\x91\xe2\x96\x91"}, 0, 3},
      {"and wraps doing so", Small("xterm-256color"), "x\x1b[11b", {"xxxxxxxxxx", "xx"}, 1, 2},
      {"the default count is 1", Small("xterm-256color"), "a\x1b[b", {"aa"}, 0, 2},
      {"a second REP repeats nothing", Small("xterm-256color"), "a\x1b[2b\x1b[2b", {"aaa"}, 0, 3},
      {"in the line-drawing set", Small("xterm-256color"), "\x1b(0q\x1b[3b", {"\u2500\u2500\u2500\u2500"}, 0, 4},
      {"nothing in between", Small("xterm-256color"), "a\x1b[1;5H\x1b[3b", {"a"}, 0, 4},
      {"not after a control", Small("xterm-256color"), "a\r\x1b[3b", {"a"}, 0, 0},
      {"without rep it is ignored", no_rep, "ab\x1b[3bc", {"abc"}, 0, 3},
      {"linux ignores it", Small("linux"), "ab\x1b[3b", {"ab"}, 0, 2},
      {"tmux repeats ASCII", Small("tmux-256color"), "ab\x1b[3b", {"abbbb"}, 0, 5},
      {"tmux repeats to the row's end only", Small("tmux-256color"), "ab\x1b[20b", {"abbbbbbbbb"}, 0, 9, true},
      {"tmux ignores it after a character outside ASCII", Small("tmux-256color"), "\xe2\x96\x91\x1b[2bx",
       {"\xe2\x96\x91x"}, 0, 2},
      {"screen's entry is tmux here", Small("screen"), "\xc3\xa9\x1b[2ba\x1b[2b", {"\xc3\xa9" "aaa"}, 0, 4},
  });
}

// Rows of ten "x" on a blue background, then the erase with a red
// background current; the cell at (row, col) is checked.
struct EraseCase {
  const char* what;
  // Fed after the fill, so it runs with the red background current.
  std::string erase;
  int row, col;
  // False means the cell lies just outside what is erased and must still hold its x on blue; this
  // catches an erase that reaches too far.
  bool erased;
};

TEST(ReferenceTerminal, ErasesFillWithTheCurrentBackgroundOnlyWithBce) {
  // Rows 3 and 4 are left unwritten, so a case that checks row 4 tells whether a blank cell takes
  // on the current background as well. Each CR also cancels the wrap left pending by the tenth x,
  // so the LF moves down exactly one row.
  const std::string kFilled = "\x1b[44m" + std::string(10, 'x') + "\r\n" + std::string(10, 'x') + "\r\n" +
                              std::string(10, 'x') + "\x1b[41m";
  // The checked cells sit at the edges of each erase. From column 3, ECH 2 clears columns 3 and 4
  // and leaves 5; ICH 3 opens columns 3 to 5; DCH 3 brings in new cells at columns 7 to 9; EL 1
  // includes the cursor's own column.
  const EraseCase kCases[] = {
      {"EL", "\x1b[2;4H\x1b[K", 1, 9, true},
      {"EL 1", "\x1b[2;4H\x1b[1K", 1, 3, true},
      {"EL 2", "\x1b[2;4H\x1b[2K", 1, 0, true},
      {"ECH", "\x1b[2;4H\x1b[2X", 1, 4, true},
      {"ECH stops after its count", "\x1b[2;4H\x1b[2X", 1, 5, false},
      {"ED", "\x1b[2;4H\x1b[J", 4, 0, true},
      {"ED 2", "\x1b[2J", 0, 0, true},
      {"DCH's new cells at the end", "\x1b[2;4H\x1b[3P", 1, 8, true},
      {"ICH's new cells", "\x1b[2;4H\x1b[3@", 1, 5, true},
      {"IL", "\x1b[2;1H\x1b[L", 1, 0, true},
      {"a scroll by LF", "\x1b[5;1H\n", 4, 0, true},
      {"a scroll by SU", "\x1b[S", 4, 0, true},
      {"a scroll by RI", "\x1b[1;1H\x1bM", 0, 0, true},
      {"a scroll in a region", "\x1b[1;3r\x1b[3;1H\n", 2, 5, true},
  };
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    const rt::Options options = Small(term);
    for (const EraseCase& c : kCases) {
      rt::Terminal t = rt::NewTerminal(options);
      rt::Feed(t, kFilled + c.erase);
      const rt::Cell& cell = rt::CellAt(t, c.row, c.col);
      // Starts as a blank in default colours, which is the expected result of an erase without
      // bce.
      rt::Cell want;
      if (!c.erased) {
        want.ch = 'x';
        // SGR 44 is background 4, and SGR 41 below is background 1: the colour is the parameter
        // less 40.
        want.bg = 4;
      } else if (options.bce) {
        want.bg = 1;
      }
      EXPECT_EQ(cell, want) << term << ": " << c.what << ": " << rt::DescribeCell(cell) << "\n" << rt::Dump(t);
    }
  }
}

struct GlyphCase {
  const char* what;
  const char* term;
  std::string bytes;  // written at the top left
  // UTF-8, padded to the row's width before comparing, so stray output further along the row fails
  // the case too.
  std::string text;   // what the first row shows
};

// The same bytes "+,-.0" give different results by terminal: themselves on xterm, arrows and a
// block on linux in its 8-bit mode, and arrows with another block on tmux. In the broken UTF-8
// case the cut-off pair gives one U+FFFD and the x after it is still printed. The linux palette
// sequence takes exactly seven hex digits, so the final c is text although it is a hex digit
// itself.
const GlyphCase kGlyphCases[] = {
    {"the single-line box", "xterm-256color", "\x1b(0lqkxjmtuvw\x1b(B",
     "\u250C\u2500\u2510\u2502\u2518\u2514\u251C\u2524\u2534\u252C"},
    {"cross, shade, diamond, degree, plus-minus, bullet", "xterm-256color", "\x1b(0" "na`fg~\x1b(B",
     "\u253C\u2592\u25C6\u00B0\u00B1\u00B7"},
    {"xterm has no arrows or block", "xterm-256color", "\x1b(0+,-.0\x1b(B", "+,-.0"},
    {"the Linux console's arrows and block, in its 8-bit mode", "linux", "\x1b%@\x1b(0+,-.0\x1b(B",
     "\u2192\u2190\u2191\u2193\u2588"},
    {"the Linux console maps nothing in UTF-8", "linux", "\x1b(0q\x1b(Uq\xe2\x96\x91", "qq\u2591"},
    {"tmux's arrows and block", "tmux-256color", "\x1b(0+,-.0\x1b(B", "\u2192\u2190\u2191\u2193\u25AE"},
    {"ESC ( B is ASCII again", "xterm-256color", "\x1b(0q\x1b(Bq", "\u2500q"},
    {"G1 by SO and SI, as vt100 and linux do it", "vt100", "\x1b)0q\x0eq\x0fq", "q\u2500q"},
    {"SO without G1 designated", "linux", "\x0eq\x0f", "q"},
    {"capital letters stay", "tmux-256color", "\x1b(0ABq\x1b(B", "AB\u2500"},
    {"rxvt's arrows and block", "st-256color", "\x1b(0" "ABCDE0q\x1b(B", "\u2191\u2193\u2192\u2190\u25880\u2500"},
    {"ESC 7 and ESC 8 keep the sets", "xterm-256color", "\x1b(0\x1b" "7\x1b(B\x1b" "8q", "\u2500"},
    {"UTF-8", "xterm-256color", "\xe2\x95\x94\xe2\x95\x90\xe2\x96\x91\xc3\xa9", "\u2554\u2550\u2591\u00E9"},
    {"broken UTF-8", "xterm-256color", "\xe2\x95x\xff", "\uFFFDx\uFFFD"},
    {"unknown sequences and strings are swallowed", "xterm-256color",
     "a\x1b]0;title\x07" "b\x1b]2;t\x1b\\c\x1bP1$r0m\x1b\\d\x1b[?1034h\x1b[22;0;0te\x1b[>4;1mf", "abcdef"},
    {"the Linux console's palette needs no terminator", "linux", "a\x1b]Rb\x1b]P0102030c", "abc"},
};

TEST(ReferenceTerminal, LineDrawingAndCharacters) {
  for (const GlyphCase& c : kGlyphCases) {
    // A new terminal for each case, since some cases end with the line-drawing set still selected.
    rt::Terminal t = rt::NewTerminal(Small(c.term));
    rt::Feed(t, c.bytes);
    EXPECT_EQ(rt::RowText(t, 0), Padded(c.text, 10)) << c.term << ": " << c.what;
  }
  // Without UTF-8 each byte is a character of its own.
  rt::Options latin1 = Small();
  // In UTF-8 the three bytes fed below would be the single character U+96F0. Here 0xE9 and 0xB0
  // print as Latin-1 and the 0x9B between them shows nothing, nor does it swallow the byte after
  // it.
  latin1.utf8 = false;
  rt::Terminal t = rt::NewTerminal(latin1);
  rt::Feed(t, "\xe9\x9b\xb0");
  EXPECT_EQ(rt::RowText(t, 0), Padded("\u00E9\u00B0", 10));
}

// The Linux console in its 8-bit mode (ESC % @) with code page 437 in G0
// (ESC ( U): one byte a glyph but for the bytes the kernel takes as
// controls; and back in UTF-8 (ESC % G) with Latin-1 (ESC ( B).
TEST(ReferenceTerminal, LinuxConsoleCharacterModes) {
  // The string with the NUL is built with its length of 11, as it would otherwise end at the NUL
  // and lose the b. In the CSI case, 0x9B opens the sequence by itself and x lands at row 1,
  // column 2; CAN then drops the unfinished CSI, so y prints next to it.
  RunScreenCases({
      {"code page 437 from one byte each, the dingbats too", Small("linux"),
       "\x1b%@\x1b(U\xb0\xc9\xcd\x01\x10\x19\x1c\xe1\xfe\xff", {"\u2591\u2554\u2550\u263A\u25B6\u2193\u221F\u00DF\u25A0\u00A0"},
       0, 9, true},
      {"its controls act: BS, LF, CR, SO with G1 of the line-drawing set, SI", Small("linux"),
       "\x1b%@\x1b(U\x1b)0ab\x08" "c\nd\re\x0eq\x0fq", {"ac", "e\u2500q"}, 1, 3},
      {"BEL, DEL and NUL show nothing", Small("linux"), std::string("\x1b%@\x1b(Ua\x07\x7f\x00" "b", 11), {"ab"}, 0, 2},
      {"CSI from its 8-bit form, CAN ends a sequence", Small("linux"),
       "\x1b%@\x1b(U\x9b" "2;3Hx\x1b[\x18y", {"", "  xy"}, 1, 4},
      {"Latin-1 in G0", Small("linux"), "\x1b%@\x1b(B\xb0\xe9", {"\u00B0\u00E9"}, 0, 2},
      {"UTF-8 again: the mapping no longer used", Small("linux"), "\x1b%@\x1b(U\xb0\x1b%G\xc3\xa9\x1b%8\xe2\x96\x91",
       {"\u2591\u00E9\u2591"}, 0, 3},
      {"a glyph in UTF-8 between bytes of code page 437", Small("linux"),
       "\x1b%@\x1b(U\xb0\x1b%G\xe2\x86\x91\x1b%@\xb1", {"\u2591\u2191\u2592"}, 0, 3},
  });
  // Other terminals know neither the modes nor the mapping.
  rt::Terminal t = rt::NewTerminal(Small("xterm-256color"));
  rt::Feed(t, "\x1b%@\x1b(U\xe2\x96\x91");
  // One glyph in the first column shows two things: the three bytes were still decoded as UTF-8,
  // and the two sequences before them printed nothing.
  EXPECT_EQ(rt::RowText(t, 0), Padded("\u2591", 10));
  // The mapping is kept with the cursor and reset with the terminal.
  rt::Terminal c = rt::NewTerminal(Small("linux"));
  // ESC 7 saves the code page 437 mapping, ESC ( B replaces it and ESC 8 brings it back before
  // 0xB0 is printed. The final ESC c then has a glyph, the 8-bit mode and the mapping to undo,
  // which the three checks below look at in turn.
  rt::Feed(c, "\x1b%@\x1b(U\x1b" "7\x1b(B\x1b" "8\xb0\x1b" "c");
  EXPECT_EQ(rt::CellAt(c, 0, 0).ch, U' ');
  EXPECT_TRUE(c.utf8);
  EXPECT_FALSE(c.g0_cp437);
  rt::Feed(c, "\x1b%@\x1b(U\x1b" "7\x1b(B\x1b" "8\xb0");
  // The same bytes without the reset. Had ESC 8 not restored the mapping, 0xB0 would show as the
  // Latin-1 degree sign, U+00B0.
  EXPECT_EQ(rt::CellAt(c, 0, 0).ch, U'\u2591');
  // What the console's font shows is compared, not the character sent.
  EXPECT_EQ(rt::ShownGlyph(rt::OptionsFor("linux"), U'\u25BA'), U'\u25B6');
  // A character the font draws as itself passes through unchanged.
  EXPECT_EQ(rt::ShownGlyph(rt::OptionsFor("linux"), U'\u2591'), U'\u2591');
  // The substitution belongs to the console's font, so the same character stays as it is on xterm.
  EXPECT_EQ(rt::ShownGlyph(rt::OptionsFor("xterm-256color"), U'\u25BA'), U'\u25BA');
}

struct RenditionCase {
  const char* what;
  std::string sgr;
  // The values are the character, foreground, background, bold, blink and reverse, in that order;
  // -1 is the default colour.
  rt::Cell cell;  // the cell of an "x" written after it
};

TEST(ReferenceTerminal, GraphicRendition) {
  // Bright colours are stored as 8 to 15: SGR 94 is 4 + 8 = 12 and SGR 103 is 3 + 8 = 11. For the
  // direct colour, 38;2;1;2;3 is consumed as one unit and leaves the foreground at its default,
  // and the 1 after it sets bold.
  const RenditionCase kCases[] = {
      {"default", "", {U'x', -1, -1, false, false, false}},
      {"bold, blink, reverse and colours", "\x1b[1;5;7;31;44m", {U'x', 1, 4, true, true, true}},
      {"bright colours", "\x1b[94;103m", {U'x', 12, 11, false, false, false}},
      {"indexed colours", "\x1b[38;5;200;48;5;17m", {U'x', 200, 17, false, false, false}},
      {"indexed colour with colons", "\x1b[38:5:9m", {U'x', 9, -1, false, false, false}},
      {"a direct colour is skipped whole", "\x1b[38;2;1;2;3;1m", {U'x', -1, -1, true, false, false}},
      {"each attribute off", "\x1b[1;5;7m\x1b[22;25;27m", {U'x', -1, -1, false, false, false}},
      {"default colours", "\x1b[32;45m\x1b[39;49m", {U'x', -1, -1, false, false, false}},
      {"SGR 0 resets all", "\x1b[1;5;7;33;46m\x1b[0m", {U'x', -1, -1, false, false, false}},
      {"CSI m resets all", "\x1b[1;33m\x1b[m", {U'x', -1, -1, false, false, false}},
      {"sgr0 of xterm", "\x1b[1;33m\x1b(B\x1b[m", {U'x', -1, -1, false, false, false}},
      {"set one by one", "\x1b[37m\x1b[41m\x1b[1m\x1b[5m", {U'x', 7, 1, true, true, false}},
      {"dim, italic, underline are no attributes here", "\x1b[2;3;4m", {U'x', -1, -1, false, false, false}},
      {"ESC 8 restores the rendition", "\x1b[31m\x1b" "7\x1b[32;1m\x1b" "8", {U'x', 1, -1, false, false, false}},
  };
  for (const RenditionCase& c : kCases) {
    rt::Terminal t = rt::NewTerminal(Small("xterm-256color"));
    // A rendition shows in the cells written after it, so an x is added to carry it. ESC ( B, CSI
    // m and the rest print nothing, which keeps the x in the first column.
    rt::Feed(t, c.sgr + "x");
    EXPECT_EQ(rt::CellAt(t, 0, 0), c.cell) << c.what << ": " << rt::DescribeCell(rt::CellAt(t, 0, 0));
  }
  // A VT100 has no colours.
  rt::Terminal vt100 = rt::NewTerminal(Small("vt100"));
  rt::Feed(vt100, "\x1b[1;31;44mx");
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas in the Cell would split it into more macro arguments.
  EXPECT_EQ(rt::CellAt(vt100, 0, 0), (rt::Cell{U'x', -1, -1, true, false, false}));
}

// One terminal runs through the first three parts, up to the larger screen, so each step depends
// on the state left by the one before; moving or removing a Feed changes what the later checks
// see.
TEST(ReferenceTerminal, AlternateScreenCursorAndAnswers) {
  rt::Terminal t = rt::NewTerminal(rt::OptionsFor("xterm-256color"));
  // Without Small, the named options bring their own size of 25 rows by 80 columns, which the
  // positions and row lengths below rely on.
  EXPECT_EQ(t.options.rows, 25);
  EXPECT_EQ(t.options.cols, 80);
  // The cursor is at row 2, column 6 when CSI ? 1049 h saves it. The home and clear after it act
  // on the alternate screen, so "shell" must survive them.
  rt::Feed(t, "shell\x1b[3;7H\x1b[?1049h\x1b[H\x1b[2Jprogram\x1b[?25l\x1b[3 q");
  EXPECT_TRUE(t.alternate);
  EXPECT_EQ(rt::RowText(t, 0).substr(0, 8), "program ");
  EXPECT_FALSE(t.cursor_visible);
  EXPECT_EQ(t.cursor_shape, 3);
  // A cursor-position request is answered from 1.
  rt::Feed(t, "\x1b[12;40H\x1b[6n\x1b[25;80H\x1b[6n");
  // Answers queue in the order of the requests and come back joined in one string.
  EXPECT_EQ(rt::TakeAnswers(t), "\x1b[12;40R\x1b[25;80R");
  // Taking the answers empties the queue, so a later check does not see old ones.
  EXPECT_EQ(rt::TakeAnswers(t), "");
  // Leaving restores the shell's screen and its cursor.
  rt::Feed(t, "\x1b[?25h\x1b[0 q\x1b[?1049l");
  EXPECT_FALSE(t.alternate);
  EXPECT_EQ(rt::RowText(t, 0).substr(0, 8), "shell   ");
  // CSI 3;7H from before the switch, counted from 0; the moves to 12;40 and 25;80 on the alternate
  // screen must not show here.
  EXPECT_EQ(t.row, 2);
  EXPECT_EQ(t.col, 6);
  EXPECT_TRUE(t.cursor_visible);
  EXPECT_EQ(t.cursor_shape, 0);
  // The Linux console's own cursor sequence is recorded, and ESC c resets.
  rt::Feed(t, "\x1b[?6c\x1b[1;2r\x1b[?7l");
  // Just the parameter of CSI ? 6 c is kept, as sent.
  EXPECT_EQ(t.soft_cursor, 6);
  rt::Feed(t, "\x1b" "c");
  EXPECT_EQ(rt::RowText(t, 0), std::string(80, ' '));
  // ESC c has to undo the two-row region and the autowrap switched off just before it.
  EXPECT_EQ(t.top, 0);
  // The bottom is the region's last row, inclusive: 25 rows counted from 0 end at 24.
  EXPECT_EQ(t.bottom, 24);
  EXPECT_TRUE(t.autowrap);
  EXPECT_EQ(t.row, 0);
  // A larger screen.
  rt::Options big;
  big.rows = 30;
  big.cols = 100;
  rt::Terminal large = rt::NewTerminal(big);
  rt::Feed(large, "\x1b[30;100Hz\x1b[6n");
  // Writing z in the corner leaves the wrap pending, so nothing scrolls and the answer below still
  // gives column 100.
  EXPECT_EQ(rt::CellAt(large, 29, 99).ch, U'z');
  EXPECT_EQ(rt::TakeAnswers(large), "\x1b[30;100R");
  // With the wrap pending, xterm reports the last column, tmux one past it.
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    rt::Terminal edge = rt::NewTerminal(rt::OptionsFor(term));
    rt::Feed(edge, std::string(80, 'e') + "\x1b[6n");
    // Eighty characters fill the row exactly. The name is made a std::string so that its text is
    // compared, not the pointer.
    EXPECT_EQ(rt::TakeAnswers(edge), std::string(term) == "xterm-256color" ? "\x1b[1;80R" : "\x1b[1;81R") << term;
  }
  EXPECT_THROW(rt::OptionsFor("no-such-terminal"), std::invalid_argument);
}

}  // namespace
