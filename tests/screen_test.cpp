/*
 * Drives the screen functions of the ui layer on the headless console and checks what they leave
 * in the cells, the attributes and the cursor. Most tests write through SayAt, PaintAttr or
 * ClearToEol and then read back a row: Row gives the text without its trailing blanks, RowText the
 * full 80 columns, RowAttrs one attribute per column counted from 0. The global modes RowFirst and
 * InsertMode, and a narrowed console window, are put back inside the test that changes them. The
 * last test checks case mapping, which depends on the national style.
 */
#include <gtest/gtest.h>

#include "toolkit_fixture.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace {

using platform::headless::CellAt;
using platform::headless::CursorCol;
using platform::headless::CursorRow;
using platform::headless::RowAttrs;
using platform::headless::RowText;
using testing_support::ExitStatusOf;
using testing_support::Repeat;
using testing_support::Row;

class Screen : public testing_support::UiLayer {};

// An attribute is the foreground's low four bits, plus 16 times the background's low three, plus
// 128 when the foreground has its 16 bit. So 4 on 15 gives 4 + 16 * 7 = 116, and 20 on 0 gives 4 +
// 128 = 132.
TEST_F(Screen, SetColorsBuildsAttributes) {
  struct Case {
    int sf, sb, ef, eb;
    uint8_t standard, enhanced;
  } cases[] = {
      {15, 1, 15, 1, 31, 31},    {4, 15, 4, 15, 116, 116}, {1, 15, 14, 2, 113, 46},
      {20, 0, 7, 0, 132, 7},     {9, 15, 9, 15, 121, 121}, {31, 9, 0, 7, 143 + 16, 112},
  };
  for (const Case& c : cases) {
    ui::SetColors(c.sf, c.sb, c.ef, c.eb);
    EXPECT_EQ(ui::StandardAttr(), c.standard) << c.sf << "," << c.sb;
    EXPECT_EQ(ui::EnhancedAttr(), c.enhanced) << c.ef << "," << c.eb;
    EXPECT_EQ(platform::ConsoleAttr(), c.standard);
  }
  int sf, sb, ef, eb;
  ui::SetColors(20, 3, 14, 2);
  ui::GetColors(sf, sb, ef, eb);
  EXPECT_EQ(sf, 4);
  EXPECT_EQ(sb, 8 + 3);  // the blink bit comes back with the background
  EXPECT_EQ(ef, 14);
  EXPECT_EQ(eb, 2);
}

TEST_F(Screen, PaintAttrKeepsCharactersAndNeverBlinksFromHighForegrounds) {
  ui::SayAt(1, 3, "abcdef");
  // Columns 2 to 4 change, which are indexes 1 to 3 of the attributes. The 16 bit of foreground 20
  // is dropped here, where SetColors would turn it into blinking.
  ui::PaintAttr(2, 3, 3, 20, 9);
  EXPECT_EQ(Row(3), "abcdef");
  std::vector<uint8_t> attrs = RowAttrs(3);
  EXPECT_EQ(attrs[0], 7);
  EXPECT_EQ(attrs[1], 4 + 16 * 1);
  EXPECT_EQ(attrs[3], 4 + 16 * 1);
  EXPECT_EQ(attrs[4], 7);
  // A foreground that carries the 128 bit itself does blink.
  ui::PaintAttr(1, 3, 1, 14 + 128, 0);
  EXPECT_EQ(RowAttrs(3)[0], 14 + 128);
}

TEST_F(Screen, SayAtWritesInStandardAttributeAndMovesCursor) {
  ui::SetColors(4, 15, 4, 15);
  ui::SayAt(21, 25, "-- Loading...");
  EXPECT_EQ(RowText(25).substr(20, 13), "-- Loading...");
  EXPECT_EQ(RowAttrs(25)[20], 116);
  EXPECT_EQ(RowAttrs(25)[33], 7);
  // The 13 characters start at column 21, so the cursor ends at 21 + 13 = 34.
  EXPECT_EQ(CursorCol(), 34);
  EXPECT_EQ(CursorRow(), 25);

  ui::SayAt(5, 0, "top");  // row 0 is row 1
  EXPECT_EQ(RowText(1).substr(4, 3), "top");
  EXPECT_EQ(CursorCol(), 8);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(Screen, LongTextWrapsAndCursorStaysOutsideWindow) {
  ui::SayAt(10, 10, "x");
  ui::SayAt(1, 4, std::string(90, 'w'));
  EXPECT_EQ(RowText(4), std::string(80, 'w'));
  EXPECT_EQ(Row(5), std::string(10, 'w'));
  EXPECT_EQ(CursorCol(), 11);  // column 91 is outside the window
  EXPECT_EQ(CursorRow(), 10);

  ui::SayAt(75, 25, std::string(10, 'z'));  // nothing beyond the last cell
  EXPECT_EQ(RowText(25).substr(74), std::string(6, 'z'));
}

// In this mode the arguments are row then column, both counted from 0, and are clamped to the
// screen. (4, 85) becomes row 5 and column 86, cut to 80; (40, 2) becomes row 41, cut to 25, and
// column 3.
TEST_F(Screen, RowFirstModeConvertsAndClamps) {
  ui::RowFirst = true;
  ui::SayAt(0, 0, "A");
  ui::SayAt(4, 85, "B");
  ui::SayAt(40, 2, "C");
  ui::RowFirst = false;
  EXPECT_EQ(CellAt(1, 1).ch, 'A');
  EXPECT_EQ(CellAt(80, 5).ch, 'B');
  EXPECT_EQ(CellAt(3, 25).ch, 'C');
}

TEST_F(Screen, PositionsAreRelativeToTheTextWindow) {
  ui::SayAt(1, 6, std::string(80, '#'));
  platform::SetConsoleWindow(11, 6, 40, 12);
  // Column 2, row 3 of a window whose corner is at (11, 6) is screen column 12, row 8.
  ui::SayAt(2, 3, "in");
  ui::ClearToEol(1, 1);
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_EQ(CursorCol(), 11);
  platform::SetConsoleWindow(1, 1, 80, 25);
  EXPECT_EQ(RowText(8).substr(11, 2), "in");
  // The clear stops at the window's edges: columns 11 to 40 are blank, while columns 10 and 41
  // keep their marks.
  EXPECT_EQ(RowText(6).substr(9, 32), "#" + std::string(30, ' ') + "#");
}

TEST_F(Screen, ClearToEolBlanksToTheRightEdge) {
  ui::SayAt(1, 25, std::string(80, '#'));
  ui::SetColors(9, 15, 9, 15);
  ui::ClearToEol(1, 25);
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(RowAttrs(25), std::vector<uint8_t>(80, 121));
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 25);

  ui::SayAt(1, 3, std::string(80, '#'));
  ui::ClearToEol(71, 3);
  EXPECT_EQ(RowText(3), std::string(70, '#') + std::string(10, ' '));
}

