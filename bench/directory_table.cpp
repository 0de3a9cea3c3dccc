// The benchmarks' directory table and its contents.
#include "directory_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "errors/errors.h"

namespace bench {
namespace {

// Deterministic, varied contents: words of several lengths, numbers of
// every width the fields hold, some blank descriptions.
uint32_t seed = 12345;
// One step of a linear congruential generator modulo 2^32, by unsigned wrap-around. The low eight
// bits, which repeat with short periods, are dropped, leaving 0 to 16777215. Each call moves the
// shared seed, so adding, removing or reordering calls changes all contents that follow.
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
    // Fields not assigned below, and text bytes the assignments leave alone, are zero from here.
    std::memset(&r, 0, sizeof r);
    r.number = i + 1;
    const uint32_t magnitude = Next() % 6;
    uint32_t files = Next() % 1000000;
    // Spreads the counts over one to six digits: magnitude 5 divides nothing, magnitude 0 divides
    // five times. With magnitude 2, 734512 is divided three times and becomes 734.
    for (uint32_t k = magnitude; k < 5; ++k) files /= 10;
    r.files = static_cast<int32_t>(files);
    r.disk = "DATA" + std::to_string(1 + Next() % 12);
    std::string path = std::string(1, static_cast<char>('C' + Next() % 6)) + ":\\FILES\\";
    for (uint32_t depth = Next() % 4; depth > 0; --depth) path += Word() + "\\";
    r.path = path;
    std::string description = kPhrases[Next() % (sizeof kPhrases / sizeof *kPhrases)];
    // An empty phrase stops the test before its draw, so blank descriptions stay blank and use up
    // one number less. The number added is i, one below the record's own.
    if (!description.empty() && Next() % 2) description += ", " + Word() + " " + std::to_string(i);
    r.description = description;
    r.file_name = Word().substr(0, 8) + ".LST";
  }
  return records;
}

}  // namespace

const std::vector<DirectoryRecord>& Records() {
  // Built on the first call only; a second MakeRecords would go on from the moved seed and give
  // other contents.
  static const std::vector<DirectoryRecord> records = MakeRecords();
  return records;
}

bool WriteDirectoryTable(const char* name) {
  CreateDirectoryTable(name);
  DirectoryRecord record;
  table::USE(name, &record, sizeof record);
  for (const DirectoryRecord& r : Records()) {
    if (errors::ErrorCode != 0) break;
    table::ClearRecord();
    record = r;
    table::Append();
  }
  table::USE("", nullptr, 0);
  // Tested after the table is let go, so an error raised by that step counts too.
  if (errors::ErrorCode == 0) return true;
  std::fprintf(stderr, "error %u writing %s: %s\n", errors::ErrorCode, name, errors::ErrorMessage.c_str());
  return false;
}

}  // namespace bench
