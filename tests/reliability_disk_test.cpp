// A disk that fills up while the settings record is written: the save ends
// on the fatal-error screen with 101 and the record's message, the table on
// disk keeps either the old record or the new one whole, never part of
// each, and a later run opens it and reads it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "app_internal.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "hostile_tables.h"
#include "platform/keys.h"
#include "scratch_dir.h"
#include "table_support.h"
#include "toolkit_fixture.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using testing_support::ExitStatusOf;
using testing_support::ReadBytes;
using testing_support::Row;

constexpr std::size_t kHeader = 225, kRecord = 157;

// The settings table as the first run leaves it, with a request directory
// chosen; or with no record at all.
void MakeSettingsTable(bool with_record) {
  headless::Start();
  app::StartLayers();
  std::filesystem::create_directory("CTL");
  app::CreateSettingsTable();
  if (with_record) {
    table::USE("CTL\\_GSET.DBF", &app::settings_record, sizeof app::settings_record);
    app::settings_record.progpath = "C:\\OLD\\";
    app::settings_record.reqdfile = "OLD";
    table::Append();
    table::USE("", nullptr, 0);
  }
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
}

bool appending = false;

// The form saved with YES: a new product path typed over the old one, or,
// on an empty table, nothing typed and the request directory chosen from
// the product in the working directory.
void SaveNewPath() {
  headless::Start();
  app::StartLayers();
  errors::MouseUse = false;
  forms::EscapeOn();
  if (!appending) headless::PushKeys("D:\\NEW\\PRODUCT\\PATH");
  for (uint8_t key : {keys::kEsc, uint8_t{'y'}, keys::kEnter, keys::kEnter}) {
    headless::PushWait(1);
    headless::PushKey(key);
    if (!appending && key == 'y') break;
  }
  app::EditConfiguration();
}

void MakeProduct() {
  std::filesystem::create_directory("AREAS");
  std::ofstream("KORADMIN.EXE");
  for (auto [file, role] : {std::pair{"CTL/_ANAMES.DBF", hostile::Role::kArea},
                            std::pair{"AREAS/UTILS.DBF", hostile::Role::kDirectory}}) {
    std::vector<uint8_t> bytes = hostile::Bytes(hostile::Plain(role));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
}

struct Outcome {
  int status = -1;
  std::string rows;  // rows 1 to 6 of the screen, one a line
};

// Runs SaveNewPath in a child whose files may not grow beyond limit bytes
// (writes beyond it fail as on a full disk).
Outcome SaveWithLimit(rlim_t limit) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) std::abort();
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    int status = -2;
    try {
      status = ExitStatusOf(SaveNewPath);
    } catch (...) {  // input exhausted: the run waited for something
    }
    std::string out = std::to_string(status) + "\n";
    for (int r = 1; r <= 6; ++r) out += Row(r) + "\n";
    ssize_t ignored = write(pipe_ends[1], out.data(), out.size());
    (void)ignored;
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "the child did not end by itself";
  Outcome o;
  std::size_t line = got.find('\n');
  if (line == std::string::npos) return o;
  o.status = std::stoi(got.substr(0, line));
  o.rows = got.substr(line + 1);
  return o;
}

class FullDisk : public ::testing::Test {
 protected:
  testing_support::ScratchDir scratch_;
};

struct Case {
  const char* name;
  bool with_record;  // a Replace of record 1, or an Append to an empty table
  std::size_t limit;
};

