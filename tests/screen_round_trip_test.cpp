// Every screen of a whole session (the first run's boxes, the form, both
// lists with End, Home and scrolling, the form's return, a typed character,
// the save prompt, the banner, the fatal-error screen), each sent as an
// update of the one before through the screen's output for a terminal
// description, and interpreted by the reference terminal that behaves as
// that terminal does: every cell must show the glyph and the look that the
// cell array asks for, the cursor must be where the console has it, and
// nothing may be painted outside the 80x25 picture. Also after a redraw
// from scratch (a resize, a suspension), and for the picture left on the
// normal screen after the hand-back, with the terminal's character modes
// given back. And the bytes of the main steps weighed against their floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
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

// How the terminal treats CSI n b (kDescribed: as its behaviour is), or
// that it never answers the probe.
enum class Repeat { kCarriedOut, kIgnored, kAsciiOnly, kDescribed, kUnanswered };

struct TerminalCase {
  const char* name;
  const char* term;
  bool utf8;
  int rows = kRows, cols = kColumns;
  Repeat repeat = Repeat::kDescribed;
  bool multiplexer = false;            // inside tmux (TMUX set)
};

const TerminalCase kTerminals[] = {
    {"xterm", "xterm-256color", true, kRows, kColumns, Repeat::kCarriedOut},
    {"rxvt_unicode_as_xterm", "xterm-256color", true, kRows, kColumns, Repeat::kIgnored},
    {"xterm_unanswered", "xterm-256color", true, kRows, kColumns, Repeat::kUnanswered},
    {"tmux_as_xterm", "xterm-256color", true, kRows, kColumns, Repeat::kAsciiOnly, true},
    {"xterm_100x30", "xterm-256color", true, 30, 100, Repeat::kCarriedOut},
    {"xterm_c_locale", "xterm-256color", false, kRows, kColumns, Repeat::kCarriedOut},
    {"vt100", "vt100", true},
    {"linux", "linux", true},
    {"linux_c_locale", "linux", false},
    {"linux_in_tmux", "linux", true, kRows, kColumns, Repeat::kDescribed, true},
    {"screen_in_tmux", "screen", true, kRows, kColumns, Repeat::kDescribed, true},
    {"screen_in_tmux_c_locale", "screen", false, kRows, kColumns, Repeat::kDescribed, true},
    {"screen_ignoring_repeat", "screen", true, kRows, kColumns, Repeat::kIgnored},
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
  // Inside tmux, tmux is the terminal whatever TERM says.
  const std::string term = k.term;
  bool multiplexer_type = term.compare(0, 6, "screen") == 0 || term.compare(0, 4, "tmux") == 0;
  ref::Options options = ref::OptionsFor(k.multiplexer && !multiplexer_type ? "tmux-256color" : k.term);
  options.rows = k.rows;
  options.cols = k.cols;
  options.utf8 = k.utf8;
  if (k.repeat != Repeat::kDescribed && k.repeat != Repeat::kUnanswered) {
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
  const ref::Options& options = s.terminal.options;
  if (s.facts.utf8) return ref::ShownGlyph(options, Cp437ToUnicode(ch));
  const Glyph& g = s.facts.glyphs[ch];
  if (live && g.acs) return ref::detail::LineDrawingGlyph(options.line_drawing, static_cast<char32_t>(g.bytes[0]));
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
    // The probe's answers arrive while the first picture is drawn.
    if (n == 0 && k.repeat != Repeat::kUnanswered) Answer(s);
    if (n == 5) {
      // Too small for a moment, then large again: drawn from scratch.
      ViewResized(s.view, 20, 60);
      ref::Feed(s.terminal, EncodeUpdate(s.facts, s.view, screens[n].cells.data(), CursorOf(screens[n])));
      ViewResized(s.view, k.rows, k.cols);
      Show(s, screens[n], " after the notice");
    }
    if (n == 12) {
      // A suspension: the terminal given back, then its attributes reset
      // behind the program's back; continued, taken over again.
      ref::Feed(s.terminal, EncodeRestore(s.facts) + s.facts.sgr0 + s.facts.cnorm);
      EXPECT_TRUE(s.terminal.utf8 == k.utf8 && !s.terminal.g0_cp437) << "the character mapping given back";
      ref::Feed(s.terminal, EncodeResumed(s.facts));
      ViewResumed(s.view);
      Show(s, screens[n], " after a suspension");
    }
  }

  // The hand-back, then the last picture on the normal screen.
  const RecordedScreen& last = screens.back();
  ref::Feed(s.terminal, EncodeShapeReset(s.facts, s.view) + s.facts.cnorm + EncodeHandBack(s.facts, s.view));
  EXPECT_FALSE(s.terminal.alternate);
  EXPECT_TRUE(s.terminal.utf8 == k.utf8 && !s.terminal.g0_cp437) << "the character mapping given back";
  ref::Feed(s.terminal, EncodeFinalPicture(s.facts, s.view, last.cells.data(), last.row, last.col, false));
  EXPECT_EQ(Differences(s, last, false), "") << "the picture left behind\n" << ref::Dump(s.terminal);
  EXPECT_EQ(s.terminal.row, last.row);
  EXPECT_EQ(s.terminal.col, last.col);
  // What the shell writes next is plain text, in UTF-8 where the locale is.
  ref::Feed(s.terminal, k.utf8 ? "\r\nqx\xc3\xa9$ " : "\r\nqx$ ");
  EXPECT_EQ(ref::RowText(s.terminal, std::min(last.row + 1, k.rows - 1)).substr(0, k.utf8 ? 6 : 4),
            k.utf8 ? "qx\xc3\xa9$ " : "qx$ ")
      << "the shell's text after the hand-back";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RoundTrip, ::testing::ValuesIn(kTerminals),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- The bytes against the floor -----------------------------------------------------
//
// The floor of a change of picture: the bytes of the glyphs of the cells
// that show something else than before, in the terminal's encoding, and the
// shortest ways from where the cursor stands to each run of them and on to
// the cursor's place (a move of the description's, or the glyphs of the
// cells in between written again). Colours and attributes are not in it:
// whatever of them is sent is overhead.

namespace floor_parts {

constexpr std::size_t kNone = SIZE_MAX;

std::size_t Sent(const std::string& text, int p1) { return ExpandCapability(text, p1, INT_MIN).size(); }

// Along a row, from column from to column to.
std::size_t Along(const TerminalFacts& f, int from, int to) {
  if (from == to) return 0;
  std::size_t best = kNone;
  auto keep = [&best](std::size_t n) { best = std::min(best, n); };
  int n = std::abs(to - from);
  if (f.hpa.present()) keep(Sent(f.hpa.text, to));
  if (to > from) {
    if (!f.cuf1.empty()) keep(f.cuf1.size() * static_cast<std::size_t>(n));
    if (f.cuf.present()) keep(Sent(f.cuf.text, n));
  } else {
    if (!f.cub1.empty()) keep(f.cub1.size() * static_cast<std::size_t>(n));
    if (f.cub.present()) keep(Sent(f.cub.text, n));
    if (!f.cr.empty()) keep(f.cr.size() + Along(f, 0, to));
  }
  return best;
}

// From row from to row to, the column kept.
std::size_t Across(const TerminalFacts& f, int from, int to) {
  if (from == to) return 0;
  std::size_t best = kNone;
  auto keep = [&best](std::size_t n) { best = std::min(best, n); };
  int n = std::abs(to - from);
  if (f.vpa.present()) keep(Sent(f.vpa.text, to));
  if (to > from) {
    if (!f.cud1.empty()) keep(f.cud1.size() * static_cast<std::size_t>(n));
    if (f.cud.present()) keep(Sent(f.cud.text, n));
  } else {
    if (!f.cuu1.empty()) keep(f.cuu1.size() * static_cast<std::size_t>(n));
    if (f.cuu.present()) keep(Sent(f.cuu.text, n));
  }
  return best;
}

struct Where {
  int row, col;
  bool known;
  bool wrap;  // the last column written, the wrap pending
};

std::size_t Move(const TerminalFacts& f, const Cell* cells, Where at, int row, int col) {
  if (at.known && !at.wrap && at.row == row && at.col == col) return 0;
  if (at.known && at.wrap && row == at.row + 1 && col == 0) return 0;  // the next glyph wraps there
  std::size_t best = ExpandCapability(f.cup.text, row, col).size();
  auto keep = [&best](std::size_t n) { best = std::min(best, n); };
  if (row == 0 && col == 0 && !f.home.empty()) keep(f.home.size());
  if (!at.known) return best;
  std::size_t across = Across(f, at.row, row);
  if (across == kNone) return best;
  std::size_t from_margin = f.cr.empty() ? kNone : f.cr.size() + Along(f, 0, col);
  std::size_t along = at.wrap ? kNone : Along(f, at.col, col);
  std::size_t shortest = std::min(along, from_margin);
  if (shortest != kNone) keep(across + shortest);
  if (!at.wrap && row == at.row && col > at.col) {
    std::size_t again = 0;
    for (int c = at.col; c < col; ++c) again += f.glyphs[cells[row * kColumns + c].ch].bytes.size();
    keep(again);
  }
  return best;
}

// Whether a cell shows something else than before: its glyph, or its look
// (of a blank only its ground, reverse video and blink show).
bool ShowsOther(const TerminalFacts& f, Cell before, Cell now) {
  const Glyph& a = f.glyphs[before.ch];
  const Glyph& b = f.glyphs[now.ch];
  if (a.bytes != b.bytes || a.acs != b.acs) return true;
  const CellLook& x = f.looks[before.attr];
  const CellLook& y = f.looks[now.attr];
  if (x == y) return false;
  if (b.bytes != " ") return true;
  if ((x.flags & (kReverse | kBlink)) != (y.flags & (kReverse | kBlink))) return true;
  return (x.flags & kReverse) != 0 ? x.fg != y.fg || (x.flags & kBold) != (y.flags & kBold) : x.bg != y.bg;
}

// before: the picture the terminal shows (nullptr: the screen as the
// takeover cleared it); at: where its cursor stands.
std::size_t FloorBytes(const TerminalFacts& f, const RecordedScreen* before, Where at, const RecordedScreen& now) {
  const bool cleared_plain = f.looks[7] == CellLook{};
  std::size_t total = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      std::size_t i = static_cast<std::size_t>(r * kColumns + c);
      bool other = before != nullptr ? ShowsOther(f, before->cells[i], now.cells[i])
                                     : !cleared_plain || ShowsOther(f, Cell{' ', 7}, now.cells[i]);
      if (!other) continue;
      total += Move(f, now.cells.data(), at, r, c) + f.glyphs[now.cells[i].ch].bytes.size();
      at = c + 1 < kColumns ? Where{r, c + 1, true, false} : Where{r, c, true, true};
    }
  }
  if (ShapeOfLines(now.start, now.end) != CursorShape::kHidden) total += Move(f, now.cells.data(), at, now.row, now.col);
  return total;
}

}  // namespace floor_parts

