// DOS names on Linux: separators, case-insensitive lookup, drive mapping,
// attributes, wild cards and the DOS error codes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scratch_dir.h"

namespace {

void Touch(const std::string& path, const std::string& text = "x") {
  std::ofstream(path, std::ios::binary) << text;
}

class DosNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("RQCFG_DRIVE_C");
    unsetenv("RQCFG_DRIVE_Q");
  }
  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path();
};

TEST_F(DosNamesTest, ComponentsMatchIgnoringCaseThroughEveryLevel) {
  mkdir("ctl", 0777);
  mkdir("ctl/Areas", 0777);
  Touch("ctl/Areas/_gset.dbf", "settings");
  EXPECT_EQ(platform::FullPath("CTL\\AREAS\\_GSET.DBF"), dir_ + "/ctl/Areas/_gset.dbf");
  EXPECT_EQ(platform::FullPath("ctl/areas/./../AREAS/_Gset.Dbf"), dir_ + "/ctl/Areas/_gset.dbf");
  platform::FileHandle h;
  ASSERT_EQ(platform::OpenFile("CTL\\AREAS\\_GSET.DBF", false, h), 0);
  char buf[16];
  std::size_t got;
  EXPECT_EQ(platform::ReadFile(h, buf, sizeof buf, got), 0);
  EXPECT_EQ(std::string(buf, got), "settings");
  EXPECT_EQ(platform::CloseFile(h), 0);

  // New entries get the name as written, inside the directories found.
  ASSERT_EQ(platform::CreateFile("CTL\\AREAS\\New.DBF", h), 0);
  platform::CloseFile(h);
  EXPECT_EQ(access("ctl/Areas/New.DBF", F_OK), 0);
  EXPECT_EQ(platform::MakeDirectory("Ctl\\HELP"), 0);
  struct stat st;
  EXPECT_EQ(stat("ctl/HELP", &st), 0);
  // An exact match wins over another spelling.
  Touch("ctl/Areas/_GSET.DBF", "exact");
  EXPECT_EQ(platform::FullPath("ctl\\Areas\\_GSET.DBF"), dir_ + "/ctl/Areas/_GSET.DBF");
  // A missing component keeps its spelling and so do those after it.
  EXPECT_EQ(platform::FullPath("CTL\\NONE\\X.DBF"), dir_ + "/ctl/NONE/X.DBF");
}

TEST_F(DosNamesTest, NamesBeyondAsciiFindTheirUtf8Spelling) {
  // The tables and the form hold names in code page 437 (0x8E is A with
  // diaeresis, 0x84 its small letter); files made on Linux are named in
  // UTF-8.
  mkdir("AREAS", 0777);
  mkdir("AREAS/\xC3\xA4lter", 0777);
  Touch("AREAS/\xC3\x84RGER.DBF", "area");
  EXPECT_EQ(platform::FullPath("AREAS\\\x8ERGER.DBF"), dir_ + "/AREAS/\xC3\x84RGER.DBF");
  EXPECT_EQ(platform::FullPath("areas\\\x8Erger.dbf"), dir_ + "/AREAS/\xC3\x84RGER.DBF");
  EXPECT_EQ(platform::FullPath("AREAS\\\x84LTER"), dir_ + "/AREAS/\xC3\xA4lter");
  EXPECT_TRUE(platform::FileExists("AREAS\\\x8ERGER.DBF"));
  // The byte itself as a name still wins, and other letters do not match.
  Touch("AREAS/\x8ERGER.DBF", "raw");
  EXPECT_EQ(platform::FullPath("AREAS\\\x8ERGER.DBF"), dir_ + "/AREAS/\x8ERGER.DBF");
  EXPECT_EQ(platform::FullPath("AREAS\\\x99RGER.DBF"), dir_ + "/AREAS/\x99RGER.DBF");
}

