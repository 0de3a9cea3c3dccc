// A first run, scripted (--set on an empty facility) or on the screen, with
// a fault put on each host call it makes in turn, in a child process: the
// process killed there, the call failing with an I/O error or a full disk,
// the call interrupted, or a transfer cut short. Whatever the run left, a
// later fault-free start gets through: it finds each control table whole
// with its record or not there at all (and then makes it), the help file
// whole in HELP\ or still loose in the facility directory (never neither),
// and no staging file is left after it. An interrupted call or a short
// transfer changes nothing of the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app_internal.h"
#include "platform/keys.h"
#include "scratch_dir.h"
#include "script.h"
#include "table_support.h"
#include "toolkit_fixture.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using testing_support::ReadBytes;

enum class Run { kScripted, kOnScreen };

// Where the first run builds its files before they get their names.
constexpr const char* kStagingNames[] = {"CTL/_VER.$$$", "CTL/_GSET.$$$", "HELP/RQC.$$$"};

bool Exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

std::vector<uint8_t> HelpBytes() {
  std::vector<uint8_t> bytes(5000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 % 251);
  return bytes;
}

void WriteHelpFile() {
  const std::vector<uint8_t> bytes = HelpBytes();
  std::ofstream("RQC.HLP", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The run with the fault on the n-th host call counted from its start (0:
// none, the calls only counted). 0 when it got through: the scripted run's
// status, the program's exit status on the screen (after the closing banner
// or the fatal-error screen); calls gets the host calls it made, reported
// whether a failure was reported (a message, the fatal-error screen).
int FirstRun(Run run, long n, int fault, long& calls, bool& reported) {
  headless::Start();
  headless::SetDate(2026, 12, 22);
  int status = 0;
  if (run == Run::kScripted) {
    app::ScriptRequest request;
    std::string problem;
    if (!app::ParseArguments({"--set", "OFFLINEDRV=d"}, request, problem)) return 90;
    std::FILE* out = std::fopen("/dev/null", "w");
    std::FILE* err = std::tmpfile();
    headless::FailFileCall(n, fault);
    status = app::RunScript(request, out, err);
    reported = std::ftell(err) > 0;
    std::fclose(out);
    std::fclose(err);
  } else {
    app::StartLayers();
    // The form left with Esc and NO, to the closing banner.
    headless::PushKey(keys::kEsc);
    headless::PushKey('n');
    headless::FailFileCall(n, fault);
    try {
      status = testing_support::ExitStatusOf([] { app::RunProgram(); });
    } catch (const headless::InputExhausted&) {
      status = 91;
    }
    reported = testing_support::Row(2) == "Program halted.";
  }
  calls = headless::FileCallsMade();
  headless::FailFileCall(0, 0);
  return status;
}

// What became of a run in a child process.
struct Outcome {
  bool killed = false;  // by SIGKILL
  int status = -1;      // FirstRun's, when it returned
  long calls = 0;
  bool reported = false;
};

Outcome FirstRunInChild(Run run, long n, int fault) {
  int channel[2];
  if (pipe(channel) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(channel[0]);
    long calls = 0;
    bool reported = false;
    const int status = FirstRun(run, n, fault, calls, reported);
    const long report[3] = {status, calls, reported};
    const bool sent =
        write(channel[1], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  long report[3] = {-1, 0, 0};
  const bool got = read(channel[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
  close(channel[0]);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  Outcome outcome;
  outcome.killed = WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGKILL;
  if (got) {
    outcome.status = static_cast<int>(report[0]);
    outcome.calls = report[1];
    outcome.reported = report[2] != 0;
  }
  return outcome;
}

// The tables and the help file as a fault-free run of each kind leaves them.
struct Reference {
  long calls[2] = {};
  std::vector<uint8_t> version;
  std::vector<uint8_t> settings_default;  // the screen's run
  std::vector<uint8_t> settings_set;      // the scripted run's: OFFLINEDRV set
};

const Reference& TheReference() {
  static const Reference reference = [] {
    Reference r;
    for (Run run : {Run::kScripted, Run::kOnScreen}) {
      testing_support::ScratchDir scratch;
      WriteHelpFile();
      const Outcome outcome = FirstRunInChild(run, 0, 0);
      EXPECT_EQ(outcome.status, 0);
      r.calls[static_cast<int>(run)] = outcome.calls;
      r.version = ReadBytes("CTL/_VER.DBF");
      (run == Run::kScripted ? r.settings_set : r.settings_default) = ReadBytes("CTL/_GSET.DBF");
      EXPECT_EQ(ReadBytes("HELP/RQC.HLP"), HelpBytes());
    }
    return r;
  }();
  return reference;
}

struct Fault {
  const char* name;
  int value;
};

// Named in the test's report.
void PrintTo(Run run, std::ostream* os) {
  *os << (run == Run::kScripted ? "scripted" : "on the screen");
}
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

class FirstRunCutShort : public ::testing::TestWithParam<std::tuple<Run, Fault>> {};

// A control table as a start would find it: not there, or whole with its
// one record (one of the records a fault-free run writes).
::testing::AssertionResult WholeOrAbsent(const char* path,
                                         const std::vector<std::vector<uint8_t>>& wholes) {
  if (!Exists(path)) return ::testing::AssertionSuccess();
  const std::vector<uint8_t> bytes = ReadBytes(path);
  for (const auto& whole : wholes)
    if (bytes == whole) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " is there with " << bytes.size()
                                       << " bytes that no whole table has";
}

TEST_P(FirstRunCutShort, EveryHostCallInTurnLeavesAFacilityThatStarts) {
  const auto [run, fault] = GetParam();
  const Reference& reference = TheReference();
  const long calls = reference.calls[static_cast<int>(run)];
  // A first run makes a few hundred host calls.
  ASSERT_GT(calls, 50);
  ASSERT_LT(calls, 1000);
  const bool same_outcome = fault.value == EINTR || fault.value == headless::kFaultShort;
  const std::vector<uint8_t> help = HelpBytes();
  const std::vector<std::vector<uint8_t>> settings = {reference.settings_default,
                                                      reference.settings_set};
  for (long n = 1; n <= calls; ++n) {
    const std::string what = std::string(fault.name) + " at call " + std::to_string(n);
    testing_support::ScratchDir scratch;
    WriteHelpFile();
    const Outcome outcome = FirstRunInChild(run, n, fault.value);
    if (fault.value == headless::kFaultKill) {
      ASSERT_TRUE(outcome.killed) << what;
    } else {
      ASSERT_FALSE(outcome.killed) << what;
      ASSERT_NE(outcome.status, -1) << what << ": the child did not report";
    }
    if (same_outcome) {
      EXPECT_EQ(outcome.status, 0) << what;
      EXPECT_EQ(ReadBytes("CTL/_VER.DBF"), reference.version) << what;
      EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"),
                run == Run::kScripted ? reference.settings_set : reference.settings_default)
          << what;
    }
    EXPECT_NE(outcome.status, 91) << what << ": the program waited for more keys";
    EXPECT_TRUE(outcome.status <= 0 || outcome.reported) << what << ": status " << outcome.status;

    // What the run left: each table whole or not there, the help file whole
    // in one place or both; a run that ended by itself removed what it
    // staged.
    EXPECT_TRUE(WholeOrAbsent("CTL/_VER.DBF", {reference.version})) << what;
    EXPECT_TRUE(WholeOrAbsent("CTL/_GSET.DBF", settings)) << what;
    EXPECT_TRUE(Exists("RQC.HLP") || Exists("HELP/RQC.HLP")) << what << ": the help file is gone";
    if (Exists("RQC.HLP")) {
      EXPECT_EQ(ReadBytes("RQC.HLP"), help) << what;
    }
    if (Exists("HELP/RQC.HLP")) {
      EXPECT_EQ(ReadBytes("HELP/RQC.HLP"), help) << what;
    }
    for (const char* staging : kStagingNames)
      EXPECT_TRUE(outcome.killed || !Exists(staging)) << what << ": " << staging << " left";

    // A later start without faults gets through and completes what is
    // missing; nothing staged is left.
    headless::Start();
    headless::SetDate(2026, 12, 22);
    app::StartLayers();
    EXPECT_EQ(testing_support::ExitStatusOf([] { app::LoadAndInitialize(); }), -1)
        << what << ": " << testing_support::Row(3) << " " << testing_support::Row(4);
    EXPECT_EQ(ReadBytes("CTL/_VER.DBF"), reference.version) << what;
    EXPECT_TRUE(WholeOrAbsent("CTL/_GSET.DBF", settings)) << what;
    EXPECT_TRUE(Exists("CTL/_GSET.DBF")) << what;
    EXPECT_EQ(ReadBytes("HELP/RQC.HLP"), help) << what;
    EXPECT_FALSE(Exists("RQC.HLP")) << what;
    for (const char* staging : kStagingNames)
      EXPECT_FALSE(Exists(staging)) << what << ": " << staging << " left";
    if (HasFailure()) break;  // one call's report is enough to go on
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Run, Fault>>& param) {
  std::string name = std::get<0>(param.param) == Run::kScripted ? "Scripted" : "OnScreen";
  for (const char* c = std::get<1>(param.param).name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    , FirstRunCutShort,
    ::testing::Combine(::testing::Values(Run::kScripted, Run::kOnScreen),
                       ::testing::Values(Fault{"killed", headless::kFaultKill}, Fault{"EIO", EIO},
                                         Fault{"ENOSPC", ENOSPC}, Fault{"EINTR", EINTR},
                                         Fault{"short transfer", headless::kFaultShort})),
    CaseName);

// ---- Reports, staging files left behind, what stands in the way ----------------

// The layers started afresh, with error trapping off so that a report is
// read from the error state.
void StartWithoutTrapping() {
  headless::Start();
  headless::SetDate(2026, 12, 22);
  app::StartLayers();
  errors::TrapErrors = false;
}

// The first run's files made: 0 or the code, the message in message.
int MakeControlFiles(std::string& message) {
  app::InitDirectories();
  if (errors::ErrorCode == 0) app::InitControlFiles();
  message = errors::ErrorMessage;
  return errors::ErrorCode;
}

// Every step of making the files reports its failure naming the file it
// makes and the operation in brackets, the table's own name where the
// table is built under its staging name; only a staging file that cannot
// be removed is named itself.
TEST(FirstRunReports, AFailingStepNamesTheFileItMakes) {
  long calls = 0;
  std::string message;
  {
    testing_support::ScratchDir scratch;
    WriteHelpFile();
    StartWithoutTrapping();
    headless::FailFileCall(1L << 40, EIO);  // counts only
    ASSERT_EQ(MakeControlFiles(message), 0) << message;
    calls = headless::FileCallsMade();
    headless::FailFileCall(0, 0);
  }
  std::set<std::string> reports;
  for (long n = 1; n <= calls; ++n) {
    testing_support::ScratchDir scratch;
    WriteHelpFile();
    StartWithoutTrapping();
    headless::FailFileCall(n, EIO);
    const int code = MakeControlFiles(message);
    headless::FailFileCall(0, 0);
    if (code == 0) continue;
    // The facility directory's name stands for itself.
    for (std::size_t at; (at = message.find(scratch.Path())) != std::string::npos;)
      message.replace(at, scratch.Path().size(), "DIR");
    reports.insert(std::to_string(code) + " " + message);
    // What failed is told before the brackets.
    const std::string what = message.substr(0, message.find(" ["));
    if (what.find("$$$") != std::string::npos && what.rfind("Error erasing CTL\\_", 0) != 0)
      ADD_FAILURE() << "call " << n << ": " << message;
  }
  for (const char* expected : {
           "29 Error creating directory HELP\\. [CommitDirectory(.)]",
           "29 Error creating directory CTL\\. [CommitDirectory(.)]",
           "29 Error writing HELP\\RQC.HLP [CopyFile(RQC.HLP,HELP\\RQC.HLP)]",
           "29 Error erasing RQC.HLP [CommitDirectory(.)]",
           "29 Error writing CTL\\_VER.DBF. [CreateDbf]",
           "29 File:  DIR/CTL/_VER.DBF [Replace/Append/PutDbfRecord]",
           "29 Unable to flush file [FlushFile]",
           "29 Error writing CTL\\_VER.DBF. [RenameFile(CTL\\_VER.$$$,CTL\\_VER.DBF)]",
           "29 Error writing CTL\\_VER.DBF. [CommitDirectory(CTL)]",
           "29 Error writing CTL\\_GSET.DBF. [RenameFile(CTL\\_GSET.$$$,CTL\\_GSET.DBF)]",
           "29 Error writing CTL\\_GSET.DBF. [CommitDirectory(CTL)]",
       })
    EXPECT_EQ(reports.count(expected), 1u) << expected;
}

// The tables and the help file of a clean first run.
struct CleanRun {
  std::vector<uint8_t> version, settings;
};

CleanRun MadeByACleanRun() {
  testing_support::ScratchDir scratch;
  WriteHelpFile();
  StartWithoutTrapping();
  std::string message;
  EXPECT_EQ(MakeControlFiles(message), 0) << message;
  return {ReadBytes("CTL/_VER.DBF"), ReadBytes("CTL/_GSET.DBF")};
}

void WriteText(const char* path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What a run cut short left under the staging names is removed, whatever
// it holds and in whatever case it is spelt, a link as the link (a second
// name of the help file itself included); nothing is read from it or
// written where it points. A symbolic link planted at HELP\RQC.HLP is
// replaced by the help file, not written through.
TEST(Staging, LeftoversAndPlantedLinksAreReplacedNeverFollowed) {
  const CleanRun clean = MadeByACleanRun();
  testing_support::ScratchDir scratch;
  WriteHelpFile();
  struct timespec old_date[2] = {{0, UTIME_OMIT}, {820000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "RQC.HLP", old_date, 0), 0);
  ASSERT_EQ(mkdir("CTL", 0777), 0);
  ASSERT_EQ(mkdir("HELP", 0777), 0);
  WriteText("victim", "not to be written");
  WriteText("CTL/_ver.$$$", std::string(3000, 'x'));  // a version table cut short, lower case
  ASSERT_EQ(symlink("../victim", "CTL/_GSET.$$$"), 0);
  ASSERT_EQ(link("RQC.HLP", "HELP/RQC.$$$"), 0);  // a second name of the help file itself
  ASSERT_EQ(symlink("../victim", "HELP/RQC.HLP"), 0);
  StartWithoutTrapping();
  std::string message;
  ASSERT_EQ(MakeControlFiles(message), 0) << message;
  EXPECT_EQ(ReadBytes("CTL/_VER.DBF"), clean.version);
  EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"), clean.settings);
  std::ifstream victim("victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "not to be written");
  struct stat st;
  ASSERT_EQ(lstat("HELP/RQC.HLP", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mtim.tv_sec, 820000000);  // the date kept
  EXPECT_EQ(ReadBytes("HELP/RQC.HLP"), HelpBytes());
  EXPECT_FALSE(Exists("RQC.HLP"));
  for (const char* staging : {"CTL/_ver.$$$", "CTL/_VER.$$$", "CTL/_GSET.$$$", "HELP/RQC.$$$"})
    EXPECT_FALSE(Exists(staging)) << staging;
}

// What cannot be removed or replaced is reported, and what it stands for is
// not made: a directory under a staging name is no table, and neither a
// directory nor a read-only file at HELP\RQC.HLP is replaced, so the help
// file stays where it was.
TEST(Staging, WhatCannotBeReplacedIsReportedAndKept) {
  const std::string copy_report = "Error writing HELP\\RQC.HLP [CopyFile(RQC.HLP,HELP\\RQC.HLP)]";
  struct Case {
    const char* directory;  // made under the name
    const char* read_only;  // a file made read-only under the name
    std::string message;
    bool help_moved;
  } cases[] = {
      {"CTL/_VER.$$$", nullptr, "Error erasing CTL\\_VER.$$$ [DeleteFile]", true},
      {"HELP/RQC.HLP", nullptr, copy_report, false},
      {nullptr, "HELP/RQC.HLP", copy_report, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testing_support::ScratchDir scratch;
    WriteHelpFile();
    ASSERT_EQ(mkdir("CTL", 0777), 0);
    ASSERT_EQ(mkdir("HELP", 0777), 0);
    if (c.directory) {
      ASSERT_EQ(mkdir(c.directory, 0777), 0);
    }
    if (c.read_only) {
      WriteText(c.read_only, "older");
      ASSERT_EQ(chmod(c.read_only, 0444), 0);
    }
    StartWithoutTrapping();
    std::string message;
    EXPECT_EQ(MakeControlFiles(message), 5);
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(Exists("CTL/_VER.DBF"));
    EXPECT_FALSE(Exists("HELP/RQC.$$$"));
    if (c.read_only) {
      EXPECT_EQ(ReadBytes(c.read_only), (std::vector<uint8_t>{'o', 'l', 'd', 'e', 'r'}));
    }
    EXPECT_EQ(ReadBytes(c.help_moved ? "HELP/RQC.HLP" : "RQC.HLP"), HelpBytes());
    EXPECT_EQ(Exists("RQC.HLP"), !c.help_moved);
  }
}

}  // namespace
