// Record access against its floor: walking and appending a directory table
// of 32 767 records through the table layer, and the plain pread / pwrite
// loops that move the same bytes with one system call per record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "directory_table.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "table/table.h"

namespace {

using bench::DirectoryRecord;
using bench::kRecords;
using bench::Records;

// Both names are relative and resolve in the scratch directory that main makes current.
const char* const kWalked = bench::kWalkedTable;
const char* const kAppended = "APPENDED.DBF";

// The walked table's layout, as its header gives it.
struct Layout {
  int64_t header_length;
  int64_t record_length;
};

// Opens the table just long enough to copy the two lengths out, before CloseDbf gives the file up.
Layout LayoutOf(const char* name) {
  table::DbfFile dbf;
  dbf.file_name = name;
  table::OpenDbf(dbf);
  Layout layout{dbf.header_length, dbf.record_length};
  table::CloseDbf(dbf);
  return layout;
}

// Besides answering, it marks the benchmark as skipped with the error's text, so a caller only has
// to leave its loop or return.
bool Failed(benchmark::State& state) {
  if (errors::ErrorCode == 0) return false;
  state.SkipWithError(("error " + std::to_string(errors::ErrorCode) + ": " + errors::ErrorMessage).c_str());
  return true;
}

// ---- Walking -----------------------------------------------------------------------

void BM_WalkPread(benchmark::State& state) {
  const Layout layout = LayoutOf(kWalked);
  const int fd = open(kWalked, O_RDONLY);
  std::vector<uint8_t> record(static_cast<std::size_t>(layout.record_length));
  for (auto _ : state) {
    for (int32_t n = 1; n <= kRecords; ++n) {
      // Record numbers start at 1: record 1 lies right at header_length, record 3 two record
      // lengths further on. The 64-bit lengths make the whole sum 64-bit.
      const off_t at = layout.header_length + (n - 1) * layout.record_length;
      // A short read ends the run, as does a failed open, whose descriptor of -1 makes pread
      // return -1.
      if (pread(fd, record.data(), record.size(), at) != layout.record_length) std::abort();
      // Keeps the compiler from treating the bytes read as unused.
      benchmark::DoNotOptimize(record.data());
    }
  }
  close(fd);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Walks in sequence, from GoTop by Skip(1) until dEOF, and counts the records so that a walk
// ending early or late is not taken for a full one.
void BM_WalkSkip(benchmark::State& state) {
  DirectoryRecord record;
  table::USE(kWalked, &record, sizeof record);
  if (Failed(state)) return;
  for (auto _ : state) {
    int32_t seen = 0;
    for (table::GoTop(); !table::dEOF(); table::Skip(1)) {
      benchmark::DoNotOptimize(&record);
      ++seen;
    }
    if (seen != kRecords || Failed(state)) break;
  }
  // The table layer was given the address of the local record, so the table is let go before that
  // variable goes out of scope.
  table::USE("", nullptr, 0);
  // Counting records rather than passes gives a rate per record that compares directly between the
  // benchmarks.
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same walk as BM_WalkSkip, but each record is addressed by its number, with no end-of-file
// test between records.
void BM_WalkGo(benchmark::State& state) {
  DirectoryRecord record;
  table::USE(kWalked, &record, sizeof record);
  if (Failed(state)) return;
  for (auto _ : state) {
    for (int32_t n = 1; n <= kRecords; ++n) {
      table::Go(n);
      benchmark::DoNotOptimize(&record);
    }
    if (Failed(state)) break;
  }
  table::USE("", nullptr, 0);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// ---- Appending ---------------------------------------------------------------------

// Both appends start from no file: the previous run's 4 MB are removed
// outside the timing, so that neither pays for truncating them.
void RemoveAppended(benchmark::State& state) {
  state.PauseTiming();
  // On the first pass there is no file to remove; the result is ignored for that reason.
  unlink(kAppended);
  state.ResumeTiming();
}

// The floor: the walked table's header, then each record's bytes (as the
// walk reads them) written at its place, then the end-of-file byte.
void BM_AppendPwrite(benchmark::State& state) {
  const Layout layout = LayoutOf(kWalked);
  std::vector<uint8_t> header(static_cast<std::size_t>(layout.header_length));
  // Holds all the records at once, so the source is read before timing starts and the loop below
  // only writes.
  std::vector<uint8_t> records(static_cast<std::size_t>(layout.record_length) * kRecords);
  {
    const int fd = open(kWalked, O_RDONLY);
    if (pread(fd, header.data(), header.size(), 0) != layout.header_length ||
        pread(fd, records.data(), records.size(), layout.header_length) !=
            static_cast<ssize_t>(records.size()))
      std::abort();
    close(fd);
  }
  const uint8_t eof_byte = 0x1A;
  for (auto _ : state) {
    RemoveAppended(state);
    const int fd = open(kAppended, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (pwrite(fd, header.data(), header.size(), 0) != layout.header_length) std::abort();
    for (int32_t n = 1; n <= kRecords; ++n) {
      const off_t at = layout.header_length + (n - 1) * layout.record_length;
      const uint8_t* bytes = records.data() + (n - 1) * layout.record_length;
      if (pwrite(fd, bytes, static_cast<std::size_t>(layout.record_length), at) != layout.record_length)
        std::abort();
    }
    // Numbering from 1 puts the last record at kRecords - 1 lengths past the header, so this
    // offset is the first byte after it.
    if (pwrite(fd, &eof_byte, 1, layout.header_length + kRecords * layout.record_length) != 1)
      std::abort();
    close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The timing covers creating, opening, filling and letting go of the table. Making the contents is
// not in it, because main has already written the walked table and so built Records().
void BM_AppendTable(benchmark::State& state) {
  for (auto _ : state) {
    RemoveAppended(state);
    if (!bench::WriteDirectoryTable(kAppended)) {
      state.SkipWithError("the table layer failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Registration happens during static initialisation, before main; RunSpecifiedBenchmarks then runs
// what the command line selects.
BENCHMARK(BM_WalkPread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkSkip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkGo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendPwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendTable)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the library's own flags out of argv, so whatever is left afterwards is
  // unknown and ends the program.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // A writable array, because mkdtemp replaces the X's in place; the finished name serves again
  // for the removal at the end.
  char scratch[] = "/tmp/rqcfg-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 2;
  std::filesystem::current_path(scratch);
  platform::headless::Start();
  platform::headless::SetDate(2024, 5, 17);
  app::StartLayers();  // the list's layers too (pick_bench.cpp)
  // With trapping off, failures are left in ErrorCode, which the benchmarks test themselves.
  errors::TrapErrors = false;
  // Must come before the benchmarks run: the walks read this file, and BM_AppendPwrite takes its
  // header and records from it.
  if (!bench::WriteDirectoryTable(kWalked)) return 2;

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  table::CloseAllAreas();
  // Steps out of the scratch directory before deleting it; its name is absolute and still resolves
  // from here.
  std::filesystem::current_path("/");
  std::filesystem::remove_all(scratch);
  return 0;
}
