// The command-line face: its arguments, the run of a request, --show and
// --set, and the write that --set and --choose share. Each reads and writes
// the same tables as the form and the chooser, through their rules (the path
// check, the first run's control files, the product's table names, the
// choice of a directory), with error trapping off: a failure is a message
// on standard error and an exit status, never the fatal-error screen.
#include "script.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "rules.h"
#include "script_internal.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app {

const char kUsage[] =
    "Usage: rqcfg                               the form, in a terminal of 80x25\n"
    "       rqcfg [--dir DIRECTORY] OPTION...   no terminal: the options below\n"
    "The options read and set the settings kept under CTL\\ with the form's checks:\n"
    "  --show [NAME...]         NAME=value lines, or one value: rqcfg --show REQPATH\n"
    "  --set NAME=VALUE...      as typed on the form: rqcfg --set OFFLINEDRV=d\n"
    "  --set -                  NAME=VALUE lines read: rqcfg --show | rqcfg --set -\n"
    "  --areas                  the product's areas, a line each: rqcfg --areas\n"
    "  --directories AREA       an area's directories: rqcfg --directories UTILS\n"
    "  --choose AREA DIRECTORY  the request directory, as F2: rqcfg --choose UTILS 2\n"
    "  --check                  the facility checked, nothing written: rqcfg --check\n"
    "  --dry-run                changes told, not made: rqcfg --choose U 2 --dry-run\n"
    "  --wait[=SECONDS]         for another rqcfg: rqcfg --wait=60 --choose UTILS 2\n"
    "  --dir DIRECTORY          that facility directory: rqcfg --dir /srv/rq --show\n"
    "  --json                   output and errors in JSON: rqcfg --areas --json\n"
    "  -h, --help               this text: rqcfg -h\n"
    "  -V, --version            the version: rqcfg -V\n"
    "Exit status: 0 done; 1 no settings yet, no such directory or no product; 2 a\n"
    "wrong argument or a value refused; 3 a table or file that fails; 4 another\n"
    "rqcfg holds the facility; 5 --check found a problem. See rqcfg(1).\n";

// ---- Arguments -------------------------------------------------------------------------

