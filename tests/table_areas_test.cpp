// Work areas, opening tables with USE, navigation and update through bound
// record buffers, and every report of those operations.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

#pragma pack(push, 1)
// The record layouts must be packed, since a bound buffer is filled byte by byte: the deleted flag
// first, then one member per field. A numeric field with decimals takes a six-byte Real48, so this
// record is 1 + 6 = 7 bytes.
struct VersionRecord {
  uint8_t deleted;
  table::Real48 num;
};
// A character field of width n takes n + 1 bytes, the first being its length: 1 + 46 + 46 + 2 + 9
// + 13 + 46 = 163.
struct SettingsRecord {
  uint8_t deleted;
  table::ShortString<45> progpath;
  table::ShortString<45> ulogpath;
  table::ShortString<1> offlinedrv;
  table::ShortString<8> reqdfile;
  table::ShortString<12> reqdname;
  table::ShortString<45> reqpath;
};
// A numeric field without decimals takes a four-byte integer, here at offset 1 + 5 = 6.
struct NameRecord {
  uint8_t deleted;
  table::ShortString<4> name;
  int32_t number;  // unaligned: compared by value, never bound to a reference
};
#pragma pack(pop)
// USE refuses a buffer whose size differs from the one it derives from the table's fields, so a
// stray padding byte would make these tests fail with 216.
static_assert(sizeof(VersionRecord) == 7);
static_assert(sizeof(SettingsRecord) == 163);
static_assert(sizeof(NameRecord) == 10);

// A table of fields NAME C 4 and NO N 3 with the given records.
void MakeNames(const std::string& file, int records) {
  // The table is built through the file layer rather than USE, so no work area is taken and the
  // current one stays as the test left it.
  table::FieldDef defs[] = {Def("NAME", 'C', 4), Def("NO", 'N', 3)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, file, 2, defs);
  dbf.file_name = file;
  table::OpenDbf(dbf);
  for (int i = 1; i <= records; ++i) {
    char text[32];  // room for any two ints, so no build sees a cut
    // A stored record is 8 bytes: a blank flag, four of NAME, three of NO. Record 1 is " n001  1".
    // The copy takes exactly 8, so a record number may have at most three digits.
    std::snprintf(text, sizeof text, " n%03d%3d", i, i);
    std::copy(text, text + 8, dbf.record.begin());
    table::AppendDbfRecord(dbf);
  }
  table::CloseDbf(dbf);
}

// Fixture with an empty version table and an empty settings table under CTL. Trapping is off, so a
// failing call returns and leaves its code and message to be checked. The scratch directory is a
// member, so it exists before SetUp creates files and is removed after TearDown has closed the
// tables.
class AreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::StartCoreWithoutTrapping();
    table::InitTables();
    mkdir("CTL", 0777);
    table::FieldDef ver[] = {Def("NUM", 'N', 5, 2)};
    table::FieldDef gset[] = {Def("PROGPATH", 'C', 45), Def("ULOGPATH", 'C', 45),
                              Def("OFFLINEDRV", 'C', 1), Def("REQDFILE", 'C', 8),
                              Def("REQDNAME", 'C', 12), Def("REQPATH", 'C', 45)};
    table::DbfFile dbf;
    table::CreateDbf(dbf, "CTL\\_VER.DBF", 1, ver);
    table::CreateDbf(dbf, "CTL\\_GSET.DBF", 6, gset);
    ASSERT_EQ(errors::ErrorCode, 0);
  }
  void TearDown() override {
    table::CloseAllAreas();
  }
  // Clears the report after checking it, so that a later check for code 0 or for another report
  // isn't met by this one.
  void ExpectError(uint16_t code, const std::string& message) {
    EXPECT_EQ(errors::ErrorCode, code);
    EXPECT_EQ(errors::ErrorMessage, message);
    errors::ErrorCode = 0;
    errors::ErrorMessage.clear();
  }
  // Messages and DbfName give the full host path, so expected names are built from the working
  // directory's.
  std::string Path(const std::string& rest) { return platform::FullPath(".") + "/" + rest; }
  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path();
};

