// Framed boxes: frames, shadows at the screen's edges, titles, three-
// dimensional edges, the growing animation and the state a box leaves.
#include <gtest/gtest.h>

#include "toolkit_fixture.h"

#include <string>
#include <vector>

#include "core/glyphs.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace headless = platform::headless;

namespace {

// The boxes' attribute: white on blue.
constexpr uint8_t kBoxAttr = ui::Attr(ui::kWhite, ui::kBlue);

// A run of shadow cells in one row. Rows and columns count from 1, as in the box coordinates, so
// {11, 52, 80} covers 29 cells.
struct Span {
  int row, from, to;  // columns, inclusive
};

// A picture of the screen to compare with the headless console. Element 0 of both arrays stays
// unused so that the index is the screen row; within a row, column c sits at index c - 1.
struct Expected {
  std::string text[26];  // rows 1-25
  std::vector<uint8_t> attrs[26];
};

// The screen before each box: dots in light grey on black.
Expected Background() {
  Expected e;
  for (int row = 1; row <= 25; ++row) {
    e.text[row] = std::string(80, '.');
    e.attrs[row] = std::vector<uint8_t>(80, 7);
  }
  return e;
}

// Writes text and attribute together, over what an earlier call left, so the order of calls
// decides what lies on top. Nothing is clipped here: a string reaching past column 80 would index
// outside the row, so the tests pass strings already cut to the visible part.
void Put(Expected& e, int row, int col, const std::string& s, uint8_t attr) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    e.text[row][col - 1 + i] = s[i];
    e.attrs[row][col - 1 + i] = attr;
  }
}

// A shadow changes the attribute to 8 (dark grey on black) and leaves the character, so the
// background's dots must still be there under it. Shading a cell twice does no harm, which lets
// the right and bottom spans overlap at the corner.
void Shade(Expected& e, const Span& span) {
  for (int col = span.from; col <= span.to; ++col) e.attrs[span.row][col - 1] = 8;
}

// A double frame over a cleared area, all in one attribute.
void DoubleFrame(Expected& e, int x1, int y1, int x2, int y2, uint8_t attr) {
  // Columns between the two sides: a box from 10 to 70 has 59, and the two corners bring each row
  // to 61 cells.
  int inner = x2 - x1 - 1;
  namespace g = core::glyph;
  const std::string across = testing_support::Repeat(inner, g::kDoubleHorizontal);
  const std::string side = g::Glyph(g::kDoubleVertical);
  Put(e, y1, x1, g::Glyph(g::kDoubleTopLeft) + across + g::Glyph(g::kDoubleTopRight), attr);
  for (int row = y1 + 1; row < y2; ++row) Put(e, row, x1, side + std::string(inner, ' ') + side, attr);
  Put(e, y2, x1, g::Glyph(g::kDoubleBottomLeft) + across + g::Glyph(g::kDoubleBottomRight), attr);
}

// Compares all 25 rows, not just those of the box, so that a stray write elsewhere on the screen
// fails too. EXPECT rather than ASSERT lets one run report every differing row.
void ExpectScreen(const Expected& e) {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(headless::RowText(row), e.text[row]) << "row " << row;
    EXPECT_EQ(headless::RowAttrs(row), e.attrs[row]) << "row " << row;
  }
}

class BoxTest : public testing_support::UiLayer {
 protected:
  // Also called from inside the tests to begin again between cases: the base class starts a fresh
  // headless console and the layers, then the dots and the colours are put back. The dots make
  // both uncleared cells and unwanted writes visible.
  void SetUp() override {
    testing_support::UiLayer::SetUp();
    for (int row = 1; row <= 25; ++row) ui::PutText(std::string(80, '.'), row, 1, 7);
    ui::SetColors(ui::kWhite, ui::kBlue, ui::kWhite, ui::kBlue);  // standard attribute: kBoxAttr
  }
};

