// Arbitrary bytes as a table file: opened with USE on a buffer of the
// layer's own, every record read through it, the first rewritten and one
// appended, then closed. Reports are expected; crashes, reads or writes
// outside the raw record or the buffer, and undefined behaviour are not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors/errors.h"
#include "platform/headless.h"
#include "table/table.h"

namespace {

std::string table_path;

bool Start() {
  platform::headless::Start();
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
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

  errors::ErrorCode = 0;
  table::USE(table_path, nullptr, 0);
  if (errors::ErrorCode == 0) {
    for (int steps = 0; steps < 20000 && !table::dEOF() && errors::ErrorCode == 0; ++steps)
      table::Skip(1);
    errors::ErrorCode = 0;
    table::Go(1);
    if (errors::ErrorCode == 0) table::Replace();
    table::Append();
    table::GoBottom();
    table::Skip(-1);
    table::Skip(0);
  }
  table::USE("", nullptr, 0);
  return 0;
}
