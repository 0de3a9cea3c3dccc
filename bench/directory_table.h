// The benchmarks' directory table: 32 767 records of the chooser's layout
// (127 bytes: flag, two whole numbers, four texts) with deterministic,
// varied contents, written through the table layer.
#pragma once

#include <cstdint>
#include <vector>

#include "table/table.h"

namespace bench {

constexpr int32_t kRecords = 32767;
// The table the walks and the list read, written once at start-up.
constexpr const char* kWalkedTable = "DIRS.DBF";

#pragma pack(push, 1)
// The chooser's directory record as its writer sees it.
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
static_assert(sizeof(DirectoryRecord) == 127);

// The same contents on every call.
const std::vector<DirectoryRecord>& Records();
// An empty table with the directory fields (DIRNUM N 5, FILES N 6,
// DISKNAME C 12, DIRPATH C 45, DIRDESC C 45, FILENAME C 12).
void CreateDirectoryTable(const char* name);
// The table made and filled with Records(); false (reported on standard
// error) when the table layer failed.
bool WriteDirectoryTable(const char* name);

}  // namespace bench
