// Malformed and unusual table files, built byte by byte: the tables that
// real-world readers meet (cut short, lying headers, odd descriptors,
// trailing garbage), each in the layouts of the four tables the program
// opens. Shared by the reliability tests and the tool that writes them as
// seeds of the table reader's fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

struct Field {
  std::string name;  // up to 11 bytes: 11 leave no zero byte after the name
  char type;
  uint8_t width;
  uint8_t decimals = 0;
};

// The tables the program opens, each with the record buffer it binds.
enum class Role { kSettings, kVersion, kArea, kDirectory };
constexpr Role kRoles[] = {Role::kSettings, Role::kVersion, Role::kArea, Role::kDirectory};

inline const char* RoleName(Role role) {
  switch (role) {
    case Role::kSettings: return "settings";
    case Role::kVersion: return "version";
    case Role::kArea: return "area";
    default: return "directory";
  }
}

// Field lists that keep the role's record buffer size: plain, with a date
// field narrower or wider than 8, with a field of width 0 last. The version
// table's single number has no room to spare, so its variants add a field.
enum class Layout { kPlain, kNarrowDate, kWideDate, kZeroWidthLast };

inline std::vector<Field> FieldsOf(Role role, Layout layout) {
  switch (role) {
    case Role::kSettings: {
      std::vector<Field> f = {{"PROGPATH", 'C', 45}, {"ULOGPATH", 'C', 45}, {"OFFLINEDRV", 'C', 1},
                              {"REQDFILE", 'C', 8},  {"REQDNAME", 'C', 12}, {"REQPATH", 'C', 45}};
      if (layout == Layout::kNarrowDate) f.back() = {"REQPATH", 'C', 38}, f.insert(f.end() - 1, {"STAMP", 'D', 4});
      if (layout == Layout::kWideDate) f.back() = {"REQPATH", 'C', 30}, f.insert(f.end() - 1, {"STAMP", 'D', 12});
      if (layout == Layout::kZeroWidthLast) f.back() = {"REQPATH", 'C', 44}, f.push_back({"NOTHING", 'C', 0});
      return f;
    }
    case Role::kVersion: {
      std::vector<Field> f = {{"NUM", 'N', 5, 2}};
      if (layout == Layout::kNarrowDate) f.push_back({"STAMP", 'D', 4});
      if (layout == Layout::kWideDate) f.push_back({"STAMP", 'D', 12});
      if (layout == Layout::kZeroWidthLast) f.push_back({"NOTHING", 'C', 0});
      return f;
    }
    case Role::kArea: {
      std::vector<Field> f = {{"AREANAME", 'C', 8}, {"AREANUM", 'N', 5}, {"AREADESC", 'C', 252}};
      if (layout == Layout::kNarrowDate) f.back() = {"AREADESC", 'C', 245}, f.insert(f.end() - 1, {"STAMP", 'D', 4});
      if (layout == Layout::kWideDate) f.back() = {"AREADESC", 'C', 237}, f.insert(f.end() - 1, {"STAMP", 'D', 12});
      if (layout == Layout::kZeroWidthLast) f.back() = {"AREADESC", 'C', 251}, f.push_back({"NOTHING", 'C', 0});
      return f;
    }
    default: {
      std::vector<Field> f = {{"DIRNUM", 'N', 5},    {"FILES", 'N', 6},    {"DISKNAME", 'C', 12},
                              {"DIRPATH", 'C', 45},  {"DIRDESC", 'C', 45}, {"FILENAME", 'C', 12}};
      // The file-name member may be a field of 8 followed by others.
      if (layout == Layout::kNarrowDate) f.back() = {"FILENAME", 'C', 8}, f.push_back({"STAMP", 'D', 1});
      if (layout == Layout::kWideDate) f[4] = {"DIRDESC", 'C', 30}, f.insert(f.begin() + 4, {"STAMP", 'D', 12});
      if (layout == Layout::kZeroWidthLast) f.back() = {"FILENAME", 'C', 11}, f.push_back({"NOTHING", 'C', 0});
      return f;
    }
  }
}

