// Stored data survives the table layer: fields the program did not change
// keep their bytes, a failed append leaves a valid table, the same file is
// never open twice, and a table that cannot be positioned is not left open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "platform/headless.h"
#include "scratch_dir.h"
#include "table/table.h"
#include "table_support.h"

namespace {

using testing_support::Def;
using testing_support::ReadBytes;
using Bytes = std::vector<uint8_t>;

#pragma pack(push, 1)
// NAME C 6, BORN D 8, BIG N 12.0, WIDE N 19.4, NOTE M 10, OK L 1.
struct MixedRecord {
  uint8_t deleted;
  table::ShortString<6> name;
  table::ShortString<10> born;
  int32_t big;
  table::Real48 wide;
  int32_t note;
  uint8_t ok;
};
#pragma pack(pop)
static_assert(sizeof(MixedRecord) == 1 + 7 + 11 + 4 + 6 + 4 + 1);

// As another tool wrote it: a date of the last century, an integer beyond
// 32 bits, more digits than the 6-byte real holds, a blank memo, a "Y".
const std::string kForeign =
    " alpha 19951224 9876543210912345678901234.5678          Y";
constexpr std::size_t kHeader = 32 * 7 + 1;

std::string RecordText(const std::string& file, int n, std::size_t length) {
  Bytes b = ReadBytes(file);
  std::size_t at = kHeader + (n - 1) * length;
  if (b.size() < at + length) return "";
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + length));
}

class StoredDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::StartCoreWithoutTrapping();
    platform::headless::SetDate(2026, 12, 22);
    table::InitTables();
  }
  void TearDown() override { table::CloseAllAreas(); }

  // MIXED.DBF holding the given records.
  void MakeMixed(const std::vector<std::string>& records) {
    table::FieldDef defs[] = {Def("NAME", 'C', 6), Def("BORN", 'D', 8), Def("BIG", 'N', 12),
                              Def("WIDE", 'N', 19, 4), Def("NOTE", 'M', 10), Def("OK", 'L', 1)};
    table::DbfFile dbf;
    table::CreateDbf(dbf, "MIXED.DBF", 6, defs);
    dbf.file_name = "MIXED.DBF";
    table::OpenDbf(dbf);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    for (const std::string& r : records) {
      ASSERT_EQ(r.size(), dbf.record.size());
      std::copy(r.begin(), r.end(), dbf.record.begin());
      table::AppendDbfRecord(dbf);
    }
    table::CloseDbf(dbf);
  }
  testing_support::ScratchDir scratch_;
};

TEST_F(StoredDataTest, MembersLeftAloneKeepTheirStoredBytes) {
  MakeMixed({kForeign});
  MixedRecord rec;
  table::USE("MIXED", &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(rec.born.Str(), "12/24/95");

  // Another member changed: only its field is converted.
  rec.name = "beta";
  table::Replace();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  std::string want = kForeign;
  want.replace(1, 6, "beta  ");
  EXPECT_EQ(RecordText("MIXED.DBF", 1, kForeign.size()), want);

  // A member given the value it already had counts as untouched, whatever
  // bytes lie past a short string's length.
  rec.born.chars[9] = 'x';
  rec.ok = 7;
  table::Replace();
  EXPECT_EQ(RecordText("MIXED.DBF", 1, kForeign.size()), want);

  // A changed member is written as its type says.
  rec.born = "12/25/95";
  rec.ok = 0;
  table::Replace();
  want.replace(7, 8, "20951225");
  want.back() = 'F';
  EXPECT_EQ(RecordText("MIXED.DBF", 1, kForeign.size()), want);

  // An appended copy keeps the loaded record's bytes for what it shares.
  rec.big = 7;
  table::Append();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  std::string copy = want;
  copy.replace(15, 12, "           7");
  EXPECT_EQ(RecordText("MIXED.DBF", 2, kForeign.size()), copy);

  // After ClearRecord every member is written, blank ones included.
  table::ClearRecord();
  table::Append();
  EXPECT_EQ(RecordText("MIXED.DBF", 3, kForeign.size()),
            "       " + std::string(8, ' ') + "           0" + "             0.0000" +
                "         0" + "F");
  table::USE("", nullptr, 0);
}

TEST_F(StoredDataTest, AFailedAppendLeavesAValidTable) {
  MakeMixed({kForeign, kForeign});
  const Bytes before = ReadBytes("MIXED.DBF");
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  MixedRecord rec;
  table::USE("MIXED", &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0);
  // The disk is full: the file cannot grow past its present size.
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  struct rlimit full = old_limit;
  full.rlim_cur = before.size();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  table::Append();
  const uint16_t code = errors::ErrorCode;
  const int32_t count = table::RecCount(), current = table::RecNo();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(current, 1);
  errors::ErrorCode = 0;
  table::USE("", nullptr, 0);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;

  // Counted, the records on disk are the two there were, then 0x1A.
  Bytes after = ReadBytes("MIXED.DBF");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[4], 2);
  EXPECT_TRUE(std::equal(after.begin() + 4, after.end(), before.begin() + 4));
  table::USE("MIXED", &rec, sizeof rec);
  table::GoBottom();
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecNo(), 2);
}

