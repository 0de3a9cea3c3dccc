// Memory exhaustion: how the program ends when an allocation fails, by the
// face it shows. Private to the program (built into it, not into the app
// layer's library).
#pragma once

namespace app {

enum class MemoryFace {
  kStarting,  // before main decided: a message, status 8
  kScript,    // the command line: a message, status 3
  kScreen,    // the terminal is the program's: the fatal-error screen, status 8
};

// The face from now on; the first call also takes the reserve that the
// report of an exhaustion uses.
void SetMemoryFace(MemoryFace face);

}  // namespace app
