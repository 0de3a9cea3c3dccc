// Makes the facility directory the whole-program benchmarks run in, in the
// working directory: a bulletin-board product beside it (KORADMIN.EXE, the
// area table with the one area BIG, and AREAS\BIG.DBF with the 32 767
// directories of the in-process benchmarks), and the program's own control
// files as its first run leaves them. Writes ROWS.TXT too: the directory
// list's row texts, one a line, for the peer that is shown the same rows.
//   make_facility
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app_internal.h"
#include "directory_table.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "table/table.h"

namespace {

bool Failed(const char* what) {
  if (errors::ErrorCode == 0) return false;
  std::fprintf(stderr, "make_facility: %s: error %u: %s\n", what, errors::ErrorCode,
               errors::ErrorMessage.c_str());
  return true;
}

bool MakeAreaTable() {
  testing_support::CreateAreaTable("CTL\\_ANAMES.DBF");
  testing_support::AreaRow record;
  table::USE("CTL\\_ANAMES.DBF", &record, sizeof record);
  table::ClearRecord();
  record.name = "BIG";
  record.number = 1;
  record.description = "Every directory";
  table::Append();
  table::USE("", nullptr, 0);
  return !Failed("CTL\\_ANAMES.DBF");
}

bool WriteRows() {
  std::FILE* out = std::fopen("ROWS.TXT", "w");
  std::FILE* paths = std::fopen("PATHS.TXT", "w");
  if (out == nullptr || paths == nullptr) return false;
  table::USE("AREAS\\BIG.DBF", &app::directory_record, sizeof app::directory_record);
  for (int32_t row = 1; row <= table::RecCount(); ++row) {
    std::fprintf(out, "%s\n", app::DirectoryRowText(static_cast<int16_t>(row)).c_str());
    std::fprintf(paths, "%s\n", app::directory_record.path.Str().c_str());
  }
  table::USE("", nullptr, 0);
  bool closed = std::fclose(paths) == 0;
  return std::fclose(out) == 0 && closed && !Failed("AREAS\\BIG.DBF");
}

}  // namespace

int main() {
  platform::headless::Start();
  app::StartLayers();
  errors::TrapErrors = false;
  platform::FileHandle file;
  if (platform::CreateFile("KORADMIN.EXE", file) != 0) return 2;
  platform::CloseFile(file);
  // The program's first run: HELP\, CTL\ and its two tables (the pauses
  // pass at once on the headless clock).
  app::InitDirectories();
  app::InitControlFiles();
  if (Failed("control files")) return 2;
  platform::MakeDir("AREAS\\");
  if (!MakeAreaTable() || !bench::WriteDirectoryTable("AREAS\\BIG.DBF") || !WriteRows()) return 2;
  table::CloseAllAreas();
  return 0;
}
