// Record access: the record-buffer layout, the conversions between a raw
// record's text and the buffer's typed members, navigation and update.
#include <charconv>
#include <cmath>
#include <string>

#include "errors/errors.h"
#include "table/table.h"
#include "table_internal.h"

namespace table {

// ---- The 6-byte real ------------------------------------------------------------

Real48 Real48::FromDouble(double value) {
  Real48 r{};
  if (std::isnan(value) || value == 0) return r;
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  uint64_t fraction = 0;
  int exponent = 0;
  if (std::isinf(magnitude)) {
    exponent = 255;
    fraction = (uint64_t{1} << 39) - 1;
  } else {
    int e2;
    double m = std::frexp(magnitude, &e2);  // magnitude = m * 2^e2, m in [0.5, 1)
    exponent = e2 + 128;                    // (2m) * 2^(e2 - 1), biased by 129
    double scaled = std::ldexp(2 * m - 1, 39);
    fraction = static_cast<uint64_t>(std::nearbyint(scaled));
    if (fraction >> 39) {  // rounded up to the next power of two
      fraction = 0;
      ++exponent;
    }
    if (exponent < 1) return r;
    if (exponent > 255) {
      exponent = 255;
      fraction = (uint64_t{1} << 39) - 1;
    }
  }
  r.bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) r.bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (negative) r.bytes[5] |= 0x80;
  return r;
}

double Real48::ToDouble() const {
  if (bytes[0] == 0) return 0;
  uint64_t fraction = 0;
  for (int i = 0; i < 5; ++i) fraction |= uint64_t{bytes[1 + i]} << (8 * i);
  fraction &= (uint64_t{1} << 39) - 1;
  double value = std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -39), bytes[0] - 129);
  return (bytes[5] & 0x80) ? -value : value;
}

namespace {

// ---- Field text ----------------------------------------------------------------

std::string Trim(const std::string& s) { return errors::RTrim(errors::LTrim(s)); }

// A decimal number: sign, digits with an optional fraction, optional
// exponent. Anything else (empty text included) is not a number.
bool ParseReal(const std::string& text, double& value) {
  std::size_t i = 0, n = text.size();
  std::string plain;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') plain += '-';
    ++i;
  }
  std::size_t digits = 0;
  std::size_t start = i;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t k = j;
    while (k < n && text[k] >= '0' && text[k] <= '9') ++k;
    if (k == j) return false;
    i = k;
  }
  if (i != n) return false;
  plain += text.substr(start, i - start);
  if (plain.find('.') == 0 || plain.find("-.") == 0) plain.insert(plain[0] == '-' ? 1 : 0, "0");
  auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = 0;  // beyond a double: no number at all
    return false;
  }
  return result.ec == std::errc() && result.ptr == plain.data() + plain.size();
}

bool ParseInt(const std::string& text, int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin < end && *begin == '+') {
    ++begin;
    if (begin < end && *begin == '-') return false;
  }
  auto result = std::from_chars(begin, end, value);
  return begin < end && result.ec == std::errc() && result.ptr == end;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

// The value with exactly the given decimals, nearest, in the C locale.
std::string FixedText(double value, int decimals) {
  char buf[512];
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::string(sizeof buf, '*');
  return std::string(buf, result.ptr);
}

// ---- Dates -----------------------------------------------------------------------

struct DateStyle {
  bool month_first;
  char separator;
};

DateStyle CurrentDateStyle() {
  uint8_t style = errors::National().date_style;
  if (style == 2) return {false, '/'};
  if (style == 3) return {false, '-'};
  if (style >= 4 && style <= 8) return {false, '.'};
  return {true, '/'};
}

bool IsBlankDate(const std::string& text) {
  static const char* const kBlank[] = {"",         "        ",   "          ", "  /  /  ",
                                       "  /  /    ", "  -  -  ",   "  -  -    ", "  .  .  ",
                                       "  .  .    "};
  for (const char* blank : kBlank)
    if (text == blank) return true;
  return false;
}

