// rqcfg: the configuration utility of the file-request facility.
#include "app/app.h"
#include "platform/platform.h"

int main() {
  platform::StartTerminal();
  app::StartLayers();
  app::RunProgram();
}
