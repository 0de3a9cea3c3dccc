// Test program for the terminal backend: starts it, installs a mouse
// handler, and logs every key byte and mouse report it receives, one line
// each, to the file named by its argument. Shows "keyprobe ready" once the
// mouse handler is installed, with all 256 characters on rows 3 to 6; the
// key 'q' ends it with status 0; 'i', 'h' and 'n' give the cursor the
// insert, hidden and normal shapes. With "ignore-hangup" after the log's name
// it ignores SIGHUP, so that only the input can tell that the terminal went.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

std::FILE* log_file = nullptr;

void Log(const std::string& line) {
  std::fprintf(log_file, "%s\n", line.c_str());
  std::fflush(log_file);
}

void OnMouse(uint16_t mask, uint16_t buttons, int x, int y) {
  Log("mouse " + std::to_string(mask) + " " + std::to_string(buttons) + " " + std::to_string(x) + " " +
      std::to_string(y) + " shift " + std::to_string(platform::ShiftState()));
}

void Say(int row, const std::string& text, uint8_t attr) {
  platform::Cell* cells = platform::TextBuffer();
  for (std::size_t i = 0; i < text.size() && i < platform::kColumns; ++i)
    cells[row * platform::kColumns + static_cast<int>(i)] = {static_cast<uint8_t>(text[i]), attr};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: keyprobe LOG [ignore-hangup]\n");
    return 2;
  }
  platform::StartTerminal();
  if (argc == 3 && std::strcmp(argv[2], "ignore-hangup") == 0) std::signal(SIGHUP, SIG_IGN);
  log_file = std::fopen(argv[1], "w");
  if (log_file == nullptr) platform::Exit(2);
  Log("pid " + std::to_string(getpid()));
  Log("buttons " + std::to_string(platform::MouseReset()));
  platform::MouseSetHandler(127, OnMouse);
  platform::Cell* cells = platform::TextBuffer();
  for (int ch = 0; ch < 256; ++ch) cells[2 * platform::kColumns + ch] = {static_cast<uint8_t>(ch), 0x07};
  Say(0, "keyprobe ready", 0x1F);
  platform::SetCursorPos(1, 0);
  int keys = 0;
  for (;;) {
    uint8_t key = platform::ReadKey();
    std::string line = "key " + std::to_string(key);
    if (key == 0) line += " " + std::to_string(platform::ReadKey());
    Log(line + " shift " + std::to_string(platform::ShiftState()));
    Say(1, "keys " + std::to_string(++keys) + "   ", 0x07);
    if (key == 'q') platform::Exit(0);
    if (key == 'i') platform::SetCursorShape(4, 7);
    if (key == 'h') platform::SetCursorShape(0x20, 0);
    if (key == 'n') platform::SetCursorShape(6, 7);
  }
}
