// The request-directory chooser: the product check, the area list, the
// directory list of the chosen area, the three settings copied, the error
// boxes, and the work areas given back as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app_internal.h"
#include "core/glyphs.h"
#include "platform/keys.h"
#include "scratch_dir.h"
#include "table/table.h"
#include "product_support.h"
#include "table_support.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"

namespace {

namespace headless = platform::headless;
namespace glyph = core::glyph;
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

// The text lines of the " ERROR " box on the screen, each without the
// blanks around it (the button row too); empty when no box is shown.
std::vector<std::string> box;
void TakeBox() {
  box.clear();
  for (int r = 1; r <= 25; ++r) {
    const std::string row = headless::RowText(r);
    const std::size_t title = row.find(glyph::Titled("ERROR"));
    if (title == std::string::npos) continue;
    const std::size_t left = row.rfind(static_cast<char>(glyph::kDoubleTopLeft), title);
    const std::size_t right = row.find(static_cast<char>(glyph::kDoubleTopRight), title);
    for (int below = r + 1; below <= 25; ++below) {
      const std::string line = headless::RowText(below);
      if (static_cast<uint8_t>(line[left]) != glyph::kDoubleVertical) break;
      std::string text = line.substr(left + 1, right - left - 1);
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      box.push_back(text);
    }
    return;
  }
}
bool BoxHas(const std::string& line) { return std::find(box.begin(), box.end(), line) != box.end(); }
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "|";
  return all;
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
  // The settings table open in area 1, as the form has it, and three
  // settings a failed choice must leave alone.
  void OpenSettings() {
    std::filesystem::create_directory("CTL");
    app::CreateSettingsTable();
    table::USE("CTL\\_GSET.DBF", &app::settings_record, sizeof app::settings_record);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    app::settings_record.reqdfile = "OLD";
    app::settings_record.reqdname = "OLDDISK";
    app::settings_record.reqpath = "C:\\OLD\\";
  }
  static std::string Old() { return "OLD|OLDDISK|C:\\OLD\\"; }
  // What the form finds when the chooser is back: its own table open and
  // current in area 1, the product's areas empty, errors trapped again and
  // none pending, the F2 hint back, every key taken.
  void ExpectFormGoesOn() {
    EXPECT_EQ(table::CurrentArea(), 1);
    EXPECT_NE(table::DbfName().find("_GSET.DBF"), std::string::npos);
    for (uint8_t area : {2, 3}) {
      table::Select(area);
      EXPECT_EQ(table::DbfName(), "") << "area " << int{area};
    }
    table::Select(1);
    EXPECT_TRUE(errors::TrapErrors);
    EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(headless::RowText(25).substr(49, 29), " F2=Choose Request Directory ");
    EXPECT_EQ(headless::ScriptLeft(), 0u);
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
  EXPECT_EQ(headless::RowAttrs(16)[27], ui::Attr(ui::kWhite, ui::kBlue));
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
    EXPECT_NE(screen.find(glyph::Titled("ERROR")), std::string::npos);
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_EQ(Reqd(), "||");
    EXPECT_EQ(table::CurrentArea(), 1);
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }
}