// What each field of a role's records holds, by name; dates as stored.
inline std::string ValueOf(const std::string& field) {
  if (field == "PROGPATH") return "C:\\PROD\\";
  if (field == "ULOGPATH") return "C:\\LOG\\";
  if (field == "OFFLINEDRV") return "D";
  if (field == "REQDFILE") return "OLD";
  if (field == "REQDNAME") return "OLDDISK";
  if (field == "REQPATH") return "C:\\OLD\\";
  if (field == "NUM") return "1.50";
  if (field == "AREANAME") return "UTILS";
  if (field == "AREANUM") return "1";
  if (field == "AREADESC") return "Utilities";
  if (field == "DIRNUM") return "1";
  if (field == "FILES") return "12";
  if (field == "DISKNAME") return "DATA1";
  if (field == "DIRPATH") return "D:\\FILES\\UTILS\\";
  if (field == "DIRDESC") return "Disk utilities";
  if (field == "FILENAME") return "UTILS.LST";
  if (field == "STAMP") return "20260115";
  return "";
}

// A table file, and the ways its bytes may lie.
struct Table {
  uint8_t version = 0x03;
  std::vector<Field> fields;
  int records = 1;
  long count = -1;          // the header's record count; -1: the records made
  long header_length = -1;  // -1: the descriptors' true length
  long record_length = -1;  // -1: 1 + the widths
  bool terminator = true;   // 0x0D after the descriptors
  bool eof_byte = true;     // 0x1A after the records
  std::string trailing;     // bytes after everything
  long cut = -1;            // the file cut to this many bytes
};