namespace {

std::string Unexpected(const std::string& argument) {
  return "unexpected argument \"" + argument + "\"";
}

// An option rather than an operand: "-x", "--x" ("-" alone is an operand).
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// The seconds of --wait=SECONDS: digits only, at most a day's worth of
// digits more than anyone waits; -2 when they are none.
int WaitSeconds(const std::string& text) {
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return -2;
  return std::stoi(text);
}

bool Writes(ScriptRequest::Action action) {
  return action == ScriptRequest::kSet || action == ScriptRequest::kChoose;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& arguments, ScriptRequest& request,
                    std::string& problem) {
  request = ScriptRequest{};
  problem.clear();
  if (arguments.empty()) return true;
  // --help and --version stand alone.
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h" || first == "--version" || first == "-V") {
    if (arguments.size() > 1) {
      problem = Unexpected(arguments[1]);
      return false;
    }
    request.action = first == "--help" || first == "-h" ? ScriptRequest::kHelp : ScriptRequest::kVersion;
    return true;
  }
  bool has_directory = false;
  const std::size_t count = arguments.size();
  auto operand = [&](std::size_t i) { return i < count && !IsOption(arguments[i]); };
  // An area or a directory: anything but a long option, so that "-1" is
  // told to be no number of the list.
  auto name_operand = [&](std::size_t i) { return i < count && !arguments[i].starts_with("--"); };
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& argument = arguments[i];
    const bool action = argument == "--show" || argument == "--set" || argument == "--areas" ||
                        argument == "--directories" || argument == "--choose" || argument == "--check";
    if (action && request.action != ScriptRequest::kNone) {
      problem = Unexpected(argument);
      return false;
    }
    if (argument == "--dir" || argument.starts_with("--dir=")) {
      if (has_directory) {
        problem = Unexpected(argument);
        return false;
      }
      if (argument == "--dir") {
        if (i + 1 >= count) {
          problem = "--dir needs a DIRECTORY";
          return false;
        }
        request.directory = arguments[++i];
      } else {
        request.directory = argument.substr(6);
      }
      if (request.directory.empty()) {
        problem = "--dir needs a DIRECTORY";
        return false;
      }
      has_directory = true;
    } else if (argument == "--json" || argument == "--dry-run") {
      bool& flag = argument == "--json" ? request.json : request.dry_run;
      if (flag) {
        problem = Unexpected(argument);
        return false;
      }
      flag = true;
    } else if (argument == "--wait" || argument.starts_with("--wait=")) {
      if (request.wait) {
        problem = Unexpected(argument);
        return false;
      }
      request.wait = true;
      if (argument != "--wait" && (request.wait_seconds = WaitSeconds(argument.substr(7))) < 0) {
        problem = "--wait=SECONDS needs a whole number of seconds";
        return false;
      }
    } else if (argument == "--show") {
      request.action = ScriptRequest::kShow;
      while (operand(i + 1)) {
        if (arguments[++i].empty()) {
          problem = "--show needs setting names, not an empty one";
          return false;
        }
        request.names.push_back(arguments[i]);
      }
    } else if (argument == "--set") {
      request.action = ScriptRequest::kSet;
      while (operand(i + 1)) {
        const std::string& assignment = arguments[++i];
        if (assignment == "-") {
          if (std::count(request.assignments.begin(), request.assignments.end(), "-") != 0) {
            problem = Unexpected(assignment);
            return false;
          }
        } else if (assignment.find('=') == std::string::npos) {
          problem = "\"" + assignment + "\" is not NAME=VALUE";
          return false;
        }
        request.assignments.push_back(assignment);
      }
      if (request.assignments.empty()) {
        problem = "--set needs NAME=VALUE (or -, for lines of standard input)";
        return false;
      }
    } else if (argument == "--areas" || argument == "--check") {
      request.action = argument == "--areas" ? ScriptRequest::kAreas : ScriptRequest::kCheck;
    } else if (argument == "--directories") {
      request.action = ScriptRequest::kDirectories;
      if (!name_operand(i + 1)) {
        problem = "--directories needs an AREA";
        return false;
      }
      request.area = arguments[++i];
    } else if (argument == "--choose") {
      request.action = ScriptRequest::kChoose;
      if (!name_operand(i + 1) || !name_operand(i + 2)) {
        problem = "--choose needs an AREA and a DIRECTORY";
        return false;
      }
      request.area = arguments[++i];
      request.entry = arguments[++i];
    } else {
      problem = Unexpected(argument);
      return false;
    }
  }
  if (request.action == ScriptRequest::kNone) {
    problem = has_directory || request.json
                  ? "--dir and --json go with --show, --set, --areas, --directories, --choose or --check"
                  : "--wait and --dry-run go with --set or --choose";
    return false;
  }
  if ((request.wait || request.dry_run) && !Writes(request.action)) {
    problem = request.wait ? "--wait goes with --set or --choose" : "--dry-run goes with --set or --choose";
    return false;
  }
  return true;
}

bool AsksForJson(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
}

std::string ArgumentErrorObject(const std::string& problem) {
  script::failure = script::Failure{};
  script::failure.message = problem;
  return script::ErrorObject(kScriptRefused);
}

