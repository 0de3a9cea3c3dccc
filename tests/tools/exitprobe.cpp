// Test program for exit() from anywhere: chains an end-of-program step that
// leaves a mark in a file, waits for a key, then calls exit(3) directly.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {
const char* mark_path = nullptr;
void LeaveMark() {
  if (std::FILE* f = std::fopen(mark_path, "a")) {
    std::fputs("step ran\n", f);
    std::fclose(f);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  mark_path = argv[1];
  platform::StartTerminal();
  platform::ChainExitStep(LeaveMark);
  const char ready[] = "exitprobe ready";
  for (int i = 0; ready[i] != '\0'; ++i) platform::TextBuffer()[i] = {static_cast<uint8_t>(ready[i]), 7};
  platform::ReadKey();
  std::exit(3);
}
