// The file system under interruptions, short transfers and crashes, and
// its guard against symbolic links: each operation comes out as it would
// on a quiet local disk, and nothing is written through a link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileHandle;
using platform::headless::FailFileCall;
using platform::headless::FileCallsMade;
using platform::headless::kFaultKill;
using platform::headless::kFaultShort;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Bytes that no shift of the file position leaves the same.
std::string Pattern(std::size_t size, int seed) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>((i * 7 + seed) % 251);
  return text;
}

// Every entry under the working directory: its kind, its owner-write bit and
// its bytes (a link: where it points), in name order.
std::string Listing() {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const fs::path& path = entry.path();
    std::string line = path.string();
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(path).string();
    } else if (entry.is_directory()) {
      line += "/";
    } else {
      const bool writable = (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
      line += std::string(writable ? " rw " : " ro ") + Contents(path.string());
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The same files before every run of a scenario.
void Lay() {
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  fs::create_directory("ctl");
  Write("ctl/_gset.dbf", "settings");
  Write("data.dbf", Pattern(3000, 1));
  Write("old.dbf", "old");
  Write("a.tmp", "new contents");
  Write("b.dbf", "previous");
  Write("ro.dbf", "read only");
  fs::permissions("ro.dbf", fs::perms::owner_read | fs::perms::group_read);
  Write("elsewhere.txt", "precious");
  fs::create_symlink("elsewhere.txt", "linked.dbf");
}

std::string Codes(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text += std::to_string(code) + " ";
  return text;
}

std::string CreateWriteCommitClose() {
  FileHandle h;
  const int create = platform::CreateFile("NEW.DBF", h);
  if (create != 0) return Codes({create});
  const std::string data = Pattern(3000, 2);
  std::size_t wrote = 0, wrote_at = 0;
  const int write = platform::WriteFile(h, data.data(), data.size(), wrote);
  const int write_at = platform::WriteFileAt(h, 1000, "HEAD", 4, wrote_at);
  platform::FileTime time;
  time.seconds = 900000000;
  time.nanoseconds = 250000000;
  const int date = platform::SetFileTime(h, time);
  const int commit = platform::CommitFile(h);
  const int close = platform::CloseFile(h);
  struct stat st {};
  stat("NEW.DBF", &st);
  return Codes({create, write, static_cast<int>(wrote), write_at, static_cast<int>(wrote_at), date,
                commit, close, static_cast<int>(st.st_mtim.tv_sec), static_cast<int>(st.st_mtim.tv_nsec)});
}

std::string OpenReadClose() {
  FileHandle h;
  const int open = platform::OpenFile("DATA.DBF", false, h);
  if (open != 0) return Codes({open});
  std::string whole(4000, '\0'), part(500, '\0');
  std::size_t got = 0, got_at = 0;
  const int read = platform::ReadFile(h, whole.data(), whole.size(), got);
  const int read_at = platform::ReadFileAt(h, 1000, part.data(), part.size(), got_at);
  platform::FileTime time;
  const int date = platform::GetFileTime(h, time);
  const int close = platform::CloseFile(h);
  return Codes({open, read, static_cast<int>(got), read_at, static_cast<int>(got_at), date, close}) +
         whole.substr(0, got) + "|" + part.substr(0, got_at);
}

std::string OpenSeekWriteClose() {
  FileHandle h;
  const int open = platform::OpenFile("Old.Dbf", true, h);
  if (open != 0) return Codes({open});
  std::size_t wrote = 0;
  const int seek = platform::SeekFile(h, 3);
  const int write = platform::WriteFile(h, "er", 2, wrote);
  const int close = platform::CloseFile(h);
  return Codes({open, seek, write, static_cast<int>(wrote), close});
}

void Collect(const platform::FoundFile& file, void* context) {
  *static_cast<std::string*>(context) += file.name + " " + std::to_string(file.size) + "; ";
}

std::string Find() {
  std::string found;
  const int code = platform::FindFiles("*.DBF", 0, Collect, &found);
  return Codes({code}) + found;
}

std::string CreateOverALink() {
  FileHandle h;
  const int code = platform::CreateFile("LINKED.DBF", h);
  if (code == 0) platform::CloseFile(h);
  return Codes({code});
}

struct Scenario {
  const char* what;
  std::string (*run)();  // the codes and what was read
  int closes;            // of the calls, the closes (never made again)
  bool transfers;        // reads or writes bytes
};

const Scenario kScenarios[] = {
    {"create, write, date, commit, close", CreateWriteCommitClose, 1, true},
    {"open, read to the end, close", OpenReadClose, 1, true},
    {"open for writing, seek, write, close", OpenSeekWriteClose, 1, true},
    {"make a directory", [] { return Codes({platform::MakeDirectory("NEWDIR")}); }, 0, false},
    {"delete", [] { return Codes({platform::DeleteFile("Old.Dbf")}); }, 0, false},
    {"find files", Find, 0, false},
    {"rename", [] { return Codes({platform::RenameFile("A.TMP", "B.DBF")}); }, 0, false},
    {"commit a directory", [] { return Codes({platform::CommitDirectory("CTL")}); }, 1, false},
    {"create over a link", CreateOverALink, 0, false},
};

class Files : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::Start(); }
  void TearDown() override { FailFileCall(0, 0); }

  // The scenario run with the fault on its n-th call (0: none): its codes,
  // the disk afterwards and the descriptors left open.
  std::string Outcome(const Scenario& s, long n, int fault) {
    Lay();
    const int descriptors = OpenDescriptors();
    FailFileCall(n, fault);
    std::string outcome = s.run();
    calls_ = FileCallsMade();
    FailFileCall(0, 0);
    return outcome + "\n" + Listing() + "descriptors " + std::to_string(OpenDescriptors() - descriptors);
  }

  testing_support::ScratchDir scratch_;
  long calls_ = 0;
};

