// Drives the table layer from the interoperability tests:
//   dbftool create FILE NAME:TYPE:WIDTH[:DECIMALS]...   an empty table
//   dbftool append FILE VALUE...                         one record, field order
//   dbftool dump FILE                                    fields, then records
//   dbftool set FILE N FIELD VALUE                       one member of record N
//                                                        changed, then Replace
// Values and dumps go through a record buffer bound with USE: C as text, N and
// F as numbers, D as YYYYMMDD (or empty), L as T or F, M as a block number.
// A dump prints "NAME TYPE WIDTH DECIMALS" per field, "count N", then one
// line per record: the deletion flag (" " or "*") and the values joined by
// "|", character fields without trailing blanks. Errors go to standard
// error as "error CODE: MESSAGE" with exit status 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "table/table.h"

namespace {

bool Failed() {
  if (errors::ErrorCode == 0) return false;
  std::fprintf(stderr, "error %u: %s\n", errors::ErrorCode, errors::ErrorMessage.c_str());
  return true;
}

std::size_t MemberSize(const table::FieldDef& f) {
  switch (f.type) {
    case 'C':
      return f.width + 1u;
    case 'D':
      return f.width + 3u;
    case 'L':
      return 1;
    case 'M':
      return 4;
    default:
      return f.decimals > 0 ? 6 : 4;
  }
}

std::vector<table::FieldDef> FieldsOf(const std::string& file) {
  table::DbfFile dbf;
  dbf.file_name = file;
  table::OpenDbf(dbf);
  if (Failed()) std::exit(2);
  std::vector<table::FieldDef> fields = dbf.fields;
  table::CloseDbf(dbf);
  return fields;
}

int Create(const std::string& file, int argc, char** argv) {
  std::vector<table::FieldDef> defs;
  for (int i = 0; i < argc; ++i) {
    std::string field = argv[i];
    table::FieldDef f;
    std::vector<std::string> parts;
    std::size_t start = 0, colon;
    while ((colon = field.find(':', start)) != std::string::npos) {
      parts.push_back(field.substr(start, colon - start));
      start = colon + 1;
    }
    parts.push_back(field.substr(start));
    if (parts.size() < 3) return 1;
    f.name = parts[0];
    f.type = parts[1].empty() ? ' ' : parts[1][0];
    f.width = static_cast<uint8_t>(std::atoi(parts[2].c_str()));
    f.decimals = parts.size() > 3 ? static_cast<uint8_t>(std::atoi(parts[3].c_str())) : 0;
    defs.push_back(f);
  }
  table::DbfFile dbf;
  table::CreateDbf(dbf, file, static_cast<uint8_t>(defs.size()), defs.data());
  return Failed() ? 2 : 0;
}

void PutValue(uint8_t* member, const table::FieldDef& f, const std::string& value) {
  if (f.type == 'C') {
    core::PutShort(member, f.width, value);
  } else if (f.type == 'D') {
    // Date style 0 in the buffer, with the full year.
    std::string text = value.size() == 8
                           ? value.substr(4, 2) + "/" + value.substr(6, 2) + "/" + value.substr(0, 4)
                           : "  /  /  ";
    core::PutShort(member, f.width + 2u, text);
  } else if (f.type == 'L') {
    member[0] = value == "T" ? 1 : 0;
  } else if (MemberSize(f) == 6) {
    table::Real48 r = table::Real48::FromDouble(std::strtod(value.c_str(), nullptr));
    std::memcpy(member, r.bytes, 6);
  } else {
    auto v = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    std::memcpy(member, &v, 4);
  }
}

// The table open in the current area with a buffer of its layout.
bool Open(const std::string& file, std::vector<table::FieldDef>& fields,
          std::vector<uint8_t>& buffer) {
  fields = FieldsOf(file);
  std::size_t size = 1;
  for (const table::FieldDef& f : fields) size += MemberSize(f);
  buffer.assign(size, 0);
  table::USE(file, buffer.data(), static_cast<uint16_t>(size));
  return !Failed();
}

int SetMember(const std::string& file, int argc, char** argv) {
  if (argc < 3) return 1;
  std::vector<table::FieldDef> fields;
  std::vector<uint8_t> buffer;
  if (!Open(file, fields, buffer)) return 2;
  table::Go(static_cast<int32_t>(std::atol(argv[0])));
  if (Failed()) return 2;
  uint8_t* member = buffer.data() + 1;
  for (const table::FieldDef& f : fields) {
    if (f.name == argv[1]) {
      PutValue(member, f, argv[2]);
      table::Replace();
      if (Failed()) return 2;
      table::USE("", nullptr, 0);
      return Failed() ? 2 : 0;
    }
    member += MemberSize(f);
  }
  std::fprintf(stderr, "no field %s\n", argv[1]);
  return 1;
}

int AppendRecord(const std::string& file, int argc, char** argv) {
  std::vector<table::FieldDef> fields;
  std::vector<uint8_t> buffer;
  if (!Open(file, fields, buffer)) return 2;
  table::ClearRecord();
  uint8_t* member = buffer.data() + 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    PutValue(member, fields[i], static_cast<int>(i) < argc ? argv[i] : "");
    member += MemberSize(fields[i]);
  }
  table::Append();
  if (Failed()) return 2;
  table::USE("", nullptr, 0);
  return Failed() ? 2 : 0;
}

int Dump(const std::string& file) {
  std::vector<table::FieldDef> fields = FieldsOf(file);
  for (const table::FieldDef& f : fields)
    std::printf("%s %c %u %u\n", f.name.c_str(), f.type, f.width, f.decimals);
  std::size_t size = 1;
  for (const table::FieldDef& f : fields) size += MemberSize(f);
  std::vector<uint8_t> buffer(size, 0);
  table::USE(file, buffer.data(), static_cast<uint16_t>(size));
  if (Failed()) return 2;
  std::printf("count %d\n", table::RecCount());
  for (int32_t n = 1; n <= table::RecCount(); ++n) {
    table::Go(n);
    if (Failed()) return 2;
    std::string line = buffer[0] ? "*" : " ";
    const uint8_t* member = buffer.data() + 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const table::FieldDef& f = fields[i];
      if (i > 0) line += "|";
      if (f.type == 'C' || f.type == 'D') {
        std::string text(reinterpret_cast<const char*>(member + 1), member[0]);
        line += f.type == 'C' ? core::RTrim(text) : text;
      } else if (f.type == 'L') {
        line += member[0] ? "T" : "F";
      } else if (MemberSize(f) == 6) {
        table::Real48 r;
        std::memcpy(r.bytes, member, 6);
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", f.decimals, r.ToDouble());
        line += text;
      } else {
        int32_t v;
        std::memcpy(&v, member, 4);
        line += std::to_string(v);
      }
      member += MemberSize(f);
    }
    std::printf("%s\n", line.c_str());
  }
  table::USE("", nullptr, 0);
  return Failed() ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dbftool create|append|dump|set FILE ...\n");
    return 1;
  }
  platform::headless::Start();
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  std::string command = argv[1];
  std::string file = argv[2];
  int status = 1;
  if (command == "create") status = Create(file, argc - 3, argv + 3);
  if (command == "append") status = AppendRecord(file, argc - 3, argv + 3);
  if (command == "dump") status = Dump(file);
  if (command == "set") status = SetMember(file, argc - 3, argv + 3);
  table::CloseAllAreas();
  return status;
}
