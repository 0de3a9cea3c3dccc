// A run with a fault put on each host call it makes in turn, in a child
// process: the process killed there, the call failing with an I/O error or
// a full disk, the call interrupted, or a transfer cut short. The runs: a
// first run, scripted (--set on an empty facility) or on the screen, and on
// an existing facility a save on the form, a scripted --choose and the
// read-only --areas. Whatever the run left, a later fault-free start gets
// through to the form and --show: it finds each control table whole with
// its record or not there at all (and then makes it), the help file whole
// in HELP\ or still loose in the facility directory (never neither), and no
// staging file is left after it. On an existing facility both tables stay
// there, the settings table with the record from before the run or the one
// the run writes, and --areas changes nothing. An interrupted call or a
// short transfer changes nothing of the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app_internal.h"
#include "platform/keys.h"
#include "product_support.h"
#include "scratch_dir.h"
#include "script.h"
#include "table_support.h"
#include "toolkit_fixture.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using testing_support::ReadBytes;

// A first run, scripted or on the screen; then what is run on an existing
// facility: a save on the form, --choose, --areas.
enum class Run { kScripted, kOnScreen, kSave, kChoose, kAreas };
constexpr int kRuns = 5;

bool OnTheScreen(Run run) { return run == Run::kOnScreen || run == Run::kSave; }
bool OnAnExistingFacility(Run run) { return run >= Run::kSave; }

// The arguments of a scripted run.
std::vector<std::string> ArgumentsOf(Run run) {
  switch (run) {
    case Run::kChoose:
      return {"--choose", "UTILS", "2"};
    case Run::kAreas:
      return {"--areas"};
    default:
      return {"--set", "OFFLINEDRV=d"};
  }
}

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

// FNV-1a over what a scripted run wrote to its output.
long HashOf(std::FILE* file) {
  unsigned long hash = 2166136261u;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;)
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<long>(hash & 0x7fffffff);
}

// Set when the form comes back with the box that tells a save failed.
bool save_refused = false;
void NoteTheBox() {
  for (int row = 1; row <= 25; ++row)
    if (headless::RowText(row).find("The settings cannot be written:") != std::string::npos)
      save_refused = true;
}

// The run with the fault on the n-th host call counted from its start (0:
// none, the calls only counted). 0 when it got through: the scripted run's
// status, the program's exit status on the screen (after the closing banner
// or the fatal-error screen); calls gets the host calls it made, reported
// whether a failure was reported (a message, the fatal-error screen, the
// box of a failed save), output a hash of what a scripted run printed.
int FirstRun(Run run, int64_t n, int fault, int64_t& calls, bool& reported, long& output) {
  headless::Start();
  headless::SetDate(2026, 12, 22);
  int status = 0;
  if (!OnTheScreen(run)) {
    app::ScriptRequest request;
    std::string problem;
    if (!app::ParseArguments(ArgumentsOf(run), request, problem)) return 90;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    headless::FailFileCall(n, fault);
    status = app::RunScript(request, out, err);
    calls = headless::FileCallsMade();
    headless::FailFileCall(0, 0);
    reported = std::ftell(err) > 0;
    output = HashOf(out);
    std::fclose(out);
    std::fclose(err);
    return status;
  }
  app::StartLayers();
  save_refused = false;
  if (run == Run::kSave) {
    // PROGPATH edited, Esc and YES. A save that fails shows its box and
    // the form comes back: OK on the box, then Esc and NO.
    for (unsigned char c : std::string("ABC")) headless::PushKey(c);
    headless::PushKey(keys::kEsc);
    headless::PushKey('y');
    headless::PushCall(NoteTheBox);
    headless::PushKey(keys::kEnter);
  }
  // The form left with Esc and NO, to the closing banner.
  headless::PushKey(keys::kEsc);
  headless::PushKey('n');
  headless::FailFileCall(n, fault);
  try {
    status = testing_support::ExitStatusOf([] { app::RunProgram(); });
  } catch (const headless::InputExhausted&) {
    status = 91;
  }
  calls = headless::FileCallsMade();
  headless::FailFileCall(0, 0);
  reported = testing_support::Row(2) == "Program halted." || save_refused;
  return status;
}

