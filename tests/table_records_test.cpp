// The record-buffer convention: each field type read from its text into a
// buffer member and written back, and the 6-byte real.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "scratch_dir.h"
#include "platform/headless.h"
#include "table/table.h"
#include "table_internal.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Short(std::size_t capacity, const std::string& text) {
  Bytes b(capacity + 1, 0);
  b[0] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), b.begin() + 1);
  return b;
}

Bytes Int(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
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
    ASSERT_EQ(text.size(), def.width);
    dbf.record[0] = deleted ? '*' : ' ';
    std::copy(text.begin(), text.end(), dbf.record.begin() + 1);
    table::AppendDbfRecord(dbf);
    table::CloseDbf(dbf);
    dbf.file_name = "T.DBF";
    table::OpenDbf(dbf);
    buffer_.assign(table::ExpectedBufferSize(dbf), 0xEE);
    table::CloseDbf(dbf);
    table::USE("T", buffer_.data(), static_cast<uint16_t>(buffer_.size()));
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  // The member after the flag byte; of a short string, the length byte and
  // the characters it counts (the rest of its capacity is not part of it).
  Bytes Member() const {
    Bytes m(buffer_.begin() + 1, buffer_.end());
    if (short_member_ && !m.empty() && m[0] < m.size()) m.resize(m[0] + 1u);
    return m;
  }
  static Bytes Counted(Bytes b) {
    b.resize(b[0] + 1u);
    return b;
  }
  std::string FieldText(std::size_t width) {
    std::ifstream in("T.DBF", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all.substr(66, width);
  }

  testing_support::ScratchDir scratch_;
  std::string dir_ = scratch_.Path();
  Bytes buffer_;
  bool short_member_ = false;
};

TEST_F(RecordsTest, BufferSizes) {
  struct Case {
    table::FieldDef def;
    std::size_t size;
  } cases[] = {{Def('C', 45), 47},  {Def('D', 8), 12}, {Def('N', 5, 2), 7},
               {Def('N', 5, 0), 5}, {Def('F', 9, 3), 7}, {Def('L', 1), 2},
               {Def('M', 10), 5}};
  for (const auto& c : cases) {
    table::DbfFile dbf;
    dbf.fields = {c.def};
    EXPECT_EQ(table::ExpectedBufferSize(dbf), c.size) << c.def.type;
  }
}

TEST_F(RecordsTest, FieldTextIntoTheBuffer) {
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
    int start_year;
    Bytes member;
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
    OpenWith(c.def, std::string(c.def.type == 'M' ? 10 : c.def.type == 'D' ? 8 : c.def.width, ' '));
    ASSERT_EQ(c.member.size() + 1, buffer_.size());
    table::ClearRecord();  // a blank record is written whole, every member converted
    std::copy(c.member.begin(), c.member.end(), buffer_.begin() + 1);
    table::Replace();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    table::USE("", nullptr, 0);
    EXPECT_EQ(FieldText(c.def.width), c.text);
  }
}

TEST_F(RecordsTest, DeletionFlag) {
  OpenWith(Def('C', 2), "ab", true);
  EXPECT_EQ(buffer_[0], 1);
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
  table::ClearRecord();
  short_member_ = true;
  EXPECT_EQ(Member(), Counted(Short(10, "  .  .  ")));
  short_member_ = false;
  OpenWith(Def('N', 5, 2), " 1.50");
  table::ClearRecord();
  EXPECT_EQ(Member(), Real(0));
  OpenWith(Def('L', 1), "T");
  table::ClearRecord();
  EXPECT_EQ(Member(), Bytes{0});
}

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
  EXPECT_EQ(table::Real48::FromDouble(1e-60).ToDouble(), 0);
  EXPECT_GT(table::Real48::FromDouble(1e60).ToDouble(), 1.7e38);
}

}  // namespace
