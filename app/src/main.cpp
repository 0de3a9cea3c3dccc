// rqcfg: the configuration utility of the file-request facility.
#include <cstdio>

#include "app/app.h"
#include "platform/platform.h"

int main() {
  // Two copies editing one facility's settings would overwrite each other.
  if (!platform::LockWorkingDirectory()) {
    std::fputs("rqcfg: another rqcfg is already running in this directory\n", stderr);
    return 1;
  }
  platform::StartTerminal();
  app::StartLayers();
  app::RunProgram();
}
