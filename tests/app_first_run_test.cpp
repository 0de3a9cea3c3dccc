// The first run where the facility directory fights back: a CTL that is a
// plain file, a directory the user may not write, a working directory that
// is gone, a control table that is a dangling link, and an I/O error on
// each host call of a first run and of a save in turn. Each ends with its
// real cause on the fatal-error screen or gets through; no control table is
// ever left without its record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_internal.h"
#include "fatal_screen_support.h"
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
using testing_support::Row;

// The layers started afresh on a fresh console, as the program starts them.
void StartProgram() {
  headless::Start();
  app::StartLayers();
}

int FirstRun() {
  return testing_support::ExitStatusOf([] { app::LoadAndInitialize(); });
}

bool Exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

TEST(FirstRun, ACtlThatIsAPlainFileIsNamedAsSuch) {
  testing_support::ScratchDir scratch;
  StartProgram();
  std::ofstream("CTL") << "not a directory";
  EXPECT_EQ(FirstRun(), 3);
  EXPECT_TRUE(testing_support::ShowsFatalScreen(
      {"Error #   3 (Path not found)", "CTL is not a directory. [InitDirectories]"}));
}

// Runs the body in a child process; as root, the child runs as nobody, so
// that directory permissions hold for it. The body's status is the result.
template <class F>
int AsAnOrdinaryUser(F&& body) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST(FirstRun, AFacilityDirectoryThatMayNotBeWrittenIsAccessDenied) {
  struct Case {
    bool help_file;
    std::vector<std::string> report;
  } cases[] = {
      {false, {"Error #   5 (File access denied)", "Error creating directory CTL\\. [MakeDir]"}},
      {true, {"Error #   5 (File access denied)", "Error creating directory HELP\\. [MakeDir]"}},
  };
  for (const Case& c : cases) {
    testing_support::ScratchDir scratch;
    if (c.help_file) std::ofstream("RQC.HLP") << "help";
    chmod(".", 0555);
    static const Case* current;
    current = &c;
    int status = AsAnOrdinaryUser([] {
      StartProgram();
      if (FirstRun() != 5) return 1;
      return testing_support::ShowsFatalScreen(current->report) ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << c.report[1];
    EXPECT_FALSE(Exists("HELP"));
    EXPECT_FALSE(Exists("CTL"));
    EXPECT_EQ(Exists("RQC.HLP"), c.help_file);
    chmod(".", 0755);
  }
}

TEST(FirstRun, AWorkingDirectoryThatIsGoneEndsAtStartAndMakesNothingElsewhere) {
  const bool help_before = Exists("/HELP"), ctl_before = Exists("/CTL");
  int status = AsAnOrdinaryUser([] {
    char name[] = "/tmp/rqcfg-gone-XXXXXX";
    if (mkdtemp(name) == nullptr || chdir(name) != 0 || rmdir(name) != 0) return 1;
    StartProgram();
    if (FirstRun() != 3) return 2;
    return testing_support::ShowsFatalScreen(
               {"Error #   3 (Path not found)", "The working directory no longer exists. [LoadAndInitialize]"})
               ? 0
               : 3;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Exists("/HELP"), help_before);
  EXPECT_EQ(Exists("/CTL"), ctl_before);
}

TEST(FirstRun, ADanglingLinkAsAControlTableIsNotMadeThrough) {
  testing_support::ScratchDir scratch;
  StartProgram();
  std::filesystem::create_directory("CTL");
  std::filesystem::create_directory("elsewhere");
  std::filesystem::create_symlink("../elsewhere/gset.dbf", "CTL/_GSET.DBF");
  EXPECT_EQ(FirstRun(), -1);
  EXPECT_FALSE(Exists("elsewhere/gset.dbf"));
  EXPECT_TRUE(std::filesystem::is_symlink("CTL/_GSET.DBF"));
  // The version table, which was missing, is made as usual.
  EXPECT_EQ(ReadBytes("CTL/_VER.DBF").size(), 72u);
}

// ---- An I/O error on each host call in turn -----------------------------------

// A control table is whole (the bytes of a clean run) or not there at all.
void ExpectWholeOrAbsent(const char* path, const std::vector<uint8_t>& whole, const std::string& what) {
  if (!Exists(path)) return;
  EXPECT_EQ(ReadBytes(path), whole) << path << " after " << what;
}

TEST(FirstRun, AnIoErrorOnAnyHostCallLeavesEachTableWholeOrAbsent) {
  std::vector<uint8_t> version, settings;
  int64_t calls = 0;
  {
    testing_support::ScratchDir scratch;
    StartProgram();
    headless::FailFileCall(int64_t{1} << 40, EIO);  // counts only
    ASSERT_EQ(FirstRun(), -1);
    calls = headless::FileCallsMade();
    headless::FailFileCall(0, 0);
    version = ReadBytes("CTL/_VER.DBF");
    settings = ReadBytes("CTL/_GSET.DBF");
  }
  ASSERT_GT(calls, 10);
  for (int err : {EIO, ENOSPC}) {
    for (int64_t n = 1; n <= calls; ++n) {
      testing_support::ScratchDir scratch;
      StartProgram();
      headless::FailFileCall(n, err);
      const int status = FirstRun();
      headless::FailFileCall(0, 0);
      const std::string what = "call " + std::to_string(n) + " failing with errno " + std::to_string(err);
      ExpectWholeOrAbsent("CTL/_VER.DBF", version, what);
      ExpectWholeOrAbsent("CTL/_GSET.DBF", settings, what);
      if (status != -1) {
        EXPECT_EQ(Row(2), "Program halted.") << what;
      } else {
        // A run that got through has made both tables.
        EXPECT_TRUE(Exists("CTL/_VER.DBF") && Exists("CTL/_GSET.DBF")) << what;
      }
      // A later start completes whatever is missing.
      StartProgram();
      EXPECT_EQ(FirstRun(), -1) << what;
      EXPECT_EQ(ReadBytes("CTL/_VER.DBF"), version) << what;
      EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"), settings) << what;
    }
  }
}

// A facility after its first run, with a product of one directory, and the
// form driven to YES; the host's file calls are counted from the save
// prompt on, and the one at fail_at fails. Returns the count.
int64_t SaveSession(int64_t fail_at, int err) {
  static int64_t at;
  static int code;
  at = fail_at;
  code = err;
  for (unsigned char c : std::string("ABC")) headless::PushKey(c);
  headless::PushExtendedKey(keys::kF2);
  headless::PushWait(1);
  headless::PushKey(keys::kEnter);
  headless::PushWait(1);
  headless::PushKey(keys::kEnter);
  headless::PushKey(keys::kEsc);
  headless::PushCall([] { headless::FailFileCall(at, code); });
  headless::PushKey('y');
  // When a box says the settings could not be written: OK, then leave.
  headless::PushKey(keys::kEnter);
  headless::PushKey(keys::kEsc);
  headless::PushKey('n');
  testing_support::ExitStatusOf([] {
    app::ShowTitleLine();
    app::EditConfiguration();
  });
  const int64_t calls = headless::FileCallsMade();
  headless::FailFileCall(0, 0);
  return calls;
}

void PrepareFacility() {
  StartProgram();
  ASSERT_TRUE(testing_support::MakeProduct(
      "", {{"UTILS", "Utilities", {{"DATA1", "D:\\DATA1\\", "Files on DATA1", "DATA1LST"}}}}))
      << errors::ErrorMessage;
  StartProgram();
  ASSERT_EQ(FirstRun(), -1);
  errors::MouseUse = false;
}

TEST(Save, AnIoErrorOnAnyHostCallOfTheSaveLeavesTheOldRecordOrTheNewWhole) {
  std::vector<uint8_t> before, after;
  int64_t calls = 0;
  {
    testing_support::ScratchDir scratch;
    PrepareFacility();
    before = ReadBytes("CTL/_GSET.DBF");
    calls = SaveSession(int64_t{1} << 40, EIO);
    after = ReadBytes("CTL/_GSET.DBF");
  }
  ASSERT_NE(before, after);
  ASSERT_GT(calls, 2);
  for (int err : {EIO, ENOSPC}) {
    for (int64_t n = 1; n <= calls; ++n) {
      testing_support::ScratchDir scratch;
      PrepareFacility();
      SaveSession(n, err);
      const std::string what = "call " + std::to_string(n) + " failing with errno " + std::to_string(err);
      const auto now = ReadBytes("CTL/_GSET.DBF");
      EXPECT_TRUE(now == before || now == after) << what;
      // The table opens again with its one record.
      StartProgram();
      app::SettingsRecord rec{};
      table::USE("CTL\\_GSET.DBF", &rec, sizeof rec);
      EXPECT_EQ(table::RecCount(), 1) << what;
      table::USE("", nullptr, 0);
    }
  }
}

}  // namespace