TEST_F(BoxTest, ShadowFollowsTheScreenEdges) {
  struct Case {
    int x1, y1, x2, y2;
    std::string title;
    int title_col;
    // The shadow starts one row below the box's top and two columns in from its left side, and is
    // two columns wide on the right. A right side at column 79 leaves room for one shadow column,
    // at 80 for none; a bottom at row 25 leaves no row for the lower part.
    std::vector<Span> shadow;
  } cases[] = {
      {10, 17, 70, 21, core::glyph::Titled("INITIALIZE"), 34,
       {{18, 71, 72}, {19, 71, 72}, {20, 71, 72}, {21, 71, 72}, {22, 71, 72}, {22, 12, 72}}},
      {3, 10, 76, 18, core::glyph::Titled("Configuration"), 32,
       {{11, 77, 78}, {12, 77, 78}, {13, 77, 78}, {14, 77, 78}, {15, 77, 78}, {16, 77, 78},
        {17, 77, 78}, {18, 77, 78}, {19, 77, 78}, {19, 5, 78}}},
      {50, 5, 80, 10, "", 0, {{11, 52, 80}}},
      {50, 5, 79, 10, "", 0, {{6, 80, 80}, {7, 80, 80}, {8, 80, 80}, {9, 80, 80}, {10, 80, 80}, {11, 80, 80}, {11, 52, 80}}},
      {10, 20, 70, 25, "", 0, {{21, 71, 72}, {22, 71, 72}, {23, 71, 72}, {24, 71, 72}, {25, 71, 72}}},
  };
  for (const Case& c : cases) {
    SetUp();
    ui::DrawBox(c.x1, c.y1, c.x2, c.y2, 130, c.title);
    Expected e = Background();
    DoubleFrame(e, c.x1, c.y1, c.x2, c.y2, kBoxAttr);
    // Put after the frame because the title replaces part of the top edge.
    if (!c.title.empty()) Put(e, c.y1, c.title_col, c.title, kBoxAttr);
    for (const Span& s : c.shadow) Shade(e, s);
    SCOPED_TRACE(testing::Message() << "box " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    ExpectScreen(e);
  }
}

// Cells beyond the screen's left and right edges are not written: nothing
// of the frame, the shadow or the title wraps onto the neighbouring rows.
TEST_F(BoxTest, BoxPastTheScreenEdgesIsClipped) {
  {
    ui::DrawBox(60, 5, 90, 10, 130, "\xB5 A title past the edge \xC6");
    Expected e = Background();
    // Of the 31 columns from 60 to 90, the corner and 20 more fit on the screen; the right side
    // and the shadow beside it fall outside.
    Put(e, 5, 60, "\xC9" + std::string(20, '\xCD'), kBoxAttr);
    for (int row = 6; row <= 9; ++row) Put(e, row, 60, "\xBA" + std::string(20, ' '), kBoxAttr);
    Put(e, 10, 60, "\xC8" + std::string(20, '\xCD'), kBoxAttr);
    Put(e, 5, 63, "\xB5 A title past the", kBoxAttr);  // 18 of its 25 characters, from column 63
    Shade(e, {11, 62, 80});
    SCOPED_TRACE("box 60,5-90,10");
    ExpectScreen(e);
  }
  {
    SetUp();
    // The left side lies in column 0 and is not seen: columns 1 to 9 show the inner part and
    // column 10 the right side. The lower shadow still counts from the box's own left side, so it
    // starts in column 0 + 2.
    ui::DrawBox(0, 5, 10, 8, 130, "");
    Expected e = Background();
    Put(e, 5, 1, std::string(9, '\xCD') + "\xBB", kBoxAttr);
    for (int row = 6; row <= 7; ++row) Put(e, row, 1, std::string(9, ' ') + "\xBA", kBoxAttr);
    Put(e, 8, 1, std::string(9, '\xCD') + "\xBC", kBoxAttr);
    for (int row = 6; row <= 9; ++row) Shade(e, {row, 11, 12});
    Shade(e, {9, 2, 12});
    SCOPED_TRACE("box 0,5-10,8");
    ExpectScreen(e);
  }
}

TEST_F(BoxTest, FrameTypesAndTheFallbackToSingle) {
  struct Case {
    // The low bits choose the frame type and 0x80 adds the shadow. In 143 (0x80 + 15) the type is
    // out of range and the whole style becomes 1, so the shadow goes as well; 0x80 alone is type
    // 0, a blank area that keeps its shadow.
    uint8_t style;
    std::string top, side, bottom;
    bool shadow;
  } cases[] = {
      {1, "\xDA\xC4\xC4\xC4\xBF", "\xB3   \xB3", "\xC0\xC4\xC4\xC4\xD9", false},
      {3, "\xDB\xDF\xDF\xDF\xDB", "\xDB   \xDB", "\xDB\xDC\xDC\xDC\xDB", false},
      {4, "\xD6\xC4\xC4\xC4\xB7", "\xBA   \xBA", "\xD3\xC4\xC4\xC4\xBD", false},
      {5, "\xD5\xCD\xCD\xCD\xB8", "\xB3   \xB3", "\xD4\xCD\xCD\xCD\xBE", false},
      {143, "\xDA\xC4\xC4\xC4\xBF", "\xB3   \xB3", "\xC0\xC4\xC4\xC4\xD9", false},  // type 15: style 1
      {0x80, "     ", "     ", "     ", true},
  };
  for (const Case& c : cases) {
    SetUp();
    ui::DrawBox(20, 5, 24, 7, c.style, "");
    Expected e = Background();
    Put(e, 5, 20, c.top, kBoxAttr);
    Put(e, 6, 20, c.side, kBoxAttr);
    Put(e, 7, 20, c.bottom, kBoxAttr);
    if (c.shadow) {
      for (int row = 6; row <= 8; ++row) Shade(e, {row, 25, 26});
      Shade(e, {8, 22, 26});
    }
    SCOPED_TRACE(testing::Message() << "style " << int(c.style));
    ExpectScreen(e);
  }
}

TEST_F(BoxTest, LongTitlesAreCutAndCentred) {
  std::string letters;
  for (int i = 0; i < 200; ++i) letters += static_cast<char>('A' + i % 26);
  struct Case {
    std::size_t length;
    std::size_t shown;
    // The start is x1 + 1 + (inner - length + 1) / 2 in whole numbers. With 29 inner columns, 5
    // letters start at 10 + 1 + 12 = 23 and 28 letters at 10 + 1 + 1 = 12. From 30 letters on the
    // title fills columns 11 to 40, covering the right corner, and the rest is cut.
    int col;
  } cases[] = {{5, 5, 23}, {28, 28, 12}, {29, 29, 11}, {30, 30, 11}, {31, 30, 11}, {200, 30, 11}};
  for (const Case& c : cases) {
    SetUp();
    ui::DrawBox(10, 5, 40, 8, 2, letters.substr(0, c.length));
    SCOPED_TRACE(testing::Message() << "title of " << c.length);
    std::string top = headless::RowText(5);
    EXPECT_EQ(top.substr(c.col - 1, c.shown), letters.substr(0, c.shown));
    // Even the longest title must leave the left corner in column 10 alone.
    EXPECT_EQ(top[9], '\xC9');
    EXPECT_EQ(headless::RowAttrs(5)[c.col - 1], kBoxAttr);
  }
}

TEST_F(BoxTest, ThreeDimensionalEdges) {
  struct Case {
    int fg, bg;
    uint8_t style;
    // The light part is the background's colour with 8 added to it, the dark part is black, both
    // on the box's background: on blue, 16 + 9 = 25 and 16 + 0 = 16. Sunken edges swap the two.
    // Blinking sets 0x80, giving 0x99 and 0x90.
    uint8_t light_part, dark_part;  // top and left, bottom and right
  } cases[] = {
      {15, 1, 34, 25, 16},   // raised
      {15, 1, 18, 16, 25},   // sunken
      {15, 1, 50, 25, 16},   // both: raised wins
      {15, 1, 38, 31, 31},   // frame type 6: plain single frame
      {15, 0, 34, 15, 15},   // black background: no edges
      {0, 7, 34, 0x7F, 0x70},
      {31, 0, 34, 0x8F, 0x8F},  // blinking white on black: still no edges
      {31, 0, 18, 0x8F, 0x8F},
      {31, 1, 34, 0x99, 0x90},  // blinking white on blue: the edges blink too
  };
  for (const Case& c : cases) {
    SetUp();
    ui::SetColors(c.fg, c.bg, c.fg, c.bg);
    // Read after SetColors, since the interior and the title are expected in this case's colours.
    uint8_t standard = ui::StandardAttr();
    ui::DrawBox(20, 5, 30, 9, c.style, "Hi");
    SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " attribute " << int(standard));
    std::vector<uint8_t> top = headless::RowAttrs(5), middle = headless::RowAttrs(7),
                         bottom = headless::RowAttrs(9);
    EXPECT_EQ(top[19], c.light_part);   // top-left corner
    EXPECT_EQ(top[20], c.light_part);   // top edge
    EXPECT_EQ(top[29], c.dark_part);    // top-right corner
    EXPECT_EQ(middle[19], c.light_part);
    EXPECT_EQ(middle[29], c.dark_part);
    EXPECT_EQ(middle[25], standard);    // interior
    // The two mixed corners differ: bottom-left goes with the left side, top-right with the right
    // side.
    EXPECT_EQ(bottom[19], c.light_part);  // bottom-left corner
    EXPECT_EQ(bottom[20], c.dark_part);
    EXPECT_EQ(bottom[29], c.dark_part);
    EXPECT_EQ(top[24], standard);       // title
  }
}