namespace script {

// ---- The facility's tables --------------------------------------------------------------

namespace {

// How often a wait for the lock asks again.
constexpr unsigned kLockPoll = 50;

// A note on standard error that is no failure.
void Note(const std::string& text) {
  const std::string line = "rqcfg: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), err_stream);
}

}  // namespace

bool HoldLock(const ScriptRequest& request, int& status) {
  std::string problem;
  // A wait of SECONDS asks once more after it ran out.
  long polls = request.wait_seconds < 0 ? -1 : request.wait_seconds * 1000L / kLockPoll;
  for (;;) {
    switch (platform::LockWorkingDirectory(problem)) {
      case platform::DirectoryLock::kTaken: return true;
      case platform::DirectoryLock::kHeld:
        if (request.wait && polls != 0) {
          if (polls > 0) --polls;
          platform::Delay(kLockPoll);  // a termination signal ends the wait
          continue;
        }
        Say(request.wait ? "another rqcfg still held the facility after " + std::to_string(request.wait_seconds) +
                               (request.wait_seconds == 1 ? " second" : " seconds") + ": nothing written"
                         : "another rqcfg is already running in this directory");
        status = kScriptBusy;
        return false;
      case platform::DirectoryLock::kFailed:
        Say("cannot lock the facility directory " + MessageToLocale(platform::FullPath(".")) +
            " against another rqcfg (" + problem + "): nothing written");
        failure.file = MessageToLocale(platform::FullPath("."));
        status = kScriptNotThere;
        return false;
    }
  }
}

bool LookUpSettings(bool& there) {
  if (const int code = platform::LookUpFile("CTL\\_GSET.DBF", there)) {
    errors::RaiseError(static_cast<uint16_t>(code),
                       "Failure to look up " + platform::FullPath("CTL\\_GSET.DBF") + " [FileExists]");
    return false;
  }
  return true;
}

bool ReadSettings(bool& has_record) {
  table::USE("CTL\\_GSET.DBF", &settings_record, sizeof settings_record);
  if (Failed()) return false;
  has_record = table::RecCount() > 0;
  table::USE("", nullptr, 0);
  return !Failed();
}

namespace {

// The first run's directories and tables, as an interactive first run makes
// them, without its boxes and pauses: their default records, not what the
// run was given.
bool MakeControlFiles() {
  if (!WorkingDirectoryThere()) return false;
  settings_record = SettingsRecord{};
  InitDirectories();
  if (Failed()) return false;
  InitControlFiles();
  return !Failed();
}

// The record written over the stored one (appended to a table without
// one), and forced to disk with the table's header; the table closed. With
// a dry run only the write's check.
int WriteRecord(const SettingsRecord& wanted, bool dry_run) {
  table::USE("CTL\\_GSET.DBF", &settings_record, sizeof settings_record);
  if (Failed()) return TableFailure();
  for (int i = 0; i < kSettings; ++i) SetSettingOf(settings_record, i, SettingOf(wanted, i));
  if (const int code = table::WriteCheck(); code != 0) {
    table::USE("", nullptr, 0);
    errors::ClearError();
    Say(std::string("the settings cannot be written: CTL\\_GSET.DBF ") + WriteCheckReason(code));
    failure.error = code;
    failure.file = MessageToLocale(platform::FullPath("CTL\\_GSET.DBF"));
    return kScriptFailed;
  }
  if (!dry_run) {
    if (table::RecCount() == 0) {
      table::Append();
    } else {
      table::Replace();
    }
    if (!Failed()) table::Commit();
    if (Failed()) return TableFailure();
  }
  table::USE("", nullptr, 0);
  if (Failed()) return TableFailure();
  return kScriptDone;
}

// Where a dry run's control files would be made: the facility directory
// must let them be.
int CheckMakeable() {
  if (!WorkingDirectoryThere()) return TableFailure();
  if (const int code = platform::CheckWritable(".")) {
    errors::RaiseError(static_cast<uint16_t>(code),
                       "Error creating directory CTL\\ in " + platform::FullPath(".") + ". [MakeDir]");
    return TableFailure();
  }
  return kScriptDone;
}

}  // namespace

int WriteSettings(const ScriptRequest& request, const SettingsRecord& stored, bool stored_there,
                  const SettingsRecord& wanted) {
  bool complete = false;
  if (!ControlFilesComplete(complete)) return TableFailure();
  const bool record_differs = !stored_there || !SameSettings(stored, wanted);
  const bool changed = !complete || record_differs;
  bool table_there = false;
  if (!LookUpSettings(table_there)) return TableFailure();
  if (request.dry_run) {
    // Every check of the write, nothing made or written.
    if (const int status = table_there ? WriteRecord(wanted, true) : CheckMakeable(); status != kScriptDone)
      return status;
  } else {
    if (!complete && !MakeControlFiles()) return TableFailure();
    // A first run's table holds the default record now.
    if (!table_there && SameSettings(DefaultSettings(), wanted)) {
      // nothing more to write
    } else if (record_differs) {
      if (const int status = WriteRecord(wanted, false); status != kScriptDone) return status;
    }
  }
  if (request.json) {
    Print(std::string("{\"changed\": ") + (changed ? "true" : "false") + ", \"settings\": " +
          SettingsObject(wanted) + "}\n");
  } else if (request.dry_run) {
    if (!complete) Note("dry run: the control files would be made");
    for (int i = 0; i < kSettings; ++i) {
      const std::string value = core::RTrim(SettingOf(wanted, i));
      if (!stored_there || value != core::RTrim(SettingOf(stored, i)))
        Print(std::string(kSettingNames[i]) + "=" + ToLocale(value) + "\n");
    }
  }
  return kScriptDone;
}

// ---- --show ---------------------------------------------------------------------------

namespace {

// The settings that names name, in their order; all six for none. False,
// the refusal said, for a name that is none or one named twice.
bool NamedSettings(const std::vector<std::string>& names, std::vector<int>& indices) {
  indices.clear();
  for (const std::string& name : names) {
    const int index = SettingIndex(name);
    if (index < 0) {
      NoSuchSetting(name);
      return false;
    }
    if (std::find(indices.begin(), indices.end(), index) != indices.end()) {
      Say(std::string(kSettingNames[index]) + " is named twice", kSettingNames[index]);
      return false;
    }
    indices.push_back(index);
  }
  if (names.empty())
    for (int i = 0; i < kSettings; ++i) indices.push_back(i);
  return true;
}

}  // namespace

int Show(const ScriptRequest& request) {
  std::vector<int> shown;
  if (!NamedSettings(request.names, shown)) return kScriptRefused;
  bool there = false, has_record = false;
  if (!LookUpSettings(there)) return TableFailure();
  if (!there) return NoSettingsYet();
  if (!ReadSettings(has_record)) return TableFailure();
  std::string text = request.json ? "{" : "";
  for (const int i : shown) {
    const std::string value = core::RTrim(SettingOf(settings_record, i));
    if (request.json) {
      if (text.size() > 1) text += ", ";
      text += JsonString(kSettingNames[i]) + ": " + JsonString(value);
    } else if (request.names.size() == 1) {
      text += ToLocale(value) + "\n";
    } else {
      text += std::string(kSettingNames[i]) + "=" + ToLocale(value) + "\n";
    }
  }
  Print(request.json ? text + "}\n" : text);
  return kScriptDone;
}

// ---- --set -----------------------------------------------------------------------------

namespace {

struct Assignment {
  int index;
  std::string value;  // as it is stored; as given for the settings --choose sets
};

// The text of an assignment in code page 437, or a refusal on standard error.
bool Cp437Value(const std::string& name, const std::string& typed, std::string& text) {
  switch (FromLocale(typed, text)) {
    case Conversion::kDone: return true;
    case Conversion::kMalformed: Say(name + ": the value is not text of the locale's character set", name); break;
    case Conversion::kNotInCodePage: Say(name + ": the value holds a character that code page 437 has not", name); break;
    case Conversion::kControl: Say(name + ": the value holds a character that cannot be typed on the form", name); break;
  }
  return false;
}

// The value of an assignment as the form would store it, or a refusal on
// standard error.
bool FormValue(int index, const std::string& name, const std::string& typed, std::string& value) {
  std::string text;
  if (!Cp437Value(name, typed, text)) return false;
  if (index >= kReqDFile) {
    value = text;  // compared with the stored value once it is read
    return true;
  }
  // The form's picture upper-cases every letter as it is typed.
  for (char& c : text) c = static_cast<char>(ui::UpperChar(static_cast<uint8_t>(c)));
  if (index == kOfflineDrv) {
    const std::string letter = core::Trim(text);
    if (letter.size() > 1 || (letter.size() == 1 && (letter[0] < 'A' || letter[0] > 'Z'))) {
      Say(name + ": the offline drive is one letter, A to Z", name);
      return false;
    }
    value = letter.empty() ? " " : letter;
    return true;
  }
  // The field holds 45 characters: a longer path cannot be typed into it.
  if (core::Trim(text).size() > kPathSettingWidth) {
    Say(name + ": a path has at most 45 characters", name);
    return false;
  }
  if (!CheckPath(text)) {
    Say(name + ": " + kPathRefusal, name);
    return false;
  }
  value = text;
  return true;
}

// The assignments of the command line, "-" replaced by the lines of
// standard input: one NAME=VALUE a line, blank lines and lines starting
// with "#" passed over, a line's closing carriage return dropped. False,
// the refusal said, for a line that is not NAME=VALUE.
bool GivenAssignments(const std::vector<std::string>& arguments, std::FILE* in, std::vector<std::string>& given) {
  for (const std::string& argument : arguments) {
    if (argument != "-") {
      given.push_back(argument);
      continue;
    }
    std::string line;
    int number = 0;
    for (int c = 0; c != EOF;) {
      c = std::fgetc(in);
      if (c != '\n' && c != EOF) {
        line += static_cast<char>(c);
        continue;
      }
      if (c == EOF && line.empty()) break;
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string trimmed = core::LTrim(line);
      if (!trimmed.empty() && trimmed[0] != '#') {
        if (line.find('=') == std::string::npos) {
          Say("line " + std::to_string(number) + " of standard input is not NAME=VALUE");
          return false;
        }
        given.push_back(line);
      }
      line.clear();
    }
    if (std::ferror(in)) {
      Say(std::string("cannot read standard input: ") + std::strerror(errno));
      return false;
    }
  }
  if (given.empty()) {
    Say("standard input holds no NAME=VALUE line: nothing to set");
    return false;
  }
  return true;
}

}  // namespace

int Set(const ScriptRequest& request, std::FILE* in) {
  std::vector<std::string> given;
  if (!GivenAssignments(request.assignments, in, given)) return kScriptRefused;
  std::vector<Assignment> values;
  bool refused = false;
  for (const std::string& assignment : given) {
    const std::size_t equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    const int index = SettingIndex(name);
    if (index < 0) {
      NoSuchSetting(name);
      refused = true;
      continue;
    }
    if (std::any_of(values.begin(), values.end(), [index](const Assignment& v) { return v.index == index; })) {
      Say(std::string(kSettingNames[index]) + " is given twice", kSettingNames[index]);
      refused = true;
      continue;
    }
    std::string value;
    if (!FormValue(index, kSettingNames[index], assignment.substr(equals + 1), value)) {
      refused = true;
      values.push_back({index, ""});  // named once all the same
      continue;
    }
    values.push_back({index, value});
  }
  if (refused) return kScriptRefused;
  int status = kScriptDone;
  if (!HoldLock(request, status)) return status;
  bool there = false, has_record = false;
  if (!LookUpSettings(there)) return TableFailure();
  if (there && !ReadSettings(has_record)) return TableFailure();
  const SettingsRecord stored = has_record ? settings_record : DefaultSettings();
  SettingsRecord wanted = stored;
  for (const Assignment& v : values) {
    if (v.index >= kReqDFile) {
      // The request directory is the product's: only what it holds already.
      if (core::RTrim(v.value) != core::RTrim(SettingOf(stored, v.index))) {
        Say(std::string(kSettingNames[v.index]) +
                " is taken from the product's directory: rqcfg --choose AREA DIRECTORY, as F2 on the form",
            kSettingNames[v.index]);
        refused = true;
      }
      continue;
    }
    SetSettingOf(wanted, v.index, v.value);
  }
  if (refused) return kScriptRefused;
  return WriteSettings(request, stored, has_record, wanted);
}

}  // namespace script

int RunScript(const ScriptRequest& request, std::FILE* out, std::FILE* err, std::FILE* in) {
  using namespace script;
  out_stream = out;
  err_stream = err;
  failure = Failure{};
  int status = kScriptRefused;
  if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) {
    Say("cannot use the facility directory \"" + request.directory + "\": " + std::strerror(errno));
    failure.file = request.directory;
    status = kScriptNotThere;
  } else {
    ResetProgram(StartStep::kTables, false);
    errors::SetTrapping(false);
    switch (request.action) {
      case ScriptRequest::kShow: status = Show(request); break;
      case ScriptRequest::kSet: status = Set(request, in); break;
      case ScriptRequest::kAreas: status = Areas(request); break;
      case ScriptRequest::kDirectories: status = Directories(request); break;
      case ScriptRequest::kChoose: status = Choose(request); break;
      case ScriptRequest::kCheck: status = Check(request); break;
      default: break;
    }
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Say("cannot write to standard output");
    if (status == kScriptDone) status = kScriptNotThere;
  }
  if (status != kScriptDone && request.json) {
    const std::string object = ErrorObject(status);
    std::fwrite(object.data(), 1, object.size(), err);
  }
  std::fflush(err);
  return status;
}

}  // namespace app