// An interrupted call is made again, so interrupting any call changes
// nothing but the count of calls; a close is not made again (the descriptor
// is gone either way).
TEST_F(Files, AnInterruptedCallIsMadeAgain) {
  for (const Scenario& s : kScenarios) {
    const std::string want = Outcome(s, 0, 0);
    const long calls = calls_;
    ASSERT_GT(calls, 0) << s.what;
    int not_again = 0;
    for (long n = 1; n <= calls; ++n) {
      EXPECT_EQ(Outcome(s, n, EINTR), want) << s.what << ", call " << n;
      if (calls_ == calls) {
        ++not_again;
      } else {
        EXPECT_EQ(calls_, calls + 1) << s.what << ", call " << n;
      }
    }
    EXPECT_EQ(not_again, s.closes) << s.what;
  }
}

// A read or write that moves fewer bytes than asked is followed by another
// for the rest: in any position it changes nothing but the count of calls.
TEST_F(Files, AShortTransferIsFollowedByTheRest) {
  for (const Scenario& s : kScenarios) {
    const std::string want = Outcome(s, 0, 0);
    const long calls = calls_;
    bool more = false;
    for (long n = 1; n <= calls; ++n) {
      EXPECT_EQ(Outcome(s, n, kFaultShort), want) << s.what << ", call " << n;
      more = more || calls_ > calls;
    }
    EXPECT_EQ(more, s.transfers) << s.what;
  }
}

// Each of the four transfers, cut short at its first read or write of the
// host: the whole count moves, in two calls.
TEST_F(Files, EachTransferMovesTheWholeCount) {
  const std::string data = Pattern(3000, 1);
  const std::string other = Pattern(3000, 5);
  struct Case {
    const char* what;
    int (*call)(FileHandle, std::string& buffer, std::size_t& done);
    std::size_t count;
    std::string read;  // what a read gives
    std::string file;  // the file afterwards
  } cases[] = {
      {"ReadFile", [](FileHandle h, std::string& b, std::size_t& d) { return platform::ReadFile(h, b.data(), 3000, d); },
       3000, data, data},
      {"ReadFileAt", [](FileHandle h, std::string& b, std::size_t& d) { return platform::ReadFileAt(h, 100, b.data(), 2000, d); },
       2000, data.substr(100, 2000), data},
      {"WriteFile", [](FileHandle h, std::string& b, std::size_t& d) { return platform::WriteFile(h, b.data(), 3000, d); },
       3000, "", other},
      {"WriteFileAt", [](FileHandle h, std::string& b, std::size_t& d) { return platform::WriteFileAt(h, 500, b.data(), 1000, d); },
       1000, "", data.substr(0, 500) + other.substr(0, 1000) + data.substr(1500)},
  };
  for (const Case& c : cases) {
    Write("f.dat", data);
    FileHandle h;
    ASSERT_EQ(platform::OpenFile("F.DAT", true, h), 0);
    std::string buffer = c.read.empty() ? other : std::string(3000, '\0');
    std::size_t done = 0;
    FailFileCall(1, kFaultShort);
    EXPECT_EQ(c.call(h, buffer, done), 0) << c.what;
    EXPECT_EQ(done, c.count) << c.what;
    EXPECT_EQ(FileCallsMade(), 2) << c.what;
    FailFileCall(0, 0);
    if (!c.read.empty()) {
      EXPECT_EQ(buffer.substr(0, done), c.read) << c.what;
    }
    EXPECT_EQ(platform::CloseFile(h), 0);
    EXPECT_EQ(Contents("f.dat"), c.file) << c.what;
  }
  // A read past the end: the bytes there are, and the one read more that
  // finds the end.
  Write("f.dat", "abcdef");
  FileHandle h;
  ASSERT_EQ(platform::OpenFile("F.DAT", false, h), 0);
  char buf[100];
  std::size_t done = 0;
  FailFileCall(1, kFaultShort);
  EXPECT_EQ(platform::ReadFile(h, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), "abcdef");
  EXPECT_EQ(FileCallsMade(), 2);  // 50 asked, 6 read; 94 asked, none read
  EXPECT_EQ(platform::ReadFile(h, buf, sizeof buf, done), 0);
  EXPECT_EQ(done, 0u);
  platform::CloseFile(h);
}

