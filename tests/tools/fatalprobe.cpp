// Test program for the fatal-error screen on the terminal: fills the screen
// with a pattern, shows it with the cursor on the last row, waits for a key
// and then reports error 228 the way the colour stack does when it is popped
// once too often.
#include "errors/errors.h"
#include "platform/platform.h"

int main() {
  platform::StartTerminal();
  errors::InitCore();
  platform::Cell* cells = platform::TextBuffer();
  for (int i = 0; i < platform::kCells; ++i) cells[i] = {176, 0x79};
  const char ready[] = "fatalprobe ready";
  for (int i = 0; ready[i] != '\0'; ++i) cells[24 * platform::kColumns + i] = {static_cast<uint8_t>(ready[i]), 0x70};
  platform::SetCursorPos(24, 16);  // on the last row, as the loading line leaves it
  platform::ReadKey();
  errors::RaiseError(228, "Empty Colors Stack [PopColors]");
  return 0;
}
