// The control files of the first run: HELP\ and CTL\, the help file moved,
// the version and settings tables with their default records, and the
// INITIALIZE box for each item made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_internal.h"
#include "scratch_dir.h"
#include "table/table.h"
#include "table_support.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"

namespace {

using platform::headless::RowAttrs;
using platform::headless::RowText;
using testing_support::ReadBytes;
using testing_support::Row;

// What the screen showed at each pause: the text of the box's row 19 (and
// its frame's top row), and how long the pause was.
struct Pause {
  std::string text;
  std::string top;
  unsigned ms;
};
std::vector<Pause> pauses;

void RecordPause(unsigned ms) {
  pauses.push_back({RowText(19).substr(12, 30), RowText(17).substr(9, 61), ms});
}

class ControlFiles : public testing_support::ProgramLayers {
 protected:
  void SetUp() override {
    testing_support::ProgramLayers::SetUp();
    pauses.clear();
    platform::headless::OnDelay(RecordPause);
    platform::headless::SetDate(2026, 12, 22);
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<std::string> PausedTexts() {
    std::vector<std::string> texts;
    for (const Pause& p : pauses) texts.push_back(core::RTrim(p.text));
    return texts;
  }
  testing_support::ScratchDir scratch_;
};

TEST_F(ControlFiles, FirstRunMakesEverythingWithAMessageEach) {
  Write("RQC.HLP", "help text");
  app::LoadAndInitialize();
  EXPECT_EQ(PausedTexts(), (std::vector<std::string>{"Creating HELP directory...",
                                                     "Creating CTL directory...",
                                                     "Creating _VER.DBF...", "Creating _GSET.DBF..."}));
  for (const Pause& p : pauses) {
    EXPECT_EQ(p.ms, 600u);
    // The frame of the box, its title joined to the top edge.
    EXPECT_EQ(p.top, "\xC9" + std::string(23, '\xCD') + "\xB5 INITIALIZE \xC6" +
                         std::string(22, '\xCD') + "\xBB");
  }
  // The box is drawn in white on red and stays until the title is repainted.
  EXPECT_EQ(RowText(19).substr(12, 18), "Creating _GSET.DBF");
  EXPECT_EQ(RowAttrs(19)[12], ui::Attr(ui::kWhite, ui::kRed));

  EXPECT_TRUE(std::filesystem::is_directory("HELP"));
  EXPECT_TRUE(std::filesystem::is_directory("CTL"));
  EXPECT_FALSE(std::filesystem::exists("RQC.HLP"));
  std::ifstream help("HELP/RQC.HLP");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(help), {}), "help text");

  // The version table: 66 bytes of header, one record " 1.00", 0x1A.
  std::vector<uint8_t> ver = ReadBytes("CTL/_VER.DBF");
  ASSERT_EQ(ver.size(), 65u + 6 + 1);
  EXPECT_EQ(ver[0], 0x03);
  EXPECT_EQ((std::vector<uint8_t>(ver.begin() + 1, ver.begin() + 8)),
            (std::vector<uint8_t>{126, 12, 22, 1, 0, 0, 0}));
  EXPECT_EQ(std::string(ver.begin() + 65, ver.end()), "  1.00\x1A");

  // The settings table: a record of blanks but ULOGPATH C:\VAZU\.
  std::vector<uint8_t> gset = ReadBytes("CTL/_GSET.DBF");
  ASSERT_EQ(gset.size(), 225u + 157 + 1);
  EXPECT_EQ(gset[4], 1);
  std::string record(gset.begin() + 225, gset.end() - 1);
  EXPECT_EQ(record, std::string(46, ' ') + "C:\\VAZU\\" + std::string(37 + 1 + 8 + 12 + 45, ' '));
  EXPECT_EQ(gset.back(), 0x1A);

  // After the repaint the title shows the version just stored.
  app::ShowTitleLine();
  EXPECT_EQ(Row(25), "RQCFG VER:  1.00 -- by Ned Tarrow");
  EXPECT_EQ(table::DbfName(), "");  // no table left open
}

