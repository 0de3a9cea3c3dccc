// Saving and restoring screen rectangles, and the window stack.
#include <gtest/gtest.h>

#include "toolkit_fixture.h"

#include <algorithm>
#include <vector>

#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace headless = platform::headless;

namespace {

// Copies the live text buffer, so a snapshot keeps its cells while later drawing goes on. The
// tests compare such snapshots.
std::vector<platform::Cell> Screen() {
  const platform::Cell* cells = platform::TextBuffer();
  return std::vector<platform::Cell>(cells, cells + platform::kCells);
}

// The four-iterator std::equal also compares lengths, so snapshots of different sizes count as
// unequal instead of being read past the end.
bool SameCells(const std::vector<platform::Cell>& a, const std::vector<platform::Cell>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](platform::Cell x, platform::Cell y) { return x.ch == y.ch && x.attr == y.attr; });
}

// Every cell a different character and attribute pair.
void FillPattern(int seed) {
  platform::Cell* cells = platform::TextBuffer();
  for (int i = 0; i < platform::kCells; ++i) {
    // Characters run from 33 to 232, so no cell is a space, and repeat every 200 cells; attributes
    // repeat every 256. The pair repeats only after 6400 cells, beyond the 2000 of an 80 by 25
    // screen. With seed 0, cells 0 and 200 both hold character 33, but attributes 0 and 120.
    cells[i] = platform::Cell{static_cast<uint8_t>(33 + (i + seed) % 200), static_cast<uint8_t>((i * 7 + seed) % 256)};
  }
}

// Spoils cells all over the screen, and leaves the colours changed. Style 130 is frame type 2 with
// the shadow bit 128, without the growing bit 64. The loop then overwrites rows 1, 4, 7 and so on
// to 25 across the full width.
void Scribble() {
  ui::SetColors(14, 4, 0, 7);
  ui::DrawBox(2, 2, 79, 24, 130, "\xB5 Scribble \xC6");
  for (int row = 1; row <= 25; row += 3) ui::SayAt(1, row, std::string(80, '#'));
}

class WindowTest : public testing_support::UiLayer {
 protected:
  void SetUp() override {
    testing_support::UiLayer::SetUp();
    // Comes after the base SetUp, so whatever that leaves on the screen is replaced and each test
    // starts from known cells.
    FillPattern(0);
  }
};

TEST_F(WindowTest, PushAndPopRestoreTheWholeScreen) {
  std::vector<platform::Cell> before = Screen();
  ui::PushWindow(1, 1, 80, 25);
  EXPECT_EQ(ui::WindowDepth(), 1);
  Scribble();
  // Proves that the scribble did change the screen; without it the comparison after the pop could
  // pass with nothing restored.
  EXPECT_FALSE(SameCells(Screen(), before));
  ui::PopWindow();
  EXPECT_TRUE(SameCells(Screen(), before));
  EXPECT_EQ(ui::WindowDepth(), 0);
}

TEST_F(WindowTest, NestedWindowsComeBackInReverseOrder) {
  std::vector<platform::Cell> original = Screen();
  ui::PushWindow(1, 1, 80, 25);
  FillPattern(5);
  std::vector<platform::Cell> middle = Screen();
  ui::PushWindow(10, 5, 30, 10);
  Scribble();
  std::vector<platform::Cell> scribbled = Screen();
  ui::PopWindow();
  // Only the rectangle came back; the scribble outside it stays.
  std::vector<platform::Cell> now = Screen();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Cells are stored row by row from 0 while positions count from 1: column 10, row 5 is 4 *
      // 80 + 9 = 329.
      int i = (row - 1) * 80 + col - 1;
      bool inside = col >= 10 && col <= 30 && row >= 5 && row <= 10;
      const platform::Cell& want = inside ? middle[i] : scribbled[i];
      EXPECT_TRUE(now[i].ch == want.ch && now[i].attr == want.attr) << col << "," << row;
    }
  }
  // The outer window was pushed before the second pattern, so its pop must bring back the first
  // pattern and wipe out the scribble left by the inner pop.
  ui::PopWindow();
  EXPECT_TRUE(SameCells(Screen(), original));
}

