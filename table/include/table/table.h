// The table layer: dBASE III tables (dBASE II read too) opened in numbered
// work areas and bound to record buffers, record navigation and update, the
// file format with table creation, and whole-file utilities. Every failure
// goes through errors::RaiseError with the code and a message naming the
// operation in square brackets; the state left behind is consistent, so
// with trapping off the caller can look at errors::ErrorCode and go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

namespace table {

// ---- Record-buffer members ---------------------------------------------------
// A record buffer is a caller's variable laid out as the table's fields: the
// deletion flag byte (1 deleted, 0 live), then per field, with no gaps:
//   C width w         ShortString<w>       w + 1 bytes
//   D width w         ShortString<w + 2>   w + 3 bytes, the date as text
//   N/F, decimals > 0 Real48               6 bytes
//   N/F, 0 decimals   int32_t              4 bytes, the machine's byte order
//   L                 uint8_t              1 true, 0 false
//   M                 int32_t              the memo block number, as N/F
// ShortString and Real48 (the shared value types) have alignment 1; declare
// the whole buffer inside #pragma pack(push, 1) so that int32_t members add
// no padding either.
using core::Real48;
using core::ShortString;

// ---- dBASE file input and output -----------------------------------------------

// One field definition: of an open table's field, or of the table handed to
// CreateDbf.
struct FieldDef {
  std::string name;     // at most 10 characters
  char type = 0;        // C, D, F, L, M or N
  uint8_t width = 0;    // bytes in the record
  uint8_t decimals = 0; // N and F only
  uint16_t offset = 0;  // first byte in the record; the first field is at 1
};

// What a descriptor owes its file.
enum class DbfState : uint8_t {
  kClosed,
  kClean,
  kRewritten,  // the header's date is due
  kAppended,   // the header and the end-of-file byte are due
};

// The table descriptor, owned by the caller.
struct DbfFile {
  std::string file_name;        // with its extension
  uint8_t header[32] = {};      // as read, or as built by CreateDbf
  bool has_memo = false;
  bool dbase2 = false;          // the dBASE II layout
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  std::vector<FieldDef> fields;  // of an open table; empty when closed
  DbfState state = DbfState::kClosed;
  std::vector<uint8_t> record;  // the raw record: record_length bytes
  int32_t record_count = 0;
  int32_t current = 0;          // 0 while the table is empty
  bool eof = false;
  bool bof = false;
  // Opened for reading only, because the file or its file system may not be
  // written: every write is refused with code 5, as the open would have been.
  bool read_only = false;
  platform::FileHandle file = platform::kNoFile;

  uint8_t FieldCount() const { return static_cast<uint8_t>(fields.size()); }
};

// Opens the table named by file_name (".DBF" added when it has no
// extension) for reading and writing and takes in its header and fields.
// A table that may only be read (a read-only file or file system, a user
// without write permission) is opened for reading, with read_only set.
void OpenDbf(DbfFile& dbf);
// Reads record n (from 1) into the raw record and makes it current.
void GetDbfRecord(DbfFile& dbf, int32_t n);
// Writes the raw record as record n; a number beyond the count appends.
// before: the record's bytes as stored, given for a rewrite; a rewrite cut
// short (a full disk) puts them back, so that no record is left part new
// and part old.
void PutDbfRecord(DbfFile& dbf, int32_t n, const uint8_t* before = nullptr);
void AppendDbfRecord(DbfFile& dbf);
// Brings the header's date and count up to date when something was written
// (and puts 0x1A after the last record after an append), then closes. A
// closed descriptor is left alone.
void CloseDbf(DbfFile& dbf);
// Creates an empty table (and a memo file when a field has type M) and
// leaves it closed. Names and type letters are upper-cased in defs, widths
// forced (L 1, M 10, D 8) and decimals cleared outside N and F.
void CreateDbf(DbfFile& dbf, const std::string& file_name, uint8_t field_count, FieldDef* defs);
// Writes what is due in the header, then forces the file to disk.
void CommitDbf(DbfFile& dbf);
void FlushFile(platform::FileHandle file);

// ---- Work areas and opening tables --------------------------------------------

constexpr uint8_t kWorkAreas = 33;

// The layer's start-up: 33 empty work areas, area 1 current, CloseAllAreas
// chained as an end-of-program step; the century of today's date is the one
// two-digit years in record buffers belong to.
void InitTables();

// 1-33 makes that area current; 0 the lowest empty one.
void Select(uint8_t area);
uint8_t CurrentArea();
// Closes the current area's table; a non-empty statement ("NAME" or
// "NAME ALIAS ALIASNAME") then opens a table there bound to the buffer of
// the given size, or to one of its own when buffer is nullptr and size 0.
// Outside quotes the statement is upper-cased and its blanks collapsed, so
// a plain NAME is its first word. A name in double quotes, first in the
// statement ("\"My Dir/NAME\" ALIAS X"), is taken exactly as written,
// blanks and letter case kept; it ends at the next double quote, so a name
// that holds one cannot be quoted. An opening quote without a closing one
// is refused with 220.
void USE(const std::string& statement, void* buffer, uint16_t size);
// The full path of the current area's table; empty when none is open.
std::string DbfName();
void CloseAllAreas();

// ---- Record access and update ---------------------------------------------------

void GoTop();
void GoBottom();
void Skip(int32_t n);
void Go(int32_t n);
int32_t RecCount();
int32_t RecNo();
bool dEOF();
void Replace();
void Append();
void ClearRecord();
// Brings the current area's table header up to date and forces the table to
// disk (CommitDbf), so that what was written survives a crash.
void Commit();
// Whether a write to the current area's table could succeed now, without
// trying one and without a report: 0 when it can; 5 when the table was
// opened for reading only (a read-only file or file system); 3 when its file
// is no longer found under its name, or another file is (the directory was
// removed or the file replaced while the table was open); 215 when no table
// is open.
int WriteCheck();

// ---- File utilities --------------------------------------------------------------

// Copies source to target (created or replaced), keeping the date and time.
void CopyFile(const std::string& source, const std::string& target);
// CopyFile with the target made whole or not at all and forced to disk: the
// bytes and the date go to staging, a name of no other use in the target's
// directory (what has that name from a run cut short is removed first, a
// symbolic link itself), which is forced to disk and then renamed over the
// target (a symbolic link there is replaced, never written through); then
// the directory is forced to disk. Failures are reported as CopyFile
// reports them, naming the target; the staging file does not outlive one.
void CopyFileWhole(const std::string& source, const std::string& target,
                   const std::string& staging);
// Deletes one file, or every ordinary file matching a pattern with * and ?.
void EraseFiles(const std::string& name);

}  // namespace table
