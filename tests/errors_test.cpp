/*
 * Raises errors on the headless console and reads back the exit status, the rows and colours of
 * the report and the cursor, then checks how a country code selects the national style.
 * ExitStatusOf runs a lambda that may end the program and gives its status, or -1 when the lambda
 * simply returned, so the screen can be examined afterwards. The error code, the message, the
 * trapping and pause switches and the national style are shared state. Cases that need a clean
 * screen therefore start the console again first and the layers on top of it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "errors_internal.h"
#include "toolkit_fixture.h"

namespace {

using platform::headless::CursorCol;
using platform::headless::CursorRow;
using platform::headless::RowAttrs;
using testing_support::ExitStatusOf;
using testing_support::Row;

class FatalErrorScreen : public testing_support::ErrorsLayer {};

// The report covers the top six rows whatever the cursor row was: a blank row, three rows of text,
// the minus signs and another blank row. Everything from row 7 down keeps its text, and the cursor
// ends on row 7, the first one below the report.
TEST_F(FatalErrorScreen, OneLineMessage) {
  for (int r = 1; r <= 25; ++r) {
    platform::ConsoleGotoXY(1, r);
    platform::ConsoleWrite("row " + std::to_string(r));
  }
  platform::ConsoleGotoXY(30, 12);  // cursor in the middle of the screen
  int status = ExitStatusOf([] { errors::RaiseError(228, "Empty Colors Stack [PopColors]"); });
  EXPECT_EQ(status, 228);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "Program halted.");
  EXPECT_EQ(Row(3), "Error # 228 (Unbalanced Push/Pop operation )");
  EXPECT_EQ(Row(4), "Empty Colors Stack [PopColors]");
  EXPECT_EQ(Row(5), std::string(80, '-'));
  EXPECT_EQ(Row(6), "");
  EXPECT_EQ(Row(7), "row 7");
  EXPECT_EQ(Row(25), "row 25");
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(RowAttrs(r), std::vector<uint8_t>(80, 14)) << r;
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(errors::ErrorMessage, "");  // taken by the screen
}

TEST_F(FatalErrorScreen, TwoLineMessageMakesTheAreaOneRowTaller) {
  int status = ExitStatusOf([] { errors::RaiseError(1300, "Table damaged\n[OpenDbf]"); });
  // An exit status holds one byte: 1300 is 5 * 256 + 20, so the program ends with 20 while the
  // screen still shows the full code.
  EXPECT_EQ(status, 1300 % 256);
  EXPECT_EQ(Row(3), "Error # 1300 (File format not supported)");
  EXPECT_EQ(Row(4), "Table damaged");
  EXPECT_EQ(Row(5), "[OpenDbf]");
  EXPECT_EQ(Row(6), std::string(80, '-'));
  // The extra message row pushes the minus signs to row 6, so the coloured area now ends with the
  // blank row 7 and the cursor goes to row 8.
  EXPECT_EQ(RowAttrs(7)[0], 14);
  EXPECT_EQ(CursorRow(), 8);
}

// The picture must not scroll, even when the cursor stands on the last row of the screen or of a
// smaller window, where a line end would push the rows up.
TEST_F(FatalErrorScreen, PictureBelowTheReportStaysWhereverTheCursorWas) {
  struct Case {
    int left, top, right, bottom;  // the text window in force
    int col, row;                  // the cursor, inside that window
  } cases[] = {
      {1, 1, 80, 25, 1, 25},   // where the loading line leaves it
      {1, 1, 80, 25, 80, 25},
      {1, 1, 80, 25, 1, 1},
      {1, 1, 80, 25, 30, 12},
      {5, 10, 40, 20, 1, 11},  // the last row of a smaller window
  };
  for (const Case& c : cases) {
    platform::headless::Start();
    app::StartLayers();
    for (int r = 1; r <= 25; ++r) ui::SayAt(1, r, "row " + std::to_string(r));
    // The window is set before the cursor because cursor positions count from the window's corner:
    // in the window of rows 10 to 20, row 11 is screen row 20.
    platform::SetConsoleWindow(c.left, c.top, c.right, c.bottom);
    platform::ConsoleGotoXY(c.col, c.row);
    SCOPED_TRACE(testing::Message() << "window " << c.left << "," << c.top << "-" << c.right << ","
                                    << c.bottom << " cursor " << c.col << "," << c.row);
    EXPECT_EQ(ExitStatusOf([] { errors::RaiseError(228, "Empty Colors Stack [PopColors]"); }), 228);
    EXPECT_EQ(Row(2), "Program halted.");
    EXPECT_EQ(Row(5), std::string(80, '-'));
    for (int r = 7; r <= 25; ++r) EXPECT_EQ(Row(r), "row " + std::to_string(r));
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorCol(), 1);
  }
}

// Lines longer than the screen is wide take as many rows as they wrap to,
// the error row included; every part of the report shows.
TEST_F(FatalErrorScreen, LongLinesTakeTheRowsTheyWrapTo) {
  const std::string dashes(80, '-');
  const std::string path = "Cannot open " + std::string(120, 'p') + "/CTL/_GSET.DBF";  // 137 characters
  // This row is 85 characters long, so its last five, "base)", wrap to a second row.
  const std::string memo_row =
      "Error # 1019 (Invalid memo operation: database not open or no memo field in database)";
  struct Case {
    uint16_t code;
    std::string message;
    // A text of exactly 80 characters takes one row and leaves no empty one behind it, while 255
    // characters take four: three full rows and one of 15.
    std::vector<std::string> rows;  // from row 2 to the minus signs
  } cases[] = {
      {228, std::string(100, 'x'),
       {"Program halted.", "Error # 228 (Unbalanced Push/Pop operation )", std::string(80, 'x'),
        std::string(20, 'x'), dashes}},
      {228, std::string(80, 'y'),
       {"Program halted.", "Error # 228 (Unbalanced Push/Pop operation )", std::string(80, 'y'), dashes}},
      {228, path + "\n[USE]",
       {"Program halted.", "Error # 228 (Unbalanced Push/Pop operation )", path.substr(0, 80), path.substr(80),
        "[USE]", dashes}},
      {1019, "[OpenMemo]", {"Program halted.", memo_row.substr(0, 80), memo_row.substr(80), "[OpenMemo]", dashes}},
      {228, std::string(255, 'z'),
       {"Program halted.", "Error # 228 (Unbalanced Push/Pop operation )", std::string(80, 'z'),
        std::string(80, 'z'), std::string(80, 'z'), std::string(15, 'z'), dashes}},
  };
  for (const Case& c : cases) {
    platform::headless::Start();
    app::StartLayers();
    for (int r = 1; r <= 25; ++r) ui::SayAt(1, r, "row " + std::to_string(r));
    ui::SayAt(30, 12, "");
    SCOPED_TRACE(testing::Message() << "error " << c.code << ", message of " << c.message.size());
    ExitStatusOf([&] { errors::RaiseError(c.code, c.message); });
    EXPECT_EQ(Row(1), "");
    // After the loop row stands on the blank row below the minus signs. With 100 x's the five
    // texts fill rows 2 to 6, so row is 7, the coloured area is rows 1 to 7 and the cursor must be
    // on row 8.
    int row = 2;
    for (const std::string& text : c.rows) EXPECT_EQ(Row(row++), text) << "row " << row - 1;
    EXPECT_EQ(Row(row), "") << "the row below the minus signs";
    for (int r = 1; r <= row; ++r) EXPECT_EQ(RowAttrs(r), std::vector<uint8_t>(80, 14)) << r;
    EXPECT_EQ(CursorRow(), row + 1);
    EXPECT_EQ(CursorCol(), 1);
    for (int r = row + 1; r <= 25; ++r) EXPECT_EQ(Row(r), "row " + std::to_string(r));
  }
}

// The status is the low byte of the code, but 255 when that byte is 0. Codes 256, 512 and 1280
// would otherwise end the program with 0, which a shell takes for success.
TEST_F(FatalErrorScreen, ExitStatusIsNeverZero) {
  struct Case {
    uint16_t code;
    int status;
  } cases[] = {{228, 228}, {1300, 20}, {255, 255}, {256, 255}, {512, 255}, {1280, 255}, {1, 1}};
  for (const Case& c : cases) {
    platform::headless::Start();
    app::StartLayers();
    EXPECT_EQ(ExitStatusOf([&] { errors::RaiseError(c.code, "[Test]"); }), c.status) << c.code;
  }
}

// The code is right-aligned in three places, so 7 gets two more blanks in front and 18 one, while
// a four-digit code is simply wider. A code without a meaning of its own shows as undefined.
TEST_F(FatalErrorScreen, CodesAndMeanings) {
  struct Case {
    uint16_t code;
    const char* row;
  } cases[] = {
      {7, "Error #   7 (Undefined error)"},
      {1250, "Error # 1250 (Network Error)"},
      {2, "Error #   2 (File not found)"},
      {101, "Error # 101 (Disk write error (probable cause: Disk Full).)"},
      {227, "Error # 227 (Insufficient disk space )"},
      {18, "Error #  18 (Too many open files)"},
  };
  for (const Case& c : cases) {
    platform::headless::Start();
    errors::InitCore();
    ExitStatusOf([&] { errors::RaiseError(c.code, "[Test]"); });
    EXPECT_EQ(Row(3), c.row);
  }
}

// Neither call ends the program, yet both leave their message behind. Code 0 is no error; with
// trapping off the code is stored for the caller to look at.
TEST_F(FatalErrorScreen, CodeZeroAndTrappingOffReturn) {
  EXPECT_EQ(ExitStatusOf([] { errors::RaiseError(0, "nothing"); }), -1);
  EXPECT_EQ(errors::ErrorMessage, "nothing");
  errors::TrapErrors = false;
  EXPECT_EQ(ExitStatusOf([] { errors::RaiseError(212, std::string(300, 'x')); }), -1);
  EXPECT_EQ(errors::ErrorCode, 212);
  // The message of 300 characters was cut to 255. Taking it also empties the variable, so a second
  // reader finds nothing.
  EXPECT_EQ(errors::TakeErrorMessage().size(), 255u);
  EXPECT_EQ(errors::ErrorMessage, "");
}

// The prompt takes row 5, so the minus signs and the cursor each move down by one row.
TEST_F(FatalErrorScreen, PauseWaitsForAKey) {
  errors::PauseOnError = true;
  platform::headless::PushKey('a');  // typed before: discarded
  platform::headless::PushWait(3);
  platform::headless::PushKey('x');
  EXPECT_EQ(ExitStatusOf([] { errors::RaiseError(217, "[PushColors]"); }), 217);
  EXPECT_EQ(Row(5), "Press any key to continue.");
  EXPECT_EQ(Row(6), std::string(80, '-'));
  EXPECT_EQ(CursorRow(), 8);
  // An empty script proves that the pause went on past the early key and the wait to the x. Had
  // the a ended it, the wait and the x would still be there.
  EXPECT_EQ(platform::headless::ScriptLeft(), 0u);
}

TEST_F(FatalErrorScreen, PauseDiscardsKeysTypedBehindAClick) {
  platform::headless::SetMouseButtons(2);
  platform::MouseReset();
  platform::MouseSetHandler(127, [](uint16_t, uint16_t, int, int) {});
  errors::PauseOnError = true;
  // The click and the key arrive in one read, so the key lies behind a mouse report. Discarding
  // must go on past that report, or the a would end the pause at once.
  platform::headless::BeginRead();  // a click and a key typed before: discarded
  platform::headless::PushMouseReport(2, 1, 0, 0);
  platform::headless::PushKey('a');
  platform::headless::EndRead();
  platform::headless::PushWait(3);
  platform::headless::PushKey('x');
  EXPECT_EQ(ExitStatusOf([] { errors::RaiseError(217, "[PushColors]"); }), 217);
  EXPECT_EQ(platform::headless::ScriptLeft(), 0u);  // the pause took the key typed after
}

TEST_F(FatalErrorScreen, EndOfProgramStepsRunOnceNewestFirst) {
  // Static, so that the lambdas can reach it without a capture; it is cleared because it outlives
  // one run of the test.
  static std::string order;
  order.clear();
  platform::ChainExitStep([] { order += "a"; });
  platform::ChainExitStep([] { order += "b"; });
  ExitStatusOf([] { errors::RaiseError(5, "[x]"); });
  EXPECT_EQ(order, "ba");
  // The steps were used up by the first end of the program, so a second one adds nothing to the
  // order.
  ExitStatusOf([] { platform::Exit(0); });
  EXPECT_EQ(order, "ba");
}

// A variable that is set decides alone, even when it is empty: system code 49 with "" gives style
// 0, not 5. Blanks within it do not count, so " 0 39 " is 39. "049,437" is read as 49, but
// "49,437", with its comma in third place, gives style 0.
TEST(Country, CountryVariableAndSystemCode) {
  struct Case {
    int system;
    const char* env;  // nullptr: unset
    uint8_t style;
  } cases[] = {
      {1, "049", 5},   {1, "049,437", 5}, {1, "49,437", 0}, {1, nullptr, 0},  {0, nullptr, 0},
      {49, nullptr, 5}, {33, nullptr, 4}, {2, nullptr, 7},  {7, nullptr, 8},  {34, nullptr, 6},
      {39, nullptr, 3}, {44, nullptr, 2}, {1, "44", 2},     {49, "", 0},      {1, " 0 39 ", 3},
      {1, "abc", 0},
  };
  for (const Case& c : cases) {
    // The null pointer keeps an unset variable apart from an empty one; only the unset one lets
    // the system code decide.
    std::string env = c.env ? c.env : "";
    EXPECT_EQ(errors::StyleForCountry(c.system, c.env ? &env : nullptr), c.style)
        << c.system << " " << (c.env ? c.env : "(unset)");
  }
}

// The territory gives the code, and what follows a dot or an at sign is ignored. Canada also
// depends on the language: 2 with French, 1 with English. A locale with no territory or an unknown
// one gives 0.
TEST(Country, LocaleTerritories) {
  struct Case {
    const char* locale;
    int code;
  } cases[] = {
      {"de_DE.UTF-8", 49}, {"fr_FR", 33},  {"fr_CA.UTF-8", 2}, {"en_CA", 1},      {"en_GB.UTF-8", 44},
      {"it_IT@euro", 39},  {"es_ES", 34},  {"ru_RU.KOI8-R", 7}, {"en_US.UTF-8", 1}, {"de_AT", 43},
      {"C", 0},            {"POSIX", 0},   {"C.UTF-8", 0},     {"", 0},           {"xx_ZZ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::CountryFromLocale(c.locale), c.code) << c.locale;
}

TEST(Country, CountryVariableDecidesAtStartUp) {
  platform::headless::Start();
  platform::headless::SetCountryCode(1);
  setenv("COUNTRY", "049", 1);
  errors::InitCore();
  // The variable is gone before InitGets runs, so InitCore must have read it already. Removing it
  // also lets the second half of the test fall back on the system code.
  unsetenv("COUNTRY");
  forms::InitGets();
  EXPECT_EQ(errors::National().style, 5);
  EXPECT_EQ(errors::National().decimal_point, ',');
  EXPECT_EQ(errors::National().no_letter, 'N');
  EXPECT_EQ(errors::National().yes_letter, 'J');

  platform::headless::Start();
  platform::headless::SetCountryCode(0);  // the query failed
  errors::InitCore();
  forms::InitGets();
  EXPECT_EQ(errors::National().style, 0);
  EXPECT_EQ(errors::National().decimal_point, '.');
  EXPECT_EQ(errors::National().thousands_separator, ',');
  EXPECT_EQ(errors::National().yes_letter, 'Y');
}

// Styles 1 and 2 share the conventions of style 0, and so does 9, which lies beyond the last
// style, 8. The accepted letters hold both cases of the yes and no letters.
TEST(National, Styles) {
  struct Case {
    uint8_t style;
    char no, yes, point, thousands;
    const char* accepted;
  } cases[] = {
      {0, 'N', 'Y', '.', ',', "FNTYfnty"}, {1, 'N', 'Y', '.', ',', "FNTYfnty"},
      {2, 'N', 'Y', '.', ',', "FNTYfnty"}, {3, 'N', 'S', ',', '.', "INSVinsv"},
      {4, 'N', 'O', ',', '.', "INOVinov"}, {5, 'N', 'J', ',', '.', "FJNRfjnr"},
      {6, 'N', 'S', ',', '.', "FNSVfnsv"}, {7, 'N', 'O', ',', '.', "INOVinov"},
      {9, 'N', 'Y', '.', ',', "FNTYfnty"},
  };
  for (const Case& c : cases) {
    errors::SetNationalStyle(c.style);
    const errors::NationalConventions& n = errors::National();
    EXPECT_EQ(n.no_letter, c.no) << int(c.style);
    EXPECT_EQ(n.yes_letter, c.yes) << int(c.style);
    EXPECT_EQ(n.decimal_point, c.point) << int(c.style);
    EXPECT_EQ(n.thousands_separator, c.thousands) << int(c.style);
    EXPECT_EQ(n.accepted_letters, c.accepted) << int(c.style);
  }
  errors::SetNationalStyle(8);
  // The cast is needed where char is signed, since a letter above 127 would compare as a negative
  // number.
  EXPECT_EQ(uint8_t(errors::National().no_letter), 141);
  EXPECT_EQ(uint8_t(errors::National().yes_letter), 132);
  EXPECT_EQ(errors::National().thousands_separator, ' ');
  EXPECT_EQ(errors::National().accepted_letters, std::string(" Xx\x84\x8d\xa4\xad"));
}

// What an operation that looks at failures itself does with the error state:
// trapping switched off and back, the report taken out and put back whole.
TEST_F(FatalErrorScreen, ReportsAreTakenAndPutBackWhole) {
  // SetTrapping returns the setting it replaces, so a caller can put back what it found: true
  // here, and false at the second call.
  EXPECT_TRUE(errors::SetTrapping(false));
  errors::RaiseError(2, "Failure to open X.DBF [OpenDbf]");
  const errors::Report report = errors::TakeReport();
  EXPECT_EQ(report.code, 2);
  EXPECT_EQ(report.message, "Failure to open X.DBF [OpenDbf]");
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(errors::ErrorMessage, "");
  errors::RestoreReport(report);
  EXPECT_EQ(errors::ErrorCode, 2);
  EXPECT_EQ(errors::ErrorMessage, "Failure to open X.DBF [OpenDbf]");
  // Clearing before an operation leaves the message until it is replaced.
  errors::ClearError();
  // Only the code tells whether an operation failed. After ClearError it is 0 while the old
  // message is still there, so a message alone is no sign of an error.
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(errors::ErrorMessage, "Failure to open X.DBF [OpenDbf]");
  EXPECT_FALSE(errors::SetTrapping(true));
  EXPECT_TRUE(errors::TrapErrors);
  EXPECT_EQ(ExitStatusOf([] { errors::RaiseError(3, "Path"); }), 3);
}

}  // namespace
