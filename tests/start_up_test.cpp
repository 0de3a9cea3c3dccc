// Each layer's start-up resets everything the layer owns, so that a second
// start (a test after another, a program run after a failed one) begins
// from the same state as the first.
#include <gtest/gtest.h>

#include "toolkit_fixture.h"

namespace {

namespace headless = platform::headless;

TEST(StartUp, CoreInstallsTheFoundStylesConventionsBeforeFormEntryStarts) {
  struct Case {
    int country;
    uint8_t style;
    char yes, point;
    const char* accepted;
  } cases[] = {{1, 0, 'Y', '.', "FNTYfnty"}, {49, 5, 'J', ',', "FJNRfjnr"}, {39, 3, 'S', ',', "INSVinsv"}};
  for (const Case& c : cases) {
    headless::Start();
    errors::SetNationalStyle(4);  // left behind by an earlier run
    headless::SetCountryCode(c.country);
    testing_support::StartErrors();
    const errors::NationalConventions& n = errors::National();
    EXPECT_EQ(n.style, c.style) << c.country;
    EXPECT_EQ(n.date_style, c.style) << c.country;
    EXPECT_EQ(n.yes_letter, c.yes) << c.country;
    EXPECT_EQ(n.decimal_point, c.point) << c.country;
    EXPECT_EQ(n.accepted_letters, c.accepted) << c.country;
  }
}

TEST(StartUp, CoreClearsTheErrorStateAndMouseFlags) {
  headless::Start();
  errors::ErrorCode = 217;
  errors::ErrorMessage = "left over";
  errors::TrapErrors = false;
  errors::MouseUse = false;
  errors::MousePresent = true;
  testing_support::StartErrors();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(errors::ErrorMessage, "");
  EXPECT_TRUE(errors::TrapErrors);
  EXPECT_TRUE(errors::MouseUse);
  EXPECT_FALSE(errors::MousePresent);  // no driver answered this time
}

TEST(StartUp, FormEntryStartsInOverwriteModeWithItsOptions) {
  headless::Start();
  testing_support::StartUi();
  ui::InsertMode = true;
  forms::EscapeOn();
  forms::RangeMessagesOff();
  forms::Options.erase_after_reading = false;
  forms::InitGets();
  EXPECT_FALSE(ui::InsertMode);
  EXPECT_FALSE(forms::Options.escape_exit);
  EXPECT_TRUE(forms::Options.range_messages);
  EXPECT_TRUE(forms::Options.erase_after_reading);
  ui::CursorOn();
  uint8_t start, end;
  platform::GetCursorShape(start, end);
  EXPECT_EQ(start, 6);  // the normal shape, not the insert one
}

TEST(StartUp, ProgramStartForgetsWhatWasRead) {
  headless::Start();
  app::version_record.num = table::Real48::FromDouble(2.5);
  app::settings_record.progpath = "C:\\BBS\\";
  app::AddFieldDef("NAME", 'C', 10, 0);
  testing_support::StartProgram();
  EXPECT_EQ(app::version_record.num.ToDouble(), 0.0);
  EXPECT_EQ(app::settings_record.progpath.length, 0);
  EXPECT_EQ(app::field_def_count, 0);
  app::ShowTitleLine();
  EXPECT_EQ(testing_support::Row(25), "RQCFG            -- by Ned Tarrow");
}

}  // namespace