TEST_F(BoxTest, EdgesWithoutFrameTypeDrawNothingButTheArea) {
  // Style 32 asks for raised edges with frame type 0, so there is no frame to colour and the edge
  // cells are blanked like the interior.
  ui::DrawBox(20, 5, 30, 9, 32, "");
  Expected e = Background();
  for (int row = 5; row <= 9; ++row) Put(e, row, 20, std::string(11, ' '), kBoxAttr);
  ExpectScreen(e);
}

TEST_F(BoxTest, AreaStaysWhenClearingIsOff) {
  ui::Boxes.clear_area = false;
  ui::DrawBox(20, 5, 24, 7, 2, "");
  Expected e = Background();
  Put(e, 5, 20, "\xC9\xCD\xCD\xCD\xBB", kBoxAttr);
  // The two sides are put one by one, so columns 21 to 23 of the expected row keep the
  // background's dots in attribute 7.
  Put(e, 6, 20, "\xBA", kBoxAttr);
  Put(e, 6, 24, "\xBA", kBoxAttr);
  Put(e, 7, 20, "\xC8\xCD\xCD\xCD\xBC", kBoxAttr);
  ExpectScreen(e);
}

TEST_F(BoxTest, BoxLeavesConsoleStateAsItWas) {
  // This first box, drawn with the console in its starting state, is the reference for the second
  // one.
  ui::DrawBox(10, 17, 70, 21, 130, "T");
  std::vector<std::string> plain;
  std::vector<std::vector<uint8_t>> plain_attrs;
  for (int row = 1; row <= 25; ++row) {
    plain.push_back(headless::RowText(row));
    plain_attrs.push_back(headless::RowAttrs(row));
  }

  SetUp();
  // The window, attribute and cursor are set to values the box would disturb if it did not restore
  // them. The box lies outside this window and must still land in the same place as the reference.
  platform::SetConsoleWindow(5, 5, 30, 10);
  platform::SetConsoleAttr(0x1E);
  platform::SetCursorPos(7, 12);
  ui::RowFirst = true;
  ui::DrawBox(16, 9, 20, 69, 130, "T");  // the same box, row then column from 0
  EXPECT_TRUE(ui::RowFirst);
  ui::RowFirst = false;
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(headless::RowText(row), plain[row - 1]) << "row " << row;
    EXPECT_EQ(headless::RowAttrs(row), plain_attrs[row - 1]) << "row " << row;
  }
  int left, top, right, bottom;
  platform::GetConsoleWindow(left, top, right, bottom);
  EXPECT_EQ(left, 5);
  EXPECT_EQ(top, 5);
  EXPECT_EQ(right, 30);
  EXPECT_EQ(bottom, 10);
  EXPECT_EQ(platform::ConsoleAttr(), 0x1E);
  // SetCursorPos counts from 0 and the headless console reports from 1, so 7 and 12 come back as 8
  // and 13.
  EXPECT_EQ(headless::CursorRow(), 8);
  EXPECT_EQ(headless::CursorCol(), 13);
}