TEST_F(StoredDataTest, TheSameFileIsNotOpenTwiceUnderAnotherName) {
  MakeMixed({kForeign});
  mkdir("drive", 0777);
  ASSERT_EQ(symlink(scratch_.Path().c_str(), "drive/k"), 0);
  setenv("RQCFG_DRIVE_K", (scratch_.Path() + "/drive/k").c_str(), 1);
  ASSERT_EQ(link("MIXED.DBF", "HARD.DBF"), 0);
  MixedRecord first, second;
  table::USE("MIXED", &first, sizeof first);
  ASSERT_EQ(errors::ErrorCode, 0);
  for (const char* name : {"K:\\MIXED.DBF ALIAS OTHER", "HARD ALIAS OTHER"}) {
    SCOPED_TRACE(name);
    table::Select(0);
    table::USE(name, &second, sizeof second);
    EXPECT_EQ(errors::ErrorCode, 214);
    EXPECT_NE(errors::ErrorMessage.find(" is already in use. [USE]"), std::string::npos)
        << errors::ErrorMessage;
    EXPECT_EQ(table::DbfName(), "");
    table::Select(1);
  }
  unsetenv("RQCFG_DRIVE_K");
}

TEST_F(StoredDataTest, ATableWhoseFirstRecordCannotBeReadIsNotLeftOpen) {
  // Record length 0xFFFF: the fields fit, record 1 lies past the end.
  Bytes b(64, 0);
  b[0] = 0x03;
  b[4] = 1;
  b[8] = 65;
  b[10] = b[11] = 0xFF;
  std::memcpy(&b[32], "NAME", 4);
  b[43] = 'C';
  b[48] = 4;
  b.insert(b.end(), {0x0D, ' ', 'a', 'b', 'c', 'd', 0x1A});
  FILE* f = std::fopen("LONG.DBF", "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  table::USE("LONG", nullptr, 0);
  EXPECT_EQ(errors::ErrorCode, 213);
  EXPECT_NE(errors::ErrorMessage.find("[GetDbfRecord]"), std::string::npos);
  EXPECT_EQ(table::DbfName(), "");
  errors::ErrorCode = 0;
  table::RecCount();
  EXPECT_EQ(errors::ErrorCode, 215);
}

TEST_F(StoredDataTest, CommitPutsTheCountOnDiskWhileTheTableStaysOpen) {
  MakeMixed({kForeign});
  MixedRecord rec;
  table::USE("MIXED", &rec, sizeof rec);
  table::Append();
  EXPECT_EQ(ReadBytes("MIXED.DBF")[4], 1);  // the count reaches the disk later
  table::Commit();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  Bytes b = ReadBytes("MIXED.DBF");
  EXPECT_EQ(b[4], 2);
  ASSERT_EQ(b.size(), kHeader + 2 * kForeign.size() + 1);
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_EQ(table::RecNo(), 2);
  table::USE("", nullptr, 0);
  table::Commit();
  EXPECT_EQ(errors::ErrorCode, 215);
}

TEST_F(StoredDataTest, ATableThatMayOnlyBeReadOpensForReading) {
  MakeMixed({kForeign, kForeign});
  const Bytes before = ReadBytes("MIXED.DBF");
  ASSERT_EQ(chmod("MIXED.DBF", 0444), 0);
  MixedRecord rec;
  table::USE("MIXED", &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecCount(), 2);
  table::Go(2);
  EXPECT_EQ(rec.name.Str(), "alpha ");
  // A write is refused as opening for writing was.
  for (void (*write)() : {table::Replace, table::Append}) {
    rec.name = "beta";
    write();
    EXPECT_EQ(errors::ErrorCode, 5);
    EXPECT_NE(errors::ErrorMessage.find("[Replace/Append/PutDbfRecord]"), std::string::npos);
    errors::ErrorCode = 0;
  }
  EXPECT_EQ(table::RecCount(), 2);
  table::USE("", nullptr, 0);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(ReadBytes("MIXED.DBF"), before);
}

}  // namespace
