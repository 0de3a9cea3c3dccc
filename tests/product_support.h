// A bulletin-board product for the chooser to read: KORADMIN.EXE, the area
// table CTL\_ANAMES.DBF and a directory table AREAS\<area>.DBF per area,
// in the layouts the chooser's record buffers take (267 and 127 bytes),
// written through the table layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "table/table.h"
#include "table_support.h"

namespace testing_support {

#pragma pack(push, 1)
// An area: its name first, then a number and a description.
struct AreaRow {
  uint8_t deleted;
  table::ShortString<8> name;
  int32_t number;
  table::ShortString<252> description;
};
// A directory: two numbers, the disk name, the path, the description and
// the file name.
struct DirectoryRow {
  uint8_t deleted;
  int32_t number;
  int32_t files;
  table::ShortString<12> disk;
  table::ShortString<45> path;
  table::ShortString<45> description;
  table::ShortString<12> file_name;
};
#pragma pack(pop)
static_assert(sizeof(AreaRow) == 267 && sizeof(DirectoryRow) == 127);

struct ProductDirectory {
  std::string disk, path, description, file_name;
};
struct ProductArea {
  std::string name, description;
  std::vector<ProductDirectory> directories;
};

// An empty area table: AREANAME C 8, AREANUM N 5, AREADESC C 252.
inline void CreateAreaTable(const std::string& file) {
  table::FieldDef defs[] = {Def("AREANAME", 'C', 8), Def("AREANUM", 'N', 5),
                            Def("AREADESC", 'C', 252)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, file, 3, defs);
}

// An empty directory table: DIRNUM N 5, FILES N 6, DISKNAME C 12,
// DIRPATH C 45, DIRDESC C 45, FILENAME C 12.
inline void CreateDirectoryTable(const std::string& file) {
  table::FieldDef defs[] = {Def("DIRNUM", 'N', 5),    Def("FILES", 'N', 6),
                            Def("DISKNAME", 'C', 12), Def("DIRPATH", 'C', 45),
                            Def("DIRDESC", 'C', 45),  Def("FILENAME", 'C', 12)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, file, 6, defs);
}

// Makes the product under prefix ("" or a directory ending in "\\" or "/",
// without blanks), leaving files that exist already alone when
// keep_existing is set. An area's table is named by the first word of its
// name after leading blanks. Uses
// free work areas and selects the current one again; false after a report.
inline bool MakeProduct(const std::string& prefix, const std::vector<ProductArea>& areas,
                        bool koradmin = true, bool keep_existing = false) {
  auto failed = [] { return errors::ErrorCode != 0; };
  platform::MakeDir(prefix + "CTL\\");
  platform::MakeDir(prefix + "AREAS\\");
  if (koradmin && !platform::FileExists(prefix + "KORADMIN.EXE")) {
    platform::FileHandle file;
    if (platform::CreateFile(prefix + "KORADMIN.EXE", file) != 0) return false;
    platform::CloseFile(file);
  }
  const uint8_t previous = table::CurrentArea();
  table::Select(0);
  const std::string area_table = prefix + "CTL\\_ANAMES.DBF";
  if (!(keep_existing && platform::FileExists(area_table))) {
    CreateAreaTable(area_table);
    AreaRow area;
    table::USE(area_table, &area, sizeof area);
    int32_t number = 0;
    for (const ProductArea& a : areas) {
      if (failed()) break;
      table::ClearRecord();
      area.name = a.name;
      area.number = ++number;
      area.description = a.description;
      table::Append();
    }
    table::USE("", nullptr, 0);
  }
  for (const ProductArea& a : areas) {
    const std::string word = core::LTrim(a.name);
    const std::string file = prefix + "AREAS\\" + word.substr(0, word.find(' ')) + ".DBF";
    if (failed() || (keep_existing && platform::FileExists(file))) continue;
    CreateDirectoryTable(file);
    DirectoryRow row;
    table::USE(file, &row, sizeof row);
    int32_t number = 0;
    for (const ProductDirectory& d : a.directories) {
      if (failed()) break;
      table::ClearRecord();
      row.number = ++number;
      row.files = 10 * number;
      row.disk = d.disk;
      row.path = d.path;
      row.description = d.description;
      row.file_name = d.file_name;
      table::Append();
    }
    table::USE("", nullptr, 0);
  }
  table::Select(previous);
  return !failed();
}

}  // namespace testing_support
