// Test program for the pictures a real terminal emulator shows: records the
// program's own screens on the headless console, in a run that starts with
// nothing made (the INITIALIZE box for each control file), then the form,
// a typed character and the move to the next field, the area list with End
// and Home (it is long enough to scroll), the directory list of its last
// area with End, Home and Down, the form back after the choice, another
// typed character, the save prompt and the closing banner.
//   picturereplay record DIR
// writes each screen's cells and cursor to DIR/screen-NN (hex "chattr" per
// cell, 80 per line, 25 lines, then "cursor ROW COL VISIBLE"; renamed into
// place) and their number to DIR/count, and ends without touching the
// terminal.
//   picturereplay replay DIR
// records them again, then starts the real terminal and shows them one
// after the other through it, each as an update of the one before: before
// showing each it writes what it holds to DIR/replayed-NN, and waits for a
// key before going on; after the last it ends with status 0, leaving the
// last screen on the terminal's normal screen. Its process id goes to
// DIR/pid first.
// Both run in an empty scratch directory: the product and the program's
// control files are made there.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "product_support.h"
#include "session_screens.h"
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

bool Same(const Screen& a, const Screen& b) {
  return a.row == b.row && a.col == b.col && a.start == b.start && a.end == b.end &&
         std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(), [](platform::Cell x, platform::Cell y) {
           return x.ch == y.ch && x.attr == y.attr;
         });
}

void Record() {
  Screen s;
  const platform::Cell* cells = platform::TextBuffer();
  s.cells.assign(cells, cells + platform::kCells);
  platform::GetCursorPos(s.row, s.col);
  platform::GetCursorShape(s.start, s.end);
  screens.push_back(s);
}

// At a pause (the INITIALIZE boxes are held on screen): the screen, unless
// it is the one recorded last.
void RecordPause(unsigned) {
  Record();
  if (screens.size() >= 2 && Same(screens[screens.size() - 1], screens[screens.size() - 2])) screens.pop_back();
}

// The product in PROD\, so that the program's own CTL\ does not exist yet:
// thirty areas (the area list scrolls), the last with forty directories
// (so does its directory list).
bool MakeProduct() {
  platform::headless::Start();
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  std::vector<ProductArea> areas;
  for (int n = 1; n <= 29; ++n) {
    std::string number = std::to_string(n);
    areas.push_back(ProductArea{"AREA" + number,
                                "File area number " + number,
                                {{"DATA1", "D:\\AREA" + number + "\\", "The only directory of area " + number,
                                  "AREA" + number + ".LST"}}});
  }
  ProductArea big{"ARCHIVE", "Everything kept", {}};
  for (int n = 1; n <= 40; ++n) {
    std::string number = std::to_string(n);
    big.directories.push_back(ProductDirectory{"DATA" + std::to_string(n % 3 + 1), "D:\\ARCHIVE\\D" + number + "\\",
                                               "Archived directory number " + number, "ARC" + number + ".LST"});
  }
  areas.push_back(big);
  platform::MakeDir("PROD\\");
  bool made = testing_support::MakeProduct("PROD\\", areas, true, false);
  table::CloseAllAreas();
  return made;
}

void RecordRun() {
  screens.clear();
  platform::headless::Start();
  platform::headless::OnDelay(RecordPause);  // the INITIALIZE boxes
  app::StartLayers();
  errors::TrapErrors = true;
  using platform::headless::PushCall;
  using platform::headless::PushExtendedKey;
  using platform::headless::PushKey;
  using platform::headless::PushKeys;
  PushCall([] {
    platform::headless::OnDelay(nullptr);
    Record();  // the form
  });
  PushKey('P');
  PushCall(Record);  // a character typed
  PushKeys("ROD");
  PushKey(keys::kTab);
  PushCall(Record);  // PROD\ stored, the next field
  PushExtendedKey(keys::kF2);
  PushCall(Record);  // the area list
  PushExtendedKey(keys::kEnd);
  PushCall(Record);  // its last area, the list scrolled
  PushExtendedKey(keys::kHome);
  PushCall(Record);  // its first again
  PushExtendedKey(keys::kEnd);
  PushKey(keys::kEnter);
  PushCall(Record);  // the directory list of the last area
  PushExtendedKey(keys::kEnd);
  PushCall(Record);  // its last directory
  PushExtendedKey(keys::kHome);
  PushCall(Record);  // its first
  PushExtendedKey(keys::kDown);
  PushCall(Record);  // the bar one down
  PushKey(keys::kEnter);
  PushCall(Record);  // the form back with the choice
  PushKey('x');
  PushCall(Record);  // a character typed
  PushKey(keys::kEsc);
  PushCall(Record);  // the save prompt
  PushKey('N');
  try {
    app::RunProgram();
  } catch (const platform::headless::ProgramEnded&) {
  }
  Record();  // the closing banner
}

bool WriteScreen(const std::string& path, const Screen& s) {
  return testing_support::WriteScreenFile(path, s.cells, s.row, s.col, s.start);
}

std::string Numbered(const std::string& dir, const char* stem, std::size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "%s-%02zu", stem, n);
  return dir + "/" + name;
}

bool Recorded() {
  if (!MakeProduct()) {
    std::fprintf(stderr, "picturereplay: error %u: %s\n", errors::ErrorCode, errors::ErrorMessage.c_str());
    return false;
  }
  RecordRun();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "record" && mode != "replay") {
    std::fprintf(stderr, "usage: picturereplay record|replay DIR\n");
    return 2;
  }
  const std::string dir = argv[2];
  if (mode == "record") {
    if (!Recorded()) return 2;
    for (std::size_t n = 0; n < screens.size(); ++n)
      if (!WriteScreen(Numbered(dir, "screen", n + 1), screens[n])) return 2;
    std::FILE* count = std::fopen((dir + "/count").c_str(), "w");
    if (count == nullptr) return 2;
    std::fprintf(count, "%zu\n", screens.size());
    return std::fclose(count) == 0 ? 0 : 2;
  }

  std::FILE* pid = std::fopen((dir + "/pid").c_str(), "w");
  if (pid == nullptr) return 2;
  std::fprintf(pid, "%ld\n", static_cast<long>(getpid()));
  std::fclose(pid);
  if (!Recorded()) return 2;

  platform::StartTerminal();
  for (std::size_t n = 0; n < screens.size(); ++n) {
    const Screen& s = screens[n];
    std::copy(s.cells.begin(), s.cells.end(), platform::TextBuffer());
    platform::SetCursorPos(s.row, s.col);
    platform::SetCursorShape(s.start, s.end);
    if (!WriteScreen(Numbered(dir, "replayed", n + 1), s)) return 2;
    platform::ReadKey();
  }
  platform::Exit(0);
}
