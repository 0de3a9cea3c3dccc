// The file system's fault seam: the calls to the host are counted, and the
// one chosen fails with the error asked for, which comes back as its DOS
// code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/headless.h"
#include "platform/platform.h"
#include "scratch_dir.h"

namespace {

using platform::headless::FailFileCall;
using platform::headless::FileCallsMade;

class FileFaults : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::Start(); }
  void TearDown() override { FailFileCall(0, 0); }
  testing_support::ScratchDir scratch_;
};

// Writes a file, reads it back and deletes it; the first failure's code, and
// what was read.
int WriteReadDelete(std::string& read_back) {
  read_back.clear();
  platform::FileHandle h;
  std::size_t done;
  if (int code = platform::CreateFile("DATA.DBF", h)) return code;
  int code = platform::WriteFile(h, "record", 6, done);
  if (code == 0) code = platform::CommitFile(h);
  if (int closing = platform::CloseFile(h); code == 0) code = closing;
  if (code != 0) return code;
  if ((code = platform::OpenFile("data.dbf", false, h)) != 0) return code;
  char buf[16];
  code = platform::ReadFileAt(h, 0, buf, sizeof buf, done);
  if (code == 0) read_back.assign(buf, done);
  if (int closing = platform::CloseFile(h); code == 0) code = closing;
  if (code == 0) code = platform::DeleteFile("Data.Dbf");
  return code;
}

TEST_F(FileFaults, CountsTheCallsSinceItWasSet) {
  FailFileCall(0, 0);
  EXPECT_EQ(FileCallsMade(), 0);
  std::string text;
  ASSERT_EQ(WriteReadDelete(text), 0);
  const long calls = FileCallsMade();
  EXPECT_GT(calls, 8);  // create, write, sync, close, open, read, close, unlink at least
  FailFileCall(0, 0);
  EXPECT_EQ(FileCallsMade(), 0);
  ASSERT_EQ(WriteReadDelete(text), 0);
  EXPECT_EQ(FileCallsMade(), calls);  // the same scenario, the same calls
  EXPECT_EQ(text, "record");
}

// Failing each call of the scenario in turn: the fault is reached, and it is
// reported with the code of a failed read or write, never passed over.
TEST_F(FileFaults, EachCallFailsInTurn) {
  FailFileCall(0, 0);
  std::string text;
  ASSERT_EQ(WriteReadDelete(text), 0);
  const long calls = FileCallsMade();
  for (long n = 1; n <= calls; ++n) {
    unlink("DATA.DBF");
    FailFileCall(n, EIO);
    const int code = WriteReadDelete(text);
    EXPECT_GE(FileCallsMade(), n) << "call " << n;
    EXPECT_TRUE(code == 29 || code == 30) << "call " << n << " gave " << code;
  }
  FailFileCall(0, 0);
  unlink("DATA.DBF");
  ASSERT_EQ(WriteReadDelete(text), 0);
  EXPECT_EQ(FileCallsMade(), calls);
}

TEST_F(FileFaults, TheErrorComesBackAsItsDosCode) {
  platform::FileHandle h;
  ASSERT_EQ(platform::CreateFile("F.DAT", h), 0);
  std::size_t done;
  char buf[4];
  struct Case {
    const char* what;
    int err;
    int (*call)(platform::FileHandle);
    int want;
  } cases[] = {
      {"write, disk full", ENOSPC,
       [](platform::FileHandle f) { std::size_t d; return platform::WriteFile(f, "x", 1, d); }, 101},
      {"write, disk error", EIO,
       [](platform::FileHandle f) { std::size_t d; return platform::WriteFileAt(f, 0, "x", 1, d); }, 29},
      {"read, disk error", EIO,
       [](platform::FileHandle f) { char b[1]; std::size_t d; return platform::ReadFile(f, b, 1, d); }, 30},
      {"seek", EIO, [](platform::FileHandle f) { return platform::SeekFile(f, 1); }, 30},
      {"sync", EIO, [](platform::FileHandle f) { return platform::CommitFile(f); }, 29},
      {"date", EIO,
       [](platform::FileHandle f) { platform::FileTime t; return platform::GetFileTime(f, t); }, 30},
  };
  for (const Case& c : cases) {
    FailFileCall(1, c.err);
    EXPECT_EQ(c.call(h), c.want) << c.what;
    EXPECT_EQ(c.call(h), 0) << c.what << ": only the one call fails";
  }
  // A close that fails still lets the descriptor go.
  FailFileCall(1, EIO);
  EXPECT_EQ(platform::CloseFile(h), 29);
  EXPECT_EQ(fcntl(h, F_GETFD), -1);
  FailFileCall(0, 0);
  EXPECT_EQ(platform::ReadFileAt(h, 0, buf, 1, done), 6);
}

// A directory that cannot be read is no reason to take a name as new: the
// name on disk is spelled differently, and a second spelling must not appear
// beside it.
TEST_F(FileFaults, LookUpsThatFailAreReportedNotGuessed) {
  ASSERT_EQ(mkdir("ctl", 0777), 0);
  std::ofstream("ctl/_gset.dbf") << "x";
  struct Case {
    const char* what;
    int (*call)();
    int code;  // without a fault
  } cases[] = {
      {"directory", [] { return platform::MakeDirectory("CTL"); }, 5},
      {"file", [] {
         platform::FileHandle h;
         int code = platform::CreateFile("CTL\\_GSET.DBF", h);
         if (code == 0) platform::CloseFile(h);
         return code;
       }, 0},
      {"search", [] { return platform::FindFiles("CTL\\*.DBF", 0, nullptr, nullptr); }, 0},
  };
  for (const Case& c : cases) {
    FailFileCall(0, 0);
    ASSERT_EQ(c.call(), c.code) << c.what;
    const long calls = FileCallsMade();
    for (long n = 1; n <= calls; ++n) {
      FailFileCall(n, EIO);
      const int code = c.call();
      EXPECT_TRUE(code == c.code || code == 29 || code == 30) << c.what << " call " << n << ": " << code;
      struct stat st;
      EXPECT_NE(lstat("CTL", &st), 0) << c.what << " call " << n;
      EXPECT_NE(lstat("ctl/_GSET.DBF", &st), 0) << c.what << " call " << n;
    }
  }
}

}  // namespace