// What became of a run in a child process.
struct Outcome {
  bool killed = false;  // by SIGKILL
  int status = -1;      // FirstRun's, when it returned
  int64_t calls = 0;
  bool reported = false;
  long output = 0;
};

Outcome FirstRunInChild(Run run, int64_t n, int fault) {
  int channel[2];
  if (pipe(channel) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(channel[0]);
    int64_t calls = 0;
    bool reported = false;
    long output = 0;
    const int status = FirstRun(run, n, fault, calls, reported, output);
    const int64_t report[4] = {status, calls, reported, output};
    const bool sent =
        write(channel[1], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  int64_t report[4] = {-1, 0, 0, 0};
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
    outcome.output = static_cast<long>(report[3]);
  }
  return outcome;
}

// A facility a clean scripted first run made, with a product of two areas
// in it and the first directory of the second chosen; --choose chooses its
// second. Each run on an existing facility gets a fresh copy of it.
const std::string& ExistingFacility() {
  static testing_support::ScratchDir facility;
  static const bool made = [] {
    WriteHelpFile();
    int64_t calls = 0;
    bool reported = false;
    long output = 0;
    EXPECT_EQ(FirstRun(Run::kScripted, 0, 0, calls, reported, output), 0);
    headless::Start();
    headless::SetDate(2026, 12, 21);
    errors::InitCore();
    table::InitTables();
    errors::TrapErrors = false;
    EXPECT_TRUE(testing_support::MakeProduct(
        "", {{"UPLOADS", "New uploads", {}},
             {"UTILS",
              "Utilities",
              {{"DATA1", "D:\\DATA1\\", "Files on DATA1", "DATA1LST"},
               {"DATA2", "E:\\DATA2\\", "Files on DATA2", "DATA2LST"}}}}))
        << errors::ErrorMessage;
    // Its first directory chosen, so that YES on the form writes at once;
    // the settings last written the day before the runs.
    headless::Start();
    headless::SetDate(2026, 12, 21);
    app::ScriptRequest request;
    std::string problem;
    EXPECT_TRUE(app::ParseArguments({"--choose", "UTILS", "1"}, request, problem)) << problem;
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(app::RunScript(request, out, out), 0);
    std::fclose(out);
    return true;
  }();
  (void)made;
  return facility.Path();
}

// The working directory made ready for a run: the help file for a first
// run, a copy of the existing facility for the others.
void Prepare(Run run) {
  if (!OnAnExistingFacility(run)) {
    WriteHelpFile();
    return;
  }
  const std::string& from = ExistingFacility();
  std::filesystem::copy(from, ".", std::filesystem::copy_options::recursive);
}

// The tables and the help file as a fault-free run of each kind leaves them.
struct Reference {
  int64_t calls[kRuns] = {};
  long output[kRuns] = {};
  std::vector<uint8_t> version;
  std::vector<uint8_t> settings[kRuns];
  std::vector<uint8_t> settings_before;  // the existing facility's
};

const Reference& TheReference() {
  static const Reference reference = [] {
    Reference r;
    r.settings_before = ReadBytes(ExistingFacility() + "/CTL/_GSET.DBF");
    for (int i = 0; i < kRuns; ++i) {
      const Run run = static_cast<Run>(i);
      testing_support::ScratchDir scratch;
      Prepare(run);
      const Outcome outcome = FirstRunInChild(run, 0, 0);
      EXPECT_EQ(outcome.status, 0);
      r.calls[i] = outcome.calls;
      r.output[i] = outcome.output;
      r.version = ReadBytes("CTL/_VER.DBF");
      r.settings[i] = ReadBytes("CTL/_GSET.DBF");
      EXPECT_EQ(ReadBytes("HELP/RQC.HLP"), HelpBytes());
    }
    // The runs that write change the settings; --areas only reads them.
    EXPECT_NE(r.settings[static_cast<int>(Run::kSave)], r.settings_before);
    EXPECT_NE(r.settings[static_cast<int>(Run::kChoose)], r.settings_before);
    EXPECT_EQ(r.settings[static_cast<int>(Run::kAreas)], r.settings_before);
    return r;
  }();
  return reference;
}

struct Fault {
  const char* name;
  int value;
};

const char* NameOf(Run run) {
  switch (run) {
    case Run::kScripted:
      return "scripted";
    case Run::kOnScreen:
      return "on the screen";
    case Run::kSave:
      return "a save on the form";
    case Run::kChoose:
      return "--choose";
    case Run::kAreas:
      return "--areas";
  }
  return "";
}

// Named in the test's report.
void PrintTo(Run run, std::ostream* os) { *os << NameOf(run); }
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

class FirstRunCutShort : public ::testing::TestWithParam<std::tuple<Run, Fault>> {};

// The date of the last update in a table's header.
constexpr std::size_t kUpdateDate = 1, kUpdateDateEnd = 4;

// A control table as a start would find it: not there, or whole with its
// one record (one of the records a fault-free run writes); with any_date,
// whatever the date of its last update.
::testing::AssertionResult WholeOrAbsent(const char* path,
                                         const std::vector<std::vector<uint8_t>>& wholes,
                                         bool any_date = false) {
  if (!Exists(path)) return ::testing::AssertionSuccess();
  std::vector<uint8_t> bytes = ReadBytes(path);
  for (const auto& whole : wholes) {
    if (any_date && bytes.size() >= kUpdateDateEnd && whole.size() >= kUpdateDateEnd)
      std::copy(whole.begin() + kUpdateDate, whole.begin() + kUpdateDateEnd,
                bytes.begin() + kUpdateDate);
    if (bytes == whole) return ::testing::AssertionSuccess();
  }
  bytes = ReadBytes(path);
  ::testing::AssertionResult failure = ::testing::AssertionFailure()
                                       << path << " is there with " << bytes.size()
                                       << " bytes that no whole table has;";
  for (const auto& whole : wholes) {
    std::size_t at = 0;
    while (at < bytes.size() && at < whole.size() && bytes[at] == whole[at]) ++at;
    failure << " differs from one of " << whole.size() << " bytes at byte " << at;
  }
  return failure;
}

TEST_P(FirstRunCutShort, EveryHostCallInTurnLeavesAFacilityThatStarts) {
  const auto [run, fault] = GetParam();
  const Reference& reference = TheReference();
  const int kind = static_cast<int>(run);
  const int64_t calls = reference.calls[kind];
  const bool existing = OnAnExistingFacility(run);
  // A first run makes a few hundred host calls, a run on an existing
  // facility one or two hundred.
  ASSERT_GT(calls, 50);
  ASSERT_LT(calls, 1000);
  const bool same_outcome = fault.value == EINTR || fault.value == headless::kFaultShort;
  const std::vector<uint8_t> help = HelpBytes();
  // A save or --choose writes the record in place and the date of the last
  // update in the header apart from it: cut short between the two writes,
  // it leaves the one without the other, so that date is left out of the
  // comparison there.
  const bool any_date = existing && run != Run::kAreas;
  // The settings a start may find: those of either first run, or on an
  // existing facility those from before the run or the run's own.
  const std::vector<std::vector<uint8_t>> settings =
      existing ? std::vector<std::vector<uint8_t>>{reference.settings_before,
                                                   reference.settings[kind]}
               : std::vector<std::vector<uint8_t>>{reference.settings[0], reference.settings[1]};
  for (int64_t n = 1; n <= calls; ++n) {
    const std::string what = std::string(fault.name) + " at call " + std::to_string(n);
    testing_support::ScratchDir scratch;
    Prepare(run);
    const Outcome outcome = FirstRunInChild(run, n, fault.value);
    if (fault.value == headless::kFaultKill) {
      ASSERT_TRUE(outcome.killed) << what;
    } else {
      ASSERT_FALSE(outcome.killed) << what;
      ASSERT_NE(outcome.status, -1) << what << ": the child did not report";
    }
    if (same_outcome) {
      EXPECT_EQ(outcome.status, 0) << what;
      EXPECT_EQ(outcome.output, reference.output[kind]) << what;
      EXPECT_EQ(ReadBytes("CTL/_VER.DBF"), reference.version) << what;
      EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"), reference.settings[kind]) << what;
    }
    if (existing && outcome.status == 0 && !outcome.reported) {
      // Done without a word: done as a clean run does it.
      EXPECT_EQ(outcome.output, reference.output[kind]) << what;
      EXPECT_TRUE(WholeOrAbsent("CTL/_GSET.DBF", {reference.settings[kind]}, any_date)) << what;
    }
    EXPECT_NE(outcome.status, 91) << what << ": the program waited for more keys";
    EXPECT_TRUE(outcome.status <= 0 || outcome.reported) << what << ": status " << outcome.status;

    // What the run left: each table whole or not there, the help file whole
    // in one place or both; a run that ended by itself removed what it
    // staged. On an existing facility the tables stay, --areas changes
    // nothing, and the help file stays in HELP\.
    EXPECT_TRUE(WholeOrAbsent("CTL/_VER.DBF", {reference.version})) << what;
    EXPECT_TRUE(WholeOrAbsent("CTL/_GSET.DBF", settings, any_date)) << what;
    if (existing) {
      EXPECT_TRUE(Exists("CTL/_VER.DBF")) << what;
      EXPECT_TRUE(Exists("CTL/_GSET.DBF")) << what;
      EXPECT_FALSE(Exists("RQC.HLP")) << what;
      if (run == Run::kAreas) {
        EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"), reference.settings_before) << what;
      }
    }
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
    EXPECT_TRUE(WholeOrAbsent("CTL/_GSET.DBF", settings, any_date)) << what;
    EXPECT_TRUE(Exists("CTL/_GSET.DBF")) << what;
    EXPECT_EQ(ReadBytes("HELP/RQC.HLP"), help) << what;
    EXPECT_FALSE(Exists("RQC.HLP")) << what;
    for (const char* staging : kStagingNames)
      EXPECT_FALSE(Exists(staging)) << what << ": " << staging << " left";
    if (existing) {
      // The form is reached and left, and --show reads the settings.
      int64_t ignored_calls = 0;
      bool reported = false;
      long ignored_output = 0;
      EXPECT_EQ(FirstRun(Run::kOnScreen, 0, 0, ignored_calls, reported, ignored_output), 0)
          << what << ": " << testing_support::Row(3) << " " << testing_support::Row(4);
      headless::Start();
      app::ScriptRequest request;
      std::string problem;
      ASSERT_TRUE(app::ParseArguments({"--show"}, request, problem)) << problem;
      std::FILE* out = std::tmpfile();
      std::FILE* err = std::tmpfile();
      EXPECT_EQ(app::RunScript(request, out, err), 0) << what;
      std::fclose(out);
      std::fclose(err);
      EXPECT_TRUE(WholeOrAbsent("CTL/_GSET.DBF", settings, any_date)) << what;
    }
    if (HasFailure()) break;  // one call's report is enough to go on
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Run, Fault>>& param) {
  static const char* const kNames[kRuns] = {"Scripted", "OnScreen", "Save", "Choose", "Areas"};
  std::string name = kNames[static_cast<int>(std::get<0>(param.param))];
  for (const char* c = std::get<1>(param.param).name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    , FirstRunCutShort,
    ::testing::Combine(::testing::Values(Run::kScripted, Run::kOnScreen, Run::kSave, Run::kChoose,
                                         Run::kAreas),
                       ::testing::Values(Fault{"killed", headless::kFaultKill}, Fault{"EIO", EIO},
                                         Fault{"ENOSPC", ENOSPC}, Fault{"EACCES", EACCES}, Fault{"EINTR", EINTR},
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
  int64_t calls = 0;
  std::string message;
  {
    testing_support::ScratchDir scratch;
    WriteHelpFile();
    StartWithoutTrapping();
    headless::FailFileCall(int64_t{1} << 40, EIO);  // counts only
    ASSERT_EQ(MakeControlFiles(message), 0) << message;
    calls = headless::FileCallsMade();
    headless::FailFileCall(0, 0);
  }
  std::set<std::string> reports;
  for (int64_t n = 1; n <= calls; ++n) {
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
