// Table files: header and field descriptors, raw records at their computed
// positions, the header update on close, and table creation.
#include <cstring>
#include <string>

#include "core/core.h"
#include "errors/errors.h"
#include "table/table.h"
#include "table_internal.h"

namespace table {

namespace {

// Room for the 32-byte header, 128 descriptors and the terminator.
constexpr std::size_t kHeaderBlock = 4130;
constexpr std::size_t kMaxFields = 128;
constexpr std::size_t kDbase2HeaderLength = 521;
// The most records a table may have: the end-of-file position, one past the
// last record, must still be a signed 32-bit record number.
constexpr uint32_t kMaxRecords = 0x7FFFFFFE;
// A dBASE II header counts its records in 16 bits.
constexpr uint32_t kMaxDbase2Records = 0xFFFF;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Long(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLong(uint8_t* p, uint32_t v) {
  PutWord(p, v);
  PutWord(p + 2, v >> 16);
}

bool ValidType(char type) {
  return type == 'C' || type == 'D' || type == 'F' || type == 'L' || type == 'M' || type == 'N';
}

bool HasExtension(const std::string& name) {
  std::size_t start = name.find_last_of("\\/:");
  start = start == std::string::npos ? 0 : start + 1;
  return name.find('.', start) != std::string::npos;
}

// Forgets everything an open descriptor owns.
void Release(DbfFile& dbf) {
  dbf.state = DbfState::kClosed;
  dbf.record.clear();
  dbf.record.shrink_to_fit();
  dbf.fields.clear();
  dbf.fields.shrink_to_fit();
  dbf.file = platform::kNoFile;
}

// A failed open: the file closed and nothing kept, then the report.
void RefuseOpen(DbfFile& dbf, uint16_t code, const std::string& message) {
  if (dbf.file != platform::kNoFile) platform::CloseFile(dbf.file);
  Release(dbf);
  errors::RaiseError(code, message);
}

// The header's date and record count, at offset 0.
int WriteHeader(DbfFile& dbf) {
  int year, month, day;
  platform::Today(year, month, day);
  uint8_t* h = dbf.header;
  if (dbf.dbase2) {
    PutWord(h + 1, static_cast<uint32_t>(dbf.record_count));
    h[3] = static_cast<uint8_t>(month);
    h[4] = static_cast<uint8_t>(day);
    h[5] = static_cast<uint8_t>(year - 1900);
  } else {
    h[1] = static_cast<uint8_t>(year - 1900);
    h[2] = static_cast<uint8_t>(month);
    h[3] = static_cast<uint8_t>(day);
    PutLong(h + 4, static_cast<uint32_t>(dbf.record_count));
  }
  std::size_t done;
  int code = platform::WriteFileAt(dbf.file, 0, h, 8, done);
  return code != 0 ? code : (done < 8 ? 101 : 0);
}

// What is due when the table is closed or committed: the header, and after
// an append or a creation the end-of-file byte right after the last record.
int WriteDue(DbfFile& dbf) {
  if (dbf.state != DbfState::kRewritten && dbf.state != DbfState::kAppended) return 0;
  int code = WriteHeader(dbf);
  if (code == 0 && dbf.state == DbfState::kAppended) {
    const uint8_t eof_byte = 0x1A;
    std::size_t done;
    code = platform::WriteFileAt(dbf.file, RecordOffset(dbf, int64_t{dbf.record_count} + 1),
                                 &eof_byte, 1, done);
    if (code == 0 && done < 1) code = 101;
  }
  return code;
}

}  // namespace

void OpenDbf(DbfFile& dbf) {
  if (!HasExtension(dbf.file_name)) dbf.file_name += ".DBF";
  const std::string& name = dbf.file_name;
  dbf.state = DbfState::kClosed;
  dbf.file = platform::kNoFile;

  platform::FileHandle file;
  dbf.read_only = false;
  int code = platform::OpenFile(name, true, file);
  if (code == 5 && platform::OpenFile(name, false, file) == 0) {
    dbf.read_only = true;
    code = 0;
  }
  if (code != 0) {
    Release(dbf);
    errors::RaiseError(static_cast<uint16_t>(code), "Failure to open " + name + " [OpenDbf]");
    return;
  }
  dbf.file = file;

  std::vector<uint8_t> block(kHeaderBlock);
  std::size_t got = 0;
  code = platform::ReadFileAt(file, 0, block.data(), block.size(), got);
  // A file too short for a header of one field is refused as a read error.
  if (code != 0 || got < 66) {
    RefuseOpen(dbf, static_cast<uint16_t>(code != 0 ? code : 100), "Error reading " + name);
    return;
  }
  const std::string not_dbase = name + " is not a dBASE database.";

  const uint8_t version = block[0];
  std::size_t first_descriptor, step, limit;
  if (version == 0x02) {
    dbf.dbase2 = true;
    dbf.has_memo = false;
    if (got < kDbase2HeaderLength) {
      RefuseOpen(dbf, 210, not_dbase);
      return;
    }
    dbf.record_count = Word(block.data() + 1);
    dbf.header_length = kDbase2HeaderLength;
    dbf.record_length = Word(block.data() + 6);
    first_descriptor = 8;
    step = 16;
    limit = kDbase2HeaderLength;
  } else if (version == 0x03 || version == 0x83 || version == 0x8B) {
    dbf.dbase2 = false;
    dbf.has_memo = version != 0x03;
    uint32_t count = Long(block.data() + 4);
    dbf.record_count = static_cast<int32_t>(count <= kMaxRecords ? count : 0);
    dbf.header_length = Word(block.data() + 8);
    if (dbf.header_length > got || count > kMaxRecords) {
      RefuseOpen(dbf, 210, not_dbase);
      return;
    }
    dbf.record_length = Word(block.data() + 10);
    first_descriptor = 32;
    step = 32;
    // Records start at the header length: descriptors beyond it would be
    // record data, and a write of record 1 would overwrite them.
    limit = dbf.header_length;
  } else {
    RefuseOpen(dbf, 210, not_dbase);
    return;
  }

  if (!HeapHas(dbf.record_length)) {
    RefuseOpen(dbf, 217, "Not enough memory to open " + name);
    return;
  }
  dbf.state = DbfState::kClean;
  std::memcpy(dbf.header, block.data(), sizeof dbf.header);

  // The descriptor list must end with 0x0D inside the header, after at most
  // 128 fields; the descriptors are never read beyond the header.
  std::vector<FieldDef> fields;
  std::size_t pos = first_descriptor;
  uint32_t running = 1;
  for (;;) {
    if (pos >= limit) {
      RefuseOpen(dbf, 210, not_dbase);
      return;
    }
    const uint8_t* d = block.data() + pos;
    if (d[0] == 0x0D) break;
    if (pos + step > limit || fields.size() == kMaxFields) {
      RefuseOpen(dbf, 210, not_dbase);
      return;
    }
    FieldDef f;
    for (std::size_t i = 0; i < 10 && d[i] != 0; ++i) f.name += static_cast<char>(d[i]);
    f.type = static_cast<char>(d[11]);
    if (dbf.dbase2) {
      f.width = d[12];
      f.decimals = d[15];
    } else {
      f.width = d[16];
      f.decimals = d[17];
    }
    f.offset = static_cast<uint16_t>(running);
    running += f.width;
    // A type byte 0 is a list ended with zeros instead of 0x0D.
    if (f.type == 0) {
      RefuseOpen(dbf, 210, not_dbase);
      return;
    }
    if (!ValidType(f.type)) {
      RefuseOpen(dbf, 211,
                 "Field: " + f.name + " [" + std::string(1, f.type) + "] in " + name +
                     " is not a valid field type.");
      return;
    }
    fields.push_back(f);
    pos += step;
  }
  // Every record conversion reads and writes inside the raw record only if
  // the fields fit in it after the flag byte.
  if (dbf.record_length == 0 || running > dbf.record_length) {
    RefuseOpen(dbf, 210, not_dbase);
    return;
  }
  if (!HeapHas(fields.size() * sizeof(FieldDef))) {
    RefuseOpen(dbf, 217, "Not enough memory to open " + name);
    return;
  }
  dbf.fields = std::move(fields);
  dbf.record.assign(dbf.record_length, ' ');

  if (dbf.record_count > 0) {
    dbf.current = 1;
    dbf.eof = dbf.bof = false;
  } else {
    dbf.current = 0;
    dbf.eof = dbf.bof = true;
  }
}

void RefuseRecord(DbfFile& dbf, int32_t n, int code) {
  if (code == 0) {
    errors::RaiseError(212, "Invalid record number = " + std::to_string(n) + " (" +
                                dbf.file_name + ")  [GetDbfRecord]");
    return;
  }
  if (code == 25) dbf.eof = true;
  errors::RaiseError(static_cast<uint16_t>(code), "File:  " + dbf.file_name + "  [GetDbfRecord]");
}

void GetDbfRecord(DbfFile& dbf, int32_t n) { ReadRecord(dbf, n); }

namespace {

void RefusePut(const DbfFile& dbf, int code) {
  errors::RaiseError(static_cast<uint16_t>(code),
                     "File:  " + dbf.file_name + " [Replace/Append/PutDbfRecord]");
}

}  // namespace

bool BeginPut(DbfFile& dbf, int32_t n, PendingPut& put) {
  if (dbf.read_only) {
    RefusePut(dbf, 5);
    return false;
  }
  // Record 0 and below would lie inside the header.
  if (n < 1) {
    errors::RaiseError(212, "Invalid record number = " + std::to_string(n) + " (" +
                                dbf.file_name + ")  [PutDbfRecord]");
    return false;
  }
  put.appending = n > dbf.record_count;
  const uint32_t most = dbf.dbase2 ? kMaxDbase2Records : kMaxRecords;
  if (put.appending && static_cast<uint32_t>(dbf.record_count) >= most) {
    RefusePut(dbf, 101);
    return false;
  }
  put.count = dbf.record_count;
  put.current = dbf.current;
  put.state = dbf.state;
  if (put.appending) {
    n = dbf.record_count + 1;
    dbf.record_count = n;
    dbf.current = n;
    dbf.state = DbfState::kAppended;
  } else if (dbf.state != DbfState::kAppended) {
    dbf.state = DbfState::kRewritten;
  }
  put.n = n;
  return true;
}

void FailPut(DbfFile& dbf, const PendingPut& put, int code, std::size_t done, const uint8_t* before) {
  if (!put.appending && done > 0 && before != nullptr) {
    // The part that was written fitted, so the old bytes fit there again.
    std::size_t again = 0;
    platform::WriteFileAt(dbf.file, RecordOffset(dbf, put.n), before, done, again);
    dbf.record.assign(before, before + dbf.record.size());
  }
  // A failed append adds no record: the count stays that of the whole
  // records on disk. Bytes of it that did reach the disk took the place of
  // the end-of-file byte, which the close then writes again.
  if (put.appending) {
    dbf.record_count = put.count;
    dbf.current = put.current;
    dbf.state = done > 0 ? DbfState::kAppended : put.state;
  }
  RefusePut(dbf, code);
}

void PutDbfRecord(DbfFile& dbf, int32_t n, const uint8_t* before) { WriteRecord(dbf, n, before); }

void AppendDbfRecord(DbfFile& dbf) { PutDbfRecord(dbf, dbf.record_count + 1); }

void CloseDbf(DbfFile& dbf) {
  errors::ClearError();
  if (dbf.state == DbfState::kClosed) return;
  const std::string name = dbf.file_name;
  int code = WriteDue(dbf);
  int closed = platform::CloseFile(dbf.file);
  if (code == 0) code = closed;
  Release(dbf);
  if (code != 0)
    errors::RaiseError(static_cast<uint16_t>(code),
                       "File:  " + name + " [CloseDbf(" + name + ")]");
}

void CommitDbf(DbfFile& dbf) {
  errors::ClearError();
  int code = WriteDue(dbf);
  dbf.state = DbfState::kClean;
  if (code != 0) {
    errors::RaiseError(static_cast<uint16_t>(code),
                       "File:  " + dbf.file_name + " [CloseDbf(" + dbf.file_name + ")]");
    return;
  }
  FlushFile(dbf.file);
}

void FlushFile(platform::FileHandle file) {
  if (int code = platform::CommitFile(file))
    errors::RaiseError(static_cast<uint16_t>(code), "Unable to flush file [FlushFile]");
}

void CreateDbf(DbfFile& dbf, const std::string& file_name, uint8_t field_count, FieldDef* defs) {
  dbf = DbfFile();
  errors::ClearError();

  // More definitions than a header block holds are refused like an invalid
  // one, before anything is built or written.
  bool invalid = field_count > kMaxFields;
  std::vector<uint8_t> block(kHeaderBlock, 0);
  std::size_t header_length = 32 * (std::size_t{field_count} + 1);
  uint32_t record_length = 1;
  for (std::size_t i = 0; !invalid && i < field_count; ++i) {
    FieldDef& f = defs[i];
    f.name = core::AsciiUpper(f.name);
    f.type = core::AsciiUpper(f.type);
    if (f.type == 'L') f.width = 1;
    if (f.type == 'M') f.width = 10;
    if (f.type == 'D') f.width = 8;
    if ((f.type == 'C' || f.type == 'N') && f.width == 0) invalid = true;
    if (f.type != 'N' && f.type != 'F') f.decimals = 0;
    uint8_t* d = block.data() + 32 * (i + 1);
    for (std::size_t k = 0; k < f.name.size() && k < 10; ++k) d[k] = static_cast<uint8_t>(f.name[k]);
    d[11] = static_cast<uint8_t>(f.type);
    d[16] = f.width;
    d[17] = f.decimals;
    record_length += f.width;
    if (!ValidType(f.type)) invalid = true;
    if (f.type == 'M') dbf.has_memo = true;
  }
  if (invalid) {
    errors::RaiseError(211, "Invalid dBASE field definition [CreateDBF]");
    return;
  }
  block[header_length] = 0x0D;
  header_length += 1;
  PutWord(block.data() + 8, static_cast<uint32_t>(header_length));
  block[0] = dbf.has_memo ? 0x83 : 0x03;
  PutWord(block.data() + 10, record_length);

  dbf.file_name = HasExtension(file_name) ? file_name : file_name + ".DBF";
  const std::string failure = "Error writing " + file_name + ". [CreateDbf]";
  platform::FileHandle file;
  if (int code = platform::CreateFile(dbf.file_name, file)) {
    errors::RaiseError(static_cast<uint16_t>(code), failure);
    return;
  }
  // A table that could not be written whole is removed again (with its memo
  // file), so that a full disk leaves no file that every later open would
  // refuse; then the failure is reported.
  auto remove_and_raise = [&dbf](uint16_t raised, const std::string& message, const std::string& memo) {
    platform::DeleteFile(dbf.file_name);
    if (!memo.empty()) platform::DeleteFile(memo);
    errors::RaiseError(raised, message);
  };
  std::size_t done = 0;
  int code = platform::WriteFile(file, block.data(), header_length + 1, done);
  if (code != 0 || done < header_length + 1) {
    platform::CloseFile(file);
    remove_and_raise(101, failure, "");
    return;
  }
  dbf.file = file;
  dbf.header_length = static_cast<uint16_t>(header_length);
  dbf.record_length = static_cast<uint16_t>(record_length);
  dbf.state = DbfState::kAppended;
  dbf.record_count = 0;
  std::memcpy(dbf.header, block.data(), sizeof dbf.header);
  const bool trap = errors::SetTrapping(false);
  CloseDbf(dbf);
  errors::SetTrapping(trap);
  if (errors::ErrorCode != 0) {
    const uint16_t closing = errors::ErrorCode;
    remove_and_raise(closing, errors::TakeErrorMessage(), "");
    return;
  }
  if (!dbf.has_memo) return;

  std::string memo = dbf.file_name;
  std::size_t dot = memo.rfind('.');
  std::string base = memo.substr(0, dot);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  memo = base + ".DBT";
  platform::FileHandle memo_file;
  if (int create = platform::CreateFile(memo, memo_file)) {
    remove_and_raise(static_cast<uint16_t>(create), "Cannot create memo file " + memo + " [CreateDbf]", "");
    return;
  }
  uint8_t contents[513] = {};
  contents[0] = 0x01;  // the next free block
  contents[512] = 0x1A;
  int write = platform::WriteFile(memo_file, contents, sizeof contents, done);
  if (write == 0 && done < sizeof contents) write = 101;
  if (write != 0) {
    platform::CloseFile(memo_file);
    remove_and_raise(static_cast<uint16_t>(write), memo + " [CreateDbf]", memo);
    return;
  }
  if (int close = platform::CloseFile(memo_file))
    remove_and_raise(static_cast<uint16_t>(close), memo + " [CreateDbf]", memo);
}

}  // namespace table
