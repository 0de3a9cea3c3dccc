// The record-buffer convention: each field type read from its text into a
// buffer member and written back, and the 6-byte real.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "scratch_dir.h"
#include "platform/headless.h"
#include "table/table.h"
#include "table_internal.h"
#include "table_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A short string's bytes: the length, the characters, zeros up to the
// capacity. The copy is bounded by the capacity where the compiler sees it:
// g++ 12 at -O3 takes an unchecked copy into the vector for a write past its
// end on some targets (-Wstringop-overflow).
Bytes Short(std::size_t capacity, const std::string& text) {
  Bytes b(capacity + 1, 0);
  if (text.size() > capacity) {
    ADD_FAILURE() << '"' << text << "\" is longer than a capacity of " << capacity;
    return b;
  }
  b[0] = static_cast<uint8_t>(text.size());
  std::memcpy(b.data() + 1, text.data(), text.size());
  return b;
}

// A whole-number member: the caller's int32_t, in the machine's byte order.
Bytes Int(int32_t v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

Bytes Real(double v) {
  table::Real48 r = table::Real48::FromDouble(v);
  return Bytes(r.bytes, r.bytes + 6);
}

table::FieldDef Def(char type, uint8_t width, uint8_t decimals = 0) {
  table::FieldDef f;
  f.name = "F";
  f.type = type;
  f.width = width;
  f.decimals = decimals;
  return f;
}

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::StartCoreWithoutTrapping();
  }
  void TearDown() override {
    // The open area was given a pointer into buffer_, so it is closed here, before the fixture's
    // members are destroyed.
    table::CloseAllAreas();
  }

  // A one-field table holding one record with the given field text, open in
  // area 1 with a buffer of its own size in buffer_.
  void OpenWith(table::FieldDef def, const std::string& text, bool deleted = false) {
    table::InitTables();
    table::DbfFile dbf;
    table::CreateDbf(dbf, "T.DBF", 1, &def);
    dbf.file_name = "T.DBF";
    table::OpenDbf(dbf);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    // The text goes straight into the raw record, so it has to fill the field exactly, blanks
    // included. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(text.size(), def.width);
    dbf.record[0] = deleted ? '*' : ' ';
    std::copy(text.begin(), text.end(), dbf.record.begin() + 1);
    table::AppendDbfRecord(dbf);
    table::CloseDbf(dbf);
    // The table is opened again from disk, so the buffer size is worked out from the field
    // definitions as stored in the file.
    dbf.file_name = "T.DBF";
    table::OpenDbf(dbf);
    // The filler is 0xEE and not 0, so a member that the read leaves unwritten cannot pass for a
    // zero or blank value.
    buffer_.assign(table::ExpectedBufferSize(dbf), 0xEE);
    table::CloseDbf(dbf);
    // USE also reads record 1 into buffer_. From here on the vector must not be resized while the
    // table is open, as the area keeps working with this memory.
    table::USE("T", buffer_.data(), static_cast<uint16_t>(buffer_.size()));
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  // The member after the flag byte; of a short string, the length byte and
  // the characters it counts (the rest of its capacity is not part of it).
  Bytes Member() const {
    Bytes m(buffer_.begin() + 1, buffer_.end());
    // A date of 8 characters in a capacity of 10 is cut from 11 bytes to 9. A length byte larger
    // than the capacity leaves the member whole.
    if (short_member_ && !m.empty() && m[0] < m.size()) m.resize(m[0] + 1u);
    return m;
  }
  // Cuts an expected short string the same way as Member, so that both sides of a comparison leave
  // out the unused capacity. The vector must hold at least its length byte.
  static Bytes Counted(Bytes b) {
    b.resize(b[0] + 1u);
    return b;
  }
  std::string FieldText(std::size_t width) {
    std::ifstream in("T.DBF", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    // The field text starts at 66: 32 bytes of file header, 32 for the single field descriptor,
    // one terminator byte and the record's deletion flag.
    return all.substr(66, width);
  }

  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path();
  Bytes buffer_;
  // Must be true only while the field is text or a date. For a number, Member would take the first
  // byte for a length and cut Int(0) down to a single byte.
  bool short_member_ = false;
};

TEST_F(RecordsTest, BufferSizes) {
  struct Case {
    table::FieldDef def;
    std::size_t size;
  } cases[] = {{Def('C', 45), 47},  {Def('D', 8), 12}, {Def('N', 5, 2), 7},
               {Def('N', 5, 0), 5}, {Def('F', 9, 3), 7}, {Def('L', 1), 2},
               {Def('M', 10), 5}};
  // Each size is one flag byte plus the member: 46 for C 45 with its length byte, 11 for a date, 6
  // for a number with decimals, 4 for one without, 1 for a logical and 4 for a memo number.
  for (const auto& c : cases) {
    table::DbfFile dbf;
    dbf.fields = {c.def};
    EXPECT_EQ(table::ExpectedBufferSize(dbf), c.size) << c.def.type;
  }
}

TEST_F(RecordsTest, FieldTextIntoTheBuffer) {
  // Text that is not a valid number reads as 0 without an error, and a blank date keeps the
  // separators of the style in force.
  struct Case {
    table::FieldDef def;
    uint8_t style;
    std::string text;
    Bytes member;
  } cases[] = {
      {Def('C', 8), 0, "C:\\DATA\\", Short(8, "C:\\DATA\\")},
      {Def('C', 5), 0, "ab   ", Short(5, "ab   ")},
      {Def('D', 8), 0, "19951224", Short(10, "12/24/95")},
      {Def('D', 8), 2, "19951224", Short(10, "24/12/95")},
      {Def('D', 8), 3, "19951224", Short(10, "24-12-95")},
      {Def('D', 8), 5, "19951224", Short(10, "24.12.95")},
      {Def('D', 8), 0, "        ", Short(10, "  /  /  ")},
      {Def('D', 8), 3, "        ", Short(10, "  -  -  ")},
      {Def('D', 8), 7, "        ", Short(10, "  .  .  ")},
      {Def('N', 5, 2), 0, " 1.50", Real(1.5)},
      {Def('N', 5, 2), 0, "-1.00", Real(-1.0)},
      {Def('N', 5, 2), 0, " 0.00", Real(0)},
      {Def('N', 5, 2), 0, "     ", Real(0)},
      {Def('N', 5, 2), 0, "1.2.3", Real(0)},
      {Def('F', 8, 3), 0, "  -2.500", Real(-2.5)},
      {Def('N', 3, 0), 0, " 42", Int(42)},
      {Def('N', 3, 0), 0, "-7 ", Int(-7)},
      {Def('N', 3, 0), 0, "abc", Int(0)},
      {Def('N', 3, 0), 0, "   ", Int(0)},
      {Def('N', 3, 0), 0, "***", Int(0)},
      {Def('N', 11, 0), 0, "99999999999", Int(0)},  // beyond 32 bits
      {Def('L', 1), 0, "y", {1}},
      {Def('L', 1), 0, "T", {1}},
      {Def('L', 1), 0, "t", {1}},
      {Def('L', 1), 0, "N", {0}},
      {Def('L', 1), 0, "?", {0}},
      {Def('M', 10), 0, "        12", Int(12)},
      {Def('M', 10), 0, "12        ", Int(0)},  // trailing blanks make it invalid
      {Def('M', 10), 0, "          ", Int(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.def.type) + " \"" + c.text + "\" style " +
                 std::to_string(c.style));
    // The style has to be set before the table is opened, because USE already converts the date
    // while reading record 1.
    errors::SetNationalStyle(c.style);
    OpenWith(c.def, c.text);
    short_member_ = c.def.type == 'C' || c.def.type == 'D';
    EXPECT_EQ(buffer_[0], 0);
    EXPECT_EQ(Member(), short_member_ ? Counted(c.member) : c.member);
  }
}

TEST_F(RecordsTest, BufferIntoFieldText) {
  struct Case {
    table::FieldDef def;
    uint8_t style;
    // A two-digit year takes the century of the current date: "12/24/95" is stored as 1995 when
    // the year is 1995 and as 2095 when it is 2026. A four-digit year is taken as written.
    int start_year;
    Bytes member;
    // A value that needs more characters than the field has is stored as asterisks: 123.456 with
    // two decimals takes six characters and the width is 5. Incomplete or blank dates are stored
    // as blanks.
    std::string text;
  } cases[] = {
      {Def('C', 45), 0, 2026, Short(45, "C:\\DATA\\"), "C:\\DATA\\" + std::string(37, ' ')},
      {Def('C', 3), 0, 2026, Short(3, ""), "   "},
      {Def('N', 5, 2), 0, 2026, Real(1.5), " 1.50"},
      {Def('N', 5, 2), 0, 2026, Real(-1.5), "-1.50"},
      {Def('N', 5, 2), 0, 2026, Real(0), " 0.00"},
      {Def('N', 5, 2), 0, 2026, Real(123.456), "*****"},
      {Def('N', 5, 2), 0, 2026, Real(99.999), "*****"},  // rounds to 100.00
      {Def('N', 6, 2), 0, 2026, Real(2.345), "  2.35"},  // the nearest (2.345 lies above)
      {Def('N', 3, 0), 0, 2026, Int(42), " 42"},
      {Def('N', 3, 0), 0, 2026, Int(-42), "-42"},
      {Def('N', 3, 0), 0, 2026, Int(1000), "***"},
      {Def('N', 3, 0), 0, 2026, Int(-100), "***"},
      {Def('L', 1), 0, 2026, {1}, "T"},
      {Def('L', 1), 0, 2026, {0}, "F"},
      {Def('M', 10), 0, 2026, Int(12), "        12"},
      {Def('D', 8), 0, 1995, Short(10, "12/24/95"), "19951224"},
      {Def('D', 8), 0, 2026, Short(10, "12/24/95"), "20951224"},
      {Def('D', 8), 5, 2026, Short(10, "24.12.95"), "20951224"},
      {Def('D', 8), 2, 2026, Short(10, "24/12/1995"), "19951224"},
      {Def('D', 8), 0, 2026, Short(10, "  /  /  "), "        "},
      {Def('D', 8), 3, 2026, Short(10, "  -  -    "), "        "},
      {Def('D', 8), 0, 2026, Short(10, ""), "        "},
      {Def('D', 8), 0, 2026, Short(10, "12/24"), "        "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.def.type) + " \"" + c.text + "\"");
    errors::SetNationalStyle(c.style);
    platform::headless::SetDate(c.start_year, 6, 1);
    // The stored record starts out all blank, so any other text found at the end must have been
    // written by Replace.
    OpenWith(c.def, std::string(c.def.type == 'M' ? 10 : c.def.type == 'D' ? 8 : c.def.width, ' '));
    // The member has to fill the buffer behind the flag byte exactly, or the copy below would run
    // past its end or leave old bytes in it.
    ASSERT_EQ(c.member.size() + 1, buffer_.size());
    table::ClearRecord();  // a blank record is written whole, every member converted
    std::copy(c.member.begin(), c.member.end(), buffer_.begin() + 1);
    table::Replace();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    // An empty name closes the table, and only then is the file read back.
    table::USE("", nullptr, 0);
    EXPECT_EQ(FieldText(c.def.width), c.text);
  }
}