TEST_F(Screen, ColorStackRestoresAllFourAttributes) {
  ui::SetColors(15, 1, 14, 2);
  ui::SetSelectedAttr(79);
  ui::PushColors();
  ui::SetColors(4, 15, 4, 15);
  ui::SetSelectedAttr(0);
  // A console attribute that matches neither colour pair shows that PopColors sets it again, to
  // the standard 31.
  platform::SetConsoleAttr(14);
  ui::PopColors();
  EXPECT_EQ(ui::StandardAttr(), 31);
  EXPECT_EQ(ui::EnhancedAttr(), 46);
  EXPECT_EQ(ui::SelectedAttr(), 79);
  EXPECT_EQ(platform::ConsoleAttr(), 31);
}

TEST_F(Screen, PopColorsOnEmptyStackEndsOnFatalErrorScreen) {
  EXPECT_EQ(ExitStatusOf([] { ui::PopColors(); }), 228);
  EXPECT_EQ(Row(3), "Error # 228 (Unbalanced Push/Pop operation )");
  EXPECT_EQ(Row(4), "Empty Colors Stack [PopColors]");
}

TEST_F(Screen, PushColorsWithoutMemoryReports217) {
  errors::TrapErrors = false;
  platform::headless::SetLargestFreeBlock(4);
  ui::PushColors();
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[PushColors]");
  // Cleared so that the 228 below can come from PopColors alone; it proves that the failed push
  // left no entry behind.
  errors::ErrorCode = 0;
  ui::PopColors();  // nothing was pushed
  EXPECT_EQ(errors::ErrorCode, 228);
}

TEST_F(Screen, CursorShapes) {
  ui::CursorOn();
  EXPECT_TRUE(ui::CursorVisible());
  uint8_t start, end;
  platform::GetCursorShape(start, end);
  EXPECT_EQ(start, 6);
  ui::InsertMode = true;
  ui::CursorOn();
  platform::GetCursorShape(start, end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 7);
  ui::InsertMode = false;
  ui::CursorOff();
  EXPECT_FALSE(ui::CursorVisible());
  EXPECT_TRUE(platform::headless::CursorHidden());
  EXPECT_EQ(ui::ScreenRows(), 25);
}

TEST_F(Screen, CaseMapping) {
  struct Case {
    uint8_t lower, upper;
  } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {129, 154}, {130, 144}, {132, 142}, {134, 143},
               {135, 128}, {145, 146}, {148, 153}, {164, 165}};
  for (const Case& c : pairs) {
    EXPECT_EQ(ui::UpperChar(c.lower), c.upper) << int(c.lower);
    EXPECT_EQ(ui::LowerString(std::string(1, char(c.upper))), std::string(1, char(c.lower)));
  }
  // Characters without an upper-case partner come back unchanged.
  EXPECT_EQ(ui::UpperChar(225), 225);
  EXPECT_EQ(ui::UpperChar('1'), '1');
  // '@' and '[' stand directly before 'A' and after 'Z', so they catch a range that is one too
  // wide.
  EXPECT_EQ(ui::LowerString("@[AB]"), "@[ab]");

  std::string strasse = std::string("stra") + char(225) + "e";
  EXPECT_EQ(ui::UpperString(strasse), std::string("STRA") + char(225) + "E");
  errors::SetNationalStyle(5);
  EXPECT_EQ(ui::UpperString(strasse), "STRASSE");
  // Under style 5 character 225 becomes two letters, so 255 of them would need 510; the result is
  // cut at 255.
  EXPECT_EQ(ui::UpperString(std::string(255, char(225))).size(), 255u);
}

}  // namespace
