// Whole-file utilities: copying with the date kept, erasing by name and by
// pattern, and their reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "errors/errors.h"
#include "scratch_dir.h"
#include "platform/headless.h"
#include "table/table.h"

namespace {

// Reads the file byte for byte. A file that cannot be opened gives an empty string, just like an
// empty file, so expecting "" does not prove that the file exists.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so a date or mode set afterwards is
// not disturbed by a late write.
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// UTIME_OMIT leaves the access time alone. The ASSERT returns only from this helper; the calling
// test is marked failed but runs on.
void SetMtime(const std::string& path, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The process's read and write system calls so far (0 when the kernel does
// not count them).
void IoCalls(long& reads, long& writes) {
  reads = writes = 0;
  std::ifstream in("/proc/self/io");
  std::string key;
  long value;
  while (in >> key >> value) {
    if (key == "syscr:") reads = value;
    if (key == "syscw:") writes = value;
  }
}

// A file that is not there gives the zeroed time, which equals none of the dates expected here.
struct timespec Mtime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

// Runs each test in a scratch directory with error trapping off, so that a failing call leaves its
// code and message to be checked instead of ending the run. ExpectError sets the code back to 0
// for the next step.
class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::StartCoreWithoutTrapping();
  }
  void ExpectError(uint16_t code, const std::string& message) {
    EXPECT_EQ(errors::ErrorCode, code);
    EXPECT_EQ(errors::ErrorMessage, message);
    errors::ErrorCode = 0;
  }
  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path();
};

TEST_F(FileUtilTest, CopyKeepsBytesAndDate) {
  std::string data;
  // The pattern repeats every 251 bytes, which divides neither block size, so a block lost,
  // repeated or out of place changes the contents.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>(i * 7 % 251);
  Write("RQC.HLP", data);
  chmod("RQC.HLP", 0444);  // a read-only source can be copied
  SetMtime("RQC.HLP", 820000000, 500000000);
  mkdir("help", 0777);
  // The transfer buffer is the largest free block, 65520 bytes at most.
  struct Case {
    std::size_t free_block;
    // Blocks needed for the 100000 bytes: 65520 + 34480 makes two, 24 * 4096 + 1696 makes 25. The
    // first case offers more than the cap, so it needs two as well.
    long blocks;
  } cases[] = {{std::size_t{1} << 20, 2}, {65520, 2}, {4096, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free_block);
    platform::headless::SetLargestFreeBlock(c.free_block);
    Write("help/rqc.hlp", std::string(200000, 'z'));  // replaced, not overwritten in place
    long reads0, writes0, reads1, writes1, reads2, writes2;
    IoCalls(reads0, writes0);
    IoCalls(reads1, writes1);  // what reading the counters costs
    table::CopyFile("RQC.HLP", "HELP\\RQC.HLP");
    IoCalls(reads2, writes2);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    // The span from reads1 to reads2 holds the copy and one IoCalls, whose cost is reads1 -
    // reads0; for two blocks, three reads remain. IoCalls writes nothing, so the writes need no
    // such correction.
    if (reads0 > 0) {
      // And the read that finds the end, which moves nothing: a short read
      // is no end of file.
      EXPECT_EQ((reads2 - reads1) - (reads1 - reads0), c.blocks + 1);
      EXPECT_EQ(writes2 - writes1, c.blocks);
    }
    EXPECT_EQ(Contents("help/rqc.hlp"), data);
    EXPECT_EQ(Mtime("help/rqc.hlp").tv_sec, 820000000);
    EXPECT_EQ(Mtime("help/rqc.hlp").tv_nsec, 500000000);
  }
  struct stat st {};
  stat("help/rqc.hlp", &st);
  EXPECT_TRUE(st.st_mode & S_IWUSR);  // the source's attributes are not copied
  EXPECT_EQ(Contents("RQC.HLP"), data);

  // An empty source still makes a target; its date, not its contents, proves that it is there.
  Write("EMPTY", "");
  SetMtime("EMPTY", 900000000, 0);
  table::CopyFile("EMPTY", "EMPTY.BAK");
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(Contents("EMPTY.BAK"), "");
  EXPECT_EQ(Mtime("EMPTY.BAK").tv_sec, 900000000);
}

TEST_F(FileUtilTest, CopyFailures) {
  Write("SRC", "abc");
  // Below the 4096-byte minimum the copy is refused before a target is made. The limit is raised
  // again afterwards, or the later cases would report this error too.
  platform::headless::SetLargestFreeBlock(3000);
  table::CopyFile("SRC", "DST");
  ExpectError(217, "Minimum free memory required = 4096 bytes. [CopyFile(SRC,DST)]");
  EXPECT_NE(access("DST", F_OK), 0);
  platform::headless::SetLargestFreeBlock(1 << 20);

  table::CopyFile("NONE", "DST");
  ExpectError(2, "Error reading NONE [CopyFile(NONE,DST)]");
  EXPECT_NE(access("DST", F_OK), 0);

  table::CopyFile("SRC", "NODIR\\DST");
  ExpectError(3, "Error writing NODIR\\DST [CopyFile(SRC,NODIR\\DST)]");

  // This device opens for writing but fails each write for want of space, so the error is that of
  // the write (101), not of the open (3 above).
  table::CopyFile("SRC", "/dev/full");
  ExpectError(101, "Error writing /dev/full [CopyFile(SRC,/dev/full)]");
  EXPECT_EQ(Contents("SRC"), "abc");
  EXPECT_EQ(access("/dev/full", F_OK), 0);  // a device that fails a write stays
}

