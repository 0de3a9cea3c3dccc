// Arbitrary bytes as a table file: opened with USE on a buffer of the
// layer's own, every record read through it, the first rewritten and one
// appended, then closed. Reports are expected; crashes, reads or writes
// outside the raw record or the buffer, undefined behaviour, and a write
// that damages the header or leaves a count the records do not bear out
// are not.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "platform/headless.h"
#include "table/table.h"

namespace {

std::string table_path;

uint32_t Little(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The table file's first bytes (a sparse file after a far append may be
// gigabytes) and its size.
std::vector<uint8_t> TableHead(std::size_t count, uint64_t& file_size) {
  std::vector<uint8_t> bytes(count);
  struct stat st {};
  file_size = stat(table_path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  FILE* f = std::fopen(table_path.c_str(), "rb");
  if (f == nullptr) std::abort();
  bytes.resize(std::fread(bytes.data(), 1, count, f));
  std::fclose(f);
  return bytes;
}

// What no write may break in a table that opened: the header from the
// lengths (dBASE II: from the record length) up to the header length stays
// as it was, and a count on disk that the whole records bore out still does.
struct Shape {
  std::size_t fixed_from = 8, header_length = 0, record_length = 0, count_at = 4, count_bytes = 4;
  std::size_t fixed_end = 0;  // the larger of the header length and the list's end
};

Shape ShapeOf(const uint8_t* data) {
  Shape s;
  if (data[0] == 0x02) {
    s = Shape{6, 521, Little(data + 6, 2), 1, 2};
  } else {
    s.header_length = Little(data + 8, 2);
    s.record_length = Little(data + 10, 2);
  }
  return s;
}

// Where the field list ends, 0x0D included, whatever the header length
// claims: a write into the list is as bad as one into the header.
std::size_t ListEnd(const uint8_t* data, std::size_t size) {
  if (data[0] == 0x02) return 521;
  for (std::size_t pos = 32; pos < size; pos += 32)
    if (data[pos] == 0x0D) return pos + 1;
  return size;
}

bool CountBorneOut(const uint8_t* head, uint64_t file_size, const Shape& s) {
  if (file_size < s.header_length || s.record_length == 0) return false;
  uint64_t whole = (file_size - s.header_length) / s.record_length;
  return Little(head + s.count_at, static_cast<int>(s.count_bytes)) <= whole;
}

void CheckTable(const uint8_t* data, const Shape& s, bool count_sound) {
  uint64_t file_size;
  std::vector<uint8_t> now = TableHead(s.fixed_end, file_size);
  if (now.size() < s.fixed_end ||
      !std::equal(data + s.fixed_from, data + s.fixed_end, now.begin() + s.fixed_from))
    std::abort();
  if (count_sound && !CountBorneOut(now.data(), file_size, s)) std::abort();
}

bool Start() {
  platform::headless::Start();
  errors::InitCore();
  table::InitTables();
  errors::SetTrapping(false);
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string dir = std::string(base) + "/rqcfg-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  table_path = dir + "/FUZZ.DBF";
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = Start();
  (void)started;
  FILE* f = std::fopen(table_path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  // The last byte picks the date style, so every date form is converted.
  errors::SetNationalStyle(size > 0 ? data[size - 1] % 9 : 0);

  errors::ClearError();
  table::USE(table_path, nullptr, 0);
  if (errors::ErrorCode != 0) {
    table::USE("", nullptr, 0);
    return 0;
  }
  // It opened, so its header is whole.
  Shape shape = ShapeOf(data);
  shape.fixed_end = std::max(shape.header_length, ListEnd(data, size));
  const bool count_sound = CountBorneOut(data, size, shape);
  for (int steps = 0; steps < 20000 && !table::dEOF() && errors::ErrorCode == 0; ++steps)
    table::Skip(1);
  errors::ClearError();
  table::Go(1);
  if (errors::ErrorCode == 0) {
    table::Replace();
    CheckTable(data, shape, count_sound);
  }
  table::Append();
  CheckTable(data, shape, count_sound);
  table::GoBottom();
  table::Skip(-1);
  table::Skip(0);
  table::USE("", nullptr, 0);
  CheckTable(data, shape, count_sound);
  return 0;
}
