// Hostile tables as the program meets them: every malformed table of the
// corpus opened as the settings table (the form), the version table (the
// start-up), the product's area table and one of its directory tables (the
// chooser). Each ends on the fatal-error screen with its code and message
// (a product table: in the chooser's error box, and the run goes on), or,
// when the file is a valid table, is read whole and the run goes on; none
// is written to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_internal.h"
#include "errors/errors.h"
#include "fatal_screen_support.h"
#include "forms/forms.h"
#include "hostile_tables.h"
#include "platform/keys.h"
#include "scratch_dir.h"
#include "table_support.h"
#include "toolkit_fixture.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using hostile::Role;
using testing_support::ExitStatusOf;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file each role opens, as the program names it.
const char* FileOf(Role role) {
  switch (role) {
    case Role::kSettings: return "CTL\\_GSET.DBF";
    case Role::kVersion: return "CTL\\_VER.DBF";
    case Role::kArea: return "CTL\\_ANAMES.DBF";
    default: return "AREAS\\UTILS.DBF";
  }
}

std::string HostName(const std::string& dos) {
  std::string host = dos;
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}

// What each failing case shows in its role: the code with its meaning, then
// the message, in the rows the fatal-error screen wraps it to (the settings
// and version tables) or as the chooser's box holds it, its breaks aside
// (the area and directory tables). The record sizes of 216 come from the
// case's layout; "/tmp/rqcfg-test-XXXXXX" stands for the scratch directory.
struct Report {
  Role role;
  uint16_t code;
  const char* only_case;  // nullptr: every case that ends with the code
  std::vector<std::string> rows;
};
const Report kReports[] = {
    {Role::kSettings, 100, nullptr,
     {"Error # 100 (Disk read error)",
      "Error reading /tmp/rqcfg-test-XXXXXX/CTL/_GSET.DBF"}},
    {Role::kSettings, 210, nullptr,
     {"Error # 210 (Not a dBASE data file)",
      "/tmp/rqcfg-test-XXXXXX/CTL/_GSET.DBF is not a dBASE database."}},
    {Role::kSettings, 211, nullptr,
     {"Error # 211 (Invalid database field type encountered)",
      "Field: PROGPATH [X] in /tmp/rqcfg-test-XXXXXX/CTL/_GSET.DBF is not a valid field",
      " type."}},
    {Role::kSettings, 213, nullptr,
     {"Error # 213 (End of file found unexpectedly)",
      "File:  /tmp/rqcfg-test-XXXXXX/CTL/_GSET.DBF  [GetDbfRecord]"}},
    {Role::kVersion, 100, nullptr,
     {"Error # 100 (Disk read error)",
      "Error reading /tmp/rqcfg-test-XXXXXX/CTL/_VER.DBF"}},
    {Role::kVersion, 210, nullptr,
     {"Error # 210 (Not a dBASE data file)",
      "/tmp/rqcfg-test-XXXXXX/CTL/_VER.DBF is not a dBASE database."}},
    {Role::kVersion, 211, nullptr,
     {"Error # 211 (Invalid database field type encountered)",
      "Field: NUM [X] in /tmp/rqcfg-test-XXXXXX/CTL/_VER.DBF is not a valid field type."}},
    {Role::kVersion, 213, nullptr,
     {"Error # 213 (End of file found unexpectedly)",
      "File:  /tmp/rqcfg-test-XXXXXX/CTL/_VER.DBF  [GetDbfRecord]"}},
    {Role::kVersion, 216, "date-narrower-than-8",
     {"Error # 216 (Invalid size)",
      "Database record/buffer size mismatch: /tmp/rqcfg-test-XXXXXX/CTL/_VER.DBF [USE]",
      "Record Size=14, Buffer Size=7"}},
    {Role::kVersion, 216, "date-wider-than-8",
     {"Error # 216 (Invalid size)",
      "Database record/buffer size mismatch: /tmp/rqcfg-test-XXXXXX/CTL/_VER.DBF [USE]",
      "Record Size=22, Buffer Size=7"}},
    {Role::kVersion, 216, "width-0-field-last",
     {"Error # 216 (Invalid size)",
      "Database record/buffer size mismatch: /tmp/rqcfg-test-XXXXXX/CTL/_VER.DBF [USE]",
      "Record Size=8, Buffer Size=7"}},
    {Role::kArea, 100, nullptr,
     {"Error # 100 (Disk read error)",
      "Error reading /tmp/rqcfg-test-XXXXXX/CTL/_ANAMES.DBF"}},
    {Role::kArea, 210, nullptr,
     {"Error # 210 (Not a dBASE data file)",
      "/tmp/rqcfg-test-XXXXXX/CTL/_ANAMES.DBF is not a dBASE database."}},
    {Role::kArea, 211, nullptr,
     {"Error # 211 (Invalid database field type encountered)",
      "Field: AREANAME [X] in /tmp/rqcfg-test-XXXXXX/CTL/_ANAMES.DBF is not a valid field type."}},
    {Role::kArea, 213, nullptr,
     {"Error # 213 (End of file found unexpectedly)",
      "File:  /tmp/rqcfg-test-XXXXXX/CTL/_ANAMES.DBF  [GetDbfRecord]"}},
    {Role::kDirectory, 100, nullptr,
     {"Error # 100 (Disk read error)",
      "Error reading /tmp/rqcfg-test-XXXXXX/AREAS/UTILS.DBF"}},
    {Role::kDirectory, 210, nullptr,
     {"Error # 210 (Not a dBASE data file)",
      "/tmp/rqcfg-test-XXXXXX/AREAS/UTILS.DBF is not a dBASE database."}},
    {Role::kDirectory, 211, nullptr,
     {"Error # 211 (Invalid database field type encountered)",
      "Field: DIRNUM [X] in /tmp/rqcfg-test-XXXXXX/AREAS/UTILS.DBF is not a valid field type."}},
    {Role::kDirectory, 213, nullptr,
     {"Error # 213 (End of file found unexpectedly)",
      "File:  /tmp/rqcfg-test-XXXXXX/AREAS/UTILS.DBF  [GetDbfRecord]"}},
};