// The file-size limit stops the copy in its first block, in the middle of
// the second, or before a byte is written: the part written goes again,
// whatever the target held before, and the source stays.
TEST_F(FileUtilTest, CopyStoppedPartWayLeavesNoTarget) {
  std::string data;
  for (int i = 0; i < 100000; ++i) data += static_cast<char>(i * 13 % 256);
  Write("RQC.HLP", data);
  mkdir("help", 0777);
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the write
  // fail with an error that CopyFile can report.
  sigaction(SIGXFSZ, &ignore, &old_action);
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{70000}}) {
    for (bool existed : {false, true}) {
      SCOPED_TRACE(std::to_string(limit) + (existed ? ", target there before" : ""));
      if (existed) Write("help/rqc.hlp", "an older help file");
      struct rlimit small = old_limit;
      // Only the soft limit is lowered; an unprivileged process could not raise the hard one
      // again.
      small.rlim_cur = limit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      table::CopyFile("RQC.HLP", "HELP\\RQC.HLP");
      // Put back before the checks, because the next round's Write would run into the limit.
      setrlimit(RLIMIT_FSIZE, &old_limit);
      ExpectError(101, "Error writing HELP\\RQC.HLP [CopyFile(RQC.HLP,HELP\\RQC.HLP)]");
      EXPECT_NE(access("help/rqc.hlp", F_OK), 0);
      EXPECT_EQ(Contents("RQC.HLP"), data);
    }
  }
  sigaction(SIGXFSZ, &old_action, nullptr);
}

TEST_F(FileUtilTest, CopyOntoItselfIsRefusedUntouched) {
  mkdir("sub", 0777);
  Write("SAME.TXT", "same");
  Write("self.txt", "self");
  Write("sub/orig", "linked");
  ASSERT_EQ(link("sub/orig", "HARD"), 0);
  ASSERT_EQ(symlink("sub/orig", "soft"), 0);
  struct Case {
    const char* source;
    const char* target;
    const char* file;
    const char* contents;
  } cases[] = {
      {"SAME.TXT", "same.txt", "SAME.TXT", "same"},
      {"self.txt", ".\\SELF.TXT", "self.txt", "self"},
      {"sub\\orig", "sub\\..\\hard", "sub/orig", "linked"},
      {"HARD", "sub/orig", "sub/orig", "linked"},
      {"soft", "SUB\\ORIG", "sub/orig", "linked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    // With an old date, rewriting the file shows even if the bytes stay the same, since it would
    // set the present time.
    SetMtime(c.file, 900000000, 0);
    table::CopyFile(c.source, c.target);
    ExpectError(5, std::string("Error writing ") + c.target + " [CopyFile(" + c.source + "," +
                       c.target + ")]");
    EXPECT_EQ(Contents(c.file), c.contents);
    EXPECT_EQ(Mtime(c.file).tv_sec, 900000000);
  }
}

TEST_F(FileUtilTest, OnlyOrdinaryFilesAreCopied) {
  ASSERT_EQ(mkfifo("PIPE", 0666), 0);
  table::CopyFile("PIPE", "DST");  // no writer: must not wait for one
  ExpectError(5, "Error reading PIPE [CopyFile(PIPE,DST)]");
  EXPECT_NE(access("DST", F_OK), 0);
}

TEST_F(FileUtilTest, ErasePatternCountsFailures) {
  for (const char* name : {"a.tmp", "B.TMP", "c.Tmp", "d.tmp", "e.tmp"}) Write(name, "x");
  // Removing a file takes rights on its directory, not on the file, so the system alone would
  // allow it; the refusal comes from EraseFiles.
  chmod("B.TMP", 0444);
  chmod("d.tmp", 0444);
  mkdir("dir.tmp", 0777);
  Write(".hidden.tmp", "x");
  Write("keep.dbf", "x");
  table::EraseFiles("*.TMP");
  // Of the five matching files the two read-only ones fail, without stopping the rest. The
  // directory and the dot file are kept but not counted.
  ExpectError(5, "Could not erase 2 files like *.TMP");
  for (const char* gone : {"a.tmp", "c.Tmp", "e.tmp"}) EXPECT_NE(access(gone, F_OK), 0) << gone;
  for (const char* kept : {"B.TMP", "d.tmp", "dir.tmp", ".hidden.tmp", "keep.dbf"})
    EXPECT_EQ(access(kept, F_OK), 0) << kept;

  // A pattern that matches nothing is no error, unlike a single name that is not there, which
  // gives code 2 in EraseOneName.
  table::EraseFiles("*.XYZ");
  EXPECT_EQ(errors::ErrorCode, 0);

  mkdir("sub", 0777);
  Write("sub/one.x", "x");
  Write("sub/two.x", "x");
  table::EraseFiles("SUB\\*.*");
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_NE(access("sub/one.x", F_OK), 0);
  EXPECT_NE(access("sub/two.x", F_OK), 0);
}

TEST_F(FileUtilTest, EraseOneName) {
  Write("rqc.hlp", "x");
  table::EraseFiles("RQC.HLP");
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_NE(access("rqc.hlp", F_OK), 0);
  table::EraseFiles("RQC.HLP");
  ExpectError(2, "Error erasing RQC.HLP");
  Write("ro", "x");
  chmod("ro", 0444);
  table::EraseFiles("RO");
  ExpectError(5, "Error erasing RO");
}

}  // namespace