// A process killed at the n-th call (in a child): the disk holds what the
// calls before it did, never what that call would have done. The distinct
// states the disk is left in, in order, for every n.
std::vector<std::string> StatesAfterKills(const Scenario& s, long calls) {
  std::vector<std::string> states;
  for (long n = 1; n <= calls + 1; ++n) {
    Lay();
    const pid_t child = fork();
    if (child == 0) {
      FailFileCall(n, kFaultKill);
      s.run();
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (n <= calls) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << s.what << ", call " << n;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << s.what;
    }
    const std::string state = Listing();
    if (states.empty() || states.back() != state) states.push_back(state);
  }
  return states;
}

TEST_F(Files, AKilledProcessLeavesWhatTheCallsBeforeDid) {
  const Scenario& create = kScenarios[0];
  Outcome(create, 0, 0);
  const long calls = calls_;
  // Nothing made, then made, written and patched: the date, the sync and
  // the close change nothing to be seen here.
  std::vector<std::string> want;
  Lay();
  want.push_back(Listing());
  const std::string data = Pattern(3000, 2);
  const std::string patched = data.substr(0, 1000) + "HEAD" + data.substr(1004);
  for (const std::string& contents : {std::string(), data, patched}) {
    Write("NEW.DBF", contents);
    want.push_back(Listing());
  }
  EXPECT_EQ(StatesAfterKills(create, calls), want);

  // A rename is one step: the new name has the old file or the new one.
  const Scenario& rename = kScenarios[6];
  Outcome(rename, 0, 0);
  want.clear();
  Lay();
  want.push_back(Listing());
  fs::rename("a.tmp", "b.dbf");
  want.push_back(Listing());
  EXPECT_EQ(StatesAfterKills(rename, calls_), want);
}

// Nothing is emptied or made through a symbolic link at the name; a link on
// the way to it is followed as ever, and so is one to an existing file that
// is opened (a table the operator linked into place).
TEST_F(Files, NothingIsCreatedThroughALink) {
  Lay();
  fs::create_symlink("nowhere/x.dbf", "dangling.dbf");
  fs::create_symlink("ctl", "ldir");
  const std::string before = Listing();
  FileHandle h;
  for (const char* name : {"LINKED.DBF", "linked.dbf", "DANGLING.DBF"})
    EXPECT_EQ(platform::CreateFile(name, h), 5) << name;
  EXPECT_EQ(platform::OpenFile("DANGLING.DBF", true, h), 2);
  ASSERT_EQ(platform::OpenFile("LINKED.DBF", true, h), 0);
  platform::CloseFile(h);
  EXPECT_EQ(Listing(), before);

  ASSERT_EQ(platform::OpenFile("LINKED.DBF", false, h), 0);
  char buf[16];
  std::size_t done = 0;
  EXPECT_EQ(platform::ReadFile(h, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), "precious");
  platform::CloseFile(h);
  EXPECT_EQ(platform::OpenFile("DANGLING.DBF", false, h), 2);

  ASSERT_EQ(platform::CreateFile("LDIR\\NEW.DBF", h), 0);
  platform::CloseFile(h);
  EXPECT_TRUE(fs::is_regular_file("ctl/NEW.DBF"));
  ASSERT_EQ(platform::OpenFile("ldir\\_GSET.DBF", true, h), 0);
  platform::CloseFile(h);
}

