// Makes a small bulletin-board product in the working directory, for trying
// the request-directory chooser: an empty KORADMIN.EXE, the area table
// CTL\_ANAMES.DBF and one directory table AREAS\<name>.DBF per area, all
// written through the table layer. Existing files are left alone.
//   make_demo
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "product_support.h"
#include "table/table.h"

namespace {

using testing_support::ProductArea;

const std::vector<ProductArea> kAreas = {
    {"UPLOADS", "New uploads", {{"DATA1", "D:\\FILES\\UPLOADS\\", "Uploads awaiting review", "UPLOADS.LST"}}},
    {"UTILS",
     "Utilities",
     {{"DATA1", "D:\\FILES\\UTILS\\DISK\\", "Disk utilities", "DISKUTIL.LST"},
      {"DATA1", "D:\\FILES\\UTILS\\COMM\\", "Communication programs", "COMMPROG.LST"},
      {"DATA2", "E:\\FILES\\UTILS\\ARC\\", "Archivers", "ARCHIVE.LST"}}},
    {"GAMES", "Games", {{"DATA2", "E:\\FILES\\GAMES\\", "Games and door programs", "GAMES.LST"}}},
};

}  // namespace

int main() {
  platform::headless::Start();
  // The tables' headers carry today's date, as any writer's would.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  platform::headless::SetDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  if (!testing_support::MakeProduct("", kAreas, true, true)) {
    std::fprintf(stderr, "make_demo: error %u: %s\n", errors::ErrorCode, errors::ErrorMessage.c_str());
    return 2;
  }
  table::CloseAllAreas();
  return 0;
}