// The accented letters code page 437 has in both cases match in either case,
// on disk in code page 437 bytes or in UTF-8: 0x82/0x90 are e acute, 0x84/0x8E
// a with diaeresis, 0x88 e circumflex (no capital in the code page).
TEST_F(DosNamesTest, AccentedLettersMatchInEitherCase) {
  struct Case {
    const char* on_disk;
    const char* asked;
    bool found;
  } cases[] = {
      {"caf\xC3\xA9.dbf", "CAF\x90.DBF", true},   // UTF-8 small, asked capital
      {"caf\x82.dbf", "CAF\x90.DBF", true},        // code page 437 small
      {"CAF\x90.DBF", "caf\x82.dbf", true},        // code page 437 capital, asked small
      {"CAF\xC3\x89.DBF", "caf\x82.dbf", true},   // UTF-8 capital
      {"\xC3\xA4rger.dbf", "\x8ERGER.DBF", true},
      {"\x84rger.dbf", "\x8ERGER.DBF", true},
      {"caf\xC3\xA9.dbf", "CAF\x88.DBF", false},  // another letter
      {"caf\xC3\xAA.dbf", "CAF\x90.DBF", false},  // e circumflex is not e acute
      {"caf\x88.dbf", "CAF\x90.DBF", false},
      {"cafe.dbf", "CAF\x90.DBF", false},           // no accent is not the accent
  };
  for (const Case& c : cases) {
    mkdir("AREAS", 0777);
    Touch(std::string("AREAS/") + c.on_disk);
    const std::string asked = std::string("areas\\") + c.asked;
    const std::string want = dir_ + "/AREAS/" + (c.found ? c.on_disk : c.asked);
    EXPECT_EQ(platform::FullPath(asked), want) << c.on_disk << " " << c.asked;
    EXPECT_EQ(platform::FileExists(asked), c.found) << c.on_disk << " " << c.asked;
    platform::FileHandle h;
    EXPECT_EQ(platform::OpenFile(asked, false, h), c.found ? 0 : 2) << c.on_disk << " " << c.asked;
    if (c.found) platform::CloseFile(h);
    std::filesystem::remove_all("AREAS");
  }

  // A directory on the way: /srv/prodé stored as PRODÉ.
  mkdir("prod\xC3\xA9", 0777);
  Touch("prod\xC3\xA9/KORADMIN.EXE");
  EXPECT_TRUE(platform::FileExists(dir_ + "/PROD\x90/KORADMIN.EXE"));
  EXPECT_TRUE(platform::DirExists("PROD\x90\\"));

  // Wild cards fold the same way, in either spelling on disk.
  std::vector<std::string> names;
  auto collect = [](const platform::FoundFile& f, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(f.name);
  };
  mkdir("w", 0777);
  Touch("w/caf\xC3\xA9.dbf");
  Touch("w/\x84rger.dbf");
  Touch("w/caf\xC3\xAA.dbf");
  EXPECT_EQ(platform::FindFiles("W\\*\x90.DBF", 0, collect, &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"caf\xC3\xA9.dbf"});
  names.clear();
  EXPECT_EQ(platform::FindFiles("W\\\x8E*.*", 0, collect, &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"\x84rger.dbf"});
  EXPECT_TRUE(platform::MatchesPattern("\x84rger.dbf", "\x8E?GER.*"));
  EXPECT_FALSE(platform::MatchesPattern("\x88", "\x90"));
}

// Several spellings of one name: the exact one first, then one in code page
// 437 bytes (the first in name order), then one in UTF-8.
TEST_F(DosNamesTest, AnExactAccentedSpellingWinsThenTheFirstInOrder) {
  Touch("caf\xC3\xA9.dbf");
  EXPECT_EQ(platform::FullPath("CAF\x90.DBF"), dir_ + "/caf\xC3\xA9.dbf");
  Touch("caf\x82.dbf");
  EXPECT_EQ(platform::FullPath("CAF\x90.DBF"), dir_ + "/caf\x82.dbf");
  Touch("Caf\x82.dbf");
  EXPECT_EQ(platform::FullPath("CAF\x90.DBF"), dir_ + "/Caf\x82.dbf");
  Touch("CAF\x90.DBF");
  EXPECT_EQ(platform::FullPath("CAF\x90.DBF"), dir_ + "/CAF\x90.DBF");
  EXPECT_EQ(platform::FullPath("caf\xC3\xA9.dbf"), dir_ + "/caf\xC3\xA9.dbf");
}

