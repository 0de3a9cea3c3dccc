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

#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "table/table.h"

namespace {

constexpr int32_t kRecords = 32767;
const char* const kWalked = "DIRS.DBF";
const char* const kAppended = "APPENDED.DBF";

#pragma pack(push, 1)
// The chooser's directory record (127 bytes).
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

table::FieldDef Def(const char* name, char type, uint8_t width) {
  table::FieldDef f;
  f.name = name;
  f.type = type;
  f.width = width;
  return f;
}

void CreateDirectoryTable(const char* name) {
  table::FieldDef defs[] = {Def("DIRNUM", 'N', 5),   Def("FILES", 'N', 6),
                            Def("DISKNAME", 'C', 12), Def("DIRPATH", 'C', 45),
                            Def("DIRDESC", 'C', 45),  Def("FILENAME", 'C', 12)};
  table::DbfFile dbf;
  table::CreateDbf(dbf, name, 6, defs);
}

// Deterministic, varied contents: words of several lengths, numbers of
// every width the fields hold, some blank descriptions.
uint32_t seed = 12345;
uint32_t Next() {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

const char* const kWords[] = {"UTILS", "GAMES",  "COMM",    "ARC",    "DOORS",  "GFX",
                              "MUSIC", "SOURCE", "PASCAL",  "BASIC",  "TEXT",   "WINDOWS",
                              "OS2",   "NEWS",   "HAM",     "MEDICAL", "EDU",   "FONTS"};
const char* const kPhrases[] = {"Disk utilities",          "Communication programs",
                                "Archivers and unpackers", "Games and door programs",
                                "Sound and music files",   "Pascal source code and units",
                                "Amateur radio",           "Fonts for printers and screens",
                                "",                        "Windows 3.1 utilities"};

std::string Word() { return kWords[Next() % (sizeof kWords / sizeof *kWords)]; }

std::vector<DirectoryRecord> MakeRecords() {
  std::vector<DirectoryRecord> records(kRecords);
  for (int32_t i = 0; i < kRecords; ++i) {
    DirectoryRecord& r = records[static_cast<std::size_t>(i)];
    std::memset(&r, 0, sizeof r);
    r.number = i + 1;
    const uint32_t magnitude = Next() % 6;
    uint32_t files = Next() % 1000000;
    for (uint32_t k = magnitude; k < 5; ++k) files /= 10;
    r.files = static_cast<int32_t>(files);
    r.disk = "DATA" + std::to_string(1 + Next() % 12);
    std::string path = std::string(1, static_cast<char>('C' + Next() % 6)) + ":\\FILES\\";
    for (uint32_t depth = Next() % 4; depth > 0; --depth) path += Word() + "\\";
    r.path = path;
    std::string description = kPhrases[Next() % (sizeof kPhrases / sizeof *kPhrases)];
    if (!description.empty() && Next() % 2) description += ", " + Word() + " " + std::to_string(i);
    r.description = description;
    r.file_name = Word().substr(0, 8) + ".LST";
  }
  return records;
}

const std::vector<DirectoryRecord>& Records() {
  static const std::vector<DirectoryRecord> records = MakeRecords();
  return records;
}

// The walked table's layout, as its header gives it.
struct Layout {
  int64_t header_length;
  int64_t record_length;
};

Layout LayoutOf(const char* name) {
  table::DbfFile dbf;
  dbf.file_name = name;
  table::OpenDbf(dbf);
  Layout layout{dbf.header_length, dbf.record_length};
  table::CloseDbf(dbf);
  return layout;
}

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
      const off_t at = layout.header_length + (n - 1) * layout.record_length;
      if (pread(fd, record.data(), record.size(), at) != layout.record_length) std::abort();
      benchmark::DoNotOptimize(record.data());
    }
  }
  close(fd);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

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
  table::USE("", nullptr, 0);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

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

// The floor: the walked table's header, then each record's bytes (as the
// walk reads them) written at its place, then the end-of-file byte.
void BM_AppendPwrite(benchmark::State& state) {
  const Layout layout = LayoutOf(kWalked);
  std::vector<uint8_t> header(static_cast<std::size_t>(layout.header_length));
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
    const int fd = open(kAppended, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (pwrite(fd, header.data(), header.size(), 0) != layout.header_length) std::abort();
    for (int32_t n = 1; n <= kRecords; ++n) {
      const off_t at = layout.header_length + (n - 1) * layout.record_length;
      const uint8_t* bytes = records.data() + (n - 1) * layout.record_length;
      if (pwrite(fd, bytes, static_cast<std::size_t>(layout.record_length), at) != layout.record_length)
        std::abort();
    }
    if (pwrite(fd, &eof_byte, 1, layout.header_length + kRecords * layout.record_length) != 1)
      std::abort();
    close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_AppendTable(benchmark::State& state) {
  const std::vector<DirectoryRecord>& records = Records();
  DirectoryRecord record;
  for (auto _ : state) {
    CreateDirectoryTable(kAppended);
    table::USE(kAppended, &record, sizeof record);
    if (Failed(state)) break;
    for (const DirectoryRecord& r : records) {
      table::ClearRecord();
      record = r;
      table::Append();
    }
    if (Failed(state)) break;
    table::USE("", nullptr, 0);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_WalkPread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkSkip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkGo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendPwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendTable)->Unit(benchmark::kMillisecond);

// The walked table, written once through the table layer; the appended
// one is written by the benchmarks themselves.
void MakeWalkedTable() {
  CreateDirectoryTable(kWalked);
  DirectoryRecord record;
  table::USE(kWalked, &record, sizeof record);
  for (const DirectoryRecord& r : Records()) {
    table::ClearRecord();
    record = r;
    table::Append();
  }
  table::USE("", nullptr, 0);
  if (errors::ErrorCode != 0) {
    std::fprintf(stderr, "table_bench: error %u: %s\n", errors::ErrorCode,
                 errors::ErrorMessage.c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  char scratch[] = "/tmp/rqcfg-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 2;
  std::filesystem::current_path(scratch);
  platform::headless::Start();
  platform::headless::SetDate(2024, 5, 17);
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  MakeWalkedTable();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  table::CloseAllAreas();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(scratch);
  return 0;
}
