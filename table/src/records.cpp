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

// The conversions between an area's raw record and its buffer.
// BufferToRecord converts only the members that differ from what
// RecordToBuffer made of the raw record, so the stored bytes of every
// other field stay exactly as read.
void RecordToBuffer(WorkArea& area);
void BufferToRecord(WorkArea& area);

uint8_t DateStyle() { return errors::National().date_style; }

// ---- Members -----------------------------------------------------------------------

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

// A whole-number or memo member is the caller's int32_t: in the machine's
// own byte order, read and written whole (the member need not be aligned).
void PutInt32(uint8_t* member, int32_t value) { std::memcpy(member, &value, sizeof value); }

int32_t GetInt32(const uint8_t* member) {
  int32_t value;
  std::memcpy(&value, member, sizeof value);
  return value;
}

// The characters a short string of that capacity holds.
std::size_t ShortLength(const uint8_t* bytes, std::size_t capacity) {
  return bytes[0] < capacity ? bytes[0] : capacity;
}

// A copy of at most 255 bytes in 16-byte moves (the last one overlapping
// the one before), for the text of every field on every read and write:
// left to itself the compiler turns such a bounded copy into a string
// instruction that costs more to start than these moves take in all.
inline void CopyBytes(void* to, const void* from, std::size_t n) {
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

// n bytes of c, in the moves CopyBytes makes: the blanks that pad every
// field and member.
void FillBytes(void* to, unsigned char c, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  unsigned char block[16];
  std::memset(block, c, sizeof block);
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(d + i, block, 16);
    std::memcpy(d + n - 16, block, 16);
  } else if (n >= 8) {
    std::memcpy(d, block, 8);
    std::memcpy(d + n - 8, block, 8);
  } else if (n >= 4) {
    std::memcpy(d, block, 4);
    std::memcpy(d + n - 4, block, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) d[i] = c;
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

// An optional minus and at most nine digits (never beyond 32 bits): the
// text of nearly every whole number, read without a call.
bool ShortWhole(const char* first, const char* last, int32_t& value) {
  const char* digits = first < last && *first == '-' ? first + 1 : first;
  if (digits >= last || last - digits > 9) return false;
  int32_t v = 0;
  for (const char* p = digits; p < last; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d > 9) return false;
    v = v * 10 + static_cast<int32_t>(d);
  }
  value = digits == first ? v : -v;
  return true;
}

// Any whole-number text: ShortWhole inline, the rest by core::ParseWhole.
inline bool WholeOf(const char* first, const char* last, int32_t& value) {
  return ShortWhole(first, last, value) || core::ParseWhole(std::string(first, last), value);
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
  FillBytes(field + n, ' ', width - n);
}

// Text right-aligned in the field; asterisks when it is longer.
void PlaceRight(uint8_t* field, std::size_t width, const char* text, std::size_t n) {
  if (n > width) {
    FillBytes(field, '*', width);
    return;
  }
  FillBytes(field, ' ', width - n);
  CopyBytes(field + (width - n), text, n);
}

// A character member's n characters padded with blanks to the width, for a
// member that holds width characters (its capacity): the whole capacity is
// copied, a move of the field's own size whatever the text's length, and
// the blanks go over the rest.
void PlaceMemberText(uint8_t* field, std::size_t width, const uint8_t* chars, std::size_t n) {
  CopyBytes(field, chars, width);
  FillBytes(field + n, ' ', width - n);
}

// A whole number right-aligned in the field, as std::to_chars writes it;
// asterisks when it is longer. The digits go to the end of a blank block
// and the field is copied from there whole, so that the moves do not
// depend on the number of digits.
void PlaceWhole(uint8_t* field, std::size_t width, int32_t value) {
  char text[16];
  std::memset(text, ' ', sizeof text);
  uint32_t u = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* p = text + sizeof text;
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (value < 0) *--p = '-';
  const std::size_t n = static_cast<std::size_t>(text + sizeof text - p);
  if (n <= width && width <= sizeof text) {
    CopyBytes(field, text + sizeof text - width, width);
  } else {
    PlaceRight(field, width, p, n);
  }
}

// The current area, or nullptr after RequireTable's report.
WorkArea* TableFor(const char* label) {
  WorkArea* area = CurrentWorkArea();
  if (area == nullptr) RequireTable(label);
  return area;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// GetDbfRecord, then the buffer from the raw record; false when the read
// failed (and was reported). Inline, so that a walk with Skip returns from
// the read straight into Skip.
inline bool Load(WorkArea& area, int32_t n) {
  errors::ClearError();
  if (!ReadRecord(area.table, n)) {
    area.paired = false;  // the raw record may hold part of another record
    return false;
  }
  RecordToBuffer(area);
  return true;
}

// The member at m is what the program was given at p: the same value, not
// necessarily the same bytes (characters past a short string's length, the
// fraction of a zero real, any non-zero logical).
bool SameMember(const FieldPlan& f, const uint8_t* m, const uint8_t* p) {
  switch (f.member) {
    case Member::kText:
    case Member::kDate: {
      const std::size_t capacity = f.size - 1u;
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

std::vector<FieldPlan> PlanFields(const DbfFile& dbf) {
  std::vector<FieldPlan> plan;
  plan.reserve(dbf.fields.size());
  std::size_t at = 1;
  for (const FieldDef& f : dbf.fields) {
    FieldPlan p;
    p.member = MemberOf(f);
    p.width = f.width;
    p.decimals = f.decimals;
    p.offset = f.offset;
    p.at = static_cast<uint16_t>(at);
    p.size = static_cast<uint16_t>(MemberSize(f));
    at += p.size;
    plan.push_back(p);
  }
  return plan;
}

namespace {

// The members the raw record holds, in the given date style, written at
// buffer.
void MembersOf(const WorkArea& area, uint8_t* buffer, uint8_t style) {
  const uint8_t* raw = area.table.record.data();
  buffer[0] = raw[0] == '*' ? 1 : 0;
  for (const FieldPlan& f : area.plan) {
    uint8_t* member = buffer + f.at;
    const char* first = reinterpret_cast<const char*>(raw + f.offset);
    const char* last = first + f.width;
    switch (f.member) {
      case Member::kText:
        PutShortChars(member, f.width, first, f.width);
        break;
      case Member::kDate: {
        // YYYYMMDD (cut or padded to 8) shown with a two-digit year.
        char stored[8];
        std::memset(stored, ' ', sizeof stored);
        std::memcpy(stored, first, f.width < 8 ? f.width : 8);
        const core::DateLayout layout = core::DateLayoutOf(style);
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
  }
}

void RecordToBuffer(WorkArea& area) {
  area.read_style = area.has_dates ? DateStyle() : 0;
  MembersOf(area, area.buffer, area.read_style);
  area.paired = true;
  area.as_read_made = false;
}

// The members as the raw record filled the buffer, or nullptr when the two
// do not belong together.
const uint8_t* AsRead(WorkArea& area) {
  if (!area.paired) return nullptr;
  if (!area.as_read_made) {
    MembersOf(area, area.as_read.data(), area.read_style);
    area.as_read_made = true;
  }
  return area.as_read.data();
}

void BufferToRecord(WorkArea& area) {
  uint8_t* raw = area.table.record.data();
  const uint8_t* buffer = area.buffer;
  const uint8_t* before = AsRead(area);
  if (before == nullptr || (before[0] != 0) != (buffer[0] != 0)) raw[0] = buffer[0] ? '*' : ' ';
  for (const FieldPlan& f : area.plan) {
    const uint8_t* member = buffer + f.at;
    // A member the program left alone keeps its field's bytes: converting
    // them back could change a date of another century, a number beyond 32
    // bits or the 6-byte real's digits, or a blank memo of another writer.
    if (before != nullptr && SameMember(f, before + f.at, member)) continue;
    uint8_t* field = raw + f.offset;
    switch (f.member) {
      case Member::kText:
        PlaceMemberText(field, f.width, member + 1, ShortLength(member, f.width));
        break;
      case Member::kDate: {
        const std::string text =
            core::StoredDate(core::GetShort(member, f.size - 1u), DateStyle(), StartCentury());
        PlaceText(field, f.width, text.data(), text.size());
        break;
      }
      case Member::kReal: {
        core::Real48 r;
        std::memcpy(r.bytes, member, 6);
        char text[512];
        const std::size_t n = core::FixedInto(text, sizeof text, r.ToDouble(), f.decimals);
        if (n == 0) {
          FillBytes(field, '*', f.width);
        } else {
          PlaceRight(field, f.width, text, n);
        }
        break;
      }
      case Member::kWhole:
      case Member::kMemo:
        PlaceWhole(field, f.width, GetInt32(member));
        break;
      case Member::kLogical:
        PlaceText(field, f.width, *member ? "T" : "F", 1);
        break;
    }
  }
}

// The blank buffer in the given date style: flag 0, every text its width of
// blanks, the style's blank date, numbers 0 and false. A date member's
// characters past the blank date keep whatever they hold, so the image is
// copied in spans that leave them out.
void BuildBlank(WorkArea& area, uint8_t style) {
  area.blank.assign(area.buffer_size, 0);
  area.blank_spans.clear();
  area.blank_style = style;
  const std::string blank_date = core::BlankDateText(style);
  auto cover = [&area](std::size_t at, std::size_t n) {
    if (!area.blank_spans.empty() && area.blank_spans.back().at + area.blank_spans.back().size == at) {
      area.blank_spans.back().size = static_cast<uint16_t>(area.blank_spans.back().size + n);
    } else {
      area.blank_spans.push_back({static_cast<uint16_t>(at), static_cast<uint16_t>(n)});
    }
  };
  cover(0, 1);  // the flag
  for (const FieldPlan& f : area.plan) {
    uint8_t* member = area.blank.data() + f.at;
    switch (f.member) {
      case Member::kText:
        member[0] = f.width;
        FillBytes(member + 1, ' ', f.width);
        cover(f.at, f.size);
        break;
      case Member::kDate:
        PutShortChars(member, f.size - 1u, blank_date.data(), blank_date.size());
        cover(f.at, 1u + member[0]);
        break;
      default:  // zero numbers and false, as the image is made
        cover(f.at, f.size);
        break;
    }
  }
}

// ClearRecord on an area known to hold a table.
void Clear(WorkArea& area) {
  area.paired = false;  // a blank record is written whole
  const uint8_t style = DateStyle();
  if (area.blank.empty() || area.blank_style != style) BuildBlank(area, style);
  for (const BlankSpan& span : area.blank_spans)
    std::memcpy(area.buffer + span.at, area.blank.data() + span.at, span.size);
}

}  // namespace

void ClearRecord() {
  if (WorkArea* area = TableFor("ClearRecord")) Clear(*area);
}

int32_t RecCount() {
  const WorkArea* area = TableFor("RecCount");
  return area != nullptr ? area->table.record_count : 0;
}

int32_t RecNo() {
  const WorkArea* area = TableFor("RecNo");
  return area != nullptr ? area->table.current : 0;
}

bool dEOF() {
  const WorkArea* area = TableFor("dEOF");
  return area != nullptr ? area->table.eof : true;
}

void GoTop() {
  errors::ClearError();
  WorkArea* area = TableFor("GoTop");
  if (area != nullptr && area->table.record_count > 0) Load(*area, 1);
}

void GoBottom() {
  errors::ClearError();
  WorkArea* area = TableFor("GoBottom");
  if (area != nullptr && area->table.record_count > 0) Load(*area, area->table.record_count);
}

void Go(int32_t n) {
  WorkArea* area = TableFor("GO()");
  if (area == nullptr) return;
  errors::ClearError();
  DbfFile& t = area->table;
  auto refuse = [n] {
    errors::RaiseError(212, "Invalid record number = " + std::to_string(n) + " " + "Database " +
                                Quoted(DbfName()) + " [GO]");
  };
  if (t.record_count == 0) {
    t.eof = t.bof = true;
    Clear(*area);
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
  Load(*area, n);
}

void Skip(int32_t n) {
  errors::ClearError();
  WorkArea* area = TableFor("SKIP()");
  if (area == nullptr) return;
  DbfFile& t = area->table;
  if (n == 0) {
    if (t.record_count > 0 && !t.eof) {
      Load(*area, t.current);
    } else {
      Clear(*area);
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
      if (!Load(*area, target)) return;
    }
    if (hit_end) {
      t.current = t.record_count + 1;
      t.eof = true;
      Clear(*area);
    }
  } else {
    bool hit_start = false;
    for (int32_t steps = 0; steps > n && !hit_start; --steps) {
      int32_t target = t.current - 1;
      if (target <= 0) {
        hit_start = true;
        target = 1;
      }
      if (!Load(*area, target)) return;
    }
    if (hit_start) {
      GoTop();
      t.bof = true;
    }
  }
}

void Replace() {
  errors::ClearError();
  WorkArea* area = TableFor("Replace");
  if (area == nullptr) return;
  DbfFile& t = area->table;
  if (t.current <= 0) {
    errors::RaiseError(212, "Database " + Quoted(DbfName()) + " is empty." + " [REPLACE]");
    return;
  }
  if (t.current >= t.record_count + 1) {
    errors::RaiseError(212, "Database " + Quoted(DbfName()) + " is at EOF." + " [REPLACE]");
    return;
  }
  const std::vector<uint8_t> before = t.record;
  BufferToRecord(*area);
  if (!WriteRecord(t, t.current, before.data())) return;
  RecordToBuffer(*area);
}

void Append() {
  errors::ClearError();
  WorkArea* area = TableFor("Append");
  if (area == nullptr) return;
  DbfFile& t = area->table;
  BufferToRecord(*area);
  if (!WriteRecord(t, t.record_count + 1, nullptr)) return;  // AppendDbfRecord
  RecordToBuffer(*area);
  t.current = t.record_count;
  t.eof = t.bof = false;
}

void Commit() {
  errors::ClearError();
  if (WorkArea* area = TableFor("Commit")) CommitDbf(area->table);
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