TEST_F(RecordsTest, DeletionFlag) {
  OpenWith(Def('C', 2), "ab", true);
  EXPECT_EQ(buffer_[0], 1);
  // A stored asterisk was read as 1. Writing 0 back must turn it into a blank, which is why the
  // text compared below starts at 65, one byte before the field.
  buffer_[0] = 0;
  table::Replace();
  table::USE("", nullptr, 0);
  std::ifstream in("T.DBF", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all.substr(65, 3), " ab");
}

TEST_F(RecordsTest, ClearRecordBlanksEveryMember) {
  errors::SetNationalStyle(5);
  OpenWith(Def('D', 8), "19951224");
  // Byte 0 is the flag, 1 the length and 2 to 11 the characters. A blank date takes 8 of them, 2
  // to 9, so 10 and 11 are the unused capacity.
  buffer_[10] = 'x';  // past the blank date: left as it is
  buffer_[11] = 'y';
  table::ClearRecord();
  EXPECT_EQ(buffer_[10], 'x');
  EXPECT_EQ(buffer_[11], 'y');
  short_member_ = true;
  EXPECT_EQ(Member(), Counted(Short(10, "  .  .  ")));
  // A change of the date style changes the blank date that follows.
  errors::SetNationalStyle(3);
  table::ClearRecord();
  EXPECT_EQ(Member(), Counted(Short(10, "  -  -  ")));
  errors::SetNationalStyle(0);
  // The members that follow are not short strings. Left true, this would cut the zero real to its
  // first byte on the actual side only.
  short_member_ = false;
  OpenWith(Def('N', 5, 2), " 1.50");
  table::ClearRecord();
  EXPECT_EQ(Member(), Real(0));
  OpenWith(Def('L', 1), "T");
  table::ClearRecord();
  EXPECT_EQ(Member(), Bytes{0});
}

