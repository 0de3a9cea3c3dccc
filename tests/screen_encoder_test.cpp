// The screen's output, byte for byte, for the terminal descriptions it
// meets most (xterm-256color, vt100, linux, screen, st-256color), loaded as
// the program loads them: small changes of cells with the exact bytes they
// cost, the repeat only after the terminal has shown it carries it out, the
// Linux console's own code page in one byte a glyph and given back on every
// way out, the line-drawing set ended before every hand-back and redraw
// from scratch, nothing painted past the screen's last column, and the
// picture left behind in the live screen's looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/src/screen_encoder.h"
#include "../platform/src/terminal.h"
#include "../platform/src/terminal_facts.h"
#include "platform/platform.h"
#include "reference_terminal.h"

namespace {

using platform::Cell;
using platform::kCells;
using platform::kColumns;
using platform::kRows;
using namespace platform::detail;

// The facts of a terminal type at a size, as the program reads them.
struct Loaded {
  TerminalFacts facts;
  TerminalView view;
};

void Load(Loaded& t, const char* term, bool utf8, int rows = kRows, int cols = kColumns,
          bool multiplexer = false) {
  ASSERT_EQ(TerminalTypeProblem(term), "") << term;
  TerminalEnvironment env;
  env.term = term;
  env.utf8 = utf8;
  env.rows = rows;
  env.cols = cols;
  env.multiplexer = multiplexer;
  ReadTerminalFacts(t.facts, env);
}

// The view of a terminal just taken over (the takeover's bytes dropped).
std::string TakeOver(Loaded& t) { return EncodeTakeover(t.facts, t.view); }

std::vector<Cell> Blank() { return std::vector<Cell>(kCells, Cell{' ', 7}); }

void Put(std::vector<Cell>& cells, int row, int col, const std::string& text, uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i)
    cells[static_cast<std::size_t>(row * kColumns + col) + i] = Cell{static_cast<uint8_t>(text[i]), attr};
}

void Fill(std::vector<Cell>& cells, int row, int from, int to, Cell cell) {
  for (int c = from; c <= to; ++c) cells[static_cast<std::size_t>(row * kColumns + c)] = cell;
}

const CursorWanted kHidden{0, 0, CursorShape::kHidden};

std::string Update(Loaded& t, const std::vector<Cell>& cells, const CursorWanted& cursor = kHidden) {
  return EncodeUpdate(t.facts, t.view, cells.data(), cursor);
}

// Readable bytes for failure messages.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char ch : bytes) {
    if (ch == 0x1b)
      out += "\\E";
    else if (ch < 0x20 || ch >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      out += hex;
    } else
      out += static_cast<char>(ch);
  }
  return out;
}

#define EXPECT_BYTES(actual, expected) EXPECT_EQ(Visible(actual), Visible(expected))

// ---- Small changes, byte for byte ----------------------------------------------------

struct ChangeCase {
  const char* name;
  const char* term;
  bool utf8;
  void (*change)(std::vector<Cell>&);
  CursorWanted cursor;
  const char* expected;  // after the cursor was hidden by the first update
};