// The report's rows for a case, the scratch directory put in.
std::vector<std::string> ExpectedReport(const char* name, Role role, uint16_t code, const std::string& dir) {
  for (const Report& r : kReports) {
    if (r.role != role || r.code != code) continue;
    if (r.only_case != nullptr && std::string(r.only_case) != name) continue;
    std::vector<std::string> rows = r.rows;
    const std::string stand_in = "/tmp/rqcfg-test-XXXXXX";
    for (std::string& row : rows)
      if (std::size_t at = row.find(stand_in); at != std::string::npos) row.replace(at, stand_in.size(), dir);
    return rows;
  }
  ADD_FAILURE() << "no report for " << name << " ending with " << code;
  return {"?", "?"};
}

// The screen's rows as the chooser's " ERROR " box showed them, taken
// while the box waits for its OK.
std::vector<std::string> box_screen;
void TakeBoxScreen() {
  std::vector<std::string> rows;
  bool box = false;
  for (int r = 1; r <= 25; ++r) {
    rows.push_back(platform::headless::RowText(r));
    box = box || rows.back().find("\xB5 ERROR \xC6") != std::string::npos;
  }
  if (box) box_screen = rows;
}

// A product table's failure does not end the run: the chooser's box gives
// the code and its meaning and the table layer's message (its lines broken
// to fit the box), and the form goes on.
void ExpectErrorBox(const std::vector<std::string>& report) {
  auto squeezed = [](const std::string& text) {
    std::string out;
    for (char ch : text)
      if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\xBA') out += ch;
    return out;
  };
  std::string all;
  for (const std::string& row : box_screen) all += row;
  EXPECT_NE(all.find("\xB5 ERROR \xC6"), std::string::npos);
  EXPECT_NE(all.find(report[0]), std::string::npos) << report[0];
  // The box's interior, row by row, then the message in it.
  std::string inside;
  for (const std::string& row : box_screen) {
    std::size_t left = row.find('\xBA'), right = row.rfind('\xBA');
    if (left != std::string::npos && right > left) inside += row.substr(left, right - left);
  }
  EXPECT_NE(squeezed(inside).find(squeezed(report[1])), std::string::npos) << report[1];
  EXPECT_TRUE(errors::TrapErrors);
  EXPECT_EQ(errors::ErrorCode, 0);
}

