// The probes' end-of-program step: it appends "step ran" to the file named
// by mark_path, so that a script sees whether, and how often, the steps ran.
#pragma once

#include <cstdio>

namespace probe {

inline const char* mark_path = nullptr;

inline void LeaveMark() {
  if (std::FILE* f = std::fopen(mark_path, "a")) {
    std::fputs("step ran\n", f);
    std::fclose(f);
  }
}

}  // namespace probe
