// Test program for exit() from anywhere: chains an end-of-program step that
// leaves a mark in a file, waits for a key, then calls exit(3) directly.
#include <cstdlib>

#include "leave_mark.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  probe::mark_path = argv[1];
  platform::StartTerminal();
  platform::ChainExitStep(probe::LeaveMark);
  const char ready[] = "exitprobe ready";
  for (int i = 0; ready[i] != '\0'; ++i) platform::TextBuffer()[i] = {static_cast<uint8_t>(ready[i]), 7};
  platform::ReadKey();
  std::exit(3);
}
