// Shared by the parts of the table layer: the work areas and the heap test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "table/table.h"

namespace table {

// One open table with its bound record buffer.
struct WorkArea {
  DbfFile table;
  uint8_t* buffer = nullptr;
  uint16_t buffer_size = 0;
  bool buffer_owned = false;
  std::vector<uint8_t> own_buffer;  // the buffer when USE allocated it
  // The buffer as the raw record last filled it; empty when the raw record
  // and the buffer no longer belong together (cleared, a failed read).
  std::vector<uint8_t> as_read;
  std::string alias;
};

// The current area's table, or nullptr.
WorkArea* CurrentWorkArea();
// Raises 215 naming the operation and the area when the current area holds
// no table; builds no text when one is open.
bool RequireTable(const char* label);

// The record-buffer size for the table's fields.
uint16_t ExpectedBufferSize(const DbfFile& dbf);

// A request of this many bytes would find a large enough free block.
inline bool HeapHas(std::size_t bytes) { return platform::LargestFreeBlock() >= bytes; }

// The two century digits for two-digit years in buffers: those of the date
// at the layer's start-up.
int StartCentury();

}  // namespace table