// A rectangle with its right column left of its left one, or its bottom row
// above its top one, saves nothing but still takes its place on the stack,
// so that every pop undoes its own push.
TEST_F(WindowTest, EmptyRectanglePushesAnEntryOfItsOwn) {
  struct Case {
    int left, top, right, bottom;
  } cases[] = {{30, 10, 20, 12}, {10, 12, 20, 5}, {80, 25, 1, 1}};
  for (const Case& c : cases) {
    // Starts each case from a fresh fixture and pattern, since all cases run inside one test.
    SetUp();
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "-" << c.right << "," << c.bottom);
    std::vector<platform::Cell> original = Screen();
    ui::PushWindow(1, 1, 80, 25);
    ui::PushWindow(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(ui::WindowDepth(), 2);
    Scribble();
    std::vector<platform::Cell> scribbled = Screen();
    ui::PopWindow();  // the empty entry: nothing comes back
    EXPECT_EQ(ui::WindowDepth(), 1);
    EXPECT_TRUE(SameCells(Screen(), scribbled));
    ui::PopWindow();
    EXPECT_EQ(ui::WindowDepth(), 0);
    EXPECT_TRUE(SameCells(Screen(), original));
    // An empty rectangle is a valid push and raises no error.
    EXPECT_EQ(errors::ErrorCode, 0);
  }
}

TEST_F(WindowTest, FillWindowWith255SavesTheTextWindow) {
  platform::SetConsoleWindow(5, 3, 40, 12);
  for (int which = 0; which < 4; ++which) {
    int coords[4] = {1, 1, 1, 1};
    // One coordinate of 255 is enough, in any position: the other three stay 1, yet the whole text
    // window must be taken.
    coords[which] = 255;
    ui::SavedRect rect;
    ui::FillWindow(coords[0], coords[1], coords[2], coords[3], rect);
    SCOPED_TRACE(which);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 3);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 12);
    // Columns 5 to 40 are 36, rows 3 to 12 are 10, at two bytes a cell: 720 bytes.
    EXPECT_EQ(rect.CellsSize(), 36u * 2 * 10);
    // Must stop the test on failure, because the checks below index up to byte 719.
    ASSERT_EQ(rect.cells.size(), 36u * 2 * 10);
    platform::Cell first = headless::CellAt(5, 3), last = headless::CellAt(40, 12);
    EXPECT_EQ(static_cast<uint8_t>(rect.cells[0]), first.ch);
    EXPECT_EQ(static_cast<uint8_t>(rect.cells[1]), first.attr);
    EXPECT_EQ(static_cast<uint8_t>(rect.cells[718]), last.ch);
    EXPECT_EQ(static_cast<uint8_t>(rect.cells[719]), last.attr);
  }
}

TEST_F(WindowTest, RestoreWindowPutsBackOnlyTheRectangle) {
  platform::SetConsoleWindow(5, 3, 40, 12);
  std::vector<platform::Cell> before = Screen();
  ui::SavedRect rect;
  ui::FillWindow(255, 255, 255, 255, rect);
  FillPattern(9);
  std::vector<platform::Cell> scribbled = Screen();
  ui::RestoreWindow(rect);
  std::vector<platform::Cell> now = Screen();
  for (int i = 0; i < platform::kCells; ++i) {
    // The reverse of the usual index sum: cell 164 gives column 164 % 80 + 1 = 5 and row 164 / 80
    // + 1 = 3, the window's top left corner.
    int col = i % 80 + 1, row = i / 80 + 1;
    bool inside = col >= 5 && col <= 40 && row >= 3 && row <= 12;
    const platform::Cell& want = inside ? before[i] : scribbled[i];
    ASSERT_TRUE(now[i].ch == want.ch && now[i].attr == want.attr) << col << "," << row;
  }
  // With keep_cells off, a restore uses up the saved cells, so the same rectangle cannot be
  // restored again.
  EXPECT_TRUE(rect.cells.empty());
  EXPECT_EQ(rect.CellsSize(), 0u);
}

