// Shared by the parts of the table layer: the work areas and the heap test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "table/table.h"

namespace table {

// How a field is held in the record buffer.
enum class Member : uint8_t { kText, kDate, kReal, kWhole, kLogical, kMemo };

// One field as the record conversions use it, worked out when the table is
// opened so that no conversion derives it again for every record.
struct FieldPlan {
  Member member = Member::kText;
  uint8_t width = 0;     // bytes in the raw record
  uint8_t decimals = 0;
  uint16_t offset = 0;   // first byte in the raw record
  uint16_t at = 0;       // first byte of the member in the buffer
  uint16_t size = 0;     // bytes of the member
};

// Bytes of the buffer that ClearRecord sets: at, then size bytes on.
struct BlankSpan {
  uint16_t at = 0;
  uint16_t size = 0;
};

// One open table with its bound record buffer.
struct WorkArea {
  DbfFile table;
  std::vector<FieldPlan> plan;  // one per field, in field order
  bool has_dates = false;       // a field of the plan is a date
  uint8_t* buffer = nullptr;
  uint16_t buffer_size = 0;
  bool buffer_owned = false;
  std::vector<uint8_t> own_buffer;  // the buffer when USE allocated it
  // Whether the buffer was last filled from the raw record as it is now,
  // in the date style read_style; false when the two no longer belong
  // together (cleared, a failed read).
  bool paired = false;
  uint8_t read_style = 0;
  // The buffer as the raw record filled it (buffer_size bytes), made again
  // from the raw record only when an update compares the buffer with it:
  // a read then costs no copy. as_read_made tells whether it is made.
  std::vector<uint8_t> as_read;
  bool as_read_made = false;
  // What ClearRecord puts into the buffer, built when first needed and again
  // when the date style changes (blank dates are written in it).
  std::vector<uint8_t> blank;
  std::vector<BlankSpan> blank_spans;
  uint8_t blank_style = 0;
  std::string alias;
};

// The current area's table, or nullptr.
WorkArea* CurrentWorkArea();
// Raises 215 naming the operation and the area when the current area holds
// no table; builds no text when one is open.
bool RequireTable(const char* label);

// The record-buffer size for the table's fields.
uint16_t ExpectedBufferSize(const DbfFile& dbf);
// The conversions' view of the table's fields.
std::vector<FieldPlan> PlanFields(const DbfFile& dbf);

// Where record n (from 1) starts in the file.
inline int64_t RecordOffset(const DbfFile& dbf, int64_t n) {
  return static_cast<int64_t>(dbf.header_length) + (n - 1) * dbf.record_length;
}

// Raises what GetDbfRecord raises when record n cannot be read: code is the
// read's failure, 0 for a record number outside the table, 213 for a record
// cut short.
void RefuseRecord(DbfFile& dbf, int32_t n, int code);

// GetDbfRecord, inline: a walk makes one such read per step, and every
// function the read returns through after the system call costs time.
// False after the report.
inline bool ReadRecord(DbfFile& dbf, int32_t n) {
  if (n < 1 || n > dbf.record_count) {
    RefuseRecord(dbf, n, 0);
    return false;
  }
  dbf.eof = dbf.bof = false;
  std::size_t got = 0;
  int code = platform::ReadFileAt(dbf.file, RecordOffset(dbf, n), dbf.record.data(),
                                  dbf.record.size(), got);
  if (code == 0 && got < dbf.record.size()) code = 213;
  if (code != 0) {
    RefuseRecord(dbf, n, code);
    return false;
  }
  dbf.current = n;
  return true;
}

// PutDbfRecord in three steps, so that an update makes the write itself
// and returns from the system call through one function less: BeginPut
// checks the record number and counts an append (false after the report),
// the write follows, and FailPut puts back what a failed write leaves and
// reports it.
struct PendingPut {
  int32_t n = 0;         // the record written
  bool appending = false;
  int32_t count = 0;     // the table's count, current record and state
  int32_t current = 0;   // before the write
  DbfState state = DbfState::kClosed;
};
bool BeginPut(DbfFile& dbf, int32_t n, PendingPut& put);
void FailPut(DbfFile& dbf, const PendingPut& put, int code, std::size_t done, const uint8_t* before);

// PutDbfRecord, inline; false after the report.
inline bool WriteRecord(DbfFile& dbf, int32_t n, const uint8_t* before) {
  PendingPut put;
  if (!BeginPut(dbf, n, put)) return false;
  std::size_t done = 0;
  int code = platform::WriteFileAt(dbf.file, RecordOffset(dbf, put.n), dbf.record.data(),
                                   dbf.record.size(), done);
  if (code == 0 && done < dbf.record.size()) code = 101;
  if (code == 0) return true;
  FailPut(dbf, put, code, done, before);
  return false;
}

// A request of this many bytes would find a large enough free block.
inline bool HeapHas(std::size_t bytes) { return platform::LargestFreeBlock() >= bytes; }

// The two century digits for two-digit years in buffers: those of the date
// at the layer's start-up.
int StartCentury();

}  // namespace table
