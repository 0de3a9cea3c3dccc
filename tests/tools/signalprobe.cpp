// Test program for a termination signal that comes while the program does
// not wait for input: after start-up it raises SIGINT on itself and then
// ends, without ever waiting, the way its first argument names:
//   exit    Exit(0) at once;
//   pause   a pause (which brings the screen up to date), then "went on"
//           on the screen and Exit(0);
//   return  a return from main, that is exit(0).
// An end-of-program step appends "step ran" to the file named by the
// second argument.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "leave_mark.h"
#include "platform/platform.h"

namespace {

void Say(int row, const std::string& text) {
  for (std::size_t i = 0; i < text.size() && i < platform::kColumns; ++i)
    platform::TextBuffer()[row * platform::kColumns + static_cast<int>(i)] = {static_cast<uint8_t>(text[i]), 7};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: signalprobe exit|pause|return MARK\n");
    return 2;
  }
  probe::mark_path = argv[2];
  platform::StartTerminal();
  platform::ChainExitStep(probe::LeaveMark);
  Say(0, "signalprobe started");
  std::raise(SIGINT);
  if (std::strcmp(argv[1], "exit") == 0) platform::Exit(0);
  if (std::strcmp(argv[1], "pause") == 0) {
    platform::Delay(10);
    Say(1, "went on");
    platform::Exit(0);
  }
  return 0;
}
