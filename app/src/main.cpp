// rqcfg: the configuration utility of the file-request facility.
#include <csignal>
#include <cstdio>
#include <string_view>

#include "app/app.h"
#include "platform/platform.h"

namespace {

constexpr char kUsage[] =
    "Usage: rqcfg\n"
    "       rqcfg --help | --version\n"
    "\n"
    "The configuration utility of the file-request facility. Start it without\n"
    "arguments in the facility's directory, in a terminal of at least 80x25; it\n"
    "keeps its settings in the tables under CTL\\ there.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See rqcfg(1) for the screen, its keys, its files and its exit statuses.\n";

constexpr char kVersion[] = "rqcfg " RQCFG_VERSION "\n";

// The answer to an argument, written before anything else is started. A
// text that cannot be written (a closed or full output) is not a success.
int Answer(std::FILE* out, const char* text, int status) {
  if (std::fputs(text, out) >= 0 && std::fflush(out) == 0) return status;
  if (out == stdout) std::fputs("rqcfg: cannot write to standard output\n", stderr);
  return status != 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail (and be reported) instead of
  // ending the process, for the answers below as for the tables.
  std::signal(SIGXFSZ, SIG_IGN);
  // The program itself takes no arguments; these are answered without the
  // terminal and without a file being looked at or made.
  if (argc > 1) {
    std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") return Answer(stdout, kUsage, 0);
    if (argc == 2 && argument == "--version") return Answer(stdout, kVersion, 0);
    // Named: the first argument that cannot stand where it stands.
    bool known = argument == "--help" || argument == "--version";
    std::fprintf(stderr, "rqcfg: unexpected argument \"%s\"\n", known ? argv[2] : argv[1]);
    return Answer(stderr, kUsage, 2);
  }
  // Two copies editing one facility's settings would overwrite each other.
  if (!platform::LockWorkingDirectory()) {
    std::fputs("rqcfg: another rqcfg is already running in this directory\n", stderr);
    return 1;
  }
  platform::StartTerminal();
  app::StartLayers();
  app::RunProgram();
}