// A record of every member kind: C 5, D 8, N 5.2, N 3, L, M.
#pragma pack(push, 1)
struct MixedRow {
  uint8_t deleted;
  table::ShortString<5> text;
  table::ShortString<10> date;
  table::Real48 real;
  int32_t whole;
  uint8_t logical;
  int32_t memo;
};
#pragma pack(pop)
// The packed members add up to 1 + 6 + 11 + 6 + 4 + 1 + 4. The stored record is also 33 bytes
// long, 1 + 5 + 8 + 5 + 3 + 1 + 10, but with different offsets, so the two must not be mixed up.
static_assert(sizeof(MixedRow) == 33);

table::Real48 RealOf(double v) { return table::Real48::FromDouble(v); }

// A length byte as given (it may exceed the capacity), then the characters.
void PutText(table::ShortString<5>& member, uint8_t length, const std::string& chars) {
  member.length = length;
  // The characters are copied without regard to the length byte, so a caller must pass no more
  // than the 5 that fit, even when the length says 200.
  std::copy(chars.begin(), chars.end(), member.chars);
}

// After Append and Replace the buffer holds exactly what reading the record
// again gives, whatever the program had put in it: text cut to the width or
// padded, numbers that did not fit written as asterisks, dates of each
// style, reals and logicals of any bytes, memo numbers and the deletion
// flag; and the record holds exactly the bytes expected. A Replace keeps
// the stored text of members left alone, also when the date style changed
// since the read.
TEST_F(RecordsTest, AnUpdatedBufferIsWhatReadingTheRecordAgainGives) {
  // Stored text with a form of every field that a reader takes but no
  // writer makes: "1.2.3" and "abc" read as 0, blanks after a memo number
  // make it none, "?" is false.
  const std::string odd = "*xy   19951224" "1.2.3" "abc" "?" "12        ";
  struct Case {
    const char* name;
    bool replace;          // else ClearRecord and Append
    uint8_t read_style;    // in force for the USE (and the read)
    uint8_t write_style;   // in force for the update
    // Used only when replace is true, and then it must be exactly one record long, flag included.
    std::string stored;    // record 1 before a Replace
    void (*set)(MixedRow&);
    std::string expected;  // the record after the update
  };
  const Case cases[] = {
      {"a blank record", false, 0, 0, "", [](MixedRow&) {},
       "      " "        " " 0.00" "  0" "F" "         0"},
      {"text cut to the width", false, 0, 0, "", [](MixedRow& r) { PutText(r.text, 200, "abcde"); },
       " abcde" "        " " 0.00" "  0" "F" "         0"},
      {"short text padded", false, 0, 0, "", [](MixedRow& r) { PutText(r.text, 2, "ab"); },
       " ab   " "        " " 0.00" "  0" "F" "         0"},
      {"numbers too wide", false, 0, 0, "",
       [](MixedRow& r) {
         r.real = RealOf(123.456);
         r.whole = 1000;
         // -2147483648 has 11 characters and the memo field only 10, so even a 32-bit value can be
         // too wide for it.
         r.memo = INT32_MIN;
       },
       "      " "        " "*****" "***" "F" "**********"},
      {"a real rounded past the width", false, 0, 0, "", [](MixedRow& r) { r.real = RealOf(99.999); },
       "      " "        " "*****" "  0" "F" "         0"},
      {"negative numbers", false, 0, 0, "",
       [](MixedRow& r) {
         r.real = RealOf(-1.5);
         r.whole = -42;
         r.memo = 12;
       },
       "      " "        " "-1.50" "-42" "F" "        12"},
      {"a zero real with fraction bytes", false, 0, 0, "",
       [](MixedRow& r) {
         // A first byte of 0 makes the real zero whatever the other five hold, and after the
         // update the buffer must show the plain zero that a read gives.
         const uint8_t bytes[6] = {0, 1, 2, 3, 4, 0x85};
         std::copy(bytes, bytes + 6, r.real.bytes);
       },
       "      " "        " " 0.00" "  0" "F" "         0"},
      {"a rounded real", false, 0, 0, "", [](MixedRow& r) { r.real = RealOf(2.345); },
       "      " "        " " 2.35" "  0" "F" "         0"},
      {"any true logical and flag", false, 0, 0, "",
       [](MixedRow& r) {
         // Any nonzero byte counts as true. The buffer has to come back with 1 in both members,
         // since that is what reading "T" and an asterisk gives.
         r.logical = 7;
         r.deleted = 5;
       },
       "*     " "        " " 0.00" "  0" "T" "         0"},
      {"a date in style 0", false, 0, 0, "", [](MixedRow& r) { r.date = "12/24/95"; },
       "      " "20951224" " 0.00" "  0" "F" "         0"},
      {"a date with its century", false, 2, 2, "", [](MixedRow& r) { r.date = "24/12/1995"; },
       "      " "19951224" " 0.00" "  0" "F" "         0"},
      {"a date in style 5", false, 5, 5, "", [](MixedRow& r) { r.date = "24.12.95"; },
       "      " "20951224" " 0.00" "  0" "F" "         0"},
      {"a date cut short", false, 0, 0, "", [](MixedRow& r) { r.date = "12/24"; },
       "      " "        " " 0.00" "  0" "F" "         0"},
      {"a blank date", false, 3, 3, "", [](MixedRow& r) { r.date = "  -  -  "; },
       "      " "        " " 0.00" "  0" "F" "         0"},
      {"nothing changed", true, 0, 0, odd, [](MixedRow&) {}, odd},
      {"one member changed", true, 0, 0, odd, [](MixedRow& r) { r.text = "hello"; },
       "*hello19951224" "1.2.3" "abc" "?" "12        "},
      {"each member changed", true, 0, 0, odd,
       [](MixedRow& r) {
         r.deleted = 0;
         r.text = "a";
         r.date = "01/02/03";
         r.real = RealOf(-9.99);
         r.whole = 7;
         r.logical = 1;
         r.memo = 99;
       },
       " a    20030102" "-9.99" "  7" "T" "        99"},
      {"a zero real left as zero", true, 0, 0, " xy   19951224" " 0.0 " "  1" "T" "          ",
       [](MixedRow& r) {
         // The stored " 0.0 " was read as zero and these bytes are still zero, so the member
         // counts as unchanged and its text is not rewritten as " 0.00".
         const uint8_t bytes[6] = {0, 9, 9, 9, 9, 9};
         std::copy(bytes, bytes + 6, r.real.bytes);
       },
       " xy   19951224" " 0.0 " "  1" "T" "          "},
      {"the date style changed since the read", true, 0, 5, odd, [](MixedRow&) {}, odd},
      {"a date written after the style changed", true, 0, 5, odd, [](MixedRow& r) { r.date = "01.02.03"; },
       "*xy   20030201" "1.2.3" "abc" "?" "12        "},
  };
  const table::FieldDef defs[] = {Def('C', 5), Def('D', 8),  Def('N', 5, 2),
                                  Def('N', 3), Def('L', 1), Def('M', 10)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors::SetNationalStyle(c.read_style);
    // Fixes the century for two-digit years: "01/02/03" becomes 2003 and "12/24/95" becomes 2095.
    platform::headless::SetDate(2026, 6, 1);
    table::InitTables();
    table::DbfFile dbf;
    table::FieldDef fields[6];
    std::copy(std::begin(defs), std::end(defs), fields);
    table::CreateDbf(dbf, "U.DBF", 6, fields);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    // Without a stored record the table stays empty, so an appended record becomes record 1 as
    // well, and both kinds of case are checked at the same place in the file.
    if (c.replace) {
      dbf.file_name = "U.DBF";
      table::OpenDbf(dbf);
      ASSERT_EQ(c.stored.size(), dbf.record.size());
      std::copy(c.stored.begin(), c.stored.end(), dbf.record.begin());
      table::AppendDbfRecord(dbf);
      table::CloseDbf(dbf);
    }
    MixedRow row;
    std::memset(&row, 0xEE, sizeof row);
    table::USE("U", &row, sizeof row);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    // The style changes between the read and the update, and the second read below also runs in
    // the new style. A date left alone must therefore keep its stored bytes while its member is
    // shown anew in that style.
    errors::SetNationalStyle(c.write_style);
    if (!c.replace) table::ClearRecord();
    c.set(row);
    if (c.replace) {
      table::Replace();
    } else {
      table::Append();
    }
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    const MixedRow updated = row;
    // The row is overwritten after its copy is taken, so a Go that read nothing could not pass by
    // leaving the old values in place.
    std::memset(&row, 0xEE, sizeof row);
    table::Go(table::RecNo());
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    table::USE("", nullptr, 0);
    // Only the characters a date member counts are read into it.
    const std::size_t date_end = offsetof(MixedRow, date) + 1 + updated.date.length;
    const auto* a = reinterpret_cast<const uint8_t*>(&updated);
    const auto* b = reinterpret_cast<const uint8_t*>(&row);
    EXPECT_EQ(Bytes(a, a + date_end), Bytes(b, b + date_end));
    EXPECT_EQ(Bytes(a + offsetof(MixedRow, real), a + sizeof row),
              Bytes(b + offsetof(MixedRow, real), b + sizeof row));
    const Bytes file = testing_support::ReadBytes("U.DBF");
    // Record 1 starts at 225: 32 bytes of file header, six field descriptors of 32 bytes and one
    // terminator byte.
    ASSERT_GE(file.size(), 225u + 33u);
    EXPECT_EQ(std::string(file.begin() + 225, file.begin() + 225 + 33), c.expected);
  }
  // The style outlives a test, so it is put back for those that run later in the same process.
  errors::SetNationalStyle(0);
}