// A working directory removed under the program: relative names fail with
// "path not found" and never resolve against the root; absolute names still
// work. In a child, which leaves the test's own working directory alone.
TEST_F(DosNamesTest, ARemovedWorkingDirectoryFailsRelativeNames) {
  EXPECT_TRUE(platform::WorkingDirectoryExists());
  const std::string nowhere = "rqcfg-nowhere-" + std::to_string(getpid()) + "-" +
                              std::to_string(reinterpret_cast<std::uintptr_t>(&nowhere) % 100000);
  ASSERT_NE(access(("/" + nowhere).c_str(), F_OK), 0);
  setenv("RQCFG_DRIVE_C", dir_.c_str(), 1);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string failures;
    auto check = [&failures](bool ok, const std::string& what) {
      if (!ok) failures += what + "; ";
    };
    if (mkdir("gone", 0777) != 0 || chdir("gone") != 0 || rmdir((dir_ + "/gone").c_str()) != 0)
      _exit(2);
    check(!platform::WorkingDirectoryExists(), "the directory counts as there");
    const std::string names[] = {nowhere, nowhere + "\\_VER.DBF", ".\\" + nowhere,
                                 "..\\" + nowhere, "C:" + nowhere};
    for (const std::string& name : names) {
      platform::FileHandle h;
      check(platform::OpenFile(name, false, h) == 3, "open " + name);
      check(platform::CreateFile(name, h) == 3, "create " + name);
      check(platform::MakeDirectory(name) == 3, "mkdir " + name);
      check(!platform::FileExists(name), "file exists " + name);
      check(!platform::DirExists(name + "\\"), "dir exists " + name);
      check(platform::FullPath(name) == name, "full path " + name + " is " + platform::FullPath(name));
      platform::MakeDir(name + "\\");
    }
    check(platform::FindFiles("*.*", 0, nullptr, nullptr) == 3, "search");
    // Absolute names and a drive's root are still found.
    platform::FileHandle h;
    check(platform::CreateFile(dir_ + "/abs.txt", h) == 0, "create absolute");
    if (h != platform::kNoFile) platform::CloseFile(h);
    check(platform::FileExists("C:\\ABS.TXT"), "on the drive's root");
    check(platform::FullPath("C:\\abs.txt") == dir_ + "/abs.txt", "full path on the drive");
    if (write(report[1], failures.data(), failures.size()) < 0) _exit(3);
    _exit(0);
  }
  close(report[1]);
  std::string failures;
  char buf[256];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) failures.append(buf, n);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures, "");
  EXPECT_NE(access(("/" + nowhere).c_str(), F_OK), 0) << "made under the root";
  EXPECT_EQ(access("abs.txt", F_OK), 0);
}

