// The look-ups that tell absence from failure: a name is missing only when
// the host says there is no such file or directory; any other failure of a
// stat, lstat, getcwd or directory read on the way is that failure's DOS
// code, never "not there".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless.h"
#include "platform/platform.h"
#include "scratch_dir.h"

namespace {

using platform::headless::FailFileCall;
using platform::headless::FileCallsMade;

struct Lookup {
  const char* what;
  int (*call)(const std::string& name, bool& found);
  const char* name;  // there, in the facility below
};

const Lookup kLookups[] = {
    {"LookUpFile", platform::LookUpFile, "ctl\\_gset.dbf"},
    {"LookUpFile, a pattern", platform::LookUpFile, "CTL\\*.DBF"},
    {"LookUpDir", platform::LookUpDir, "ctl\\"},
    {"LookUpEntry", platform::LookUpEntry, "CTL\\_GSET.DBF"},
    {"LookUpEntry, a link to nothing", platform::LookUpEntry, "CTL\\GONE.DBF"},
};

class Lookups : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Start();
    std::filesystem::create_directory("CTL");
    std::ofstream("CTL/_GSET.DBF") << "x";
    std::filesystem::create_symlink("NOWHERE.DBF", "CTL/GONE.DBF");
  }
  void TearDown() override { FailFileCall(0, 0); }

  // The look-up with the fault on its n-th host call: its code and answer.
  static std::string Outcome(const Lookup& l, int64_t n, int err) {
    bool found = true;
    FailFileCall(n, err);
    const int code = l.call(l.name, found);
    FailFileCall(0, 0);
    return std::to_string(code) + (found ? " found" : " not found");
  }

  testing_support::ScratchDir scratch_;
};

TEST_F(Lookups, WhatIsThereAndWhatIsNot) {
  struct Case {
    int (*call)(const std::string& name, bool& found);
    const char* name;
    bool found;
  } cases[] = {
      {platform::LookUpFile, "CTL\\_GSET.DBF", true},
      {platform::LookUpFile, "CTL\\_VER.DBF", false},      // no such file
      {platform::LookUpFile, "NODIR\\_GSET.DBF", false},   // no such directory
      {platform::LookUpFile, "CTL\\_GSET.DBF\\X", false},  // a file on the way
      {platform::LookUpFile, "CTL", false},                // a directory is no file
      {platform::LookUpFile, "CTL\\GONE.DBF", false},      // a link to nothing
      {platform::LookUpFile, "Q:\\X.DBF", false},          // an unmapped drive
      {platform::LookUpDir, "CTL\\", true},
      {platform::LookUpDir, "HELP\\", false},
      {platform::LookUpDir, "CTL\\_GSET.DBF\\X\\", false},
      {platform::LookUpEntry, "CTL\\GONE.DBF", true},
      {platform::LookUpEntry, "CTL\\NONE.DBF", false},
      {platform::LookUpEntry, "", false},
  };
  for (const Case& c : cases) {
    bool found = !c.found;
    EXPECT_EQ(c.call(c.name, found), 0) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
  }
}

// Each host call of each look-up failing in turn: with "no such file" or "not
// a directory" the name is found (the call was one of several ways to it)
// or absent; with any other error it is found or the look-up fails with
// that error's code, and some call's failure is always reported. The boolean
// tests take the failure for absence, as they always have.
TEST_F(Lookups, AFailureToLookIsNoAbsence) {
  struct Fault {
    int err;
    int code;  // 0: an absence
  } faults[] = {{EIO, 30}, {EACCES, 5}, {EPERM, 5}, {EMFILE, 4}, {ENFILE, 4},
                {ENOMEM, 8}, {ENOENT, 0}, {ENOTDIR, 0}};
  for (const Lookup& l : kLookups) {
    ASSERT_EQ(Outcome(l, 0, 0), "0 found") << l.what;
    FailFileCall(int64_t{1} << 40, EIO);  // counts only
    bool found = false;
    l.call(l.name, found);
    const int64_t calls = FileCallsMade();
    FailFileCall(0, 0);
    ASSERT_GT(calls, 0) << l.what;
    for (const Fault& f : faults) {
      const std::string failed =
          f.code == 0 ? std::string("0 not found") : std::to_string(f.code) + " not found";
      bool reported = false;
      for (int64_t n = 1; n <= calls; ++n) {
        const std::string outcome = Outcome(l, n, f.err);
        EXPECT_TRUE(outcome == "0 found" || outcome == failed)
            << l.what << ", call " << n << " failing with errno " << f.err << ": " << outcome;
        reported = reported || outcome == failed;
      }
      if (f.code != 0) {
        EXPECT_TRUE(reported) << l.what << ", errno " << f.err;
      }
    }
  }
  FailFileCall(1, EIO);
  EXPECT_FALSE(platform::FileExists("CTL\\_GSET.DBF"));
  FailFileCall(1, EIO);
  EXPECT_FALSE(platform::DirExists("CTL\\"));
  FailFileCall(1, EIO);
  EXPECT_FALSE(platform::EntryExists("CTL\\_GSET.DBF"));
}

}  // namespace