// A step of the session: its bytes and its floor.
struct StepBytes {
  std::string what;
  std::size_t sent, floor;
};

// The first screen from the takeover (the probe answered), then every step
// of the session from the screen before it.
std::vector<StepBytes> SessionBytes(const TerminalCase& k) {
  using floor_parts::FloorBytes;
  const std::vector<RecordedScreen>& screens = Screens();
  std::vector<StepBytes> steps;
  for (const RecordedScreen& first : screens) {
    if (first.what != "form") continue;
    Session s;
    Start(s, k);
    if (k.repeat != Repeat::kUnanswered) Answer(s);
    std::size_t floor = FloorBytes(s.facts, nullptr, {0, 0, true, false}, first);
    steps.push_back({"first screen", EncodeUpdate(s.facts, s.view, first.cells.data(), CursorOf(first)).size(), floor});
  }
  Session s;
  Start(s, k);
  for (std::size_t n = 0; n < screens.size(); ++n) {
    floor_parts::Where at{s.view.row, s.view.col, s.view.at_known || s.view.wrap_pending, s.view.wrap_pending};
    std::size_t floor = FloorBytes(s.facts, n == 0 ? nullptr : &screens[n - 1], at, screens[n]);
    std::string bytes = EncodeUpdate(s.facts, s.view, screens[n].cells.data(), CursorOf(screens[n]));
    ref::Feed(s.terminal, bytes);
    if (n == 0 && k.repeat != Repeat::kUnanswered) Answer(s);
    steps.push_back({screens[n].what, bytes.size(), floor});
  }
  return steps;
}

// The steps that matter most within a tenth of the floor on every terminal:
// where nothing is repeated and a glyph may take three bytes (TERM screen in
// GNU screen, which ignores the repeat; xterm-256color from a terminal that
// never answered the probe, or that ignores the repeat; rxvt-unicode), the
// overhead of looks and moves is what remains. A character typed into a
// field (a floor of one byte) is its glyph alone: the look of the cell
// under the cursor was left in force.
TEST(BytesAgainstTheFloor, TheMainStepsWithinATenth) {
  const char* const kSteps[] = {"first screen", "form after the list", "directory list, bar moved",
                                "typed character"};
  for (const TerminalCase& k : kTerminals) {
    std::vector<StepBytes> steps = SessionBytes(k);
    for (const char* want : kSteps) {
      auto step = std::find_if(steps.begin(), steps.end(), [&](const StepBytes& b) { return b.what == want; });
      ASSERT_NE(step, steps.end()) << want;
      ASSERT_GT(step->floor, 0u) << want;
      EXPECT_LE(static_cast<double>(step->sent), 1.1 * static_cast<double>(step->floor))
          << k.name << ", " << want << ": " << step->sent << " bytes, the floor " << step->floor;
    }
  }
}

}  // namespace