// The first byte is the exponent, 0x81 for values from 1 up to 2; the top bit of the last byte is
// the sign, and the bits below it start the fraction after an implied one. So 10 = 1.25 * 2^3
// gives 0x84 and 0x20, and -2.5 = -1.25 * 2 gives 0x82 and 0x80 + 0x20 = 0xA0.
TEST(Real48Test, Layout) {
  struct Case {
    double value;
    Bytes bytes;
  } cases[] = {
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {1.5, {0x81, 0, 0, 0, 0, 0x40}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {-2.5, {0x82, 0, 0, 0, 0, 0xA0}},
      {10.0, {0x84, 0, 0, 0, 0, 0x20}},
      {0.0, {0, 0, 0, 0, 0, 0}},
      {0.75, {0x80, 0, 0, 0, 0, 0x40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    table::Real48 r = table::Real48::FromDouble(c.value);
    EXPECT_EQ(Bytes(r.bytes, r.bytes + 6), c.bytes);
    EXPECT_EQ(r.ToDouble(), c.value);
  }
  // 39 bits of fraction: 0.1 comes back within half a unit of the last place.
  double back = table::Real48::FromDouble(0.1).ToDouble();
  EXPECT_NEAR(back, 0.1, 0.1 * std::ldexp(1.0, -39));
  // A value too small for the exponent byte becomes zero, while one too large becomes a number
  // near the top of the range, about 1.7e38, and not zero or a wrapped exponent.
  EXPECT_EQ(table::Real48::FromDouble(1e-60).ToDouble(), 0);
  EXPECT_GT(table::Real48::FromDouble(1e60).ToDouble(), 1.7e38);
}

}  // namespace