// YYYYMMDD to the buffer's text.
std::string DateToText(const std::string& field) {
  DateStyle style = CurrentDateStyle();
  std::string yyyymmdd = field.substr(0, 8);
  yyyymmdd.resize(8, ' ');
  std::string sep(1, style.separator);
  if (yyyymmdd == "        ") return "  " + sep + "  " + sep + "  ";
  std::string yy = yyyymmdd.substr(2, 2), mm = yyyymmdd.substr(4, 2), dd = yyyymmdd.substr(6, 2);
  return style.month_first ? mm + sep + dd + sep + yy : dd + sep + mm + sep + yy;
}

// The buffer's text to YYYYMMDD (8 blanks for a blank or too short date).
std::string TextToDate(const std::string& text) {
  if (IsBlankDate(text) || text.size() < 8) return std::string(8, ' ');
  DateStyle style = CurrentDateStyle();
  std::string first = text.substr(0, 2), second = text.substr(3, 2);
  std::string month = style.month_first ? first : second;
  std::string day = style.month_first ? second : first;
  std::string year = errors::RTrim(text.substr(6));
  if (year.size() >= 4) {
    year.resize(4);
  } else {
    if (year.size() < 2) year.insert(0, 2 - year.size(), '0');
    year = year.substr(year.size() - 2);
    std::string century = std::to_string(StartCentury());
    if (century.size() < 2) century.insert(0, 2 - century.size(), '0');
    year = century.substr(century.size() - 2) + year;
  }
  return year + month + day;
}

// ---- Members -----------------------------------------------------------------------

enum class Member { kText, kDate, kReal, kWhole, kLogical, kMemo };

Member MemberOf(const FieldDef& f) {
  switch (f.type) {
    case 'C':
      return Member::kText;
    case 'D':
      return Member::kDate;
    case 'L':
      return Member::kLogical;
    case 'M':
      return Member::kMemo;
    default:
      return f.decimals > 0 ? Member::kReal : Member::kWhole;
  }
}

std::size_t MemberSize(const FieldDef& f) {
  switch (MemberOf(f)) {
    case Member::kText:
      return std::size_t{f.width} + 1;
    case Member::kDate:
      return std::size_t{f.width} + 3;
    case Member::kReal:
      return 6;
    case Member::kLogical:
      return 1;
    default:
      return 4;
  }
}

// A short string member of the given capacity.
void PutShort(uint8_t* member, std::size_t capacity, const std::string& text) {
  std::size_t n = text.size() < capacity ? text.size() : capacity;
  member[0] = static_cast<uint8_t>(n);
  std::memcpy(member + 1, text.data(), n);
}

std::string GetShort(const uint8_t* member, std::size_t capacity) {
  std::size_t n = member[0] < capacity ? member[0] : capacity;
  return std::string(reinterpret_cast<const char*>(member + 1), n);
}

void PutInt32(uint8_t* member, int32_t value) {
  auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) member[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt32(const uint8_t* member) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{member[i]} << (8 * i);
  return static_cast<int32_t>(u);
}

WorkArea& Area() { return *CurrentWorkArea(); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// GetDbfRecord, then the buffer from the raw record; false when the read
// failed (and was reported).
bool Load(int32_t n) {
  WorkArea& area = Area();
  errors::ErrorCode = 0;
  GetDbfRecord(area.table, n);
  if (errors::ErrorCode != 0 || area.table.current != n) {
    area.as_read.clear();  // the raw record may hold part of another record
    return false;
  }
  RecordToBuffer();
  return true;
}

// The member at m is what the program was given at p: the same value, not
// necessarily the same bytes (characters past a short string's length, the
// fraction of a zero real, any non-zero logical).
bool SameMember(const FieldDef& f, const uint8_t* m, const uint8_t* p) {
  switch (MemberOf(f)) {
    case Member::kText:
      return GetShort(m, f.width) == GetShort(p, f.width);
    case Member::kDate:
      return GetShort(m, std::size_t{f.width} + 2) == GetShort(p, std::size_t{f.width} + 2);
    case Member::kReal:
      return (m[0] == 0 && p[0] == 0) || std::memcmp(m, p, 6) == 0;
    case Member::kLogical:
      return (m[0] != 0) == (p[0] != 0);
    default:
      return std::memcmp(m, p, 4) == 0;
  }
}

}  // namespace

