// The request-directory chooser: the product check, the area list, the
// directory list of the chosen area, the three settings copied, the error
// boxes, and the work areas given back as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/keys.h"
#include "scratch_dir.h"
#include "table/table.h"
#include "product_support.h"
#include "table_support.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using testing_support::Row;

using testing_support::ProductArea;
using Dir = testing_support::ProductDirectory;

// A product under prefix, one area a name, with the directories given.
void MakeProduct(const std::string& prefix, const std::vector<std::string>& areas,
                 const std::vector<std::vector<Dir>>& dirs, bool koradmin = true) {
  std::vector<ProductArea> product;
  for (std::size_t i = 0; i < areas.size(); ++i)
    product.push_back({areas[i], "", i < dirs.size() ? dirs[i] : std::vector<Dir>{}});
  ASSERT_TRUE(testing_support::MakeProduct(prefix, product, koradmin)) << errors::ErrorMessage;
}

// The screen's rows, one after the other, as a dialogue showed them.
std::string screen;
void TakeScreen() {
  for (int r = 1; r <= 25; ++r) screen += headless::RowText(r) + "\n";
}

const std::vector<Dir> kUtils = {{"DATA1", "D:\\UTIL\\DISK\\", "Disk utilities", "DISKUTIL.LST"},
                                 {"DATA2", "E:\\UTIL\\COMM\\", "Communication", "COMM.LST"}};

class Chooser : public testing_support::ProgramLayers {
 protected:
  void SetUp() override {
    testing_support::ProgramLayers::SetUp();
    errors::MouseUse = false;
    app::ShowTitleLine();
    app::DrawConfigScreen();
    app::ShowF2Hint();
  }
  std::string Reqd() {
    return app::settings_record.reqdfile.Str() + "|" + app::settings_record.reqdname.Str() + "|" +
           app::settings_record.reqpath.Str();
  }
  // A tick, then the key, so that the list takes it as typed on its own.
  static void Key(uint8_t ascii) {
    headless::PushWait(1);
    headless::PushKey(ascii);
  }
  static void Extended(uint8_t scan) {
    headless::PushWait(1);
    headless::PushExtendedKey(scan);
  }
  testing_support::ScratchDir scratch_;
};

TEST_F(Chooser, RowTexts) {
  std::vector<Dir> many(1002, Dir{"D", "P", "Utilities", "F"});
  MakeProduct("", {"utils"}, {many});
  table::Select(2);
  table::USE("AREAS\\UTILS", &app::directory_record, sizeof app::directory_record);
  EXPECT_EQ(app::DirectoryRowText(7), "  7 - UTILITIES" + std::string(36, ' '));
  EXPECT_EQ(app::DirectoryRowText(1001), "1001 - UTILITIES" + std::string(36, ' '));
  table::USE("CTL\\_ANAMES", &app::area_record, sizeof app::area_record);
  EXPECT_EQ(app::AreaRowText(1), "UTILS   ");
  table::USE("", nullptr, 0);
}

TEST_F(Chooser, ChoosingAnAreaAndADirectoryCopiesThreeSettings) {
  MakeProduct("", {"UPLOADS", "UTILS", "GAMES"}, {{{"X", "X", "X", "X"}}, kUtils, {}});
  // The settings table stays open and current in area 1 meanwhile.
  app::CreateSettingsTable();
  table::USE("CTL\\_GSET.DBF", &app::settings_record, sizeof app::settings_record);
  Extended(keys::kDown);  // UTILS
  Key(keys::kEnter);
  Extended(keys::kDown);  // the second directory
  Key(keys::kEnter);
  app::ChooseRequestDir();
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(Reqd(), "COMM.LST|DATA2       |E:\\UTIL\\COMM\\" + std::string(32, ' '));
  EXPECT_EQ(table::CurrentArea(), 1);
  EXPECT_NE(table::DbfName().find("_GSET.DBF"), std::string::npos);
  table::Select(2);
  EXPECT_EQ(table::DbfName(), "");  // the product's tables are closed
  table::Select(1);
  // Rows 15 and 16 show the choice at once, white on blue; the hint is back.
  EXPECT_EQ(headless::RowText(15).substr(27, 12), "DATA2       ");
  EXPECT_EQ(headless::RowText(16).substr(27, 14), "E:\\UTIL\\COMM\\ ");
  EXPECT_EQ(headless::RowAttrs(16)[27], 31);
  EXPECT_EQ(headless::RowText(25).substr(49, 29), " F2=Choose Request Directory ");
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Chooser, FileNamesAreCutToEightAndLettersFindAreas) {
  MakeProduct("", {"UPLOADS", "UTILS", "GAMES"},
              {{{"DISK", "C:\\UP\\", "Uploads", "LONGNAME.TXT"}}, kUtils, {}});
  Key('u');  // UPLOADS is current already: the search goes to the next U
  Key('u');  // and wraps around to UPLOADS
  Key(keys::kEnter);
  Key(keys::kEnter);
  app::ChooseRequestDir();
  EXPECT_EQ(app::settings_record.reqdfile.Str(), "LONGNAME");
  EXPECT_EQ(app::settings_record.reqdname.Str(), "DISK        ");
}