// Product directories with blanks, several in a row too, given relative
// and in full, as the form leaves them (upper-cased, a backslash at the end).
TEST_F(Chooser, ProductPathsWithBlanks) {
  struct Case {
    std::string directory;  // made under the working directory
    std::string progpath;
  } cases[] = {
      {"prod x", "PROD X\\"},
      {"My  Product", "MY  PRODUCT\\"},
      {"bbs   dir/prod  x", core::AsciiUpper(scratch_.Path()) + "/BBS   DIR/PROD  X\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    // Made where no blank is, then moved under its name.
    std::filesystem::create_directory("made");
    MakeProduct("made/", {"UTILS"}, {kUtils});
    const std::filesystem::path target(c.directory);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    std::filesystem::rename("made", target);
    OpenSettings();
    app::settings_record.progpath = c.progpath;
    Key(keys::kEnter);
    Extended(keys::kDown);
    Key(keys::kEnter);
    app::ChooseRequestDir();
    EXPECT_EQ(Reqd(), "COMM.LST|DATA2       |E:\\UTIL\\COMM\\" + std::string(32, ' '));
    ExpectFormGoesOn();
    table::USE("", nullptr, 0);
  }
}

// The area name is its first word after leading blanks, for the check and
// for the table opened alike; a name that is no plain file name in the
// product's AREAS\ is refused.
TEST_F(Chooser, AreaNamesAreTheirFirstWord) {
  struct Case {
    std::string area;
    std::string reqd;  // "" for the refusal
  } cases[] = {
      {"  GAMES", "DISKUTIL"},
      {"GAMES ALL", "DISKUTIL"},
      {"  ..\\X", ""},
      {"A\"B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    std::filesystem::remove_all("CTL");
    std::filesystem::remove_all("AREAS");
    MakeProduct("", {c.area}, {kUtils});
    OpenSettings();
    Key(keys::kEnter);
    if (c.reqd.empty()) {
      headless::PushCall(TakeBox);
      headless::PushKey(keys::kEnter);
    } else {
      Key(keys::kEnter);
    }
    box.clear();
    app::ChooseRequestDir();
    if (c.reqd.empty()) {
      EXPECT_TRUE(BoxHas("Invalid File Area name.")) << Joined(box);
      EXPECT_EQ(Reqd(), Old());
    } else {
      EXPECT_EQ(app::settings_record.reqdfile.Str(), c.reqd);
    }
    ExpectFormGoesOn();
    table::USE("", nullptr, 0);
  }
}

// A directory without a file name would be saved as no choice at all: it
// is refused when chosen, and the settings stay as they were.
TEST_F(Chooser, DirectoriesWithoutAFileNameAreRefused) {
  for (const char* file_name : {"", "        LST"}) {
    SCOPED_TRACE(std::string("'") + file_name + "'");
    std::filesystem::remove_all("CTL");
    std::filesystem::remove_all("AREAS");
    MakeProduct("", {"UTILS"}, {{{"DATA9", "D:\\NONAME\\", "No name", file_name}}});
    OpenSettings();
    Key(keys::kEnter);
    Key(keys::kEnter);
    headless::PushCall(TakeBox);
    headless::PushKey(keys::kEnter);
    box.clear();
    app::ChooseRequestDir();
    EXPECT_TRUE(BoxHas("This File Directory has no file name.")) << Joined(box);
    EXPECT_EQ(Reqd(), Old());
    EXPECT_EQ(headless::RowText(15).substr(27, 12), "            ");  // not shown either
    ExpectFormGoesOn();
    table::USE("", nullptr, 0);
  }
}

// A product path holding a double quote cannot name its tables: refused
// before any is opened.
TEST_F(Chooser, ProductPathsWithAQuoteAreRefused) {
  std::filesystem::create_directory("made");
  MakeProduct("made/", {"UTILS"}, {kUtils});
  std::filesystem::rename("made", "q\"x");
  OpenSettings();
  app::settings_record.progpath = "Q\"X\\";
  headless::PushCall(TakeBox);
  headless::PushKey(keys::kEnter);
  app::ChooseRequestDir();
  EXPECT_TRUE(BoxHas("The \"Path to KORVAL.TPG\" may not contain a double quote.")) << Joined(box);
  EXPECT_EQ(Reqd(), Old());
  ExpectFormGoesOn();
}

void Truncate(const std::string& file, std::uintmax_t size) { std::filesystem::resize_file(file, size); }
// Cuts a table after its first n records, leaving its header's count.
void KeepRecords(const std::string& file, int n) {
  const std::vector<uint8_t> b = testing_support::ReadBytes(file);
  Truncate(file, (b[8] | b[9] << 8) + n * (b[10] | b[11] << 8));
}

// A product table missing, of another layout, damaged or unreadable, found
// on opening or while a list is read: the " ERROR " box gives the code and
// its standard meaning and the table layer's message naming the file, as
// the fatal-error screen would; whatever was opened is closed again, and
// the form goes on with its settings as they were.
TEST_F(Chooser, DamagedProductTablesShowABoxAndTheFormGoesOn) {
  const std::string area_table = platform::FullPath("CTL/_ANAMES.DBF");
  const std::string area07 = platform::FullPath("AREAS/AREA07.DBF");
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<uint8_t> keys;  // before the box: in the area list
    uint16_t code;
    std::vector<std::string> lines;  // of the box, after the code's line
  } cases[] = {
      {"a missing directory table", [] { std::filesystem::remove("AREAS/AREA07.DBF"); },
       {keys::kDown, keys::kEnter}, 2, {"Failure to open " + area07 + " [OpenDbf]"}},
      {"a missing area table", [] { std::filesystem::remove("CTL/_ANAMES.DBF"); }, {}, 2,
       {"Failure to open " + area_table + " [OpenDbf]"}},
      {"an area table of another layout",
       [] { testing_support::CreateDirectoryTable("CTL/_ANAMES.DBF"); }, {}, 216,
       {"Database record/buffer size mismatch: " + area_table, "[USE]",
        "Record Size=127, Buffer Size=267"}},
      {"a directory table of another layout",
       [] { testing_support::CreateAreaTable("AREAS/AREA07.DBF"); }, {keys::kDown, keys::kEnter},
       216,
       {"Database record/buffer size mismatch:", area07 + " [USE]",
        "Record Size=267, Buffer Size=127"}},
      {"an area table cut short", [] { Truncate("CTL/_ANAMES.DBF", 40); }, {}, 100,
       {"Error reading " + area_table}},
      {"a directory table with a damaged header",
       [] {
         std::fstream f("AREAS/AREA07.DBF", std::ios::in | std::ios::out | std::ios::binary);
         f.put('\0');
       },
       {keys::kDown, keys::kEnter}, 210, {area07 + " is not a dBASE database."}},
      {"an unreadable directory table",
       [] {
         // Only a directory stops root; a file without permissions the rest.
         std::filesystem::remove("AREAS/AREA07.DBF");
         if (geteuid() == 0) {
           std::filesystem::create_directory("AREAS/AREA07.DBF");
         } else {
           std::ofstream("AREAS/AREA07.DBF");
           chmod("AREAS/AREA07.DBF", 0);
         }
       },
       {keys::kDown, keys::kEnter}, 5, {"Failure to open " + area07 + " [OpenDbf]"}},
      // Records missing at the end of a table whose header counts them: the
      // list shows them all at once, so the read fails while it is shown.
      {"an area table whose records stop after the first",
       [] { KeepRecords("CTL/_ANAMES.DBF", 1); },
       {keys::kEnter}, 213, {"File:  " + area_table + "  [GetDbfRecord]"}},
      {"a directory table whose records stop after the first",
       [] { KeepRecords("AREAS/AREA07.DBF", 1); },
       {keys::kDown, keys::kEnter, keys::kEnter}, 213, {"File:  " + area07 + "  [GetDbfRecord]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("CTL");
    std::filesystem::remove_all("AREAS");
    MakeProduct("", {"UPLOADS", "AREA07", "GAMES"},
                {{{"X", "X", "X", "X"}}, {kUtils[0], kUtils[1], {"D", "P", "Third", "F"}}, {}});
    OpenSettings();
    c.damage();
    for (uint8_t key : c.keys) {
      if (key == keys::kDown)
        Extended(key);
      else
        Key(key);
    }
    headless::PushCall(TakeBox);
    headless::PushKey(keys::kEnter);
    box.clear();
    const app::SettingsRecord before = app::settings_record;
    app::ChooseRequestDir();
    EXPECT_EQ(std::memcmp(&before, &app::settings_record, sizeof before), 0) << Reqd();
    const std::string number = std::to_string(c.code);
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box[0], "");
    EXPECT_EQ(box[1], "Error # " + std::string(3 - number.size(), ' ') + number + " (" +
                          errors::StandardMessage(c.code) + ")");
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(box[2 + i], c.lines[i]) << Joined(box);
    EXPECT_EQ(headless::RowText(15).substr(27, 12), "            ");
    ExpectFormGoesOn();
    table::USE("", nullptr, 0);
  }
}

// A message wider than the box is broken at its last blank that fits, or
// else after a path separator: every character of it is in the box.
TEST_F(Chooser, LongFileNamesAreBrokenToFitTheBox) {
  const std::string product = "a_product_directory_with_a_long_name_xyz";
  std::filesystem::create_directory(product);
  std::ofstream(product + "/KORADMIN.EXE");
  OpenSettings();
  app::settings_record.progpath = product + "\\";
  headless::PushCall(TakeBox);
  headless::PushKey(keys::kEnter);
  app::ChooseRequestDir();
  const std::string path = platform::FullPath(product + "/CTL/_ANAMES.DBF");
  ASSERT_GT(path.size(), 76u);
  auto without_blanks = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  std::string joined;
  for (const std::string& line : box) {
    EXPECT_LE(line.size(), 76u);
    joined += without_blanks(line);
  }
  EXPECT_NE(joined.find(without_blanks("Failure to open " + path + " [OpenDbf]")), std::string::npos)
      << Joined(box);
  ExpectFormGoesOn();
}

}  // namespace