TEST_F(WindowTest, KeepCellsAllowsRestoringTwice) {
  std::vector<platform::Cell> before = Screen();
  ui::SavedRect rect;
  ui::FillWindow(1, 1, 80, 25, rect);
  EXPECT_FALSE(rect.keep_cells);
  rect.keep_cells = true;
  for (int round = 0; round < 2; ++round) {
    // A different seed each round, so the second restore has to write the cells again to pass.
    FillPattern(3 + round);
    ui::RestoreWindow(rect);
    EXPECT_TRUE(SameCells(Screen(), before));
  }
  EXPECT_EQ(rect.CellsSize(), 4000u);
}

TEST_F(WindowTest, RestoreWithoutCellsChangesNothing) {
  std::vector<platform::Cell> before = Screen();
  ui::SavedRect rect;
  // Corners alone describe a full screen, but with no cells behind them there is nothing to write.
  rect.left = 1;
  rect.top = 1;
  rect.right = 80;
  rect.bottom = 25;
  ui::RestoreWindow(rect);
  EXPECT_TRUE(SameCells(Screen(), before));
}

TEST_F(WindowTest, CornersChangedAfterSavingRestoreNoMoreThanWasSaved) {
  // Saved two rows of 20; the caller then makes the rectangle taller and
  // wider. Only whole saved rows come back, and no cell beyond them.
  std::vector<platform::Cell> before = Screen();
  ui::SavedRect rect;
  ui::FillWindow(1, 1, 20, 2, rect);
  FillPattern(5);
  std::vector<platform::Cell> scribbled = Screen();
  // A row of 20 cells takes 40 bytes, so the 80 saved bytes hold two rows however far down the
  // bottom is moved.
  rect.bottom = 25;
  ui::RestoreWindow(rect);
  for (int i = 0; i < platform::kCells; ++i) {
    const bool saved = i % 80 < 20 && i / 80 < 2;
    const platform::Cell& want = saved ? before[i] : scribbled[i];
    ASSERT_TRUE(Screen()[i].ch == want.ch && Screen()[i].attr == want.attr) << i;
  }
  // Saves again, because the restore above used up the cells.
  ui::FillWindow(1, 1, 20, 2, rect);
  rect.right = 80;
  ui::RestoreWindow(rect);  // 80 bytes saved hold no row of 80 cells
  // The cells are dropped even when no whole row could be restored.
  EXPECT_TRUE(rect.cells.empty());
}

TEST_F(WindowTest, RectangleBeyondTheScreenIsClipped) {
  std::vector<platform::Cell> before = Screen();
  ui::SavedRect rect;
  ui::FillWindow(70, 20, 80, 30, rect);
  // Rows 20 to 30 count in full, 11 columns by 11 rows, although the screen ends at row 25. The
  // size is not cut; only rows 20 to 25 are compared below.
  EXPECT_EQ(rect.CellsSize(), 11u * 2 * 11);
  FillPattern(1);
  ui::RestoreWindow(rect);
  for (int row = 20; row <= 25; ++row) {
    for (int col = 70; col <= 80; ++col) {
      int i = (row - 1) * 80 + col - 1;
      EXPECT_EQ(headless::CellAt(col, row).ch, before[i].ch) << col << "," << row;
    }
  }
}

TEST_F(WindowTest, PopWindowOnEmptyStackEndsOnFatalErrorScreen) {
  try {
    ui::PopWindow();
    FAIL() << "the program went on";
  } catch (const headless::ProgramEnded& ended) {
    // The program ends with the error number as its exit status, and the screen checked below is
    // what it leaves behind.
    EXPECT_EQ(ended.status, 218);
  }
  EXPECT_EQ(headless::RowText(2).substr(0, 16), "Program halted. ");
  EXPECT_EQ(headless::RowText(3).substr(0, 40), "Error # 218 (Invalid pointer specified) ");
  EXPECT_EQ(headless::RowText(4).substr(0, 31), "Empty Window Stack [PopWindow] ");
  EXPECT_EQ(headless::RowText(5), std::string(80, '-'));
  EXPECT_EQ(headless::CursorRow(), 7);
}