TEST_F(FullDisk, TheSaveEndsWith101AndTheTableStaysWhole) {
  const Case cases[] = {
      {"rewrite, nothing fits", true, kHeader},
      {"rewrite, a part fits", true, kHeader + 20},
      {"rewrite, all but a byte fits", true, kHeader + kRecord - 1},
      {"append, nothing fits", false, kHeader + 1},
      {"append, a part fits", false, kHeader + 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("CTL");
    MakeSettingsTable(c.with_record);
    MakeProduct();
    appending = !c.with_record;
    const std::vector<uint8_t> before = ReadBytes("CTL/_GSET.DBF");

    Outcome o = SaveWithLimit(c.limit);
    const std::string path = platform::FullPath("CTL\\_GSET.DBF");
    EXPECT_EQ(o.status, 101);
    EXPECT_EQ(o.rows, "\nProgram halted.\nError # 101 (Disk write error (probable cause: Disk Full).)\nFile:  " +
                          path + " [Replace/Append/PutDbfRecord]\n" + std::string(80, '-') + "\n\n");

    // The header's lengths and count, the end-of-file byte after the last
    // whole record, and that record the old one.
    std::vector<uint8_t> after = ReadBytes("CTL/_GSET.DBF");
    const std::size_t records = c.with_record ? 1 : 0;
    ASSERT_GE(after.size(), kHeader + records * kRecord + 1);
    EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + kHeader, after.begin() + 4));
    EXPECT_EQ(after[4], records);
    EXPECT_TRUE(std::equal(before.begin() + kHeader, before.begin() + kHeader + records * kRecord,
                           after.begin() + kHeader));
    EXPECT_EQ(after[kHeader + records * kRecord], 0x1A);

    // A later run opens it and reads what it holds.
    headless::Start();
    app::StartLayers();
    forms::EscapeOn();
    headless::PushWait(1);
    headless::PushKey(keys::kEsc);
    headless::PushWait(1);
    headless::PushKey('n');
    EXPECT_EQ(ExitStatusOf(app::EditConfiguration), -1);
    EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(app::settings_record.progpath.Str().substr(0, 8), c.with_record ? "C:\\OLD\\ " : "        ");
  }
}

// Two tables with a record appended to each when the program ends, and the
// disk full as the first one's end-of-file byte is written: the program
// ends with 101 on that table, and the second table is still closed with
// its count and its end-of-file byte.
TEST_F(FullDisk, EveryTableIsClosedWhenOneCloseFails) {
  constexpr std::size_t kWide = 65 + 101, kNarrow = 65 + 2;  // headers, then one record each
  pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    int status = ExitStatusOf([] {
      headless::Start();
      app::StartLayers();
      table::FieldDef wide[] = {testing_support::Def("TEXT", 'C', 100)};
      table::FieldDef narrow[] = {testing_support::Def("FLAG", 'C', 1)};
      table::DbfFile dbf;
      table::CreateDbf(dbf, "WIDE.DBF", 1, wide);
      table::CreateDbf(dbf, "NARROW.DBF", 1, narrow);
      static struct {
        uint8_t deleted;
        table::ShortString<100> text;
      } wide_record;
      static struct {
        uint8_t deleted;
        table::ShortString<1> flag;
      } narrow_record;
      table::Select(1);
      table::USE("WIDE.DBF", &wide_record, sizeof wide_record);
      table::Append();
      table::Select(2);
      table::USE("NARROW.DBF", &narrow_record, sizeof narrow_record);
      table::Append();
      rlimit rl{kWide, kWide};  // the wide record fits, its end-of-file byte does not
      setrlimit(RLIMIT_FSIZE, &rl);
      platform::Exit(0);
    });
    _exit(status & 0xFF);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 101);
  std::vector<uint8_t> narrow = ReadBytes("NARROW.DBF");
  ASSERT_EQ(narrow.size(), kNarrow + 1);
  EXPECT_EQ(narrow[4], 1);
  EXPECT_EQ(narrow[kNarrow], 0x1A);
  EXPECT_EQ(ReadBytes("WIDE.DBF").size(), kWide);
}

// A table whose creation the full disk cut short is not left behind: the
// first run's control files are made again by the next run, once there is
// room, instead of every later run refusing a file of 0 bytes.
TEST_F(FullDisk, AFailedCreationLeavesNoFile) {
  for (rlim_t limit : {rlim_t{0}, rlim_t{40}}) {
    SCOPED_TRACE(limit);
    pid_t child = fork();
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      int status = ExitStatusOf([limit] {
        headless::Start();
        app::StartLayers();
        std::filesystem::create_directory("CTL");
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        app::InitControlFiles();
      });
      _exit(status & 0xFF);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 101);
    EXPECT_FALSE(std::filesystem::exists("CTL/_VER.DBF"));
    EXPECT_FALSE(std::filesystem::exists("CTL/_GSET.DBF"));
  }
  // With room again, a run makes both tables.
  headless::Start();
  app::StartLayers();
  app::InitControlFiles();
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(ReadBytes("CTL/_VER.DBF").size(), 65u + 6 + 1);  // header, one record, 0x1A
}

}  // namespace