TEST_F(ControlFiles, LaterRunShowsNothingAndWritesNothing) {
  app::LoadAndInitialize();
  auto before_ver = ReadBytes("CTL/_VER.DBF");
  auto before_gset = ReadBytes("CTL/_GSET.DBF");
  auto stamp = std::filesystem::last_write_time("CTL/_GSET.DBF");
  pauses.clear();
  platform::headless::SetDate(2027, 3, 4);  // a write would change the header's date
  app::version_record = app::VersionRecord{};
  app::LoadAndInitialize();
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(ReadBytes("CTL/_VER.DBF"), before_ver);
  EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"), before_gset);
  EXPECT_EQ(std::filesystem::last_write_time("CTL/_GSET.DBF"), stamp);
  app::ShowTitleLine();
  EXPECT_EQ(Row(25), "RQCFG VER:  1.00 -- by Ned Tarrow");
}

TEST_F(ControlFiles, OnlyWhatIsMissingIsMade) {
  app::LoadAndInitialize();
  auto ver = ReadBytes("CTL/_VER.DBF");
  std::filesystem::remove("CTL/_GSET.DBF");
  pauses.clear();
  app::LoadAndInitialize();
  EXPECT_EQ(PausedTexts(), std::vector<std::string>{"Creating _GSET.DBF..."});
  EXPECT_EQ(ReadBytes("CTL/_VER.DBF"), ver);
  EXPECT_TRUE(std::filesystem::exists("CTL/_GSET.DBF"));

  // CTL present but empty: the two table messages only.
  std::filesystem::remove_all("CTL");
  std::filesystem::create_directory("CTL");
  pauses.clear();
  app::LoadAndInitialize();
  EXPECT_EQ(PausedTexts(),
            (std::vector<std::string>{"Creating _VER.DBF...", "Creating _GSET.DBF..."}));

  // A help file put back is moved again and replaces the copy in HELP.
  Write("RQC.HLP", "newer help");
  pauses.clear();
  app::LoadAndInitialize();
  EXPECT_TRUE(pauses.empty());
  std::ifstream help("HELP/RQC.HLP");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(help), {}), "newer help");
  EXPECT_FALSE(std::filesystem::exists("RQC.HLP"));
}

TEST_F(ControlFiles, APlainFileNamedHelpCountsAsTheDirectory) {
  Write("HELP", "not a directory");
  Write("RQC.HLP", "help");
  errors::TrapErrors = false;
  app::InitDirectories();
  EXPECT_EQ(errors::ErrorCode, 3);
  EXPECT_EQ(errors::ErrorMessage,
            "Error writing HELP\\RQC.HLP [CopyFile(RQC.HLP,HELP\\RQC.HLP)]");
  EXPECT_TRUE(std::filesystem::is_regular_file("HELP"));
  EXPECT_TRUE(std::filesystem::exists("RQC.HLP"));
  // No HELP directory is made (the file stands for it); the help file stays
  // where it was when it could not be copied.
  EXPECT_EQ(PausedTexts(), std::vector<std::string>{"Creating CTL directory..."});
}

TEST_F(ControlFiles, FieldDefinitionTable) {
  app::AddFieldDef("ABCDEFGHIJKLM", 'C', 5, 0);
  EXPECT_EQ(app::field_defs[0].name, "ABCDEFGHIJ");
  std::filesystem::create_directory("CTL");
  app::CreateSettingsTable();
  EXPECT_EQ(app::field_def_count, 6);
  app::CreateVersionTable();  // starts from an empty table
  EXPECT_EQ(app::field_def_count, 1);
  EXPECT_EQ(app::field_defs[0].name, "NUM");
  EXPECT_EQ(app::field_defs[1].name, "");
  EXPECT_EQ(app::field_defs[1].type, 0);
  EXPECT_EQ(app::field_defs[1].width, 0);
}

}  // namespace
