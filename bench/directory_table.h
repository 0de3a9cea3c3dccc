// The benchmarks' directory table: 32 767 records of the chooser's layout
// (127 bytes: flag, two whole numbers, four texts) with deterministic,
// varied contents, written through the table layer.
#pragma once

#include <cstdint>
#include <vector>

#include "product_support.h"
#include "table/table.h"

namespace bench {

constexpr int32_t kRecords = 32767;
// The table the walks and the list read, written once at start-up.
constexpr const char* kWalkedTable = "DIRS.DBF";

// The chooser's directory record as its writer sees it.
using DirectoryRecord = testing_support::DirectoryRow;

// The same contents on every call.
const std::vector<DirectoryRecord>& Records();
// An empty table with the directory fields.
using testing_support::CreateDirectoryTable;
// The table made and filled with Records(); false (reported on standard
// error) when the table layer failed.
bool WriteDirectoryTable(const char* name);

}  // namespace bench
