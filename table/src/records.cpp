// Record access: the record-buffer layout, the conversions between a raw
// record's text and the buffer's typed members, navigation and update.
#include <cstring>
#include <string>

#include "core/core.h"

#include "errors/errors.h"
#include "table/table.h"
#include "table_internal.h"

namespace table {

namespace {

std::string Trim(const std::string& s) { return errors::RTrim(errors::LTrim(s)); }

uint8_t DateStyle() { return errors::National().date_style; }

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

using core::GetShort;
using core::PutShort;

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
        PutShort(member, std::size_t{f.width} + 2, core::DateText(text, DateStyle()));
        break;
      case Member::kReal: {
        double value = 0;
        if (!core::ParseNumber(Trim(text), value)) value = 0;
        core::Real48 r = core::Real48::FromDouble(value);
        std::memcpy(member, r.bytes, 6);
        break;
      }
      case Member::kWhole: {
        int32_t value = 0;
        if (!core::ParseWhole(Trim(text), value)) value = 0;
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
        if (!core::ParseWhole(errors::LTrim(text), value)) value = 0;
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
        text = core::StoredDate(GetShort(member, std::size_t{f.width} + 2), DateStyle(), StartCentury());
        break;
      case Member::kReal: {
        core::Real48 r;
        std::memcpy(r.bytes, member, 6);
        text = core::RightAligned(core::FixedText(r.ToDouble(), f.decimals), f.width);
        break;
      }
      case Member::kWhole:
      case Member::kMemo:
        text = core::RightAligned(std::to_string(GetInt32(member)), f.width);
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
  uint8_t* member = area.buffer;
  *member++ = 0;
  for (const FieldDef& f : area.table.fields) {
    switch (MemberOf(f)) {
      case Member::kText:
        PutShort(member, f.width, std::string(f.width, ' '));
        break;
      case Member::kDate:
        PutShort(member, std::size_t{f.width} + 2, core::BlankDateText(DateStyle()));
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

void Commit() {
  errors::ErrorCode = 0;
  if (!RequireTable("Commit")) return;
  CommitDbf(Area().table);
}

}  // namespace table
