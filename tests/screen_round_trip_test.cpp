// Every screen of a whole session (the first run's boxes, the form, both
// lists with End, Home and scrolling, the form's return, a typed character,
// the save prompt, the banner, the fatal-error screen), each sent as an
// update of the one before through the screen's output for a terminal
// description, and interpreted by the reference terminal that behaves as
// that terminal does: every cell must show the glyph and the look that the
// cell array asks for, the cursor must be where the console has it, and
// nothing may be painted outside the 80x25 picture. Also after a redraw
// from scratch (a resize, a suspension), and for the picture left on the
// normal screen after the hand-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/src/cp437.h"
#include "../platform/src/screen_encoder.h"
#include "../platform/src/terminal.h"
#include "../platform/src/terminal_facts.h"
#include "reference_terminal.h"
#include "session_screens.h"

namespace {

using platform::Cell;
using platform::kColumns;
using platform::kRows;
using namespace platform::detail;
namespace ref = reference_terminal;
using testing_support::RecordedScreen;

const std::vector<RecordedScreen>& Screens() {
  static const std::vector<RecordedScreen> screens = testing_support::RecordSessionScreens();
  return screens;
}

enum class Repeat { kCarriedOut, kIgnored, kAsciiOnly, kDescribed };

struct TerminalCase {
  const char* name;
  const char* term;
  bool utf8;
  int rows = kRows, cols = kColumns;
  Repeat repeat = Repeat::kDescribed;  // how the terminal treats CSI b; kDescribed: as its behaviour is
  bool multiplexer = false;            // inside tmux (TMUX set)
};

const TerminalCase kTerminals[] = {
    {"xterm", "xterm-256color", true, kRows, kColumns, Repeat::kCarriedOut},
    {"rxvt_unicode_as_xterm", "xterm-256color", true, kRows, kColumns, Repeat::kIgnored},
    {"tmux_as_xterm", "xterm-256color", true, kRows, kColumns, Repeat::kAsciiOnly, true},
    {"xterm_100x30", "xterm-256color", true, 30, 100, Repeat::kCarriedOut},
    {"xterm_c_locale", "xterm-256color", false, kRows, kColumns, Repeat::kCarriedOut},
    {"vt100", "vt100", true},
    {"linux", "linux", true},
    {"linux_c_locale", "linux", false},
    {"screen_in_tmux", "screen", true, kRows, kColumns, Repeat::kDescribed, true},
    {"screen_in_tmux_c_locale", "screen", false, kRows, kColumns, Repeat::kDescribed, true},
    {"tmux", "tmux-256color", true, kRows, kColumns, Repeat::kDescribed, true},
    {"st", "st-256color", true},
    {"st_c_locale", "st-256color", false},
    {"rxvt_unicode", "rxvt-unicode-256color", true},
};

struct Session {
  TerminalFacts facts;
  TerminalView view;
  ref::Terminal terminal;
};

void Start(Session& s, const TerminalCase& k) {
  ASSERT_EQ(TerminalTypeProblem(k.term), "") << k.term;
  TerminalEnvironment env;
  env.term = k.term;
  env.utf8 = k.utf8;
  env.rows = k.rows;
  env.cols = k.cols;
  env.multiplexer = k.multiplexer;
  ReadTerminalFacts(s.facts, env);
  ref::Options options = ref::OptionsFor(k.term == std::string("xterm-256color") && k.multiplexer ? "tmux-256color"
                                                                                                  : k.term);
  options.rows = k.rows;
  options.cols = k.cols;
  options.utf8 = k.utf8;
  if (k.repeat != Repeat::kDescribed) {
    options.rep = k.repeat != Repeat::kIgnored;
    options.rep_ascii_only = k.repeat == Repeat::kAsciiOnly;
  }
  s.terminal = ref::NewTerminal(options);
  ref::Feed(s.terminal, EncodeTakeover(s.facts, s.view));
}

// The terminal's answers handed to the facts, as the backend's input does.
void Answer(Session& s) {
  std::string answers = ref::TakeAnswers(s.terminal);
  int row = 0, col = 0;
  std::size_t at = 0;
  while ((at = answers.find("\x1b[", at)) != std::string::npos) {
    if (std::sscanf(answers.c_str() + at, "\x1b[%d;%dR", &row, &col) == 2) RepeatProbeAnswered(s.facts, row, col);
    at += 2;
  }
}

// The glyph that a cell of the cell array should show.
char32_t ExpectedGlyph(const Session& s, uint8_t ch, bool live) {
  if (s.facts.utf8) return Cp437ToUnicode(ch);
  const Glyph& g = s.facts.glyphs[ch];
  if (live && g.acs) return ref::detail::LineDrawingGlyph(s.terminal.options.line_drawing, static_cast<char32_t>(g.bytes[0]));
  return static_cast<char32_t>(static_cast<unsigned char>(live ? g.bytes[0] : s.facts.plain_glyphs[ch][0]));
}

// The differences between what the terminal shows and the screen, at most
// a few, each with its place.
std::string Differences(const Session& s, const RecordedScreen& screen, bool live) {
  std::string out;
  int found = 0;
  auto note = [&](int r, int c, const std::string& what) {
    if (++found <= 6) out += "row " + std::to_string(r + 1) + " col " + std::to_string(c + 1) + ": " + what + "\n";
  };
  const ref::Terminal& t = s.terminal;
  for (int r = 0; r < t.options.rows; ++r) {
    for (int c = 0; c < t.options.cols; ++c) {
      const ref::Cell& got = ref::CellAt(t, r, c);
      if (r >= kRows || c >= kColumns) {  // outside the picture: the terminal's own blank
        if (got.bg != -1 || got.reverse || got.ch != U' ') note(r, c, "painted outside: " + ref::DescribeCell(got));
        continue;
      }
      Cell cell = screen.cells[static_cast<std::size_t>(r * kColumns + c)];
      bool normal_blank = (cell.ch == ' ' || cell.ch == 0) && cell.attr == 7;
      if (!live && normal_blank) {
        // The picture left behind ends its rows where the normal blanks start.
        bool rest_blank = true;
        for (int k = c; k < kColumns; ++k) {
          Cell later = screen.cells[static_cast<std::size_t>(r * kColumns + k)];
          rest_blank = rest_blank && (later.ch == ' ' || later.ch == 0) && later.attr == 7;
        }
        if (rest_blank) {
          if (got.bg != -1 || got.reverse || got.ch != U' ') note(r, c, "not left blank: " + ref::DescribeCell(got));
          continue;
        }
      }
      const CellLook& look = s.facts.looks[cell.attr];
      char32_t glyph = ExpectedGlyph(s, cell.ch, live);
      bool blank = glyph == U' ' || glyph == U'\u00a0';
      bool same = got.ch == glyph && got.bg == look.bg && got.reverse == ((look.flags & kReverse) != 0);
      if (!blank)
        same = same && got.fg == look.fg && got.bold == ((look.flags & kBold) != 0) &&
               got.blink == ((look.flags & kBlink) != 0);
      if (!same) {
        ref::Cell want;
        want.ch = glyph;
        want.fg = look.fg;
        want.bg = look.bg;
        want.bold = (look.flags & kBold) != 0;
        want.blink = (look.flags & kBlink) != 0;
        want.reverse = (look.flags & kReverse) != 0;
        note(r, c, "want " + ref::DescribeCell(want) + ", got " + ref::DescribeCell(got));
      }
    }
  }
  if (found > 6) out += "(" + std::to_string(found - 6) + " more)\n";
  return out;
}

CursorWanted CursorOf(const RecordedScreen& screen) {
  return CursorWanted{screen.row, screen.col, ShapeOfLines(screen.start, screen.end)};
}

std::string CursorDifference(const Session& s, const RecordedScreen& screen) {
  CursorWanted cursor = CursorOf(screen);
  const ref::Terminal& t = s.terminal;
  if (cursor.shape == CursorShape::kHidden) {
    bool can_hide = !s.facts.civis.empty();
    return can_hide && t.cursor_visible ? "the cursor shown, not hidden\n" : "";
  }
  if (!t.cursor_visible || t.row != cursor.row || t.col != cursor.col)
    return "the cursor at row " + std::to_string(t.row + 1) + " col " + std::to_string(t.col + 1) +
           (t.cursor_visible ? "" : " hidden") + ", want row " + std::to_string(cursor.row + 1) + " col " +
           std::to_string(cursor.col + 1) + "\n";
  return "";
}

void Show(Session& s, const RecordedScreen& screen, const std::string& when) {
  ref::Feed(s.terminal, EncodeUpdate(s.facts, s.view, screen.cells.data(), CursorOf(screen)));
  std::string problems = Differences(s, screen, true) + CursorDifference(s, screen);
  EXPECT_EQ(problems, "") << "\"" << screen.what << "\"" << when << "\n" << ref::Dump(s.terminal);
}

class RoundTrip : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(RoundTrip, EveryScreenOfASessionIsWhatTheCellsHold) {
  const TerminalCase& k = GetParam();
  const std::vector<RecordedScreen>& screens = Screens();
  ASSERT_GE(screens.size(), 20u);
  Session s;
  Start(s, k);
  for (std::size_t n = 0; n < screens.size(); ++n) {
    Show(s, screens[n], "");
    if (n == 0) Answer(s);  // the probe's answers arrive while the first picture is drawn
    if (n == 5) {
      // Too small for a moment, then large again: drawn from scratch.
      ViewResized(s.view, 20, 60);
      ref::Feed(s.terminal, EncodeUpdate(s.facts, s.view, screens[n].cells.data(), CursorOf(screens[n])));
      ViewResized(s.view, k.rows, k.cols);
      Show(s, screens[n], " after the notice");
    }
    if (n == 12) {
      // A suspension: the terminal reset behind the program's back.
      ref::Feed(s.terminal, s.facts.sgr0 + s.facts.cnorm);
      ViewResumed(s.view);
      Show(s, screens[n], " after a suspension");
    }
  }

  // The hand-back, then the last picture on the normal screen.
  const RecordedScreen& last = screens.back();
  ref::Feed(s.terminal, EncodeShapeReset(s.facts, s.view) + s.facts.cnorm + EncodeHandBack(s.facts, s.view));
  EXPECT_FALSE(s.terminal.alternate);
  ref::Feed(s.terminal, EncodeFinalPicture(s.facts, s.view, last.cells.data(), last.row, last.col, false));
  EXPECT_EQ(Differences(s, last, false), "") << "the picture left behind\n" << ref::Dump(s.terminal);
  EXPECT_EQ(s.terminal.row, last.row);
  EXPECT_EQ(s.terminal.col, last.col);
  // What the shell writes next is plain text.
  ref::Feed(s.terminal, "\r\nqx$ ");
  EXPECT_EQ(ref::RowText(s.terminal, std::min(last.row + 1, k.rows - 1)).substr(0, 4), "qx$ ")
      << "the shell's text after the hand-back";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RoundTrip, ::testing::ValuesIn(kTerminals),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