const ChangeCase kChanges[] = {
    {"one cell, 16 colours", "xterm-256color", true,
     [](std::vector<Cell>& c) { Put(c, 2, 5, "A", 0x1F); }, kHidden, "\x1b[3;6H\x1b[97;44mA"},
    {"one cell, 8 colours (bright from bold)", "linux", true,
     [](std::vector<Cell>& c) { Put(c, 2, 5, "A", 0x1F); }, kHidden, "\x1b[3;6H\x1b[1;37;44mA"},
    {"one cell, no colours (bright as bold, light ground reversed)", "vt100", true,
     [](std::vector<Cell>& c) { Put(c, 2, 5, "A", 0x7F); }, kHidden, "\x1b[3;6H\x1b[1;7mA"},
    {"a run of a box piece, UTF-8 before the probe's answer: the glyphs", "xterm-256color", true,
     [](std::vector<Cell>& c) { Fill(c, 0, 0, 5, Cell{0xCD, 0x1F}); }, kHidden,
     "\x1b[H\x1b[97;44m\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90"},
    {"a run of a box piece without UTF-8: the line-drawing set", "st-256color", false,
     [](std::vector<Cell>& c) { Fill(c, 0, 0, 5, Cell{0xCD, 0x1F}); }, kHidden,
     "\x1b[H\x1b[97;44m\x1b(0qqqqqq"},
    {"blanks on a dark ground to the end of the row: erase the line", "xterm-256color", true,
     [](std::vector<Cell>& c) { Fill(c, 3, 10, 79, Cell{' ', 0x10}); }, kHidden, "\x1b[4;11H\x1b[30;44m\x1b[K"},
    {"blanks inside a row: erase the characters, move on", "xterm-256color", true,
     [](std::vector<Cell>& c) {
       Fill(c, 3, 10, 39, Cell{' ', 0x10});
       Put(c, 3, 40, "X", 0x10);
     },
     kHidden, "\x1b[4;11H\x1b[30;44m\x1b[30X\x1b[41GX"},
    {"a run ending at column 80 on a terminal without bce: written", "screen", true,
     [](std::vector<Cell>& c) { Fill(c, 3, 70, 79, Cell{'-', 0x1F}); }, kHidden,
     "\x1b[4;71H\x1b[1;37;44m----------"},
    {"the cursor to its cell, shown as an underline", "xterm-256color", true,
     [](std::vector<Cell>& c) { Put(c, 0, 0, "A", 7); }, CursorWanted{4, 10, CursorShape::kUnderline},
     "\x1b[HA\x1b[5;11H\x1b[?12l\x1b[?25h\x1b[3 q"},
};

class SmallChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SmallChange, SendsTheseBytes) {
  const ChangeCase& k = GetParam();
  Loaded t;
  Load(t, k.term, k.utf8);
  TakeOver(t);
  std::vector<Cell> cells = Blank();
  Update(t, cells);  // the cursor hidden, the blank screen drawn
  k.change(cells);
  EXPECT_BYTES(Update(t, cells, k.cursor), k.expected);
  EXPECT_EQ(Update(t, cells, k.cursor), "") << "nothing left to send";
}

