// Table files: creation byte for byte, opening (and refusing) headers,
// records, and what closing writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "scratch_dir.h"
#include "table_support.h"
#include "platform/headless.h"
#include "table/table.h"

namespace {

using testing_support::Def;
using testing_support::ReadBytes;

using Bytes = std::vector<uint8_t>;

// trunc replaces an earlier file of the same name completely, so a test that writes T.DBF several
// times never sees the tail of a longer previous image.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Goes by the string's length, so a zero byte inside it is copied too, and no terminating zero is
// added.
void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A dBASE III table made by hand: descriptors from the definitions, the
// header's lengths computed unless given.
struct TableImage {
  std::vector<table::FieldDef> fields;
  // Nothing checks a record against the fields: the caller must pass 1 + the sum of the widths in
  // bytes, or later records shift.
  std::vector<std::string> records;  // flag byte included
  // A negative value means computed from the widths. 0 is a real override, which the record length
  // 0 case relies on.
  int record_length = -1;
  // Changes the stored number alone. No padding is inserted, so a test that wants a longer header
  // must add the bytes itself.
  int header_length = -1;
  uint8_t version = 0x03;
  bool terminator = true;
  bool eof_byte = true;
};

// Lays out the 32-byte header, one 32-byte descriptor per field, 0x0D, the records and 0x1A. The
// lengths at 8-11 are filled in last because they depend on the descriptors and the terminator:
// one field of width 4 gives a header of 32 + 32 + 1 = 65 and a record of 5.
Bytes Dbf3(const TableImage& image) {
  Bytes b(32, 0);
  b[0] = image.version;
  b[1] = 95;
  b[2] = 7;
  b[3] = 26;
  uint32_t count = static_cast<uint32_t>(image.records.size());
  // Low byte first: 3 records become 03 00 00 00.
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(count >> (8 * i));
  // Starts at 1 for the deletion flag byte in front of the fields.
  int reclen = 1;
  for (const auto& f : image.fields) {
    Bytes d(32, 0);
    // The name slot is 11 bytes and the type follows at 11, so a longer name is cut. A shorter one
    // keeps the zeros behind it.
    for (std::size_t i = 0; i < f.name.size() && i < 11; ++i) d[i] = static_cast<uint8_t>(f.name[i]);
    d[11] = static_cast<uint8_t>(f.type);
    d[16] = f.width;
    d[17] = f.decimals;
    b.insert(b.end(), d.begin(), d.end());
    reclen += f.width;
  }
  if (image.terminator) b.push_back(0x0D);
  int hlen = image.header_length >= 0 ? image.header_length : static_cast<int>(b.size());
  if (image.record_length >= 0) reclen = image.record_length;
  // 16 bits, low byte first: 500 is stored as F4 01.
  b[8] = static_cast<uint8_t>(hlen);
  b[9] = static_cast<uint8_t>(hlen >> 8);
  b[10] = static_cast<uint8_t>(reclen);
  b[11] = static_cast<uint8_t>(reclen >> 8);
  for (const auto& r : image.records) Append(b, r);
  if (image.eof_byte) b.push_back(0x1A);
  return b;
}

class DbfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::StartCoreWithoutTrapping();
  }
  testing_support::ScratchDir scratch_;
  // scratch_ must stay declared above this member: members are initialised in declaration order,
  // and this one calls scratch_.Path().
  std::string dir_ = scratch_.Path();
};