// The screen at each pause, as the terminal would show it then.
std::vector<Expected> shown_frames;
// Hooked into the headless console's delay, it copies the screen at the moment the animation
// pauses. Frames pile up in shown_frames, so a test must clear it before each box.
void RecordFrame(unsigned) {
  Expected frame;
  for (int row = 1; row <= 25; ++row) {
    frame.text[row] = headless::RowText(row);
    frame.attrs[row] = headless::RowAttrs(row);
  }
  shown_frames.push_back(frame);
}

// The background with one box of style 130 and a one-letter title, its
// shadow two columns wide.
Expected BoxPicture(int x1, int y1, int x2, int y2, const std::string& title) {
  Expected e = Background();
  DoubleFrame(e, x1, y1, x2, y2, kBoxAttr);
  // Centres one letter: for 10 to 70 that is 10 + 1 + 59 / 2 = column 40. Longer titles need the
  // length taken into account, and the shadow needs x2 + 2 and y2 + 1 to be on the screen, as
  // nothing is clipped.
  Put(e, y1, x1 + 1 + (x2 - x1 - 1) / 2, title, kBoxAttr);
  for (int row = y1 + 1; row <= y2 + 1; ++row) Shade(e, {row, x2 + 1, x2 + 2});
  Shade(e, {y2 + 1, x1 + 2, x2 + 2});
  return e;
}