TEST_F(WindowTest, MemoryShortageLeavesTheStackUnchanged) {
  // With trapping off an error is recorded and control returns, so the loop can look at the stack
  // afterwards.
  errors::TrapErrors = false;
  struct Case {
    std::size_t free_block;
    const char* message;
  } cases[] = {
      {3999, "Insufficient Memory  [PushWindow/FillWindow]"},
      {4, "Insufficient Memory [PushWindow]"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the 217 of the case before cannot satisfy the check.
    errors::ErrorCode = 0;
    headless::SetLargestFreeBlock(c.free_block);
    ui::PushWindow(1, 1, 80, 25);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(errors::ErrorCode, 217);
    EXPECT_EQ(errors::ErrorMessage, c.message);
    EXPECT_EQ(ui::WindowDepth(), 0);
  }
  // Exactly enough for the cells: the push now succeeds, which also shows that the failed ones
  // left the stack usable.
  headless::SetLargestFreeBlock(4000);
  errors::ErrorCode = 0;
  ui::PushWindow(1, 1, 80, 25);
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(ui::WindowDepth(), 1);
}

TEST_F(WindowTest, FillWindowWithoutMemoryLeavesNoCells) {
  errors::TrapErrors = false;
  headless::SetLargestFreeBlock(10);
  ui::SavedRect rect;
  ui::FillWindow(1, 1, 3, 2, rect);  // 12 bytes
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_TRUE(rect.cells.empty());
  EXPECT_EQ(rect.CellsSize(), 0u);
}

}  // namespace

namespace {

TEST_F(WindowTest, AnEntryTakenOffFromUnderAnother) {
  std::vector<platform::Cell> before = Screen();
  EXPECT_EQ(ui::TopWindowEntry(), 0u);
  ui::PushWindow(10, 5, 30, 10);
  // Taken right after the push, while the box's entry is still the newest.
  unsigned box = ui::TopWindowEntry();
  EXPECT_NE(box, 0u);
  ui::SetColors(14, 4, 0, 7);
  // Style 2 has no shadow, so the box stays inside the rectangle saved for it.
  ui::DrawBox(10, 5, 30, 10, 2, "");
  std::vector<platform::Cell> with_box = Screen();
  // The owner of the box's entry takes it off after another window was
  // pushed and written on, once over the box.
  ui::PushWindow(1, 1, 80, 25);
  EXPECT_NE(ui::TopWindowEntry(), box);
  ui::SayAt(12, 7, "over");
  ui::SayAt(1, 20, "elsewhere");
  std::vector<platform::Cell> expected = before;
  const platform::Cell* cells = platform::TextBuffer();
  // The expected screen is the one before the box plus the later writing. Those cells are copied
  // from the live buffer before the entry comes off: "over" at columns 12 to 15 of row 7,
  // "elsewhere" at columns 1 to 9 of row 20.
  for (int col = 12; col <= 15; ++col) expected[6 * 80 + col - 1] = cells[6 * 80 + col - 1];
  for (int col = 1; col <= 9; ++col) expected[19 * 80 + col - 1] = cells[19 * 80 + col - 1];
  ui::PopWindowEntry(box);
  EXPECT_EQ(ui::WindowDepth(), 1);
  EXPECT_TRUE(SameCells(Screen(), expected));
  // The window pushed after it brings back its screen without the box.
  ui::PopWindow();
  EXPECT_EQ(ui::WindowDepth(), 0);
  // The second window was pushed with the box on the screen, so its saved cells held the box.
  // Taking the box's entry off must also have corrected those cells, or this pop would draw the
  // box again.
  EXPECT_TRUE(SameCells(Screen(), before));
  EXPECT_FALSE(SameCells(with_box, before));
  // An entry no longer on the stack, and 0, are left alone.
  errors::TrapErrors = false;
  errors::ErrorCode = 0;
  ui::PushWindow(1, 1, 80, 25);
  // The old number must not match the window just pushed, or that window would come off instead.
  ui::PopWindowEntry(box);
  ui::PopWindowEntry(0);
  EXPECT_EQ(ui::WindowDepth(), 1);
  EXPECT_EQ(errors::ErrorCode, 0);
  // The newest entry comes off as PopWindow takes it.
  Scribble();
  ui::PopWindowEntry(ui::TopWindowEntry());
  EXPECT_EQ(ui::WindowDepth(), 0);
  EXPECT_TRUE(SameCells(Screen(), before));
}

}  // namespace