// Compares the whole file: 32 header bytes + 32 for the one descriptor + 0x0D + 0x1A = 66. The
// date is pinned first because it goes into bytes 1-3.
TEST_F(DbfTest, VersionTableIsTheSixtySixBytesOfEveryWriter) {
  platform::headless::SetDate(2026, 12, 21);
  mkdir("CTL", 0777);
  table::FieldDef defs[] = {Def("num", 'n', 5, 2)};
  table::DbfFile dbf;
  // The backslash separates directories here: the file is read back below as CTL/_VER.DBF.
  table::CreateDbf(dbf, "CTL\\_VER.DBF", 1, defs);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;

  // Version, then 2026 - 1900 = 126 (0x7E), month 12, day 21, a count of 0, header length 0x41 =
  // 65 and record length 1 + 5 = 6.
  Bytes want = {0x03, 0x7E, 0x0C, 0x15, 0, 0, 0, 0, 0x41, 0x00, 0x06, 0x00};
  // Each resize pads with zeros up to the next used offset: the name at 32, the type at 32 + 11 =
  // 43, the width at 32 + 16 = 48 and the end of the descriptor at 64.
  want.resize(32, 0);
  Append(want, "NUM");
  want.resize(43, 0);
  want.push_back('N');
  want.resize(48, 0);
  want.push_back(5);
  want.push_back(2);
  want.resize(64, 0);
  want.push_back(0x0D);
  want.push_back(0x1A);
  EXPECT_EQ(ReadBytes("CTL/_VER.DBF"), want);
  // CreateDbf normalises the caller's own array, not just the bytes on disk: name and type come
  // back in upper case.
  EXPECT_EQ(defs[0].name, "NUM");
  EXPECT_EQ(defs[0].type, 'N');
  // Creating does not leave the table open; a caller that wants to use it must call OpenDbf next.
  EXPECT_EQ(dbf.state, table::DbfState::kClosed);
}

TEST_F(DbfTest, SettingsTableHasItsHeaderAndNothingElse) {
  table::FieldDef defs[] = {Def("PROGPATH", 'C', 45), Def("ULOGPATH", 'C', 45),
                            Def("OFFLINEDRV", 'C', 1), Def("REQDFILE", 'C', 8),
                            Def("REQDNAME", 'C', 12), Def("REQPATH", 'C', 45)};
  table::DbfFile dbf;
  // The name has no extension, and .DBF is added to it.
  table::CreateDbf(dbf, "_GSET", 6, defs);
  ASSERT_EQ(errors::ErrorCode, 0);
  Bytes b = ReadBytes("_GSET.DBF");
  // 32 + 6 * 32 + 1 + 1 = 226; the header length below is one less, as it leaves out the 0x1A.
  ASSERT_EQ(b.size(), 226u);
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(b[1], 126);  // 2026, the headless default date
  EXPECT_EQ(b[8] | (b[9] << 8), 225);
  // The flag byte plus the widths: 1 + 45 + 45 + 1 + 8 + 12 + 45 = 157.
  EXPECT_EQ(b[10] | (b[11] << 8), 157);
  // The third descriptor starts at 32 * 3 = 96. The name has 10 characters, so the explicit length
  // 11 brings the closing zero byte into the comparison.
  EXPECT_EQ(std::string(b.begin() + 32 * 3, b.begin() + 32 * 3 + 11), std::string("OFFLINEDRV\0", 11));
  EXPECT_EQ(b[224], 0x0D);
  EXPECT_EQ(b[225], 0x1A);
  // Opened again, it is an empty table of the same fields.
  dbf.file_name = "_gset.dbf";
  // The name is now in lower case while the file on disk is _GSET.DBF, so this also needs a lookup
  // that ignores case.
  table::OpenDbf(dbf);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(dbf.FieldCount(), 6);
  EXPECT_EQ(dbf.fields[5].name, "REQPATH");
  // Offsets count from the flag byte at 0: 1 + 45 + 45 + 1 + 8 + 12 = 112.
  EXPECT_EQ(dbf.fields[5].offset, 112);
  EXPECT_EQ(dbf.record_count, 0);
  // An empty table has no current record: the position is 0 and both end flags are set at once.
  EXPECT_EQ(dbf.current, 0);
  EXPECT_TRUE(dbf.eof && dbf.bof);
  table::CloseDbf(dbf);
  EXPECT_EQ(ReadBytes("_GSET.DBF").size(), 226u);
}

TEST_F(DbfTest, MemoFieldGetsAnEmptyMemoFile) {
  table::FieldDef defs[] = {Def("NOTE", 'M', 0), Def("NAME", 'C', 4)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, "notes", 2, defs);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  // A memo field turns the version byte from 0x03 into 0x83.
  EXPECT_EQ(ReadBytes("notes.DBF")[0], 0x83);
  Bytes memo = ReadBytes("notes.DBT");
  ASSERT_EQ(memo.size(), 513u);
  // One 512-byte block followed by 0x1A. The block starts with the number of the next free block,
  // low byte first, here 1.
  Bytes want(513, 0);
  want[0] = 0x01;
  want[512] = 0x1A;
  EXPECT_EQ(memo, want);
}

