// Test program for the terminal's output: records the program's own screens
// on the headless console (the form, the area list and its bar moved, the
// directory list scrolled down and back up, the form back after the list, a
// typed character, the save prompt, the closing banner, the fatal-error
// screen), then starts the real terminal and shows them one after the other
// through it, each as an update of the one before. Before showing each it
// writes the cells and the cursor it holds to DIR/screen-NN (then renames it
// into place), and waits for a key before going on; after the last it ends
// with status 0. Its process id and the number of screens go to DIR/pid.
//   screenreplay DIR
// Runs in a scratch directory: it makes its product there.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "product_support.h"
#include "table/table.h"

namespace {

namespace keys = platform::keys;
using testing_support::ProductArea;
using testing_support::ProductDirectory;

struct Screen {
  std::vector<platform::Cell> cells;
  int row = 0, col = 0;
  uint8_t start = 0, end = 0;
};
std::vector<Screen> screens;

void Record() {
  Screen s;
  const platform::Cell* cells = platform::TextBuffer();
  s.cells.assign(cells, cells + platform::kCells);
  platform::GetCursorPos(s.row, s.col);
  platform::GetCursorShape(s.start, s.end);
  screens.push_back(s);
}

bool MakeFacility() {
  platform::headless::Start();
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  // A long area, so that its directory list scrolls.
  ProductArea big{"ARCHIVE", "Everything kept", {}};
  for (int n = 1; n <= 40; ++n) {
    std::string number = std::to_string(n);
    big.directories.push_back(ProductDirectory{"DATA" + std::to_string(n % 3 + 1), "D:\\ARCHIVE\\D" + number + "\\",
                                               "Archived directory number " + number, "ARC" + number + ".LST"});
  }
  const std::vector<ProductArea> areas = {
      {"UPLOADS", "New uploads", {{"DATA1", "D:\\FILES\\UPLOADS\\", "Uploads awaiting review", "UPLOADS.LST"}}},
      big,
  };
  bool made = testing_support::MakeProduct("", areas, true, false);
  table::CloseAllAreas();
  return made;
}

void Ended(void (*run)()) {
  try {
    run();
  } catch (const platform::headless::ProgramEnded&) {
  }
  Record();
}

void RunProgram() {
  platform::headless::Start();
  app::StartLayers();
  errors::TrapErrors = true;
  using platform::headless::PushCall;
  using platform::headless::PushExtendedKey;
  using platform::headless::PushKey;
  PushCall(Record);  // the form
  PushExtendedKey(keys::kF2);
  PushCall(Record);  // the area list
  PushExtendedKey(keys::kDown);
  PushCall(Record);  // its bar on the second area
  PushKey(keys::kEnter);
  PushCall(Record);  // the directory list
  // Down to the list's last line, then on: the list scrolls up a row at a
  // time; then back up past its first line: it scrolls down again.
  for (int n = 1; n <= 23; ++n) {
    PushExtendedKey(keys::kDown);
    if (n == 19 || n >= 20) PushCall(Record);
  }
  for (int n = 1; n <= 22; ++n) {
    PushExtendedKey(keys::kUp);
    if (n >= 20) PushCall(Record);
  }
  PushExtendedKey(keys::kPgDn);
  PushCall(Record);  // a page further
  PushKey(keys::kEsc);
  PushCall(Record);  // the form back
  PushKey('x');
  PushCall(Record);  // a character typed
  PushKey(keys::kEsc);
  PushCall(Record);  // the save prompt
  PushKey('N');
  Ended(app::RunProgram);  // the closing banner
}

void FatalScreen() {
  platform::headless::Start();
  errors::InitCore();
  errors::TrapErrors = true;
  platform::Cell* cells = platform::TextBuffer();
  for (int i = 0; i < platform::kCells; ++i) cells[i] = {176, 0x79};
  platform::SetCursorPos(24, 16);
  errors::RaiseError(228, "Empty Colors Stack [PopColors]");
}

bool WriteExpected(const std::string& dir, std::size_t n, const Screen& s) {
  char name[32];
  std::snprintf(name, sizeof name, "screen-%02zu", n);
  std::string path = dir + "/" + name, part = path + ".part";
  std::FILE* out = std::fopen(part.c_str(), "w");
  if (out == nullptr) return false;
  for (int r = 0; r < platform::kRows; ++r) {
    for (int c = 0; c < platform::kColumns; ++c) {
      const platform::Cell& cell = s.cells[static_cast<std::size_t>(r * platform::kColumns + c)];
      std::fprintf(out, "%02x%02x", cell.ch, cell.attr);
    }
    std::fputc('\n', out);
  }
  bool hidden = (s.start & 0x20) != 0;
  std::fprintf(out, "cursor %d %d %d\n", s.row, s.col, hidden ? 0 : 1);
  return std::fclose(out) == 0 && std::rename(part.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenreplay DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!MakeFacility()) {
    std::fprintf(stderr, "screenreplay: error %u: %s\n", errors::ErrorCode, errors::ErrorMessage.c_str());
    return 2;
  }
  RunProgram();
  Ended(FatalScreen);

  std::FILE* pid = std::fopen((dir + "/pid").c_str(), "w");
  if (pid == nullptr) return 2;
  std::fprintf(pid, "%ld %zu\n", static_cast<long>(getpid()), screens.size());
  std::fclose(pid);

  platform::StartTerminal();
  for (std::size_t n = 0; n < screens.size(); ++n) {
    const Screen& s = screens[n];
    std::copy(s.cells.begin(), s.cells.end(), platform::TextBuffer());
    platform::SetCursorPos(s.row, s.col);
    platform::SetCursorShape(s.start, s.end);
    if (!WriteExpected(dir, n + 1, s)) return 2;
    platform::ReadKey();
  }
  platform::Exit(0);
}