// A symbolic link in the place of a table: one to a file is that file to
// FileExists; one to nothing is no file, but it is an entry; and no table is
// made or emptied through any of them where it points.
TEST_F(DosNamesTest, ALinkToNothingIsAnEntryAndNoPlaceToCreate) {
  mkdir("ctl", 0777);
  mkdir("elsewhere", 0777);
  Touch("elsewhere/real.dbf", "old contents");
  struct Case {
    const char* link;
    const char* target;
    int create;
    bool file;
  } cases[] = {
      {"ctl/_gset.dbf", "../elsewhere/_gset.dbf", 5, false},  // to nothing
      {"ctl/_ver.dbf", "../nodir/_ver.dbf", 5, false},        // not even its directory
      {"ctl/chain.dbf", "_gset.dbf", 5, false},               // to a link to nothing
      {"ctl/loop.dbf", "loop.dbf", 5, false},                 // to itself
      {"ctl/real.dbf", "../elsewhere/real.dbf", 5, true},     // to a file: kept
      {"ctl/dir.dbf", "../elsewhere", 5, false},              // to a directory
  };
  for (const Case& c : cases) ASSERT_EQ(symlink(c.target, c.link), 0) << c.link;
  for (const Case& c : cases) {
    std::string name = c.link;
    name = "CTL\\" + name.substr(4);
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(platform::FileExists(name), c.file) << c.link;
    EXPECT_TRUE(platform::EntryExists(name)) << c.link;
    platform::FileHandle h;
    EXPECT_EQ(platform::CreateFile(name, h), c.create) << c.link;
    if (c.create == 0) platform::CloseFile(h);
    struct stat st;
    EXPECT_EQ(lstat(c.link, &st), 0) << c.link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link << " is no longer a link";
  }
  struct stat st;
  EXPECT_NE(lstat("elsewhere/_gset.dbf", &st), 0) << "made through the link";
  EXPECT_NE(lstat("nodir", &st), 0);
  EXPECT_EQ(std::filesystem::file_size("elsewhere/real.dbf"), 12u);

  // Other entries, and names that are none.
  Touch("ctl/plain.dbf");
  EXPECT_TRUE(platform::EntryExists("CTL\\PLAIN.DBF"));
  EXPECT_TRUE(platform::EntryExists("Ctl"));
  EXPECT_FALSE(platform::EntryExists("CTL\\NONE.DBF"));
  EXPECT_FALSE(platform::EntryExists("NODIR\\NONE.DBF"));
  EXPECT_FALSE(platform::EntryExists(""));
}

TEST_F(DosNamesTest, DrivesMapThroughTheEnvironment) {
  mkdir("c", 0777);
  mkdir("c/VAZU", 0777);
  Touch("c/VAZU/userlog.bbs");
  setenv("RQCFG_DRIVE_C", (dir_ + "/c").c_str(), 1);
  EXPECT_EQ(platform::FullPath("C:\\VAZU\\USERLOG.BBS"), dir_ + "/c/VAZU/userlog.bbs");
  EXPECT_EQ(platform::FullPath("c:/vazu/../../.."), dir_ + "/c");  // never above the root
  EXPECT_EQ(platform::FullPath("C:VAZU"), dir_ + "/c/VAZU");       // from the drive's root
  ASSERT_EQ(chdir("c/VAZU"), 0);
  EXPECT_EQ(platform::FullPath("C:USERLOG.BBS"), dir_ + "/c/VAZU/userlog.bbs");  // working dir
  EXPECT_TRUE(platform::FileExists("c:\\vazu\\*.BBS"));
  ASSERT_EQ(chdir(dir_.c_str()), 0);

  platform::FileHandle h;
  EXPECT_EQ(platform::OpenFile("Q:\\ANY.DBF", false, h), 3);
  EXPECT_EQ(platform::FullPath("Q:\\ANY.DBF"), "Q:\\ANY.DBF");
  EXPECT_FALSE(platform::FileExists("Q:\\*.*"));
  EXPECT_FALSE(platform::DirExists("Q:\\"));
}

// The files found by a search: their names and paths, in order.
std::vector<platform::FoundFile> Found(const std::string& pattern, uint8_t mask, int& code) {
  std::vector<platform::FoundFile> found;
  code = platform::FindFiles(pattern, mask, [](const platform::FoundFile& f, void* context) {
    static_cast<std::vector<platform::FoundFile>*>(context)->push_back(f);
  }, &found);
  return found;
}

