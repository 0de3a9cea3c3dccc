// The program's command-line face: the settings read and set, the
// product's areas and directories listed, the request directory chosen and
// the facility checked, without a terminal and through the same rules as
// the form and the chooser. Internal to the program: main.cpp and the tests
// call it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace app {

// Exit statuses of the command line.
constexpr int kScriptDone = 0;
// Nothing to work on: no settings table yet, no such facility directory, no
// product where PROGPATH points, a facility directory that cannot be locked
// (or standard output that cannot be written).
constexpr int kScriptNotThere = 1;
// A wrong argument, or a value the form or the chooser would refuse.
constexpr int kScriptRefused = 2;
// A table or file that fails: missing, damaged, unreadable or unwritable,
// a full disk. The message gives the code, its meaning and the file.
constexpr int kScriptFailed = 3;
// Another copy of the program holds the facility (and --wait, when given,
// ran out before it let go).
constexpr int kScriptBusy = 4;
// --check found a problem.
constexpr int kScriptProblems = 5;

// What the arguments ask for.
struct ScriptRequest {
  enum Action { kNone, kHelp, kVersion, kShow, kSet, kAreas, kDirectories, kChoose, kCheck };
  Action action = kNone;
  std::string directory;                  // --dir; empty for the working directory
  bool json = false;                      // --json
  std::vector<std::string> names;         // --show NAME...
  // --set NAME=VALUE...; "-" stands for the lines of standard input.
  std::vector<std::string> assignments;
  std::string area;                       // --directories AREA, --choose AREA DIRECTORY
  std::string entry;                      // --choose's DIRECTORY: a number or a disk name
  bool wait = false;                      // --wait[=SECONDS]
  int wait_seconds = -1;                  // -1: until the facility is free
  bool dry_run = false;                   // --dry-run
};

// The usage that --help prints, and that follows a wrong argument.
extern const char kUsage[];

// Reads the program's arguments (without its name). False when they cannot
// stand so, with problem saying why ("unexpected argument \"X\"" names the
// first one that cannot stand where it stands); nothing is looked at.
bool ParseArguments(const std::vector<std::string>& arguments, ScriptRequest& request,
                    std::string& problem);

// Whether the arguments ask for JSON: what a failure to parse them says is
// then followed by the error object.
bool AsksForJson(const std::vector<std::string>& arguments);
// The error object of a wrong argument, as a failure of a run prints it.
std::string ArgumentErrorObject(const std::string& problem);

// Carries out a request of --show, --set, --areas, --directories, --choose
// or --check on a started backend (platform::StartWithoutTerminal; the
// headless console in tests): starts the error and table layers itself,
// with error trapping off, so that no failure ends on a screen. What it
// prints goes to out, messages to err (with --json, a failure's error
// object last); "--set -" reads in. Returns the exit status above. With
// --dir the working directory is changed to the facility's.
int RunScript(const ScriptRequest& request, std::FILE* out, std::FILE* err, std::FILE* in = stdin);

}  // namespace app