inline void PutWord(std::vector<uint8_t>& b, std::size_t at, unsigned long v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A record's bytes: a blank flag, then each field's value, numbers right-
// aligned, other text left-aligned, each cut or padded to its width.
inline std::string RecordOf(const std::vector<Field>& fields) {
  std::string record = " ";
  for (const Field& f : fields) {
    // Names filled to 11 bytes are filled with Z, which ends no real name.
    std::string key = f.name.substr(0, 10);
    while (!key.empty() && key.back() == 'Z') key.pop_back();
    std::string value = ValueOf(key).substr(0, f.width);
    std::string pad(f.width - value.size(), ' ');
    record += f.type == 'N' ? pad + value : value + pad;
  }
  return record;
}

inline std::vector<uint8_t> Bytes(const Table& t) {
  std::vector<uint8_t> b;
  if (t.version == 0x02) {
    // dBASE II: 8 header bytes, 16 per descriptor; the header is 521 long.
    b.assign(521, 0);
    b[0] = 0x02;
    PutWord(b, 1, t.count < 0 ? static_cast<unsigned long>(t.records) : static_cast<unsigned long>(t.count));
    unsigned long length = 1;
    std::size_t pos = 8;
    for (const Field& f : t.fields) {
      for (std::size_t i = 0; i < f.name.size() && i < 11; ++i) b[pos + i] = static_cast<uint8_t>(f.name[i]);
      b[pos + 11] = static_cast<uint8_t>(f.type);
      b[pos + 12] = f.width;
      b[pos + 15] = f.decimals;
      length += f.width;
      pos += 16;
    }
    if (t.terminator) b[pos] = 0x0D;
    PutWord(b, 6, t.record_length < 0 ? length : static_cast<unsigned long>(t.record_length));
  } else {
    const std::size_t descriptors = 32 * (t.fields.size() + 1);
    b.assign(descriptors + 1, 0);
    b[0] = t.version;
    b[1] = 126;  // 2026-01-15
    b[2] = 1;
    b[3] = 15;
    const unsigned long count = t.count < 0 ? static_cast<unsigned long>(t.records) : static_cast<unsigned long>(t.count);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    unsigned long length = 1;
    for (std::size_t k = 0; k < t.fields.size(); ++k) {
      const Field& f = t.fields[k];
      uint8_t* d = b.data() + 32 * (k + 1);
      for (std::size_t i = 0; i < f.name.size() && i < 11; ++i) d[i] = static_cast<uint8_t>(f.name[i]);
      d[11] = static_cast<uint8_t>(f.type);
      d[16] = f.width;
      d[17] = f.decimals;
      length += f.width;
    }
    b[descriptors] = t.terminator ? 0x0D : 0x20;
    PutWord(b, 8, t.header_length < 0 ? descriptors + 1 : static_cast<unsigned long>(t.header_length));
    PutWord(b, 10, t.record_length < 0 ? length : static_cast<unsigned long>(t.record_length));
  }
  const std::string record = RecordOf(t.fields);
  for (int r = 0; r < t.records; ++r) b.insert(b.end(), record.begin(), record.end());
  if (t.eof_byte) b.push_back(0x1A);
  b.insert(b.end(), t.trailing.begin(), t.trailing.end());
  if (t.cut >= 0 && static_cast<std::size_t>(t.cut) < b.size()) b.resize(static_cast<std::size_t>(t.cut));
  return b;
}

// One hostile table: how it is made from a role's plain table, and what
// opening it in each role must end with (0: it is valid and read whole).
struct Case {
  const char* name;
  Table (*make)(Role role);
  uint16_t code[4];  // settings, version, area, directory
};

inline Table Plain(Role role, Layout layout = Layout::kPlain) {
  Table t;
  t.fields = FieldsOf(role, layout);
  return t;
}

inline std::size_t HeaderSize(const Table& t) { return 32 * (t.fields.size() + 1) + 1; }
inline std::size_t RecordSize(const Table& t) { return RecordOf(t.fields).size(); }

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"header-length-beyond-file",
       [](Role r) { Table t = Plain(r); t.header_length = 4000; return t; }, {210, 210, 210, 210}},
      // The first record is cut short: the open's first read finds too few bytes.
      {"truncated-first-record",
       [](Role r) { Table t = Plain(r); t.count = 3; t.eof_byte = false;
                    t.cut = static_cast<long>(HeaderSize(t) + RecordSize(t) / 2); return t; },
       {213, 213, 213, 213}},
      // Record 1 is whole, records 2 and 3 are missing: only the lists read them.
      {"count-beyond-records",
       [](Role r) { Table t = Plain(r); t.count = 3; t.eof_byte = false; return t; }, {0, 0, 213, 213}},
      {"no-terminator", [](Role r) { Table t = Plain(r); t.terminator = false; return t; }, {210, 210, 210, 210}},
      {"129-descriptors",
       [](Role r) { Table t = Plain(r); while (t.fields.size() < 129) t.fields.push_back({"F", 'C', 1}); return t; },
       {210, 210, 210, 210}},
      {"widths-beyond-record-length",
       [](Role r) { Table t = Plain(r); t.record_length = static_cast<long>(RecordSize(t)) - 1; return t; },
       {210, 210, 210, 210}},
      {"record-length-0", [](Role r) { Table t = Plain(r); t.record_length = 0; return t; }, {210, 210, 210, 210}},
      {"names-without-zero-byte",
       [](Role r) { Table t = Plain(r); for (Field& f : t.fields) f.name.resize(11, 'Z'); return t; }, {0, 0, 0, 0}},
      {"unknown-type-letter",
       [](Role r) { Table t = Plain(r); t.fields[0].type = 'X'; return t; }, {211, 211, 211, 211}},
      {"date-narrower-than-8", [](Role r) { return Plain(r, Layout::kNarrowDate); }, {0, 216, 0, 0}},
      {"date-wider-than-8", [](Role r) { return Plain(r, Layout::kWideDate); }, {0, 216, 0, 0}},
      {"width-0-field-last", [](Role r) { return Plain(r, Layout::kZeroWidthLast); }, {0, 216, 0, 0}},
      {"dbase2-header-cut-short",
       [](Role r) { Table t = Plain(r); t.version = 0x02; t.records = 0; t.eof_byte = false; t.cut = 100; return t; },
       {210, 210, 210, 210}},
      {"empty-file", [](Role r) { Table t = Plain(r); t.cut = 0; return t; }, {100, 100, 100, 100}},
      {"no-eof-byte", [](Role r) { Table t = Plain(r); t.eof_byte = false; return t; }, {0, 0, 0, 0}},
      {"garbage-after-records",
       [](Role r) { Table t = Plain(r); t.trailing = std::string("\x1A\xFF\x00garbage\r\n", 12); return t; },
       {0, 0, 0, 0}},
  };
  return cases;
}

}  // namespace hostile