class HostileTables : public testing_support::ProgramLayers {
 protected:
  void SetUp() override {
    testing_support::ProgramLayers::SetUp();
    errors::MouseUse = false;
  }
  static void Key(uint8_t ascii) {
    headless::PushWait(1);
    headless::PushKey(ascii);
  }
  // The files the role's run needs besides the hostile one, then the run.
  int Run(Role role, bool fails) {
    std::filesystem::create_directories("CTL");
    std::filesystem::create_directories("AREAS");
    switch (role) {
      case Role::kSettings:
        return ExitStatusOf([] {
          forms::EscapeOn();
          Key(keys::kEsc);  // the save prompt
          Key('n');         // and nothing written
          app::EditConfiguration();
        });
      case Role::kVersion:
        return ExitStatusOf([] { app::LoadAndInitialize(); });
      case Role::kArea:
      case Role::kDirectory:
        std::ofstream("KORADMIN.EXE");
        if (role == Role::kArea)
          WriteFile("AREAS/UTILS.DBF", hostile::Bytes(hostile::Plain(Role::kDirectory)));
        else
          WriteFile("CTL/_ANAMES.DBF", hostile::Bytes(hostile::Plain(Role::kArea)));
        box_screen.clear();
        return ExitStatusOf([fails] {
          // A failure's box takes the next key, for the list or after it.
          headless::PushCall(TakeBoxScreen);
          Key(keys::kEnter);  // the area
          headless::PushCall(TakeBoxScreen);
          Key(keys::kEnter);  // its directory
          if (fails) {
            headless::PushCall(TakeBoxScreen);
            Key(keys::kEnter);
          }
          app::ChooseRequestDir();
        });
    }
    return -1;
  }
  // What a run that read the table whole shows of it.
  static void ExpectReadWhole(Role role) {
    EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(headless::ScriptLeft(), 0u);
    switch (role) {
      case Role::kSettings:
        EXPECT_EQ(app::settings_record.progpath.Str(), "C:\\PROD\\" + std::string(37, ' '));
        EXPECT_EQ(app::settings_record.offlinedrv.Str(), "D");
        break;
      case Role::kVersion:
        EXPECT_DOUBLE_EQ(app::version_record.num.ToDouble(), 1.5);
        break;
      default:
        EXPECT_EQ(app::settings_record.reqdfile.Str(), "UTILS.LS");
        EXPECT_EQ(app::settings_record.reqdname.Str(), "DATA1       ");
        EXPECT_EQ(app::settings_record.reqpath.Str(), "D:\\FILES\\UTILS\\" + std::string(30, ' '));
        break;
    }
  }
  testing_support::ScratchDir scratch_;
};