// Works on two stored pictures, because the live screen has already moved on to the finished box
// when the frames are checked.
void ExpectFrame(const Expected& got, const Expected& want) {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(got.text[row], want.text[row]) << "row " << row;
    EXPECT_EQ(got.attrs[row], want.attrs[row]) << "row " << row;
  }
}

TEST_F(BoxTest, GrowingAnimationEndsOnTheSameBox) {
  ui::DrawBox(10, 17, 70, 21, 130, "T");
  std::vector<std::string> plain;
  for (int row = 1; row <= 25; ++row) plain.push_back(headless::RowText(row));
  // The steps from the centre out: a twentieth of the width and the height
  // each, the edges that reached the box held there.
  struct Rect {
    // Step i, from 0, spans columns 37 - 3i to 43 + 3i, as a twentieth of 60 is 3; step 9 thus
    // reaches 10 and 70. The height moves by less than a row a step, so the last frame ends at row
    // 20, and row 21 comes with the finished box.
    int x1, y1, x2, y2;
  } steps[] = {{37, 18, 43, 19}, {34, 18, 46, 19}, {31, 18, 49, 19}, {28, 18, 52, 19}, {25, 18, 55, 19},
               {22, 17, 58, 20}, {19, 17, 61, 20}, {16, 17, 64, 20}, {13, 17, 67, 20}, {10, 17, 70, 20}};

  struct Case {
    uint8_t mode;
    uint8_t style;
    // Style 194 is 130 + 64. Mode 0 grows without the 64 bit, mode 1 does not grow even with it,
    // and mode 2 follows it.
    bool grows;
  } cases[] = {{0, 130, true}, {1, 194, false}, {2, 194, true}, {2, 130, false}};
  for (const Case& c : cases) {
    SetUp();
    ui::Boxes.explode_mode = c.mode;
    ui::Boxes.explode_delay = 1000;  // 18 ticks a step on the headless clock
    // Starting from 0 makes the later tick count the time spent in this box's pauses alone.
    headless::SetTicks(0);
    shown_frames.clear();
    headless::OnDelay(RecordFrame);
    ui::DrawBox(10, 17, 70, 21, c.style, "T");
    // Unhooked before the checks so that no later pause adds a frame.
    headless::OnDelay(nullptr);
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " style " << int(c.style));
    uint32_t ticks = platform::Ticks();
    if (c.grows) {
      EXPECT_GT(ticks, 0u);
      EXPECT_EQ(ticks % 18, 0u);
      EXPECT_LE(ticks / 18, 21u);
      // One frame shown before each pause, each a whole box with its shadow.
      ASSERT_EQ(shown_frames.size(), std::size(steps));
      EXPECT_EQ(ticks, 18u * std::size(steps));
      for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Rect& r = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << ": " << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2);
        ExpectFrame(shown_frames[i], BoxPicture(r.x1, r.y1, r.x2, r.y2, "T"));
      }
    } else {
      EXPECT_EQ(ticks, 0u);
      EXPECT_TRUE(shown_frames.empty());
    }
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(headless::RowText(row), plain[row - 1]) << "row " << row;
    // Row 22, column 12 is the first cell of the lower shadow, which the text comparison above
    // cannot see.
    EXPECT_EQ(headless::RowAttrs(22)[11], 8);
  }
}

}  // namespace
