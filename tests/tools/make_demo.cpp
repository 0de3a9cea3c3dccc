// Makes a small bulletin-board product in the working directory, for trying
// the request-directory chooser: an empty KORADMIN.EXE, the area table
// CTL\_ANAMES.DBF and one directory table AREAS\<name>.DBF per area, all
// written through the table layer. Existing files are left alone.
//   make_demo
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "table/table.h"

namespace {

#pragma pack(push, 1)
// The area table's record: the area name first (267 bytes in all).
struct AreaRecord {
  uint8_t deleted;
  table::ShortString<8> name;
  int32_t number;
  table::ShortString<252> description;
};
// A directory table's record (127 bytes): two numbers, then the disk name,
// the path, the description and the file name.
struct DirectoryRecord {
  uint8_t deleted;
  int32_t number;
  int32_t files;
  table::ShortString<12> disk;
  table::ShortString<45> path;
  table::ShortString<45> description;
  table::ShortString<12> file_name;
};
#pragma pack(pop)
static_assert(sizeof(AreaRecord) == 267 && sizeof(DirectoryRecord) == 127);

struct Directory {
  const char* disk;
  const char* path;
  const char* description;
  const char* file_name;
};
struct Area {
  const char* name;
  const char* description;
  std::vector<Directory> directories;
};

const Area kAreas[] = {
    {"UPLOADS", "New uploads", {{"DATA1", "D:\\FILES\\UPLOADS\\", "Uploads awaiting review", "UPLOADS.LST"}}},
    {"UTILS", "Utilities",
     {{"DATA1", "D:\\FILES\\UTILS\\DISK\\", "Disk utilities", "DISKUTIL.LST"},
      {"DATA1", "D:\\FILES\\UTILS\\COMM\\", "Communication programs", "COMMPROG.LST"},
      {"DATA2", "E:\\FILES\\UTILS\\ARC\\", "Archivers", "ARCHIVE.LST"}}},
    {"GAMES", "Games", {{"DATA2", "E:\\FILES\\GAMES\\", "Games and door programs", "GAMES.LST"}}},
};

bool Failed() {
  if (errors::ErrorCode == 0) return false;
  std::fprintf(stderr, "make_demo: error %u: %s\n", errors::ErrorCode, errors::ErrorMessage.c_str());
  return true;
}

table::FieldDef Def(const char* name, char type, uint8_t width) {
  table::FieldDef f;
  f.name = name;
  f.type = type;
  f.width = width;
  return f;
}

bool MakeAreaTable() {
  if (platform::FileExists("CTL\\_ANAMES.DBF")) return true;
  table::FieldDef defs[] = {Def("AREANAME", 'C', 8), Def("AREANUM", 'N', 5),
                            Def("AREADESC", 'C', 252)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, "CTL\\_ANAMES.DBF", 3, defs);
  if (Failed()) return false;
  AreaRecord record;
  table::USE("CTL\\_ANAMES.DBF", &record, sizeof record);
  if (Failed()) return false;
  int number = 0;
  for (const Area& area : kAreas) {
    table::ClearRecord();
    record.name = area.name;
    record.number = ++number;
    record.description = area.description;
    table::Append();
    if (Failed()) return false;
  }
  table::USE("", nullptr, 0);
  return !Failed();
}

bool MakeDirectoryTable(const Area& area) {
  const std::string name = std::string("AREAS\\") + area.name + ".DBF";
  if (platform::FileExists(name)) return true;
  table::FieldDef defs[] = {Def("DIRNUM", 'N', 5),   Def("FILES", 'N', 6),
                            Def("DISKNAME", 'C', 12), Def("DIRPATH", 'C', 45),
                            Def("DIRDESC", 'C', 45),  Def("FILENAME", 'C', 12)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, name, 6, defs);
  if (Failed()) return false;
  DirectoryRecord record;
  table::USE(name, &record, sizeof record);
  if (Failed()) return false;
  int number = 0;
  for (const Directory& d : area.directories) {
    table::ClearRecord();
    record.number = ++number;
    record.files = 10 * number;
    record.disk = d.disk;
    record.path = d.path;
    record.description = d.description;
    record.file_name = d.file_name;
    table::Append();
    if (Failed()) return false;
  }
  table::USE("", nullptr, 0);
  return !Failed();
}

}  // namespace

int main() {
  platform::headless::Start();
  // The tables' headers carry today's date, as any writer's would.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  platform::headless::SetDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  if (!platform::FileExists("KORADMIN.EXE")) {
    platform::FileHandle file;
    if (platform::CreateFile("KORADMIN.EXE", file) != 0) return 2;
    platform::CloseFile(file);
  }
  platform::MakeDir("CTL\\");
  platform::MakeDir("AREAS\\");
  if (!MakeAreaTable()) return 2;
  for (const Area& area : kAreas)
    if (!MakeDirectoryTable(area)) return 2;
  table::CloseAllAreas();
  return 0;
}
