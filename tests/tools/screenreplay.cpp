// Test program for the terminal's output: records the screens of a whole
// session on the headless console (tests/session_screens.h: the first
// run's boxes, the form, both lists with End, Home and scrolling, the form
// back after a list, a typed character, the save prompt, the closing
// banner, the fatal-error screen), then starts the real terminal and shows
// them one after the other through it, each as an update of the one
// before. Before showing each it writes the cells and the cursor it holds
// to DIR/screen-NN (then renames it into place), and waits for a key before
// going on; after the last it ends with status 0. Its process id and the
// number of screens go to DIR/pid.
//   screenreplay DIR
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "session_screens.h"

namespace {

using testing_support::RecordedScreen;

std::string ScreenFile(const std::string& dir, std::size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "screen-%02zu", n);
  return dir + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenreplay DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<RecordedScreen> screens;
  try {
    screens = testing_support::RecordSessionScreens();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenreplay: %s\n", e.what());
    return 2;
  }

  std::FILE* pid = std::fopen((dir + "/pid").c_str(), "w");
  if (pid == nullptr) return 2;
  std::fprintf(pid, "%ld %zu\n", static_cast<long>(getpid()), screens.size());
  std::fclose(pid);

  platform::StartTerminal();
  for (std::size_t n = 0; n < screens.size(); ++n) {
    const RecordedScreen& s = screens[n];
    std::copy(s.cells.begin(), s.cells.end(), platform::TextBuffer());
    platform::SetCursorPos(s.row, s.col);
    platform::SetCursorShape(s.start, s.end);
    if (!testing_support::WriteScreenFile(ScreenFile(dir, n + 1), s.cells, s.row, s.col, s.start)) return 2;
    platform::ReadKey();
  }
  platform::Exit(0);
}