// L, D and M get fixed widths whatever the caller asked for, C keeps its width but loses its
// decimals, and F keeps both. The corrected values must appear in the caller's array and in the
// file alike.
TEST_F(DbfTest, WidthsAndDecimalsAreForced) {
  table::FieldDef defs[] = {Def("flag", 'l', 5), Def("day", 'D', 3, 1), Def("text", 'M', 4, 2),
                            Def("name", 'C', 7, 2), Def("amount", 'F', 9, 3)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, "forced.dbf", 5, defs);
  ASSERT_EQ(errors::ErrorCode, 0);
  struct Want {
    char type;
    uint8_t width, decimals;
  } want[] = {{'L', 1, 0}, {'D', 8, 0}, {'M', 10, 0}, {'C', 7, 0}, {'F', 9, 3}};
  Bytes b = ReadBytes("forced.dbf");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(defs[i].type, want[i].type);
    EXPECT_EQ(defs[i].width, want[i].width);
    EXPECT_EQ(defs[i].decimals, want[i].decimals);
    // Descriptor i starts at 32 * (i + 1), after the header block: for the D field, i = 1, the
    // width is at 64 + 16 = 80.
    EXPECT_EQ(b[32 * (i + 1) + 16], want[i].width);
    EXPECT_EQ(b[32 * (i + 1) + 17], want[i].decimals);
  }
  // The record length is built from the forced widths, 36 in all, not from the requested ones.
  EXPECT_EQ(b[10], 1 + 1 + 8 + 10 + 7 + 9);
}

// A bad definition anywhere in the list must leave no file behind, even when the fields before it
// are valid, as in the second case.
TEST_F(DbfTest, InvalidDefinitionsWriteNothing) {
  struct Case {
    std::vector<table::FieldDef> defs;
    int count;
  } cases[] = {
      {{Def("A", 'C', 0)}, 1},
      {{Def("A", 'C', 3), Def("B", 'N', 0, 2)}, 2},
      {{Def("A", 'X', 3)}, 1},
      {std::vector<table::FieldDef>(129, Def("A", 'C', 1)), 129},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Cleared for each case, or the 211 of the case before would hide one that raises nothing.
    errors::ErrorCode = 0;
    table::DbfFile dbf;
    table::CreateDbf(dbf, "BAD.DBF", static_cast<uint8_t>(c.count), c.defs.data());
    EXPECT_EQ(errors::ErrorCode, 211);
    EXPECT_EQ(errors::ErrorMessage, "Invalid dBASE field definition [CreateDBF]");
    EXPECT_NE(access("BAD.DBF", F_OK), 0);
  }
  // 128 fields is the most a header holds.
  std::vector<table::FieldDef> most(128, Def("A", 'C', 1));
  table::DbfFile dbf;
  // ErrorCode still holds 211 from the loop, so the check for 0 below also requires a successful
  // CreateDbf to clear it.
  table::CreateDbf(dbf, "MOST.DBF", 128, most.data());
  EXPECT_EQ(errors::ErrorCode, 0);
  // The header block and 128 descriptors make 129 blocks of 32 bytes, plus 0x0D and 0x1A: 4130
  // bytes.
  EXPECT_EQ(ReadBytes("MOST.DBF").size(), 32u * 129 + 2);
  dbf.file_name = "MOST.DBF";
  table::OpenDbf(dbf);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(dbf.FieldCount(), 128);
  table::CloseDbf(dbf);
}

TEST_F(DbfTest, CreateFailureNamesTheFile) {
  table::FieldDef defs[] = {Def("A", 'C', 3)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, "NODIR\\T.DBF", 1, defs);
  // A missing directory gives code 3, a missing file on opening gives 2. The message keeps the
  // caller's spelling of the path, backslash included.
  EXPECT_EQ(errors::ErrorCode, 3);
  EXPECT_EQ(errors::ErrorMessage, "Error writing NODIR\\T.DBF. [CreateDbf]");
}