INSTANTIATE_TEST_SUITE_P(Terminals, SmallChange, ::testing::ValuesIn(kChanges),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

// Rows of a list, each its own text.
std::string ListRow(int n) {
  static const char* const kWords[] = {"Archivers", "Games", "Utilities", "Sources", "Documents", "Pictures",
                                       "Music", "Drivers", "Fonts", "Editors", "Compilers"};
  return std::string(kWords[n % 11]) + " for directory " + std::to_string(n * 37 % 101) + " " + kWords[(n * 7) % 11];
}

TEST(ScreenEncoder, ScrollsARegionForAListMovedByOneRow) {
  Loaded t;
  Load(t, "xterm-256color", true);
  TakeOver(t);
  std::vector<Cell> cells = Blank();
  for (int r = 5; r <= 20; ++r) Put(cells, r, 10, ListRow(r), 0x1F);
  Update(t, cells);
  std::vector<Cell> moved = Blank();
  for (int r = 5; r <= 20; ++r) Put(moved, r, 10, ListRow(r + 1), 0x1F);
  // The list's rows 6..21 up by one: a region of rows 6..21 (from 1) scrolls,
  // then the whole screen is the region again.
  // The row scrolled in is drawn whole: its blanks erased, its text, the
  // rest of the row erased.
  EXPECT_BYTES(Update(t, moved), "\x1b[6;21r\x1b[21;1H\n\x1b[1;25r\x1b[21;1H\x1b[10X\x1b[11G\x1b[97;44m" +
                                     ListRow(21) + "\x1b[37;40m\x1b[K");
}

// ---- The repeat: only once the terminal has shown that it carries it out ------------

TEST(ScreenEncoder, TakeoverProbesTheRepeatOutOfTheKeysWay) {
  Loaded t;
  Load(t, "xterm-256color", true);
  std::string bytes = TakeOver(t);
  // On the last row (an answer there cannot be a key), a blank and a no-break
  // space each repeated twice, each followed by a position request; then the
  // screen cleared.
  const std::string probe =
      "\x1b[25;1H \x1b[2b\x1b[6n"
      "\x1b[25;1H\xc2\xa0\x1b[2b\x1b[6n";
  std::size_t at = bytes.find(probe);
  ASSERT_NE(at, std::string::npos) << Visible(bytes);
  EXPECT_EQ(bytes.substr(at + probe.size()), t.facts.clear);
  EXPECT_EQ(t.facts.probe.answers_due, 2);

  Loaded c;
  Load(c, "xterm-256color", false);
  EXPECT_NE(TakeOver(c).find("\x1b[25;1H \x1b[2b\x1b[6n\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_EQ(c.facts.probe.answers_due, 1);

  // Without rep in the description but with the position request: the
  // standard repeat is probed (tmux carries it out). The Linux console's
  // glyphs are one byte each: the blank alone.
  struct Case {
    const char* term;
    const char* probe;  // empty: none
    int answers;
  };
  for (const Case& k : {Case{"tmux-256color", "\x1b[25;1H \x1b[2b\x1b[6n\x1b[25;1H\xc2\xa0\x1b[2b\x1b[6n\x1b[H\x1b[J", 2},
                        Case{"screen", "\x1b[25;1H \x1b[2b\x1b[6n\x1b[25;1H\xc2\xa0\x1b[2b\x1b[6n\x1b[H\x1b[J", 2},
                        Case{"vt100", "\x1b[25;1H \x1b[2b\x1b[6n\x1b[25;1H\xc2\xa0\x1b[2b\x1b[6n\x1b[H\x1b[J", 2},
                        Case{"linux", "\x1b[25;1H \x1b[2b\x1b[6n\x1b[H\x1b[J", 1},
                        Case{"sun", "", 0}}) {
    Loaded other;
    Load(other, k.term, true);
    std::string taken = TakeOver(other);
    if (*k.probe == '\0') {
      EXPECT_EQ(taken.find("b\x1b"), std::string::npos) << k.term << ": no position request, no probe";
    } else {
      std::size_t from = taken.find("\x1b[25;1H");
      ASSERT_NE(from, std::string::npos) << k.term << ": " << Visible(taken);
      EXPECT_BYTES(taken.substr(from), k.probe);
    }
    EXPECT_EQ(other.facts.probe.answers_due, k.answers) << k.term;
  }
}

struct ProbeCase {
  const char* name;
  std::vector<std::pair<int, int>> answers;
  bool ascii_repeated, wide_repeated;
};

class RepeatProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(RepeatProbe, RepeatsWhatTheAnswersShow) {
  const ProbeCase& k = GetParam();
  Loaded t;
  Load(t, "xterm-256color", true);
  TakeOver(t);
  std::vector<Cell> cells = Blank();
  Update(t, cells);
  for (auto [row, col] : k.answers) RepeatProbeAnswered(t.facts, row, col);
  Fill(cells, 2, 0, 19, Cell{'=', 0x1F});
  Fill(cells, 3, 0, 19, Cell{0xB0, 0x1F});
  std::string bytes = Update(t, cells);
  EXPECT_EQ(bytes.find("=\x1b[19b") != std::string::npos, k.ascii_repeated) << Visible(bytes);
  EXPECT_EQ(bytes.find("\xe2\x96\x91\x1b[19b") != std::string::npos, k.wide_repeated) << Visible(bytes);
  if (!k.ascii_repeated) {
    EXPECT_NE(bytes.find(std::string(20, '=')), std::string::npos) << Visible(bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RepeatProbe,
    ::testing::Values(ProbeCase{"no answer yet", {}, false, false},
                      ProbeCase{"carried out for both", {{25, 4}, {25, 4}}, true, true},
                      ProbeCase{"ignored (the cursor moved by the glyph only)", {{25, 2}, {25, 2}}, false, false},
                      ProbeCase{"for ASCII only", {{25, 4}, {25, 2}}, true, false},
                      ProbeCase{"an answer for another row is not the probe's", {{1, 4}, {7, 4}}, false, false},
                      ProbeCase{"taken for something else (the cursor elsewhere)", {{25, 3}, {25, 5}}, false, false}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// ---- The Linux console's own code page -------------------------------------------------

TEST(ScreenEncoder, SendsTheLinuxConsoleCodePage437InOneByteAGlyph) {
  // In a UTF-8 locale, outside tmux and screen: the 8-bit mode with code
  // page 437 in G0 from the takeover on.
  struct Case {
    bool utf8, multiplexer;
    bool own_code_page;
  };
  for (const Case& k : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    Loaded t;
    Load(t, "linux", k.utf8, kRows, kColumns, k.multiplexer);
    std::string taken = TakeOver(t);
    EXPECT_EQ(taken.find("\x1b%@\x1b(U") != std::string::npos, k.own_code_page) << Visible(taken);
    EXPECT_EQ(EncodeHandBack(t.facts, t.view).find("\x1b%G\x1b(B") != std::string::npos, k.own_code_page);
  }

  Loaded t;
  Load(t, "linux", true);
  std::string taken = TakeOver(t);
  EXPECT_LT(taken.find("\x1b%@\x1b(U"), taken.find("\x1b[25;1H")) << "switched before the probe";
  reference_terminal::Terminal console = reference_terminal::NewTerminal(reference_terminal::OptionsFor("linux"));
  reference_terminal::Feed(console, taken);
  std::vector<Cell> cells = Blank();
  reference_terminal::Feed(console, Update(t, cells));
  // The shade, a double line and a dingbat one byte each; the bytes that
  // the console takes as controls (the arrows up, right and left, the
  // bullet, DEL's house) in UTF-8 for a moment; NUL as a blank.
  Fill(cells, 0, 0, 2, Cell{0xB0, 0x1F});
  Put(cells, 0, 3, std::string("\xcd\x01\x19\x18\x1a\x1b\x07\x7f\x9b", 9), 0x1F);
  cells[12] = Cell{0, 0x1F};
  Put(cells, 0, 13, "x", 0x1F);
  std::string bytes = Update(t, cells);
  EXPECT_BYTES(bytes, "\x1b[1;37;44m\xb0\xb0\xb0\xcd\x01\x19"
                      "\x1b%G\xe2\x86\x91\x1b%@\x1b%G\xe2\x86\x92\x1b%@\x1b%G\xe2\x86\x90\x1b%@"
                      "\x1b%G\xe2\x80\xa2\x1b%@\x1b%G\xe2\x8c\x82\x1b%@\x1b%G\xc2\xa2\x1b%@ x");
  reference_terminal::Feed(console, bytes);
  EXPECT_EQ(reference_terminal::RowText(console, 0),
            "\u2591\u2591\u2591\u2550\u263A\u2193\u2191\u2192\u2190\u2022\u2302\u00A2 x" + std::string(66, ' '));

  // Every way out gives the console back in UTF-8 with Latin-1 in G0; a
  // suspension is taken over again; the picture left behind is in UTF-8.
  EXPECT_BYTES(EncodeHandBack(t.facts, t.view), "\x0f\x1b[25;1H\r\x1b%G\x1b(B");
  EXPECT_BYTES(EncodeRestore(t.facts), "\x0f\x1b[?25h\x1b[?0c\x1b[m\x0f\x1b%G\x1b(B");
  EXPECT_BYTES(EncodeResumed(t.facts), "\x1b%@\x1b(U");
  EXPECT_NE(EncodeFinalPicture(t.facts, t.view, cells.data(), 0, 0, false).find("\xe2\x96\x91\xe2\x96\x91"),
            std::string::npos);
}

// ---- The line-drawing set ends before every hand-back and redraw -----------------------

TEST(ScreenEncoder, EndsTheLineDrawingSetBeforeHandingBackOrRedrawing) {
  Loaded t;
  Load(t, "st-256color", false);  // its sgr0 leaves the character set alone
  ASSERT_EQ(t.facts.sgr0, "\x1b[0m");
  TakeOver(t);
  std::vector<Cell> cells = Blank();
  Fill(cells, 24, 0, 10, Cell{0xCD, 0x1F});  // the update ends inside the line-drawing set
  ASSERT_NE(Update(t, cells).find("\x1b(0"), std::string::npos);
  ASSERT_TRUE(t.view.acs);

  EXPECT_BYTES(EncodeHandBack(t.facts, t.view), "\x1b(B\x1b[25;1H\x1b[?1049l\r\x1b[?1l\x1b>");
  EXPECT_BYTES(EncodeFinalPicture(t.facts, t.view, cells.data(), 0, 0, false).substr(0, 14), "\x1b(B\x1b[0m\x1b[H\x1b[2J");

  ViewResized(t.view, 25, 80);
  EXPECT_BYTES(Update(t, cells).substr(0, 14), "\x1b(B\x1b[0m\x1b[H\x1b[2J");
  ViewResized(t.view, 20, 80);
  EXPECT_BYTES(Update(t, cells).substr(0, 14), "\x1b(B\x1b[0m\x1b[H\x1b[2J");  // the notice
}

// ---- Nothing painted past the screen's last column ----------------------------------

TEST(ScreenEncoder, KeepsTheTerminalsColoursPastColumn80) {
  for (int cols : {80, 100, 132}) {
    Loaded t;
    Load(t, "xterm-256color", true, 30, cols);
    ASSERT_TRUE(t.facts.bce);
    TakeOver(t);
    std::vector<Cell> cells = Blank();
    Update(t, cells);
    // The status line: grey blanks to the end of the last row.
    Put(cells, 24, 0, " F1 Help", 0x70);
    Fill(cells, 24, 8, 79, Cell{' ', 0x70});
    std::string bytes = Update(t, cells);
    bool erases_line = bytes.find("\x1b[K") != std::string::npos;
    EXPECT_EQ(erases_line, cols == 80) << cols << " columns: " << Visible(bytes);
    if (cols > 80) {
      EXPECT_NE(bytes.find("\x1b[72X"), std::string::npos) << Visible(bytes);
    }
  }
}

TEST(ScreenEncoder, ScrollsInTheTerminalsOwnColoursOnAWiderTerminal) {
  Loaded t;
  Load(t, "xterm-256color", true, 30, 100);
  TakeOver(t);
  std::vector<Cell> cells(kCells, Cell{' ', 0x1F});
  for (int r = 0; r < kRows; ++r) Put(cells, r, 0, "Line " + std::to_string(r) + " of a blue screen", 0x1F);
  Update(t, cells);
  std::vector<Cell> moved(kCells, Cell{' ', 0x1F});
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      moved[static_cast<std::size_t>(r * kColumns + c)] = cells[static_cast<std::size_t>((r + 1) * kColumns + c)];
  std::string bytes = Update(t, moved);
  std::size_t region = bytes.find("\x1b[1;25r");
  ASSERT_NE(region, std::string::npos) << Visible(bytes);
  // Plain colours in force when the region scrolls: the row scrolled in is
  // wider than the screen.
  EXPECT_NE(bytes.rfind("\x1b[m", region), std::string::npos) << Visible(bytes);
}

// ---- One look for every picture --------------------------------------------------------

struct FinalCase {
  const char* term;
  const char* expected;
};

class FinalPicture : public ::testing::TestWithParam<FinalCase> {};

TEST_P(FinalPicture, DrawsInTheLiveScreensLooks) {
  const FinalCase& k = GetParam();
  Loaded t;
  Load(t, k.term, true);
  TakeOver(t);
  std::vector<Cell> cells = Blank();
  // A banner row: white on blue, then light grey on black, then yellow on
  // black, then the normal blanks that end the row.
  Put(cells, 0, 0, "AB", 0x1F);
  Put(cells, 0, 2, "c", 0x07);
  Put(cells, 0, 3, "D", 0x0E);
  EXPECT_BYTES(EncodeFinalPicture(t.facts, t.view, cells.data(), 1, 0, false), k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FinalPicture,
    ::testing::Values(
        // No colours: bright as bold; dark grounds plain (not reversed).
        FinalCase{"vt100", "\x0f\x1b[m\x0f\x1b[H\x1b[J\x1b[1;1H\x1b[1mAB\x1b[m" "c\x1b[1mD\x1b[m\x0f\x1b[2;1H"},
        // Eight colours: light grey on black is the terminal's own.
        FinalCase{"linux", "\x0f\x1b[m\x0f\x1b[H\x1b[J\x1b[1;1H\x1b[1;37;44mAB\x1b[m" "c\x1b[1;33;40mD\x1b[m\x0f\x1b[2;1H"},
        // Colours from setf/setb only.
        FinalCase{"qansi", "\x0f\x1b[m\x0f\x1b[2J\x1b[H\x1b[1;1H\x1b[1;37;44mAB\x1b[m" "c\x1b[1;33;40mD\x1b[m\x0f\x1b[2;1H"},
        FinalCase{"xterm-256color",
                  "\x1b(B\x1b(B\x1b[m\x1b[H\x1b[2J\x1b[1;1H\x1b[97;44mAB\x1b[37;40m" "c\x1b[93mD\x1b(B\x1b[m\x1b[2;1H"}),
    [](const auto& param) {
      std::string name = param.param.term;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// ---- The cursor's shapes from the description ------------------------------------------

TEST(ScreenEncoder, TakesTheCursorsShapesFromTheDescription) {
  struct Case {
    const char* term;
    const char* block;
    const char* underline;
    const char* reset;
  };
  for (const Case& k : {Case{"xterm-256color", "\x1b[1 q", "\x1b[3 q", "\x1b[2 q"},
                        Case{"linux", "\x1b[?6c", "\x1b[?2c", "\x1b[?0c"}, Case{"screen", "", "", ""}}) {
    Loaded t;
    Load(t, k.term, true);
    EXPECT_BYTES(t.facts.shape_block, k.block);
    EXPECT_BYTES(t.facts.shape_underline, k.underline);
    EXPECT_BYTES(t.facts.shape_reset, k.reset);
    TakeOver(t);
    EXPECT_EQ(EncodeShapeReset(t.facts, t.view), "") << "never changed";
    std::vector<Cell> cells = Blank();
    Update(t, cells, CursorWanted{0, 0, CursorShape::kBlock});
    EXPECT_BYTES(EncodeShapeReset(t.facts, t.view), k.reset);
  }
}

TEST(ScreenEncoder, ReadsTheEscapeDelay) {
  struct Case {
    const char* value;
    int ms;
  };
  for (const Case& k : {Case{nullptr, 25}, Case{"", 25}, Case{"100", 100}, Case{"0", 0}, Case{"10ms", 25},
                        Case{"-5", 25}, Case{"9999999", 25}}) {
    ASSERT_EQ(TerminalTypeProblem("xterm-256color"), "");
    TerminalFacts facts;
    TerminalEnvironment env;
    env.term = "xterm-256color";
    env.escdelay = k.value;
    ReadTerminalFacts(facts, env);
    EXPECT_EQ(facts.escape_delay_ms, k.ms) << (k.value ? k.value : "unset");
  }
}

}  // namespace