TEST_F(AreasTest, SelectTakesTheFirstFreeAreaAndRefusesOthers) {
  VersionRecord ver;
  SettingsRecord gset;
  table::USE("CTL\\_VER", &ver, sizeof ver);
  table::Select(2);
  table::USE("CTL\\_GSET", &gset, sizeof gset);
  // Zero asks for the lowest free area; 1 and 2 hold tables, so it is 3.
  table::Select(0);
  EXPECT_EQ(table::CurrentArea(), 3);
  EXPECT_EQ(errors::ErrorCode, 0);

  table::Select(34);
  ExpectError(220, "Invalid workarea selected = [Select(34)]");
  EXPECT_EQ(table::CurrentArea(), 3);

  // With every area in use there is none to take.
  for (int a = 3; a <= 33; ++a) {
    table::Select(static_cast<uint8_t>(a));
    // Area 1 still holds _VER.DBF, so each of these opens is refused in spite of its own alias.
    // The first report stands for the rest.
    table::USE("CTL\\_VER.DBF ALIAS V" + std::to_string(a), nullptr, 0);
    if (a == 3) ExpectError(214, "File: " + Path("CTL/_VER.DBF") + " is already in use. [USE]");
  }
  // Areas 3-33 hold nothing (the file is in use); fill them with copies.
  for (int a = 3; a <= 33; ++a) {
    table::DbfFile dbf;
    table::FieldDef defs[] = {Def("X", 'C', 1)};
    table::CreateDbf(dbf, "T" + std::to_string(a), 1, defs);
    table::Select(static_cast<uint8_t>(a));
    table::USE("T" + std::to_string(a), nullptr, 0);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  // A known current area, to show that the failing Select(0) doesn't move it.
  table::Select(7);
  table::Select(0);
  ExpectError(220, "No free workarea available [Select(0)]");
  EXPECT_EQ(table::CurrentArea(), 7);

  table::CloseAllAreas();
  EXPECT_EQ(table::CurrentArea(), 1);
  EXPECT_EQ(table::DbfName(), "");
  // After everything is closed area 1 is free again, and so the first one found.
  table::Select(0);
  EXPECT_EQ(table::CurrentArea(), 1);
}

TEST_F(AreasTest, EveryRecordOperationNeedsATable) {
  table::Select(5);
  EXPECT_EQ(errors::ErrorCode, 0);
  // The label is the operation's name as its message spells it, which isn't always the function's
  // name: Skip reports as SKIP(), Go as GO(). RecCount and RecNo must also return 0 besides
  // reporting.
  struct Case {
    const char* label;
    std::function<void()> run;
  } cases[] = {
      {"ClearRecord", [] { table::ClearRecord(); }},
      {"GoTop", [] { table::GoTop(); }},
      {"GoBottom", [] { table::GoBottom(); }},
      {"SKIP()", [] { table::Skip(1); }},
      {"GO()", [] { table::Go(1); }},
      {"RecCount", [] { EXPECT_EQ(table::RecCount(), 0); }},
      {"RecNo", [] { EXPECT_EQ(table::RecNo(), 0); }},
      {"Replace", [] { table::Replace(); }},
      {"Append", [] { table::Append(); }},
      {"dEOF", [] { table::dEOF(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.run();
    ExpectError(215, std::string("No database in use [") + c.label + "]  WorkArea = 5");
  }
}

TEST_F(AreasTest, UseNormalisesTheStatementAndNamesTheTableByItsFullPath) {
  SettingsRecord gset;
  // The blanks around the name are dropped, the name is upper-cased and the backslash becomes the
  // host's separator. Without an extension, as in the calls below, .DBF is added.
  table::USE("   ctl\\_gset.dbf   ", &gset, sizeof gset);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::DbfName(), Path("CTL/_GSET.DBF"));
  // The alias is the base name.
  VersionRecord ver;
  table::Select(2);
  // _GSET is taken by area 1, although no ALIAS was given there: the name came from the file.
  table::USE("CTL\\_VER ALIAS _GSET", &ver, sizeof ver);
  ExpectError(220, "Alias name \"_GSET\" already in use. [USE]");
  EXPECT_EQ(table::DbfName(), "");  // the area is left empty
  table::USE("CTL\\_VER", &ver, sizeof ver);
  ASSERT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(table::DbfName(), Path("CTL/_VER.DBF"));

  // The same file under another name and alias is still in use.
  table::Select(3);
  // The alias is new, so the refusal must come from comparing the full paths, which are equal once
  // case and extension are settled.
  table::USE("ctl/_ver.DBF alias other", &ver, sizeof ver);
  ExpectError(214, "File: " + Path("CTL/_VER.DBF") + " is already in use. [USE]");

  // An alias is its first ten letters.
  MakeNames("N1.DBF", 1);
  MakeNames("N2.DBF", 1);
  // Cut to ABCDEFGHIJ, which the next USE gives in full and so collides with.
  table::USE("N1 ALIAS ABCDEFGHIJKLM", nullptr, 0);
  ASSERT_EQ(errors::ErrorCode, 0);
  table::Select(4);
  table::USE("N2 ALIAS ABCDEFGHIJ", nullptr, 0);
  ExpectError(220, "Alias name \"ABCDEFGHIJ\" already in use. [USE]");

  // Only the last dot starts the extension: X.1.DBF and X.2.DBF are the
  // aliases X.1 and X.2, so both open.
  MakeNames("X.1.DBF", 1);
  MakeNames("X.2.DBF", 1);
  table::Select(5);
  table::USE("X.1.DBF", nullptr, 0);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::Select(6);
  table::USE("X.2.DBF", nullptr, 0);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::Select(7);
  // N2 isn't open, since its earlier USE was refused, so the alias is the one thing that can
  // clash.
  table::USE("N2 ALIAS X.2", nullptr, 0);
  ExpectError(220, "Alias name \"X.2\" already in use. [USE]");

  // Closing an empty area is nothing.
  table::USE("", nullptr, 0);
  EXPECT_EQ(errors::ErrorCode, 0);
}

TEST_F(AreasTest, UseRefusals) {
  VersionRecord ver;
  SettingsRecord gset;
  // The message quotes the statement as normalised: upper-cased, with runs of blanks reduced to
  // one.
  table::USE("x virtual   file", &ver, sizeof ver);
  ExpectError(1101, "[USE(X VIRTUAL FILE ,<@Buffer>,<size>)]");
  table::USE("X Linked List TO EMS FIFO", nullptr, 0);
  ExpectError(1101, "[USE(X LINKED LIST TO EMS FIFO ,<@Buffer>,<size>)]");
  // Buffer and size must be given together. A null buffer with size 0 is valid and makes USE
  // allocate its own; a null buffer with a size, or a buffer with size 0, is refused before the
  // table is opened.
  table::USE("ctl\\_ver", nullptr, 7);
  ExpectError(220, "Buffer is NIL or size is zero, attempting to open CTL\\_VER  [USE]");
  table::USE("ctl\\_ver", &ver, 0);
  ExpectError(220, "Buffer is NIL or size is zero, attempting to open CTL\\_VER  [USE]");
  // One byte short of the 163 that the fields need.
  table::USE("CTL\\_GSET.DBF", &gset, 162);
  ExpectError(216, "Database record/buffer size mismatch: " + Path("CTL/_GSET.DBF") +
                       " [USE]\n\rRecord Size=163, Buffer Size=162");
  EXPECT_EQ(table::DbfName(), "");
  table::USE("MISSING", nullptr, 0);
  ExpectError(2, "Failure to open " + Path("MISSING.DBF") + " [OpenDbf]");

  // Memory for the table, then for a buffer of USE's own.
  std::vector<table::FieldDef> wide(10, Def("W", 'C', 250));
  table::DbfFile dbf;
  table::CreateDbf(dbf, "WIDE", 10, wide.data());
  platform::headless::SetLargestFreeBlock(2505);  // the record fits, its buffer does not
  table::USE("WIDE", nullptr, 0);
  ExpectError(217, "[USE(WIDE,NIL,0)]");
  // Now the record itself doesn't fit, so opening the table fails first and gives the other
  // message.
  platform::headless::SetLargestFreeBlock(100);
  table::USE("WIDE", nullptr, 0);
  ExpectError(217, "Not enough memory to open " + Path("WIDE.DBF"));
  EXPECT_EQ(table::DbfName(), "");
}

// A file name in double quotes is taken as written, blanks and letter case
// kept; the words after it are read as after a plain name, which stays the
// statement's first word, upper-cased.
TEST_F(AreasTest, QuotedFileNames) {
  mkdir("dir with blanks", 0777);
  mkdir("two  blanks", 0777);
  mkdir("case", 0777);
  mkdir("other", 0777);
  MakeNames("dir with blanks/names.DBF", 1);
  MakeNames("two  blanks/Mixed Case.dbf", 1);
  MakeNames("two  blanks/x.DBF", 1);
  MakeNames("case/Case.DBF", 1);
  // Two files whose names differ in case only (made by name lookup, one
  // would replace the other).
  std::filesystem::copy_file("case/Case.DBF", "case/CASE.DBF");
  MakeNames("other/Mixed Case.DBF", 1);
  MakeNames("linked list.DBF", 1);
  MakeNames("other/linked list.DBF", 1);
  MakeNames("N1.DBF", 1);
  // Each statement is checked twice: by the path it opens, and by the alias it takes, which shows
  // when a second USE is refused. An alias made from a quoted name is still upper-cased and cut to
  // ten characters, so "linked list" gives LINKED LIS. Inside quotes those two words are part of
  // the name and don't ask for a linked list, which is refused with 1101.
  struct Case {
    const char* statement;
    const char* file;    // opened, under the working directory
    const char* second;  // refused in another area: the alias is taken
    const char* alias;
  } opens[] = {
      {"\"dir with blanks/names\"", "dir with blanks/names.DBF", "N1 ALIAS NAMES", "NAMES"},
      {"  \"two  blanks/Mixed Case.dbf\"   alias   mc  ", "two  blanks/Mixed Case.dbf", "N1 ALIAS MC", "MC"},
      {"\"two  blanks/Mixed Case.dbf\"", "two  blanks/Mixed Case.dbf", "\"other/Mixed Case\"",
       "MIXED CASE"},
      {"\"two  blanks\\x\" ALIAS ABCDEFGHIJKLM", "two  blanks/x.DBF", "N1 ALIAS ABCDEFGHIJ", "ABCDEFGHIJ"},
      {"\"case/Case\"", "case/Case.DBF", "N1 ALIAS CASE", "CASE"},
      {"\"linked list\"", "linked list.DBF", "\"other/linked list\"", "LINKED LIS"},
      // Unquoted, as ever: upper-cased, so the upper-case file is found.
      {"case/case", "case/CASE.DBF", "N1 ALIAS CASE", "CASE"},
      {"ctl\\_gset.dbf alias g", "CTL/_GSET.DBF", "N1 ALIAS G", "G"},
  };
  for (const Case& c : opens) {
    SCOPED_TRACE(c.statement);
    table::Select(1);
    table::USE(c.statement, nullptr, 0);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(table::DbfName(), Path(c.file));
    // The second USE names another file, so the alias alone can refuse it. Area 2 therefore stays
    // empty, and closing area 1 is enough to ready the next case.
    table::Select(2);
    table::USE(c.second, nullptr, 0);
    ExpectError(220, std::string("Alias name \"") + c.alias + "\" already in use. [USE]");
    table::Select(1);
    table::USE("", nullptr, 0);
  }

  // Messages keep the quoted part as written and normalise the rest: in the last case the two
  // blanks inside the quotes stay, while those between "virtual" and "file" become one.
  struct Refusal {
    const char* statement;
    uint16_t code;
    std::string message;
  } refusals[] = {
      // Unquoted, the first word is the name.
      {"dir with blanks/names", 2, "Failure to open " + Path("DIR.DBF") + " [OpenDbf]"},
      {"\"dir with blanks/Names \"", 2, "Failure to open " + Path("dir with blanks/Names .DBF") + " [OpenDbf]"},
      {"  \"two  blanks/x", 220, "Missing closing quote, attempting to open \"two  blanks/x [USE]"},
      {"\"two  blanks/x\" virtual  file", 1101, "[USE(\"two  blanks/x\" VIRTUAL FILE ,<@Buffer>,<size>)]"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.statement);
    table::USE(r.statement, nullptr, 0);
    ExpectError(r.code, r.message);
    EXPECT_EQ(table::DbfName(), "");
  }
  table::USE("\"two  blanks/x\"", nullptr, 7);
  ExpectError(220, "Buffer is NIL or size is zero, attempting to open \"two  blanks/x\"  [USE]");
}

TEST_F(AreasTest, EmptyTableThenAppend) {
  SettingsRecord gset;
  // Filled with a pattern so that the blanks checked below must have been put there by USE.
  std::memset(&gset, 0x55, sizeof gset);
  table::USE("CTL\\_GSET.DBF", &gset, sizeof gset);
  EXPECT_EQ(table::RecCount(), 0);
  EXPECT_EQ(table::RecNo(), 0);
  EXPECT_TRUE(table::dEOF());
  EXPECT_EQ(gset.deleted, 0);
  EXPECT_EQ(gset.progpath.Str(), std::string(45, ' '));
  EXPECT_EQ(gset.offlinedrv.Str(), " ");
  EXPECT_EQ(gset.reqdname.Str(), std::string(12, ' '));

  // Position 0 in an empty table counts as both empty and at the end, and the message depends on
  // the operation: moving forward reports the end, while Replace and moving back report the empty
  // table. GoTop is accepted without a report.
  table::Replace();
  ExpectError(212, "Database \"" + Path("CTL/_GSET.DBF") + "\" is empty. [REPLACE]");
  table::Skip(1);  // an empty table is at its end
  ExpectError(212, "Database \"" + Path("CTL/_GSET.DBF") + "\" is past EOF. [SKIP]");
  table::Skip(-1);
  ExpectError(212, "Database \"" + Path("CTL/_GSET.DBF") + "\" is empty. [SKIP]");
  table::Go(1);
  ExpectError(212, "Invalid record number = 1 Database \"" + Path("CTL/_GSET.DBF") + "\" [GO]");
  table::GoTop();
  EXPECT_EQ(errors::ErrorCode, 0);

  gset.ulogpath = "C:\\VAZU\\";
  table::Append();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_FALSE(table::dEOF());
  // Append reads the record back into the buffer, so the 8 characters assigned return padded to
  // the field's 45.
  EXPECT_EQ(gset.ulogpath.Str(), "C:\\VAZU\\" + std::string(37, ' '));
  table::USE("", nullptr, 0);
  std::vector<uint8_t> b = ReadBytes("CTL/_GSET.DBF");
  // The header is 32 bytes, 32 for each of the six fields and an end byte: 225. The record is a
  // flag plus 156 bytes of fields, and one end-of-file mark follows.
  ASSERT_EQ(b.size(), 225u + 157 + 1);
  // The low byte of the record count in the header.
  EXPECT_EQ(b[4], 1);
  // ULOGPATH follows the flag and the 45 bytes of PROGPATH, so it lies at offsets 46 to 90 of the
  // record.
  EXPECT_EQ(std::string(b.begin() + 225 + 46, b.begin() + 225 + 91),
            "C:\\VAZU\\" + std::string(37, ' '));

  // Opened without a buffer: one of its own, loaded with record 1.
  table::USE("CTL\\_GSET.DBF", nullptr, 0);
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_FALSE(table::dEOF());
}

TEST_F(AreasTest, VersionRecordRoundTrip) {
  VersionRecord ver{};
  table::USE("CTL\\_VER.DBF", &ver, sizeof ver);
  ver.num = table::Real48::FromDouble(1.0);
  // The first byte of a Real48 is its exponent, and 1.0 is stored with 129.
  EXPECT_EQ(ver.num.bytes[0], 129);
  table::Append();
  table::USE("", nullptr, 0);
  std::vector<uint8_t> b = ReadBytes("CTL/_VER.DBF");
  // The header is 32 * 2 + 1 = 65 bytes. Then come the blank flag, 1.00 right-aligned in five
  // columns, and the end mark.
  EXPECT_EQ(std::string(b.begin() + 65, b.end()), "  1.00\x1A");
  // Zeroed so that the 1.0 checked below must come from the file.
  ver = VersionRecord{};
  table::USE("CTL\\_VER.DBF", &ver, sizeof ver);
  EXPECT_EQ(ver.num.ToDouble(), 1.0);
}

// Adds a buffer that stays bound to the open table: moving to a record refills rec_, so the tests
// read the current record from it. As a member it outlives the table, which TearDown closes.
class NavigationTest : public AreasTest {
 protected:
  void Open(int records) {
    MakeNames("NAMES.DBF", records);
    table::USE("NAMES", &rec_, sizeof rec_);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  std::string Quoted() { return "\"" + Path("NAMES.DBF") + "\""; }
  NameRecord rec_{};
};

TEST_F(NavigationTest, ForwardPastTheEnd) {
  Open(5);
  EXPECT_EQ(rec_.name.Str(), "n001");
  table::Go(5);
  EXPECT_EQ(int32_t{rec_.number}, 5);
  table::Skip(1);
  EXPECT_EQ(errors::ErrorCode, 0);
  // The position past the end is the record count plus one, and its buffer is blank.
  EXPECT_EQ(table::RecNo(), 6);
  EXPECT_TRUE(table::dEOF());
  EXPECT_EQ(rec_.name.Str(), "    ");
  EXPECT_EQ(int32_t{rec_.number}, 0);
  table::Skip(1);
  ExpectError(212, "Database " + Quoted() + " is past EOF. [SKIP]");
  table::Replace();
  ExpectError(212, "Database " + Quoted() + " is at EOF. [REPLACE]");
  // Moving back counts from that position: 6 - 2 = 4.
  table::Skip(-2);
  EXPECT_EQ(table::RecNo(), 4);
  EXPECT_EQ(int32_t{rec_.number}, 4);
  table::GoBottom();
  EXPECT_EQ(int32_t{rec_.number}, 5);
  table::GoTop();
  EXPECT_EQ(int32_t{rec_.number}, 1);
}

TEST_F(NavigationTest, SkipStopsAtEitherEnd) {
  Open(3);
  // The move is cut at the position past the end, 3 + 1, and isn't an error when it starts on a
  // record.
  table::Skip(10);
  EXPECT_EQ(table::RecNo(), 4);
  EXPECT_TRUE(table::dEOF());
  table::Go(1);
  table::Skip(-1);
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(int32_t{rec_.number}, 1);
  EXPECT_EQ(errors::ErrorCode, 0);
  // A value that isn't in the file shows whether a call reloads the buffer: 99 survives the first
  // Skip and is lost to the second.
  rec_.number = 99;
  table::Skip(-1);  // at the beginning: nothing happens
  EXPECT_EQ(int32_t{rec_.number}, 99);
  table::Skip(0);   // reloads, losing the change
  EXPECT_EQ(int32_t{rec_.number}, 1);
  table::Skip(2);
  EXPECT_EQ(int32_t{rec_.number}, 3);
  EXPECT_FALSE(table::dEOF());
}

TEST_F(NavigationTest, GoOutsideTheTable) {
  Open(3);
  for (int32_t n : {0, 4, -1}) {
    // Returns to a valid record with known contents, so that the position and buffer checked below
    // are the work of the failing Go.
    table::Go(2);
    table::Go(n);
    ExpectError(212, "Invalid record number = " + std::to_string(n) + " Database " + Quoted() +
                         " [GO]");
    // Even 0 and -1 leave the table past its end. Unlike Skip, a failing Go doesn't blank the
    // buffer, so the buffer and the position no longer belong together.
    EXPECT_EQ(table::RecNo(), 4);
    EXPECT_TRUE(table::dEOF());
    EXPECT_EQ(int32_t{rec_.number}, 2);  // the buffer keeps its contents
  }
}

TEST_F(NavigationTest, ReplaceWritesAndRereads) {
  Open(3);
  table::Go(2);
  rec_.name = "ab";
  // Overflow isn't reported: the field is filled with asterisks and the error code stays 0.
  rec_.number = 1234;  // too wide for N 3
  rec_.deleted = 1;
  table::Replace();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(rec_.name.Str(), "ab  ");
  EXPECT_EQ(int32_t{rec_.number}, 0);  // "***" reads back as 0
  table::USE("", nullptr, 0);
  std::vector<uint8_t> b = ReadBytes("NAMES.DBF");
  // The header is 32 * 3 + 1 = 97 bytes and a record 8, so record 2 starts at 97 + 8. Its first
  // byte is the deleted flag, set to 1 in the buffer and stored as an asterisk.
  EXPECT_EQ(std::string(b.begin() + 97 + 8, b.begin() + 97 + 16), "*ab  ***");
}

TEST_F(AreasTest, OpenTablesAreClosedWhenTheProgramEnds) {
  MakeNames("NAMES.DBF", 2);
  NameRecord rec{};
  table::USE("NAMES", &rec, sizeof rec);
  table::Append();
  // Moves away from the area that holds the table, so the closing at program end has to reach
  // areas other than the current one.
  table::Select(2);
  // With trapping on, a report ends the program, which the headless platform turns into the
  // exception expected below.
  errors::TrapErrors = true;
  EXPECT_THROW(errors::RaiseError(217, "[PushColors]"), platform::headless::ProgramEnded);
  std::vector<uint8_t> b = ReadBytes("NAMES.DBF");
  // The appended third record is counted in the header and the end mark is in place, so the file
  // on disk is complete: 97 + 24 + 1 bytes.
  EXPECT_EQ(b[4], 3);
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_EQ(b.size(), 97u + 3 * 8 + 1);
}

}  // namespace
