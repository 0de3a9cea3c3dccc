// The program's command-line face: the settings read and set, the
// product's areas and directories listed and the request directory chosen,
// without a terminal and through the same rules as the form and the
// chooser. Internal to the program: main.cpp and the tests call it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace app {

// Exit statuses of the command line.
constexpr int kScriptDone = 0;
// Nothing to work on: no settings table yet, no such facility directory, no
// product where PROGPATH points, another copy running in the directory (or
// standard output that cannot be written).
constexpr int kScriptNotThere = 1;
// A wrong argument, or a value the form or the chooser would refuse.
constexpr int kScriptRefused = 2;
// A table or file that fails: missing, damaged, unreadable or unwritable,
// a full disk. The message gives the code, its meaning and the file.
constexpr int kScriptFailed = 3;

// What the arguments ask for.
struct ScriptRequest {
  enum Action { kNone, kHelp, kVersion, kShow, kSet, kAreas, kDirectories, kChoose };
  Action action = kNone;
  std::string directory;                  // --dir; empty for the working directory
  bool json = false;                      // --json
  std::string name;                       // --show NAME
  std::vector<std::string> assignments;   // --set NAME=VALUE...
  std::string area;                       // --directories AREA, --choose AREA NUMBER
  std::string number;
};

// The usage that --help prints, and that follows a wrong argument.
extern const char kUsage[];

// Reads the program's arguments (without its name). False when they cannot
// stand so, with problem saying why ("unexpected argument \"X\"" names the
// first one that cannot stand where it stands); nothing is looked at.
bool ParseArguments(const std::vector<std::string>& arguments, ScriptRequest& request,
                    std::string& problem);

// Carries out a request of --show, --set, --areas, --directories or
// --choose on a started backend (platform::StartWithoutTerminal; the
// headless console in tests): starts the error and table layers itself,
// with error trapping off, so that no failure ends on a screen. What it
// prints goes to out, messages to err; returns the exit status above. With
// --dir the working directory is changed to the facility's.
int RunScript(const ScriptRequest& request, std::FILE* out, std::FILE* err);

}  // namespace app
