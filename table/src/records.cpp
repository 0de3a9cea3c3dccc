// Record access: the record-buffer layout, the conversions between a raw
// record's text and the buffer's typed members, navigation and update.
#include <charconv>
#include <cstring>
#include <string>

#include "core/core.h"

#include "errors/errors.h"
#include "table/table.h"
#include "table_internal.h"

namespace table {

namespace {

// The conversions between the current area's raw record and its buffer.
// BufferToRecord converts only the members that differ from what
// RecordToBuffer made of the raw record, so the stored bytes of every
// other field stay exactly as read.
void RecordToBuffer();
void BufferToRecord();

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

void PutInt32(uint8_t* member, int32_t value) {
  auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) member[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt32(const uint8_t* member) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{member[i]} << (8 * i);
  return static_cast<int32_t>(u);
}

// The characters a short string of that capacity holds.
std::size_t ShortLength(const uint8_t* bytes, std::size_t capacity) {
  return bytes[0] < capacity ? bytes[0] : capacity;
}

// A copy of at most 255 bytes in 16-byte moves (the last one overlapping
// the one before), for the text of every field on every read and write:
// left to itself the compiler turns such a bounded copy into a string
// instruction that costs more to start than these moves take in all.
void CopyBytes(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(d + i, s + i, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

void PutShortChars(uint8_t* bytes, std::size_t capacity, const char* text, std::size_t n) {
  if (n > capacity) n = capacity;
  bytes[0] = static_cast<uint8_t>(n);
  CopyBytes(bytes + 1, text, n);
}

// ---- Field text, read and written in place ---------------------------------------
// Records are converted on every read and write, so the common forms of
// their text are handled here without a string per field; anything else
// goes to the shared rules in core, which decide every case.

void TrimSpaces(const char*& first, const char*& last) {
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
}

bool AllDigits(const char* first, const char* last) {
  for (; first < last; ++first)
    if (*first < '0' || *first > '9') return false;
  return true;
}

// An optional minus and at most nine digits (never beyond 32 bits) are
// read here; the rest by core::ParseWhole.
bool WholeOf(const char* first, const char* last, int32_t& value) {
  const char* digits = first < last && *first == '-' ? first + 1 : first;
  if (digits < last && last - digits <= 9) {
    int32_t v = 0;
    const char* p = digits;
    for (; p < last; ++p) {
      const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d > 9) break;
      v = v * 10 + static_cast<int32_t>(d);
    }
    if (p == last) {
      value = digits == first ? v : -v;
      return true;
    }
  }
  return core::ParseWhole(std::string(first, last), value);
}

// An optional minus, digits and an optional fraction are exactly the text
// core::ParseNumber hands to core::PlainDecimal, so they go there directly.
bool NumberOf(const char* first, const char* last, double& value) {
  const char* p = first < last && *first == '-' ? first + 1 : first;
  const char* digits = p;
  while (p < last && *p >= '0' && *p <= '9') ++p;
  if (p == digits) return core::ParseNumber(std::string(first, last), value);
  if (p < last && *p == '.') ++p;
  if (!AllDigits(p, last)) return core::ParseNumber(std::string(first, last), value);
  return core::PlainDecimal(first, last, value);
}

// The field's bytes: text cut or padded with blanks to the width.
void PlaceText(uint8_t* field, std::size_t width, const char* text, std::size_t n) {
  if (n > width) n = width;
  CopyBytes(field, text, n);
  std::memset(field + n, ' ', width - n);
}

// Text right-aligned in the field; asterisks when it is longer.
void PlaceRight(uint8_t* field, std::size_t width, const char* text, std::size_t n) {
  if (n > width) {
    std::memset(field, '*', width);
    return;
  }
  std::memset(field, ' ', width - n);
  CopyBytes(field + (width - n), text, n);
}

WorkArea& Area() { return *CurrentWorkArea(); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// GetDbfRecord, then the buffer from the raw record; false when the read
// failed (and was reported).
bool Load(int32_t n) {
  WorkArea& area = Area();
  errors::ClearError();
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
    case Member::kDate: {
      const std::size_t capacity = MemberSize(f) - 1;
      const std::size_t n = ShortLength(m, capacity);
      return n == ShortLength(p, capacity) && std::memcmp(m + 1, p + 1, n) == 0;
    }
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

namespace {

void RecordToBuffer() {
  WorkArea& area = Area();
  const std::vector<uint8_t>& raw = area.table.record;
  uint8_t* member = area.buffer;
  *member++ = raw[0] == '*' ? 1 : 0;
  for (const FieldDef& f : area.table.fields) {
    const char* first = reinterpret_cast<const char*>(raw.data() + f.offset);
    const char* last = first + f.width;
    switch (MemberOf(f)) {
      case Member::kText:
        PutShortChars(member, f.width, first, f.width);
        break;
      case Member::kDate: {
        // YYYYMMDD (cut or padded to 8) shown with a two-digit year.
        char stored[8];
        std::memset(stored, ' ', sizeof stored);
        std::memcpy(stored, first, f.width < 8 ? f.width : 8);
        const core::DateLayout layout = core::DateLayoutOf(DateStyle());
        const char s = layout.separator;
        char shown[8] = {' ', ' ', s, ' ', ' ', s, ' ', ' '};
        if (std::memcmp(stored, "        ", 8) != 0) {
          const char* head = layout.month_first ? stored + 4 : stored + 6;
          const char* middle = layout.month_first ? stored + 6 : stored + 4;
          const char text[8] = {head[0], head[1], s, middle[0], middle[1], s, stored[2], stored[3]};
          std::memcpy(shown, text, 8);
        }
        PutShortChars(member, std::size_t{f.width} + 2, shown, 8);
        break;
      }
      case Member::kReal: {
        TrimSpaces(first, last);
        double value = 0;
        if (!NumberOf(first, last, value)) value = 0;
        core::Real48 r = core::Real48::FromDouble(value);
        std::memcpy(member, r.bytes, 6);
        break;
      }
      case Member::kWhole: {
        TrimSpaces(first, last);
        int32_t value = 0;
        if (!WholeOf(first, last, value)) value = 0;
        PutInt32(member, value);
        break;
      }
      case Member::kLogical: {
        char c = f.width == 0 ? ' ' : *first;
        *member = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
        break;
      }
      case Member::kMemo: {
        // Blanks in front only: a block number with blanks after it is
        // none.
        while (first < last && *first == ' ') ++first;
        int32_t value = 0;
        if (!WholeOf(first, last, value)) value = 0;
        PutInt32(member, value);
        break;
      }
    }
    member += MemberSize(f);
  }
  area.as_read.assign(area.buffer, area.buffer + area.buffer_size);
}

void BufferToRecord() {
  WorkArea& area = Area();
  std::vector<uint8_t>& raw = area.table.record;
  const uint8_t* member = area.buffer;
  const bool paired = area.as_read.size() == area.buffer_size;
  const uint8_t* before = paired ? area.as_read.data() : nullptr;
  if (!paired || (before[0] != 0) != (member[0] != 0)) raw[0] = *member ? '*' : ' ';
  ++member;
  if (paired) ++before;
  for (const FieldDef& f : area.table.fields) {
    const std::size_t size = MemberSize(f);
    // A member the program left alone keeps its field's bytes: converting
    // them back could change a date of another century, a number beyond 32
    // bits or the 6-byte real's digits, or a blank memo of another writer.
    if (paired) {
      const bool same = SameMember(f, before, member);
      before += size;
      if (same) {
        member += size;
        continue;
      }
    }
    uint8_t* field = raw.data() + f.offset;
    switch (MemberOf(f)) {
      case Member::kText:
        PlaceText(field, f.width, reinterpret_cast<const char*>(member + 1),
                  ShortLength(member, f.width));
        break;
      case Member::kDate: {
        const std::string text = core::StoredDate(core::GetShort(member, size - 1), DateStyle(), StartCentury());
        PlaceText(field, f.width, text.data(), text.size());
        break;
      }
      case Member::kReal: {
        core::Real48 r;
        std::memcpy(r.bytes, member, 6);
        char text[512];
        const std::size_t n = core::FixedInto(text, sizeof text, r.ToDouble(), f.decimals);
        if (n == 0) {
          std::memset(field, '*', f.width);
        } else {
          PlaceRight(field, f.width, text, n);
        }
        break;
      }
      case Member::kWhole:
      case Member::kMemo: {
        char text[16];
        auto result = std::to_chars(text, text + sizeof text, GetInt32(member));
        PlaceRight(field, f.width, text, static_cast<std::size_t>(result.ptr - text));
        break;
      }
      case Member::kLogical:
        PlaceText(field, f.width, *member ? "T" : "F", 1);
        break;
    }
    member += size;
  }
}

}  // namespace

void ClearRecord() {
  if (!RequireTable("ClearRecord")) return;
  WorkArea& area = Area();
  area.as_read.clear();  // a blank record is written whole
  uint8_t* member = area.buffer;
  *member++ = 0;
  for (const FieldDef& f : area.table.fields) {
    switch (MemberOf(f)) {
      case Member::kText:
        member[0] = f.width;
        std::memset(member + 1, ' ', f.width);
        break;
      case Member::kDate: {
        const std::string blank = core::BlankDateText(DateStyle());
        PutShortChars(member, std::size_t{f.width} + 2, blank.data(), blank.size());
        break;
      }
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
  errors::ClearError();
  if (!RequireTable("GoTop")) return;
  if (Area().table.record_count > 0) Load(1);
}

void GoBottom() {
  errors::ClearError();
  if (!RequireTable("GoBottom")) return;
  if (Area().table.record_count > 0) Load(Area().table.record_count);
}

void Go(int32_t n) {
  if (!RequireTable("GO()")) return;
  errors::ClearError();
  DbfFile& t = Area().table;
  auto refuse = [n] {
    errors::RaiseError(212, "Invalid record number = " + std::to_string(n) + " " + "Database " +
                                Quoted(DbfName()) + " [GO]");
  };
  if (t.record_count == 0) {
    t.eof = t.bof = true;
    ClearRecord();
    refuse();
    return;
  }
  t.eof = t.bof = false;
  if (n < 1 || n > t.record_count) {
    t.current = t.record_count + 1;
    t.eof = true;
    refuse();
    return;
  }
  Load(n);
}

void Skip(int32_t n) {
  errors::ClearError();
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
  errors::ClearError();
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
  const std::vector<uint8_t> before = t.record;
  BufferToRecord();
  PutDbfRecord(t, t.current, before.data());
  if (errors::ErrorCode != 0) return;
  RecordToBuffer();
}

void Append() {
  errors::ClearError();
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
  errors::ClearError();
  if (!RequireTable("Commit")) return;
  CommitDbf(Area().table);
}

int WriteCheck() {
  WorkArea* work = CurrentWorkArea();
  if (work == nullptr) return 215;
  if (work->table.read_only) return 5;
  // A write through the open file would land in a file nobody can reach any
  // more: that is no save.
  platform::FileId open, named;
  if (platform::IdentifyFile(work->table.file, open) != 0 ||
      platform::IdentifyPath(work->table.file_name, named) != 0 || !platform::SameFile(open, named))
    return 3;
  return 0;
}

}  // namespace table