TEST_F(Files, RenameReplacesWhatHasTheNewName) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* gone;  // on disk
    const char* made;
    const char* contents;
  } cases[] = {
      {"a file", "A.TMP", "B.DBF", "a.tmp", "b.dbf", "new contents"},
      {"a new name", "a.tmp", "C.DBF", "a.tmp", "C.DBF", "new contents"},
      {"into another directory", "A.TMP", "CTL\\_GSET.DBF", "a.tmp", "ctl/_gset.dbf", "new contents"},
      {"a link, itself", "A.TMP", "LINKED.DBF", "a.tmp", "linked.dbf", "new contents"},
      {"a read-only file", "RO.DBF", "B.DBF", "ro.dbf", "b.dbf", "read only"},
  };
  for (const Case& c : cases) {
    Lay();
    EXPECT_EQ(platform::RenameFile(c.from, c.to), 0) << c.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.gone))) << c.what;
    EXPECT_FALSE(fs::is_symlink(c.made)) << c.what;
    EXPECT_EQ(Contents(c.made), c.contents) << c.what;
    EXPECT_EQ(Contents("elsewhere.txt"), "precious") << c.what;
  }
  // A link renamed is the link.
  Lay();
  ASSERT_EQ(platform::RenameFile("LINKED.DBF", "B.DBF"), 0);
  EXPECT_EQ(fs::read_symlink("b.dbf"), "elsewhere.txt");
  EXPECT_EQ(Contents("elsewhere.txt"), "precious");
}

TEST_F(Files, RenameRefusesWithItsDosCode) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    int code;
  } cases[] = {
      {"no such file", "NONE.TMP", "B.DBF", 2},
      {"no such directory", "NODIR\\A.TMP", "B.DBF", 3},
      {"no directory for the new name", "A.TMP", "NODIR\\B.DBF", 3},
      {"a file where the new name's directory should be", "A.TMP", "OLD.DBF\\B.DBF", 3},
      {"a directory", "CTL", "NEWDIR", 5},
      {"onto a directory", "A.TMP", "CTL", 5},
      {"onto a read-only file", "A.TMP", "RO.DBF", 5},
      {"the same name twice", "a.tmp", "A.TMP", 0},
      {"an unmapped drive", "A.TMP", "Q:\\B.DBF", 3},
  };
  unsetenv("RQCFG_DRIVE_Q");
  Lay();
  const std::string before = Listing();
  for (const Case& c : cases) {
    EXPECT_EQ(platform::RenameFile(c.from, c.to), c.code) << c.what;
    EXPECT_EQ(Listing(), before) << c.what;
  }
  // Another file system: the rename itself, the last call, says so.
  FailFileCall(0, 0);
  ASSERT_EQ(platform::RenameFile("A.TMP", "B.DBF"), 0);
  const long calls = FileCallsMade();
  Lay();
  FailFileCall(calls, EXDEV);
  EXPECT_EQ(platform::RenameFile("A.TMP", "B.DBF"), 17);
  EXPECT_EQ(Listing(), before);
}

TEST_F(Files, CommitDirectory) {
  Lay();
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"CTL", 0}, {"ctl\\", 0}, {".", 0}, {"NODIR", 3}, {"NODIR\\SUB", 3}, {"DATA.DBF", 3}};
  for (const Case& c : cases) EXPECT_EQ(platform::CommitDirectory(c.name), c.code) << c.name;

  // Its last calls: open, sync, close. A file system that cannot sync a
  // directory (EINVAL) has nothing more to do; a failing disk is reported,
  // and the directory is closed either way.
  FailFileCall(0, 0);
  ASSERT_EQ(platform::CommitDirectory("CTL"), 0);
  const long sync = FileCallsMade() - 1;
  struct Fault {
    int err;
    int code;
  } faults[] = {{EINVAL, 0}, {EIO, 29}, {EINTR, 0}};
  const int descriptors = OpenDescriptors();
  for (const Fault& f : faults) {
    FailFileCall(sync, f.err);
    EXPECT_EQ(platform::CommitDirectory("CTL"), f.code) << f.err;
    EXPECT_EQ(OpenDescriptors(), descriptors) << f.err;
  }
  FailFileCall(sync + 1, EIO);
  EXPECT_EQ(platform::CommitDirectory("CTL"), 29);  // the close
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