// Each image breaks one rule of the header. OpenDbf must report it and leave the table closed with
// no file handle held.
TEST_F(DbfTest, DamagedHeadersAreRefused) {
  const std::vector<table::FieldDef> one = {Def("NAME", 'C', 10)};
  std::vector<table::FieldDef> many(129, Def("A", 'C', 1));
  TableImage not_dbase{one, {}};
  not_dbase.version = 0x04;
  TableImage long_header{one, {}};
  // The file itself has 66 bytes, so the records would start far beyond its end.
  long_header.header_length = 500;
  TableImage no_terminator{one, {" abcdefghij"}};
  no_terminator.terminator = false;
  no_terminator.eof_byte = false;
  // 64 is where the field list ends; the byte there is the first record's flag byte instead of
  // 0x0D.
  no_terminator.header_length = 64;
  TableImage too_many{many, {}};
  TableImage zero_record{one, {}};
  zero_record.record_length = 0;
  TableImage fields_past_record{one, {}};
  // The fields need 1 + 10 = 11 bytes.
  fields_past_record.record_length = 10;  // no room for the flag byte
  TableImage bad_type{{Def("NAME", 'C', 10), Def("WHAT", 'X', 2)}, {}};
  // Header lengths that end the header inside the field list: records would
  // be read from the descriptors, and written over them.
  auto header_of = [&](int length, const std::vector<table::FieldDef>& fields) {
    TableImage image{fields, {" abcdefghij"}};
    image.header_length = length;
    return Dbf3(image);
  };
  const std::vector<table::FieldDef> two = {Def("NAME", 'C', 10), Def("NO", 'N', 2)};
  // The list ended with a zero byte instead of 0x0D, and a type byte 0.
  Bytes zero_end = Dbf3(TableImage{one, {" abcdefghij"}});
  // Offset 64 is where a one-field table has its 0x0D: 32 + 32.
  zero_end[64] = 0x00;
  // An unknown letter such as X gets 211 and a message naming the field, while a zero type byte
  // counts as a damaged header, 210.
  Bytes zero_type = Dbf3(TableImage{{Def("NAME", 'C', 10), Def("ZERO", 0, 2)}, {}});
  // A count whose end-of-file position (count + 1) is no record number.
  Bytes huge_count = Dbf3(TableImage{one, {}});
  // The bytes FF FF FF 7F are 2147483647, low byte first; adding 1 overflows a signed 32-bit
  // number.
  huge_count[4] = huge_count[5] = huge_count[6] = 0xFF;
  huge_count[7] = 0x7F;

  // The last case is a failed read, 100, not a refused header: its 65 bytes are one fewer than the
  // smallest image above, 32 + 32 + 1 + 1 = 66. In the two-field cases the list ends at 32 + 64 =
  // 96, so 96 stops just before the 0x0D and 80 stops halfway through the second descriptor.
  struct Case {
    const char* what;
    Bytes bytes;
    uint16_t code;
    std::string message;
  } cases[] = {
      {"version 4", Dbf3(not_dbase), 210, "T.DBF is not a dBASE database."},
      {"header past the file", Dbf3(long_header), 210, "T.DBF is not a dBASE database."},
      {"no 0x0D", Dbf3(no_terminator), 210, "T.DBF is not a dBASE database."},
      {"129 fields", Dbf3(too_many), 210, "T.DBF is not a dBASE database."},
      {"record length 0", Dbf3(zero_record), 210, "T.DBF is not a dBASE database."},
      {"fields past the record", Dbf3(fields_past_record), 210, "T.DBF is not a dBASE database."},
      {"type X", Dbf3(bad_type), 211, "Field: WHAT [X] in T.DBF is not a valid field type."},
      {"2^31 - 1 records", huge_count, 210, "T.DBF is not a dBASE database."},
      {"header length 0", header_of(0, one), 210, "T.DBF is not a dBASE database."},
      {"header length 33", header_of(33, one), 210, "T.DBF is not a dBASE database."},
      {"header ends on the 0x0D", header_of(96, two), 210, "T.DBF is not a dBASE database."},
      {"header ends in a descriptor", header_of(80, two), 210,
       "T.DBF is not a dBASE database."},
      {"list ended by 0x00", zero_end, 210, "T.DBF is not a dBASE database."},
      {"type byte 0", zero_type, 210, "T.DBF is not a dBASE database."},
      {"65 bytes", Bytes(65, 0x03), 100, "Error reading T.DBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("T.DBF", c.bytes);
    errors::ErrorCode = 0;
    table::DbfFile dbf;
    // Given without an extension: the expected messages say T.DBF, the completed name.
    dbf.file_name = "T";
    table::OpenDbf(dbf);
    EXPECT_EQ(errors::ErrorCode, c.code);
    EXPECT_EQ(errors::ErrorMessage, c.message);
    EXPECT_EQ(dbf.state, table::DbfState::kClosed);
    EXPECT_EQ(dbf.file, platform::kNoFile);
  }
  errors::ErrorCode = 0;
  table::DbfFile missing;
  missing.file_name = "NONE.DBF";
  table::OpenDbf(missing);
  EXPECT_EQ(errors::ErrorCode, 2);
  EXPECT_EQ(errors::ErrorMessage, "Failure to open NONE.DBF [OpenDbf]");
}

TEST_F(DbfTest, OddButLegalTablesOpen) {
  // The terminator before the header length with padding after it, no end
  // byte, a zero date, stray bytes after the records.
  TableImage image{{Def("NAME", 'C', 4)}, {" abcd", "*efgh"}};
  image.header_length = 80;
  image.eof_byte = false;
  Bytes b = Dbf3(image);
  b[1] = b[2] = b[3] = 0;
  // Dbf3 stored 80 but wrote 65 header bytes. The 15 zeros go in behind the 0x0D at 64, so the
  // records really start at 80.
  b.insert(b.begin() + 65, 80 - 65, 0);
  Append(b, "garbage");
  WriteBytes("ODD.DBF", b);
  table::DbfFile dbf;
  dbf.file_name = "ODD.DBF";
  table::OpenDbf(dbf);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  // Opening a table that has records places it on record 1.
  EXPECT_EQ(dbf.current, 1);
  EXPECT_FALSE(dbf.eof || dbf.bof);
  table::GetDbfRecord(dbf, 2);
  ASSERT_EQ(errors::ErrorCode, 0);
  // A deleted record is returned like another one, with its '*' still in the flag byte.
  EXPECT_EQ(std::string(dbf.record.begin(), dbf.record.end()), "*efgh");
  EXPECT_EQ(dbf.current, 2);
  table::CloseDbf(dbf);
  // Closing an unchanged table repairs nothing: the zero date, the stray bytes and the absent 0x1A
  // all stay.
  EXPECT_EQ(ReadBytes("ODD.DBF"), b);
}

TEST_F(DbfTest, RecordNumbersOutsideTheTableAndShortReads) {
  TableImage image{{Def("NAME", 'C', 4)}, {" abcd", " efgh"}};
  Bytes b = Dbf3(image);
  b[4] = 3;           // the header claims a third record
  b.pop_back();       // and the file ends inside it
  // Record 3 starts at 65 + 2 * 5 = 75 and has 3 of its 5 bytes. Opening still succeeds; the
  // shortage shows when that record is read.
  Append(b, " ij");
  WriteBytes("T.DBF", b);
  table::DbfFile dbf;
  dbf.file_name = "T.DBF";
  table::OpenDbf(dbf);
  ASSERT_EQ(errors::ErrorCode, 0);
  // The numbers just outside the valid range 1 to 3.
  for (int32_t n : {0, 4}) {
    table::GetDbfRecord(dbf, n);
    EXPECT_EQ(errors::ErrorCode, 212);
    EXPECT_EQ(errors::ErrorMessage,
              "Invalid record number = " + std::to_string(n) + " (T.DBF)  [GetDbfRecord]");
  }
  table::GetDbfRecord(dbf, 3);
  EXPECT_EQ(errors::ErrorCode, 213);
  EXPECT_EQ(errors::ErrorMessage, "File:  T.DBF  [GetDbfRecord]");
  // A failed read does not move the position: it is still where OpenDbf put it.
  EXPECT_EQ(dbf.current, 1);
  table::CloseDbf(dbf);
}

// Three rounds on the same DbfFile: reading, rewriting and appending. What CloseDbf writes depends
// on the state the calls before it left.
TEST_F(DbfTest, ClosingWritesOnlyWhatIsDue) {
  TableImage image{{Def("NAME", 'C', 4)}, {" r001", " r002", " r003", " r004", " r005"}};
  const Bytes original = Dbf3(image);
  platform::headless::SetDate(2026, 3, 4);

  // Only read: not a byte changes.
  WriteBytes("T.DBF", original);
  table::DbfFile dbf;
  dbf.file_name = "T.DBF";
  table::OpenDbf(dbf);
  table::GetDbfRecord(dbf, 3);
  table::CloseDbf(dbf);
  EXPECT_EQ(ReadBytes("T.DBF"), original);

  // Rewritten: the record and the date in bytes 1-3.
  table::OpenDbf(dbf);
  table::GetDbfRecord(dbf, 2);
  dbf.record[1] = 'X';
  table::PutDbfRecord(dbf, 2);
  EXPECT_EQ(dbf.state, table::DbfState::kRewritten);
  table::CloseDbf(dbf);
  ASSERT_EQ(errors::ErrorCode, 0);
  Bytes want = original;
  want[1] = 126;
  want[2] = 3;
  want[3] = 4;
  // Record 2 starts at 65 + 5 = 70 with its flag byte, so record[1], the first letter of NAME,
  // lands at 71.
  want[65 + 5 + 1] = 'X';
  EXPECT_EQ(ReadBytes("T.DBF"), want);

  // Appended, with stray bytes after the old end: count 6, 0x1A right after
  // record 6, and the file not cut.
  Bytes stray = original;
  Append(stray, "0123456789");
  WriteBytes("T.DBF", stray);
  table::OpenDbf(dbf);
  std::string r6 = " r006";
  // dbf.record is exactly one record long, flag byte included, so the copied text must be 5
  // characters.
  std::copy(r6.begin(), r6.end(), dbf.record.begin());
  table::PutDbfRecord(dbf, 40);  // beyond the count: appends as record 6
  EXPECT_EQ(dbf.record_count, 6);
  EXPECT_EQ(dbf.current, 6);
  table::CloseDbf(dbf);
  want = stray;
  want[1] = 126;
  want[2] = 3;
  want[3] = 4;
  want[4] = 6;
  // 90, the place of the old 0x1A. Record 6 takes 90-94 and the new 0x1A falls on 95, over the
  // stray '4'; the digits 5 to 9 stay behind it.
  std::size_t end = 65 + 5 * 5;
  std::copy(r6.begin(), r6.end(), want.begin() + static_cast<long>(end));
  want[end + 5] = 0x1A;
  EXPECT_EQ(ReadBytes("T.DBF"), want);
}

TEST_F(DbfTest, AppendStopsAtTheMostRecords) {
  TableImage image{{Def("NAME", 'C', 4)}, {" r001"}};
  Bytes b = Dbf3(image);
  b[4] = 0xFE;  // 2^31 - 2 records claimed: the most there can be
  b[5] = b[6] = 0xFF;
  b[7] = 0x7F;
  WriteBytes("T.DBF", b);
  table::DbfFile dbf;
  dbf.file_name = "T.DBF";
  // One record is present, yet the claimed count is accepted: opening does not compare it with the
  // size of the file.
  table::OpenDbf(dbf);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(dbf.record_count, 0x7FFFFFFE);
  table::AppendDbfRecord(dbf);
  EXPECT_EQ(errors::ErrorCode, 101);
  EXPECT_EQ(errors::ErrorMessage, "File:  T.DBF [Replace/Append/PutDbfRecord]");
  EXPECT_EQ(dbf.record_count, 0x7FFFFFFE);
  // The refused append must leave the state clean, or closing would write a new header and the
  // comparison below would fail.
  EXPECT_EQ(dbf.state, table::DbfState::kClean);
  table::CloseDbf(dbf);
  EXPECT_EQ(ReadBytes("T.DBF"), b);
}

// PutDbfRecord treats a number beyond the count as an append, but one below 1 is an error and
// changes nothing.
TEST_F(DbfTest, RecordNumbersBelowOneAreNotWritten) {
  TableImage image{{Def("NAME", 'C', 4)}, {" r001"}};
  const Bytes original = Dbf3(image);
  WriteBytes("T.DBF", original);
  table::DbfFile dbf;
  dbf.file_name = "T.DBF";
  table::OpenDbf(dbf);
  // The lowest 32-bit value is written as a subtraction because the literal 2147483648 does not
  // fit in an int.
  for (int32_t n : {0, -1, -2147483647 - 1}) {
    errors::ErrorCode = 0;
    table::PutDbfRecord(dbf, n);
    EXPECT_EQ(errors::ErrorCode, 212);
    EXPECT_EQ(errors::ErrorMessage,
              "Invalid record number = " + std::to_string(n) + " (T.DBF)  [PutDbfRecord]");
  }
  EXPECT_EQ(dbf.state, table::DbfState::kClean);
  table::CloseDbf(dbf);
  EXPECT_EQ(ReadBytes("T.DBF"), original);
}

TEST_F(DbfTest, CommitWritesTheHeaderAndStaysOpen) {
  TableImage image{{Def("NAME", 'C', 4)}, {" r001"}};
  WriteBytes("T.DBF", Dbf3(image));
  table::DbfFile dbf;
  dbf.file_name = "T.DBF";
  table::OpenDbf(dbf);
  std::string r2 = " r002";
  std::copy(r2.begin(), r2.end(), dbf.record.begin());
  table::AppendDbfRecord(dbf);
  // Appending leaves the count in the header alone; CommitDbf or CloseDbf brings it up to date.
  EXPECT_EQ(ReadBytes("T.DBF")[4], 1);  // the count reaches the disk later
  table::CommitDbf(dbf);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(dbf.state, table::DbfState::kClean);
  Bytes b = ReadBytes("T.DBF");
  EXPECT_EQ(b[4], 2);
  EXPECT_EQ(b.back(), 0x1A);
  // Header 65, two records of 5, and the 0x1A.
  EXPECT_EQ(b.size(), 65u + 10 + 1);
  table::CloseDbf(dbf);
  // After a commit nothing is due any more, so closing leaves the file as it was.
  EXPECT_EQ(ReadBytes("T.DBF"), b);

  // A device that cannot be forced to disk.
  platform::FileHandle null;
  ASSERT_EQ(platform::OpenFile("/dev/null", true, null), 0);
  table::FlushFile(null);
  EXPECT_NE(errors::ErrorCode, 0);
  EXPECT_EQ(errors::ErrorMessage, "Unable to flush file [FlushFile]");
  platform::CloseFile(null);
}

// A dBASE II table: count at 1-2, date at 3-5, record length at 6-7,
// 16-byte descriptors from 8, header fixed at 521 bytes.
Bytes Dbf2(const std::vector<std::string>& records) {
  // The header has its full size whatever the number of fields, so the records start at 521.
  Bytes b(521, 0);
  b[0] = 0x02;
  // One byte of the count is filled in, so at most 255 records can be described here.
  b[1] = static_cast<uint8_t>(records.size());
  // Month, day, year, unlike the year, month, day of dBASE III.
  b[3] = 7;
  b[4] = 26;
  b[5] = 95;
  b[6] = 12;  // 1 + 5 + 6
  // Within a 16-byte descriptor the type is at 11, the width at 12 and the decimals at 15. Names
  // must fit in the 11 bytes before the type.
  auto field = [&](int at, const char* name, char type, uint8_t width, uint8_t decimals) {
    for (int i = 0; name[i]; ++i) b[at + i] = static_cast<uint8_t>(name[i]);
    b[at + 11] = static_cast<uint8_t>(type);
    b[at + 12] = width;
    b[at + 15] = decimals;
  };
  field(8, "NAME", 'C', 5, 0);
  field(24, "AMOUNT", 'N', 6, 2);
  // Two descriptors from 8 on end at 8 + 2 * 16 = 40.
  b[40] = 0x0D;
  for (const auto& r : records) Append(b, r);
  b.push_back(0x1A);
  return b;
}

TEST_F(DbfTest, DbaseTwoTablesAreReadAndUpdated) {
  WriteBytes("OLD.DBF", Dbf2({" alpha  1.50", " beta -12.25"}));
  table::DbfFile dbf;
  dbf.file_name = "OLD.DBF";
  table::OpenDbf(dbf);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_TRUE(dbf.dbase2);
  EXPECT_EQ(dbf.record_count, 2);
  EXPECT_EQ(dbf.header_length, 521);
  ASSERT_EQ(dbf.FieldCount(), 2);
  EXPECT_EQ(dbf.fields[1].name, "AMOUNT");
  EXPECT_EQ(dbf.fields[1].width, 6);
  EXPECT_EQ(dbf.fields[1].decimals, 2);
  // The flag byte and the 5 bytes of NAME come first.
  EXPECT_EQ(dbf.fields[1].offset, 6);
  table::GetDbfRecord(dbf, 2);
  EXPECT_EQ(std::string(dbf.record.begin(), dbf.record.end()), " beta -12.25");
  std::string r3 = " gamma 0.00";
  // The text is 11 characters and a record is 12. The extra blank goes in at 6, the start of
  // AMOUNT, which right-aligns the number.
  r3.insert(6, " ");
  std::copy(r3.begin(), r3.end(), dbf.record.begin());
  platform::headless::SetDate(2026, 11, 30);
  table::AppendDbfRecord(dbf);
  table::CloseDbf(dbf);
  Bytes b = ReadBytes("OLD.DBF");
  ASSERT_EQ(b.size(), 521u + 36 + 1);
  EXPECT_EQ(b[1], 3);
  EXPECT_EQ(b[2], 0);
  // The date is written back in this format's own order: month, day, year - 1900.
  EXPECT_EQ(b[3], 11);
  EXPECT_EQ(b[4], 30);
  EXPECT_EQ(b[5], 126);
  EXPECT_EQ(b[6], 12);
  EXPECT_EQ(std::string(b.begin() + 521 + 24, b.begin() + 521 + 36), r3);
  EXPECT_EQ(b.back(), 0x1A);

  // Too short for the fixed header, or no terminator in it: refused.
  Bytes short_one = Dbf2({});
  short_one.resize(300);
  Bytes unterminated = Dbf2({});
  // Puts a plausible field into the slots from 40 on, so no 0x0D is left where a descriptor could
  // start. The last slot is at 520, the final header byte, and the inner test keeps its type byte
  // from being written past the end.
  for (int at = 40; at < 521; at += 16) {
    unterminated[at] = 'X';
    if (at + 12 < 521) unterminated[at + 11] = 'C';
  }
  // Record length 0: no field fits.
  Bytes no_record = Dbf2({});
  no_record[6] = 0;
  for (const Bytes& bad : {short_one, unterminated, no_record}) {
    WriteBytes("BAD.DBF", bad);
    errors::ErrorCode = 0;
    table::DbfFile d;
    d.file_name = "BAD.DBF";
    table::OpenDbf(d);
    EXPECT_EQ(errors::ErrorCode, 210);
  }
}

TEST_F(DbfTest, DbaseTwoCountStopsAtSixteenBits) {
  Bytes b = Dbf2({" alpha  1.50"});
  // A count of 65536 would not fit in the two bytes at 1-2, so the append must fail with 101 and
  // leave both count and file alone.
  b[1] = b[2] = 0xFF;  // 65 535 records claimed: the most its header counts
  WriteBytes("OLD.DBF", b);
  table::DbfFile dbf;
  dbf.file_name = "OLD.DBF";
  table::OpenDbf(dbf);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::AppendDbfRecord(dbf);
  EXPECT_EQ(errors::ErrorCode, 101);
  EXPECT_EQ(errors::ErrorMessage, "File:  OLD.DBF [Replace/Append/PutDbfRecord]");
  EXPECT_EQ(dbf.record_count, 65535);
  table::CloseDbf(dbf);
  EXPECT_EQ(ReadBytes("OLD.DBF"), b);
}

}  // namespace