TEST_F(HostileTables, EachEndsWithItsReportOrIsReadWhole) {
  for (const hostile::Case& c : hostile::Cases()) {
    for (std::size_t r = 0; r < 4; ++r) {
      const Role role = hostile::kRoles[r];
      SCOPED_TRACE(std::string(c.name) + " as the " + hostile::RoleName(role) + " table");
      std::filesystem::current_path("/");
      std::filesystem::remove_all(scratch_.Path());
      std::filesystem::create_directory(scratch_.Path());
      std::filesystem::current_path(scratch_.Path());
      headless::Start();
      app::StartLayers();
      errors::MouseUse = false;

      const hostile::Table t = c.make(role);
      const std::vector<uint8_t> bytes = hostile::Bytes(t);
      const std::string file = HostName(FileOf(role));
      std::filesystem::create_directories(std::filesystem::path(file).parent_path());
      WriteFile(file, bytes);
      const uint16_t code = c.code[r];
      const int status = Run(role, code != 0);
      if (code == 0) {
        EXPECT_EQ(status, -1);
        ExpectReadWhole(role);
      } else if (role == Role::kArea || role == Role::kDirectory) {
        EXPECT_EQ(status, -1);
        ExpectErrorBox(ExpectedReport(c.name, role, code, scratch_.Path()));
      } else {
        EXPECT_EQ(status, code);
        EXPECT_TRUE(testing_support::ShowsFatalScreen(ExpectedReport(c.name, role, code, scratch_.Path())));
      }
      // Only read: the file is as it was, and no table is left open.
      EXPECT_EQ(testing_support::ReadBytes(file), bytes);
      for (uint8_t area = 1; area <= 33; ++area) {
        table::Select(area);
        EXPECT_EQ(table::DbfName(), "") << "area " << int{area};
      }
    }
  }
}

// A date field of any width is read from its own bytes only, shown in the
// date style cut to its member, and written back within its width.
TEST_F(HostileTables, DateFieldsOfEveryWidthStayInTheirBytes) {
  for (uint8_t width : {0, 1, 4, 7, 8, 9, 12}) {
    SCOPED_TRACE("width " + std::to_string(width));
    hostile::Table t;
    t.fields = {{"STAMP", 'D', width}, {"AFTER", 'C', 3}};
    std::vector<uint8_t> bytes = hostile::Bytes(t);
    // The record: the flag, the date's bytes, "AFT" as the next field.
    const std::size_t record = 32 * 3 + 1;
    const std::string stored = std::string("20260115    ").substr(0, width);
    std::copy(stored.begin(), stored.end(), bytes.begin() + record + 1);
    std::copy_n("AFT", 3, bytes.begin() + record + 1 + width);
    WriteFile("D.DBF", bytes);
    std::vector<uint8_t> buffer(1 + (width + 3u) + 4u, 0xEE);
    table::USE("D.DBF", buffer.data(), static_cast<uint16_t>(buffer.size()));
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    // Style 0: MM/DD/YY from the stored YYYYMMDD (blank beyond the bytes).
    std::string shown = width == 0 ? "  /  /  " : std::string("01/15/26");
    if (width > 0 && width < 8) {
      char s[8];
      std::string padded = (stored + "        ").substr(0, 8);
      const char text[8] = {padded[4], padded[5], '/', padded[6], padded[7], '/', padded[2], padded[3]};
      std::copy_n(text, 8, s);
      shown.assign(s, 8);
    }
    shown = shown.substr(0, width + 2u);
    EXPECT_EQ(buffer[1], shown.size());
    EXPECT_EQ(std::string(buffer.begin() + 2, buffer.begin() + 2 + static_cast<long>(shown.size())), shown);
    EXPECT_EQ(std::string(buffer.begin() + 2 + width + 2, buffer.begin() + 2 + width + 2 + 4), std::string("\x03" "AFT"));
    // A changed date is written into its own width; the next field stays.
    const std::size_t capacity = width + 2u, n = capacity < 8 ? capacity : 8;
    buffer[1] = static_cast<uint8_t>(n);
    std::copy_n("12/31/26", n, buffer.begin() + 2);
    table::Replace();
    table::USE("", nullptr, 0);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    std::vector<uint8_t> after = testing_support::ReadBytes("D.DBF");
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(std::string(after.begin() + record + 1 + width, after.begin() + record + 4 + width), "AFT");
    if (capacity >= 8) {
      EXPECT_EQ(std::string(after.begin() + record + 1, after.begin() + record + 1 + width),
                std::string("20261231    ").substr(0, width));
    }
  }
}

}  // namespace
