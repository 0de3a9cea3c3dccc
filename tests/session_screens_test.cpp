// The recorded session: every screen it promises, in order, and a few of
// them checked for what they show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_screens.h"

namespace {

using testing_support::RecordedScreen;
using testing_support::ScreenRow;

// Returns the first screen whose name is exactly the one given, so "area list" does not match
// "area list, End". The reference points into the caller's vector, which must outlive it. A
// missing name throws, which fails the test.
const RecordedScreen& Find(const std::vector<RecordedScreen>& screens, const std::string& what) {
  for (const RecordedScreen& s : screens)
    if (s.what == what) return s;
  throw std::runtime_error("no screen \"" + what + "\"");
}

TEST(SessionScreens, EveryScreenInTheOrderShown) {
  const std::vector<RecordedScreen> screens = testing_support::RecordSessionScreens();
  std::vector<std::string> names;
  for (const RecordedScreen& s : screens) {
    names.push_back(s.what);
    EXPECT_EQ(s.cells.size(), static_cast<std::size_t>(platform::kCells)) << s.what;
  }
  // Comparing the whole list catches a screen that is missing, extra or out of order. The
  // INITIALIZE names are built from text read off the box itself, so those three also check the
  // messages drawn; the others are the script's labels.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "INITIALIZE: Creating HELP directory...",
                       "INITIALIZE: Creating _VER.DBF...",
                       "INITIALIZE: Creating _GSET.DBF...",
                       "form",
                       "area list",
                       "area list, End",
                       "area list, Home",
                       "area list, bar moved",
                       "directory list",
                       "directory list, End",
                       "directory list, Home",
                       "directory list, bar moved",
                       "directory list, bar on its last line",
                       "directory list, scrolled on by 1",
                       "directory list, scrolled on by 2",
                       "directory list, scrolled on by 3",
                       "directory list, scrolled on by 4",
                       "directory list, scrolled back by 1",
                       "directory list, scrolled back by 2",
                       "directory list, scrolled back by 3",
                       "directory list, PgDn",
                       "form after the list",
                       "typed character",
                       "save prompt",
                       "closing banner",
                       "fatal-error screen",
                   }));
}

TEST(SessionScreens, WhatSomeScreensShow) {
  const std::vector<RecordedScreen> screens = testing_support::RecordSessionScreens();

  // The INITIALIZE box, its title in the top edge.
  const RecordedScreen& box = Find(screens, "INITIALIZE: Creating _VER.DBF...");
  // Rows and columns count from 0. The 61 characters are a corner, 23 lines, a bracket, the
  // title's 12 with its blanks, a bracket, 22 lines and a corner.
  EXPECT_EQ(ScreenRow(box, 16).substr(9, 61),
            "\xC9" + std::string(23, '\xCD') + "\xB5 INITIALIZE \xC6" + std::string(22, '\xCD') + "\xBB");

  // The area list in its box, the bar on the first area, then on the second.
  const RecordedScreen& list = Find(screens, "area list");
  const RecordedScreen& moved = Find(screens, "area list, bar moved");
  EXPECT_NE(ScreenRow(list, 1).find(" Area List "), std::string::npos);
  EXPECT_EQ(ScreenRow(list, 2).substr(60, 7), "UPLOADS");
  EXPECT_EQ(ScreenRow(list, 3).substr(60, 7), "ARCHIVE");
  // Column 60 holds the first letter of the area's name, so its attribute tells whether the bar
  // lies on that row.
  const auto attr = [](const RecordedScreen& s, int row) { return s.cells[static_cast<std::size_t>(row * platform::kColumns + 60)].attr; };
  // The colours are compared with each other, not with fixed values. If both rows looked alike,
  // the two swapped comparisons below would pass with no bar drawn at all.
  EXPECT_NE(attr(list, 2), attr(list, 3));
  EXPECT_EQ(attr(moved, 2), attr(list, 3));
  EXPECT_EQ(attr(moved, 3), attr(list, 2));

  // Scrolled on by one row: every line of the list one row higher.
  const RecordedScreen& last_line = Find(screens, "directory list, bar on its last line");
  const RecordedScreen& scrolled = Find(screens, "directory list, scrolled on by 1");
  EXPECT_EQ(ScreenRow(last_line, 2).substr(20, 32), "  1 - ARCHIVED DIRECTORY NUMBER ");
  // The list fills rows 2 to 21. Row 21 has no row below it to compare with, so the entry that
  // came into view, 21, is checked by itself afterwards.
  for (int row = 2; row <= 20; ++row)
    EXPECT_EQ(ScreenRow(scrolled, row).substr(21, 54), ScreenRow(last_line, row + 1).substr(21, 54)) << row;
  EXPECT_EQ(ScreenRow(scrolled, 21).substr(20, 34), " 21 - ARCHIVED DIRECTORY NUMBER 21");

  // The closing banner, the cursor below it; the fatal-error screen.
  const RecordedScreen& banner = Find(screens, "closing banner");
  EXPECT_NE(ScreenRow(banner, 12).find("Thank you for using RQCFG."), std::string::npos);
  EXPECT_EQ(banner.row, 14);
  EXPECT_EQ(banner.col, 0);
  const RecordedScreen& fatal = Find(screens, "fatal-error screen");
  EXPECT_EQ(ScreenRow(fatal, 1).substr(0, 15), "Program halted.");
  EXPECT_EQ(ScreenRow(fatal, 3).substr(0, 30), "Empty Colors Stack [PopColors]");
  // FatalScreen filled the screen with this shade before the error, so finding it here shows that
  // the message did not clear the whole screen.
  EXPECT_EQ(ScreenRow(fatal, 6), std::string(80, '\xB0'));
}

}  // namespace