// A Linux directory may have a backslash in its name: the working directory
// is taken as it is, and only the program's names have it as a separator.
// Beside it, back/slash is where the backslash read as a separator leads.
TEST_F(DosNamesTest, AWorkingDirectoryWithABackslashInItsName) {
  ASSERT_EQ(mkdir("back\\slash", 0777), 0);
  ASSERT_EQ(mkdir("back", 0777), 0);
  ASSERT_EQ(mkdir("back/slash", 0777), 0);
  const std::string here = dir_ + "/back\\slash";
  ASSERT_EQ(chdir(here.c_str()), 0);

  EXPECT_EQ(platform::FullPath("."), here);
  EXPECT_EQ(platform::FullPath(".\\"), here);
  EXPECT_EQ(platform::FullPath("CTL\\_GSET.DBF"), here + "/CTL/_GSET.DBF");
  EXPECT_TRUE(platform::WorkingDirectoryExists());
  EXPECT_FALSE(platform::DirExists("CTL\\"));
  platform::MakeDir("CTL\\");
  EXPECT_TRUE(platform::DirExists("CTL\\"));
  platform::FileHandle h;
  ASSERT_EQ(platform::CreateFile("CTL\\_GSET.DBF", h), 0);
  std::size_t done;
  EXPECT_EQ(platform::WriteFile(h, "settings", 8, done), 0);
  EXPECT_EQ(platform::CloseFile(h), 0);
  bool found = false;
  EXPECT_EQ(platform::LookUpFile("CTL\\_GSET.DBF", found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(platform::LookUpFile("ctl\\_gset.dbf", found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(platform::FullPath("ctl\\_gset.dbf"), here + "/CTL/_GSET.DBF");
  EXPECT_EQ(platform::MakeDirectory("CTL\\SUB"), 0);
  struct stat st;
  EXPECT_EQ(stat((here + "/CTL/_GSET.DBF").c_str(), &st), 0);
  EXPECT_EQ(stat((here + "/CTL/SUB").c_str(), &st), 0);
  EXPECT_NE(stat((dir_ + "/back/slash/CTL").c_str(), &st), 0) << "made under back/slash";

  // What the file layer gives back names the same files when handed in
  // again: a full path, and the paths of a search.
  const std::string full = platform::FullPath("CTL\\_GSET.DBF");
  EXPECT_EQ(platform::FullPath(full), full);
  ASSERT_EQ(platform::OpenFile(full, false, h), 0);
  char buf[16];
  EXPECT_EQ(platform::ReadFile(h, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), "settings");
  platform::FileId id, again;
  EXPECT_EQ(platform::IdentifyFile(h, id), 0);
  platform::CloseFile(h);
  EXPECT_EQ(platform::IdentifyPath(full, again), 0);
  EXPECT_TRUE(platform::SameFile(id, again));
  EXPECT_TRUE(platform::FileExists(full));
  EXPECT_TRUE(platform::FileExists(here + "/ctl\\*.DBF"));  // the program's part after it
  EXPECT_TRUE(platform::DirExists(here + "\\"));
  uint8_t attributes = 0;
  EXPECT_EQ(platform::GetFileAttributes(here, attributes), 0);
  EXPECT_EQ(attributes, platform::kAttrDirectory);
  int code = 0;
  std::vector<platform::FoundFile> files = Found("CTL\\*.DBF", 0, code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, full);
  EXPECT_EQ(platform::DeleteFile(files[0].path), 0);
  EXPECT_FALSE(platform::FileExists("CTL\\_GSET.DBF"));
  // The working directory itself, found in its parent.
  files = Found(here, platform::kAttrDirectory, code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "back\\slash");
  EXPECT_EQ(files[0].path, here);

  // Going up leaves the directory as a whole; the program's names still
  // separate at a backslash.
  EXPECT_EQ(platform::FullPath(".."), dir_);
  EXPECT_EQ(platform::FullPath("CTL\\..\\.."), dir_);
  EXPECT_EQ(platform::FullPath("..\\back\\slash"), dir_ + "/back/slash");
  EXPECT_EQ(platform::FullPath("\\tmp\\x"), "/tmp/x");

  // A working directory that cannot be found for a failure of the disk
  // fails such a full path with that failure: it is never read as the
  // program's name instead.
  platform::headless::FailFileCall(1, EIO);
  EXPECT_EQ(platform::OpenFile(here + "/CTL/SUB", false, h), 30);
  platform::headless::FailFileCall(0, 0);
}

// A drive's root with a backslash in its name, given absolute or relative
// to the working directory.
TEST_F(DosNamesTest, ADriveRootWithABackslashInItsName) {
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative root" : "absolute root");
    std::filesystem::remove_all("drive\\c");
    std::filesystem::remove_all("drive");
    ASSERT_EQ(mkdir("drive\\c", 0777), 0);
    ASSERT_EQ(mkdir("drive\\c/VAZU", 0777), 0);
    ASSERT_EQ(mkdir("drive", 0777), 0);
    ASSERT_EQ(mkdir("drive/c", 0777), 0);
    Touch("drive\\c/VAZU/userlog.bbs", "log");
    const std::string root = dir_ + "/drive\\c";
    setenv("RQCFG_DRIVE_C", relative ? "drive\\c" : root.c_str(), 1);

    EXPECT_EQ(platform::FullPath("C:\\VAZU\\USERLOG.BBS"), root + "/VAZU/userlog.bbs");
    EXPECT_EQ(platform::FullPath("C:\\"), root);
    EXPECT_EQ(platform::FullPath("c:\\vazu\\..\\..\\.."), root);  // never above the root
    EXPECT_EQ(platform::FullPath("C:VAZU"), root + "/VAZU");
    EXPECT_TRUE(platform::FileExists("C:\\VAZU\\*.BBS"));
    EXPECT_TRUE(platform::DirExists("C:\\VAZU\\"));
    EXPECT_EQ(platform::MakeDirectory("C:\\NEW"), 0);
    platform::FileHandle h;
    ASSERT_EQ(platform::CreateFile("C:\\NEW\\X.DBF", h), 0);
    platform::CloseFile(h);
    struct stat st;
    EXPECT_EQ(stat((root + "/NEW/X.DBF").c_str(), &st), 0);
    EXPECT_NE(stat("drive/c/NEW", &st), 0) << "made under drive/c";

    // Its full paths handed in again, from another working directory when
    // the root does not move with it.
    const std::string full = platform::FullPath("C:\\VAZU\\USERLOG.BBS");
    if (!relative) {
      ASSERT_EQ(chdir("drive/c"), 0);
    }
    EXPECT_EQ(platform::FullPath(full), full);
    ASSERT_EQ(platform::OpenFile(full, false, h), 0);
    platform::CloseFile(h);
    EXPECT_TRUE(platform::FileExists(root + "/NEW/X.DBF"));
    ASSERT_EQ(chdir(dir_.c_str()), 0);

    // On the drive, a name without a root is from the working directory (a
    // relative root would move with it).
    if (!relative) {
      ASSERT_EQ(chdir((root + "/VAZU").c_str()), 0);
      EXPECT_EQ(platform::FullPath("C:USERLOG.BBS"), root + "/VAZU/userlog.bbs");
      ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
  }
}

TEST_F(DosNamesTest, ErrorCodes) {
  mkdir("dir", 0777);
  Touch("ro.txt");
  chmod("ro.txt", 0444);
  platform::FileHandle h;
  struct Case {
    const char* what;
    int code;
    int want;
  } cases[] = {
      {"missing file", platform::OpenFile("none.txt", false, h), 2},
      {"missing directory", platform::OpenFile("nodir\\none.txt", false, h), 3},
      {"a file as a directory", platform::OpenFile("ro.txt\\x", false, h), 3},
      {"read-only for writing", platform::OpenFile("RO.TXT", true, h), 5},
      {"created over read-only", platform::CreateFile("ro.txt", h), 5},
      {"deleting read-only", platform::DeleteFile("ro.txt"), 5},
      {"deleting a directory", platform::DeleteFile("DIR"), 5},
      {"opening a directory", platform::OpenFile("dir", false, h), 5},
      {"deleting nothing", platform::DeleteFile("none.txt"), 2},
      {"creating in nothing", platform::CreateFile("nodir\\new.txt", h), 3},
      {"existing directory", platform::MakeDirectory("dir"), 5},
      {"empty name", platform::OpenFile("", false, h), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, c.want) << c.what;
  EXPECT_EQ(access("ro.txt", F_OK), 0);

  // Read-only files can still be read.
  ASSERT_EQ(platform::OpenFile("ro.txt", false, h), 0);
  platform::CloseFile(h);

  // A full disk on a write.
  ASSERT_EQ(platform::OpenFile("/dev/full", true, h), 0);
  std::size_t done;
  EXPECT_EQ(platform::WriteFile(h, "abc", 3, done), 101);
  EXPECT_EQ(platform::WriteFileAt(h, 0, "abc", 3, done), 101);
  platform::CloseFile(h);

  // Too many open files.
  struct rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  struct rlimit low = saved;
  low.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<platform::FileHandle> open;
  int code = 0;
  while (code == 0 && open.size() < 64) {
    code = platform::OpenFile("ro.txt", false, h);
    if (code == 0) open.push_back(h);
  }
  for (platform::FileHandle f : open) platform::CloseFile(f);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(platform::CloseFile(platform::kNoFile), 6);
}

TEST_F(DosNamesTest, Attributes) {
  mkdir("Help", 0777);
  Touch("plain");
  Touch("ro");
  chmod("ro", 0444);
  Touch(".hidden");
  uint8_t a;
  ASSERT_EQ(platform::GetFileAttributes("help", a), 0);
  EXPECT_EQ(a, platform::kAttrDirectory);
  ASSERT_EQ(platform::GetFileAttributes("PLAIN", a), 0);
  EXPECT_EQ(a, platform::kAttrArchive);
  ASSERT_EQ(platform::GetFileAttributes("ro", a), 0);
  EXPECT_EQ(a, platform::kAttrArchive | platform::kAttrReadOnly);
  ASSERT_EQ(platform::GetFileAttributes(".hidden", a), 0);
  EXPECT_EQ(a, platform::kAttrArchive | platform::kAttrHidden);
  EXPECT_EQ(platform::GetFileAttributes("none", a), 2);
}

TEST_F(DosNamesTest, WildCards) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"RQC.HLP", "rqc.hlp", true},   {"rqc.hlp", "RQC.*", true},    {"README", "*.*", true},
      {"a.b.c", "*.*", true},         {"README", "READ*.*", true},   {"DATA.DBF", "*.DBF", true},
      {"DATA.DBT", "*.DBF", false},   {"DATA.DBF", "DAT?.DBF", true}, {"DAT.DBF", "DAT?.DBF", false},
      {"X1.TXT", "?1.*", true},       {"abc", "a*c", true},          {"abcd", "a*c", false},
      {"abc", "*", true},             {"abc", "abc?", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST_F(DosNamesTest, SearchesFindOrdinaryFilesOnly) {
  mkdir("sub.dir", 0777);
  Touch("b.dbf");
  Touch("A.DBF");
  Touch("ro.dbf");
  chmod("ro.dbf", 0444);
  Touch(".x.dbf");
  std::vector<std::string> names;
  auto collect = [](const platform::FoundFile& f, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(f.name);
  };
  EXPECT_EQ(platform::FindFiles("*.*", 0, collect, &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A.DBF", "b.dbf", "ro.dbf"}));
  names.clear();
  EXPECT_EQ(platform::FindFiles("*.*", platform::kAttrDirectory, collect, &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A.DBF", "b.dbf", "ro.dbf", "sub.dir"}));
  EXPECT_EQ(platform::FindFiles("*.TXT", 0, collect, &names), 2);
  EXPECT_EQ(platform::FindFiles("nodir\\*.*", 0, collect, &names), 3);

  EXPECT_TRUE(platform::FileExists("B.DBF"));
  EXPECT_TRUE(platform::FileExists("RO.DBF"));
  EXPECT_FALSE(platform::FileExists("SUB.DIR"));
  EXPECT_FALSE(platform::FileExists(".x.dbf"));
  EXPECT_FALSE(platform::FileExists("none"));

  EXPECT_TRUE(platform::DirExists("SUB.DIR\\"));
  EXPECT_TRUE(platform::DirExists("b.dbf\\"));  // any entry of the name counts
  EXPECT_FALSE(platform::DirExists("HELP\\"));
  platform::MakeDir("HELP\\");
  EXPECT_TRUE(platform::DirExists("HELP\\"));
  platform::MakeDir("HELP\\");  // again: the failure is not reported
  platform::MakeDir("NO\\SUCH\\");
  EXPECT_FALSE(platform::DirExists("NO\\"));
}

TEST_F(DosNamesTest, FileTimesAndPositions) {
  platform::FileHandle h;
  ASSERT_EQ(platform::CreateFile("T.BIN", h), 0);
  std::size_t done;
  ASSERT_EQ(platform::WriteFileAt(h, 4, "xy", 2, done), 0);
  ASSERT_EQ(platform::SeekFile(h, 1), 0);
  ASSERT_EQ(platform::WriteFile(h, "a", 1, done), 0);
  EXPECT_EQ(platform::SeekFile(h, -1), 25);
  // A time past 2038 too: 64-bit on every target.
  for (platform::FileTime t : {platform::FileTime{1000000000, 123456789},
                               platform::FileTime{4102444800, 5}}) {
    ASSERT_EQ(platform::SetFileTime(h, t), 0) << t.seconds;
    platform::FileTime back;
    ASSERT_EQ(platform::GetFileTime(h, back), 0) << t.seconds;
    EXPECT_EQ(back.seconds, t.seconds);
    EXPECT_EQ(back.nanoseconds, t.nanoseconds);
  }
  EXPECT_EQ(platform::CommitFile(h), 0);
  char buf[8];
  ASSERT_EQ(platform::ReadFileAt(h, 0, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), std::string("\0a\0\0xy", 6));
  platform::CloseFile(h);
}

// Offsets past 4 GiB, on every target (the file is sparse: nothing of the
// gap is written).
TEST_F(DosNamesTest, PositionsPast32Bits) {
  platform::FileHandle h;
  ASSERT_EQ(platform::CreateFile("BIG.BIN", h), 0);
  constexpr int64_t kFar = (int64_t{1} << 32) + 3;
  std::size_t done;
  ASSERT_EQ(platform::WriteFileAt(h, kFar, "far", 3, done), 0);
  ASSERT_EQ(platform::SeekFile(h, kFar + 3), 0);
  ASSERT_EQ(platform::WriteFile(h, "!", 1, done), 0);
  char buf[8];
  ASSERT_EQ(platform::ReadFileAt(h, kFar - 1, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), std::string("\0far!", 5));
  platform::CloseFile(h);
  // The directory search gives its size.
  uint64_t size = 0;
  ASSERT_EQ(platform::FindFiles("BIG.BIN", 0,
                                [](const platform::FoundFile& f, void* context) {
                                  *static_cast<uint64_t*>(context) = f.size;
                                },
                                &size),
            0);
  EXPECT_EQ(size, static_cast<uint64_t>(kFar + 4));
}

}  // namespace

namespace {

// No lock to be had (the directory cannot be opened for reading, or the
// lock itself fails): said so, never taken for a lock. (The lock once
// taken stays the process's: the test that takes it is the next one.)
TEST_F(DosNamesTest, ALockThatCannotBeHadIsNoLock) {
  struct Case {
    long call;  // 1: the directory's open, 2: the lock
    int err;
  };
  for (const Case& k : {Case{1, EACCES}, Case{1, EMFILE}, Case{2, ENOLCK}}) {
    platform::headless::FailFileCall(k.call, k.err);
    std::string problem;
    EXPECT_EQ(platform::LockWorkingDirectory(problem), platform::DirectoryLock::kFailed) << k.err;
    EXPECT_EQ(problem, std::strerror(k.err));
  }
  platform::headless::FailFileCall(0, 0);
}

// A second process in the same directory cannot take the lock while the
// first holds it; another directory is free, and nothing is left behind.
TEST_F(DosNamesTest, OneCopyOfTheProgramPerDirectory) {
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string problem;
    char c = platform::LockWorkingDirectory(problem) == platform::DirectoryLock::kTaken ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(done[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  std::string problem;
  EXPECT_EQ(platform::LockWorkingDirectory(problem), platform::DirectoryLock::kHeld);
  mkdir("other", 0777);
  ASSERT_EQ(chdir("other"), 0);
  EXPECT_EQ(platform::LockWorkingDirectory(problem), platform::DirectoryLock::kTaken);
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"other"});
}

}  // namespace
