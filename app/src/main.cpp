// rqcfg: the configuration utility of the file-request facility.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "memory.h"
#include "platform/platform.h"
#include "script.h"

namespace {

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
  // Memory that runs out is reported by the face the run shows.
  app::SetMemoryFace(argc > 1 ? app::MemoryFace::kScript : app::MemoryFace::kStarting);
  // A file-size limit makes a write fail (and be reported) instead of
  // ending the process, for the answers below as for the tables.
  std::signal(SIGXFSZ, SIG_IGN);
  // Arguments are answered without the terminal: --help and --version
  // without a file being looked at or made, the options that read and set
  // the settings with a backend that shows nothing and reads no keys.
  if (argc > 1) {
    app::ScriptRequest request;
    std::string problem;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!app::ParseArguments(arguments, request, problem)) {
      std::fprintf(stderr, "rqcfg: %s\n", problem.c_str());
      if (app::AsksForJson(arguments)) {
        std::fputs(app::kUsage, stderr);
        return Answer(stderr, app::ArgumentErrorObject(problem).c_str(), 2);
      }
      return Answer(stderr, app::kUsage, 2);
    }
    if (request.action == app::ScriptRequest::kHelp) return Answer(stdout, app::kUsage, 0);
    if (request.action == app::ScriptRequest::kVersion) return Answer(stdout, kVersion, 0);
    platform::StartWithoutTerminal();
    platform::Exit(app::RunScript(request, stdout, stderr));
  }
  // Two copies editing one facility's settings would overwrite each other.
  std::string problem;
  switch (platform::LockWorkingDirectory(problem)) {
    case platform::DirectoryLock::kTaken: break;
    case platform::DirectoryLock::kHeld:
      std::fputs("rqcfg: another rqcfg is already running in this directory\n", stderr);
      return 1;
    case platform::DirectoryLock::kFailed:
      std::fprintf(stderr, "rqcfg: cannot lock this directory against another rqcfg (%s)\n", problem.c_str());
      return 1;
  }
  platform::StartTerminal();
  app::StartLayers();
  app::SetMemoryFace(app::MemoryFace::kScreen);
  app::RunProgram();
}