TEST_F(Chooser, LeavingTheDirectoryListChangesNothing) {
  MakeProduct("", {"UTILS"}, {kUtils});
  app::settings_record.reqdfile = "OLD";
  Key(keys::kEnter);
  Extended(keys::kEnd);
  Key(keys::kEsc);  // back to the form, not to the area list
  app::ChooseRequestDir();
  EXPECT_EQ(app::settings_record.reqdfile.Str(), "OLD");
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Chooser, ProductPathsAsLinuxPathsAndAsDosDrives) {
  std::filesystem::create_directories("srv/bbs");
  MakeProduct("srv/bbs/", {"UTILS"}, {kUtils});
  setenv("RQCFG_DRIVE_C", (scratch_.Path() + "/srv").c_str(), 1);
  // As the form leaves them: upper-cased, a backslash at the end.
  const std::string linux_path = core::AsciiUpper(scratch_.Path()) + "/SRV/BBS\\";
  for (const std::string& path : {linux_path, std::string("C:\\BBS\\")}) {
    SCOPED_TRACE(path);
    app::settings_record = app::SettingsRecord{};
    app::settings_record.progpath = path;
    Key(keys::kEnter);
    Key(keys::kEnter);
    app::ChooseRequestDir();
    EXPECT_EQ(app::settings_record.reqdfile.Str(), "DISKUTIL");
  }
  unsetenv("RQCFG_DRIVE_C");
}

TEST_F(Chooser, ErrorBoxes) {
  struct Case {
    const char* what;
    std::vector<std::string> areas;
    std::vector<std::vector<Dir>> dirs;
    bool koradmin;
    int enters;  // keys before the box: Enter in the area list
    const char* message;
  } cases[] = {
      {"no product", {"UTILS"}, {kUtils}, false, 0, "The \"Path to KORVAL.TPG\" is invalid."},
      {"no areas", {}, {}, true, 0, "No File Areas defined.  To add use KORVAL's KORADMIN."},
      {"no directories", {"EMPTY"}, {{}}, true, 1,
       "No File Directories defined.  To add use KORVAL's KORADMIN."},
      {"an area name that leaves AREAS", {"..\\CTL\\X"}, {}, true, 1, "Invalid File Area name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("CTL");
    std::filesystem::remove_all("AREAS");
    std::filesystem::remove("KORADMIN.EXE");
    MakeProduct("", c.areas, c.dirs, c.koradmin);
    app::settings_record = app::SettingsRecord{};
    for (int i = 0; i < c.enters; ++i) Key(keys::kEnter);
    // The box waits for its OK; the screen is read at that moment.
    screen.clear();
    headless::PushCall(TakeScreen);
    headless::PushKey(keys::kEnter);
    app::ChooseRequestDir();
    EXPECT_NE(screen.find(std::string("\xB5 ERROR \xC6")), std::string::npos);
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_EQ(Reqd(), "||");
    EXPECT_EQ(table::CurrentArea(), 1);
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }
}

}  // namespace
