// What runs without a terminal need of the platform beyond the file system:
// a backend with the host's clock, memory and country but no screen, no
// keyboard and no mouse; and the code page's glyphs, for giving texts to
// other programs and taking them back.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "backend.h"
#include "cp437.h"
#include "host.h"
#include "platform/platform.h"

namespace platform {
namespace detail {
namespace {

// Nothing is shown, and nothing is read: a wait for input could never end.
void Show() {}
void Pump(int timeout_ms) {
  if (timeout_ms <= 0) return;
  std::fputs("rqcfg: input was waited for without a terminal\n", stderr);
  std::_Exit(70);
}
void Shutdown() {}
int NoMouse() { return 0; }
void NoMouseReporting(bool) {}

// The first termination signal lets the run finish what it writes and end
// with 128 + the signal; a second one ends it at once.
void OnTermination(int sig) { pending_signal = sig; }

void CatchSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  action.sa_handler = OnTermination;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &action, nullptr);
}

const Backend kNoTerminalBackend = {
    .show = Show,
    .pump = Pump,
    .shutdown = Shutdown,
    .mouse_reset = NoMouse,
    .mouse_reporting = NoMouseReporting,
    .ticks = HostTicks,
    .delay = HostDelay,
    .today = HostToday,
    .largest_free_block = HostLargestFreeBlock,
    .country_code = HostCountryCode,
    .end = EndProcess,
};

bool started = false;

}  // namespace
}  // namespace detail

void StartWithoutTerminal() {
  using namespace detail;
  if (started) return;
  started = true;
  PrepareHost(true);
  CatchSignals();
  ResetConsole();
  Install(kNoTerminalBackend);
  std::atexit(RunExitStepsAtExit);
}

}  // namespace platform