uint16_t ExpectedBufferSize(const DbfFile& dbf) {
  std::size_t size = 1;
  for (const FieldDef& f : dbf.fields) size += MemberSize(f);
  return static_cast<uint16_t>(size);
}

void RecordToBuffer() {
  WorkArea* work = CurrentWorkArea();
  if (work == nullptr) return;
  WorkArea& area = *work;
  const std::vector<uint8_t>& raw = area.table.record;
  uint8_t* member = area.buffer;
  *member++ = raw[0] == '*' ? 1 : 0;
  for (const FieldDef& f : area.table.fields) {
    std::string text(reinterpret_cast<const char*>(raw.data() + f.offset), f.width);
    switch (MemberOf(f)) {
      case Member::kText:
        PutShort(member, f.width, text);
        break;
      case Member::kDate:
        PutShort(member, std::size_t{f.width} + 2, DateToText(text));
        break;
      case Member::kReal: {
        double value = 0;
        if (!ParseReal(Trim(text), value)) value = 0;
        Real48 r = Real48::FromDouble(value);
        std::memcpy(member, r.bytes, 6);
        break;
      }
      case Member::kWhole: {
        int32_t value = 0;
        if (!ParseInt(Trim(text), value)) value = 0;
        PutInt32(member, value);
        break;
      }
      case Member::kLogical: {
        char c = text.empty() ? ' ' : text[0];
        *member = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
        break;
      }
      case Member::kMemo: {
        int32_t value = 0;
        if (!ParseInt(errors::LTrim(text), value)) value = 0;
        PutInt32(member, value);
        break;
      }
    }
    member += MemberSize(f);
  }
  area.as_read.assign(area.buffer, area.buffer + area.buffer_size);
}

void BufferToRecord() {
  WorkArea* work = CurrentWorkArea();
  if (work == nullptr) return;
  WorkArea& area = *work;
  std::vector<uint8_t>& raw = area.table.record;
  const uint8_t* member = area.buffer;
  const bool paired = area.as_read.size() == area.buffer_size;
  const uint8_t* before = paired ? area.as_read.data() : nullptr;
  if (!paired || (before[0] != 0) != (member[0] != 0)) raw[0] = *member ? '*' : ' ';
  ++member;
  if (paired) ++before;
  for (const FieldDef& f : area.table.fields) {
    // A member the program left alone keeps its field's bytes: converting
    // them back could change a date of another century, a number beyond 32
    // bits or the 6-byte real's digits, or a blank memo of another writer.
    if (paired && SameMember(f, before, member)) {
      member += MemberSize(f);
      before += MemberSize(f);
      continue;
    }
    if (paired) before += MemberSize(f);
    std::string text;
    switch (MemberOf(f)) {
      case Member::kText:
        text = GetShort(member, f.width);
        break;
      case Member::kDate:
        text = TextToDate(GetShort(member, std::size_t{f.width} + 2));
        break;
      case Member::kReal: {
        Real48 r;
        std::memcpy(r.bytes, member, 6);
        text = RightAligned(FixedText(r.ToDouble(), f.decimals), f.width);
        break;
      }
      case Member::kWhole:
      case Member::kMemo:
        text = RightAligned(std::to_string(GetInt32(member)), f.width);
        break;
      case Member::kLogical:
        text = *member ? "T" : "F";
        break;
    }
    text.resize(f.width, ' ');
    std::memcpy(raw.data() + f.offset, text.data(), f.width);
    member += MemberSize(f);
  }
}

void ClearRecord() {
  if (!RequireTable("ClearRecord")) return;
  WorkArea& area = Area();
  area.as_read.clear();  // a blank record is written whole
  DateStyle style = CurrentDateStyle();
  std::string sep(1, style.separator);
  uint8_t* member = area.buffer;
  *member++ = 0;
  for (const FieldDef& f : area.table.fields) {
    switch (MemberOf(f)) {
      case Member::kText:
        PutShort(member, f.width, std::string(f.width, ' '));
        break;
      case Member::kDate:
        PutShort(member, std::size_t{f.width} + 2, "  " + sep + "  " + sep + "  ");
        break;
      case Member::kReal:
        std::memset(member, 0, 6);
        break;
      case Member::kLogical:
        *member = 0;
        break;
      default:
        PutInt32(member, 0);
        break;
    }
    member += MemberSize(f);
  }
}

