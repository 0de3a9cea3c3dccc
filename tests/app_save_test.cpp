// YES when the settings cannot be written: a settings table that may only be
// read, a facility directory removed while the form is up. The operator is
// told in a box and the form comes back with the edits; nothing ends on the
// fatal-error screen, and a save after the cause was put right goes through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_internal.h"
#include "core/glyphs.h"
#include "forms/forms.h"
#include "platform/keys.h"
#include "product_support.h"
#include "scratch_dir.h"
#include "table/table.h"
#include "table_support.h"
#include "toolkit_fixture.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using testing_support::ReadBytes;

std::string screen;
void TakeScreen() {
  screen.clear();
  for (int r = 1; r <= 25; ++r) screen += headless::RowText(r) + "\n";
}

class Save : public testing_support::ProgramLayers {
 protected:
  void SetUp() override {
    testing_support::ProgramLayers::SetUp();
    app::LoadAndInitialize();
    app::ShowTitleLine();
    errors::MouseUse = false;
    ASSERT_TRUE(testing_support::MakeProduct(
        "", {{"UTILS", "Utilities", {{"DATA1", "D:\\DATA1\\", "Files on DATA1", "DATA1LST"}}}}))
        << errors::ErrorMessage;
    screen.clear();
  }
  static void Type(const std::string& text) {
    for (unsigned char c : text) headless::PushKey(c);
  }
  // F2, the only area, the only directory: a request directory chosen.
  static void Choose() {
    headless::PushExtendedKey(keys::kF2);
    headless::PushWait(1);
    headless::PushKey(keys::kEnter);
    headless::PushWait(1);
    headless::PushKey(keys::kEnter);
  }
  static void Leave(char answer) {
    headless::PushKey(keys::kEsc);
    headless::PushKey(static_cast<uint8_t>(answer));
  }
  testing_support::ScratchDir scratch_;
};

std::string Row(const std::string& shown, int row) {
  std::size_t start = 0;
  for (int r = 1; r < row; ++r) start = shown.find('\n', start) + 1;
  return shown.substr(start, shown.find('\n', start) - start);
}

TEST_F(Save, AReadOnlySettingsTableIsToldAtYesAndTheFormComesBack) {
  chmod("CTL/_GSET.DBF", 0444);
  const auto before = ReadBytes("CTL/_GSET.DBF");
  static std::string field_after_box;
  Type("ABC");
  Choose();
  Leave('y');
  headless::PushCall(TakeScreen);
  headless::PushKey(keys::kEnter);  // OK on the box
  headless::PushCall([] { field_after_box = headless::RowText(12).substr(27, 8); });
  Leave('n');
  EXPECT_EQ(testing_support::ExitStatusOf([] { app::EditConfiguration(); }), -1);
  // The box, low on the screen in the chooser's error style, over the form.
  EXPECT_NE(Row(screen, 17).find(core::glyph::Titled("ERROR")), std::string::npos) << screen;
  EXPECT_NE(Row(screen, 19).find("The settings cannot be written:"), std::string::npos) << screen;
  EXPECT_NE(Row(screen, 20).find("CTL\\_GSET.DBF may only be read."), std::string::npos) << screen;
  // The edits and the choice are still on the form; the file is untouched.
  EXPECT_EQ(field_after_box, "ABC     ");
  EXPECT_EQ(app::settings_record.reqdfile.Str(), "DATA1LST");
  EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"), before);
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Save, ASaveAfterThePermissionsWerePutRightGoesThrough) {
  chmod("CTL/_GSET.DBF", 0444);
  Type("ABC");
  Choose();
  Leave('y');
  headless::PushKey(keys::kEnter);  // OK on the box
  headless::PushCall([] { chmod("CTL/_GSET.DBF", 0644); });
  Leave('y');
  app::EditConfiguration();
  app::SettingsRecord rec{};
  table::USE("CTL\\_GSET.DBF", &rec, sizeof rec);
  EXPECT_EQ(table::RecCount(), 1);
  EXPECT_EQ(rec.progpath.Str().substr(0, 5), "ABC  ");
  EXPECT_EQ(rec.ulogpath.Str().substr(0, 9), "C:\\VAZU\\ ");
  EXPECT_EQ(rec.reqdfile.Str(), "DATA1LST");
  table::USE("", nullptr, 0);
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Save, AFacilityRemovedWhileTheFormIsUpIsNoSilentSuccess) {
  static std::string facility;
  facility = scratch_.Path();
  Type("ABC");
  Choose();
  headless::PushCall([] { std::filesystem::remove_all(facility); });
  Leave('y');
  headless::PushCall(TakeScreen);
  headless::PushKey(keys::kEnter);
  Leave('n');
  EXPECT_EQ(testing_support::ExitStatusOf([] { app::EditConfiguration(); }), -1);
  EXPECT_NE(Row(screen, 19).find("The settings cannot be written:"), std::string::npos) << screen;
  EXPECT_NE(Row(screen, 20).find("CTL\\_GSET.DBF is no longer there."), std::string::npos) << screen;
  EXPECT_FALSE(std::filesystem::exists("/CTL/_GSET.DBF"));
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

}  // namespace