int32_t RecCount() {
  if (!RequireTable("RecCount")) return 0;
  return Area().table.record_count;
}

int32_t RecNo() {
  if (!RequireTable("RecNo")) return 0;
  return Area().table.current;
}

bool dEOF() {
  if (!RequireTable("dEOF")) return true;
  return Area().table.eof;
}

void GoTop() {
  errors::ErrorCode = 0;
  if (!RequireTable("GoTop")) return;
  if (Area().table.record_count > 0) Load(1);
}

void GoBottom() {
  errors::ErrorCode = 0;
  if (!RequireTable("GoBottom")) return;
  if (Area().table.record_count > 0) Load(Area().table.record_count);
}

void Go(int32_t n) {
  if (!RequireTable("GO()")) return;
  errors::ErrorCode = 0;
  DbfFile& t = Area().table;
  const std::string message = "Invalid record number = " + std::to_string(n) + " " + "Database " +
                              Quoted(DbfName()) + " [GO]";
  if (t.record_count == 0) {
    t.eof = t.bof = true;
    ClearRecord();
    errors::RaiseError(212, message);
    return;
  }
  t.eof = t.bof = false;
  if (n < 1 || n > t.record_count) {
    t.current = t.record_count + 1;
    t.eof = true;
    errors::RaiseError(212, message);
    return;
  }
  Load(n);
}

void Skip(int32_t n) {
  errors::ErrorCode = 0;
  if (!RequireTable("SKIP()")) return;
  DbfFile& t = Area().table;
  if (n == 0) {
    if (t.record_count > 0 && !t.eof) {
      Load(t.current);
    } else {
      ClearRecord();
    }
    return;
  }
  if (t.eof && n > 0) {
    errors::RaiseError(212, "Database " + Quoted(DbfName()) + " is past EOF." + " [SKIP]");
    return;
  }
  if (t.record_count == 0) {
    t.eof = t.bof = true;
    errors::RaiseError(212, "Database " + Quoted(DbfName()) + " is empty." + " [SKIP]");
    return;
  }
  if (t.bof && n < 0) return;
  t.eof = t.bof = false;
  if (n > 0) {
    bool hit_end = false;
    for (int32_t steps = 0; steps < n && !hit_end; ++steps) {
      int32_t target = t.current + 1;
      if (target > t.record_count) {
        hit_end = true;
        target = t.record_count;
      }
      if (!Load(target)) return;
    }
    if (hit_end) {
      t.current = t.record_count + 1;
      t.eof = true;
      ClearRecord();
    }
  } else {
    bool hit_start = false;
    for (int32_t steps = 0; steps > n && !hit_start; --steps) {
      int32_t target = t.current - 1;
      if (target <= 0) {
        hit_start = true;
        target = 1;
      }
      if (!Load(target)) return;
    }
    if (hit_start) {
      GoTop();
      t.bof = true;
    }
  }
}

void Replace() {
  errors::ErrorCode = 0;
  if (!RequireTable("Replace")) return;
  DbfFile& t = Area().table;
  if (t.current <= 0) {
    errors::RaiseError(212, "Database " + Quoted(DbfName()) + " is empty." + " [REPLACE]");
    return;
  }
  if (t.current >= t.record_count + 1) {
    errors::RaiseError(212, "Database " + Quoted(DbfName()) + " is at EOF." + " [REPLACE]");
    return;
  }
  BufferToRecord();
  PutDbfRecord(t, t.current);
  if (errors::ErrorCode != 0) return;
  RecordToBuffer();
}

void Append() {
  errors::ErrorCode = 0;
  if (!RequireTable("Append")) return;
  DbfFile& t = Area().table;
  BufferToRecord();
  AppendDbfRecord(t);
  if (errors::ErrorCode != 0) return;
  RecordToBuffer();
  t.current = t.record_count;
  t.eof = t.bof = false;
}

}  // namespace table
