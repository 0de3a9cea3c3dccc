// The command-line face: --show, --set, --areas, --directories and
// --choose. Each reads and writes the same tables as the form and the
// chooser, through their rules (the path check, the first run's control
// files, the product's table names, the choice of a directory), with error
// trapping off: a failure is a message on standard error and an exit
// status, never the fatal-error screen. Texts are code page 437 in the
// tables and the locale's character set outside.
#include "script.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "app_internal.h"
#include "core/core.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "rules.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app {

const char kUsage[] =
    "Usage: rqcfg                               the form, in a terminal of 80x25\n"
    "       rqcfg [--dir DIRECTORY] OPTION...   no terminal: the options below\n"
    "The configuration utility of the file-request facility. Started without an\n"
    "option in the facility's directory, it shows the form that edits the settings\n"
    "kept under CTL\\ there; the options read and set them with the form's checks.\n"
    "  --show [NAME]         NAME=value lines, or one value: rqcfg --show PROGPATH\n"
    "  --set NAME=VALUE...   PROGPATH, ULOGPATH or OFFLINEDRV, as on the form:\n"
    "                        rqcfg --set PROGPATH=/srv/korval OFFLINEDRV=d\n"
    "  --areas               the product's areas, a line each (number, name and\n"
    "                        description, tab-separated): rqcfg --areas\n"
    "  --directories AREA    an area's directories, AREA its number or name (number,\n"
    "                        disk name, path, description, file name):\n"
    "                        rqcfg --directories UTILS\n"
    "  --choose AREA NUMBER  the request directory, as F2: rqcfg --choose UTILS 2\n"
    "  --dir DIRECTORY       that facility directory: rqcfg --dir /srv/rq --show\n"
    "  --json                --show and the lists in JSON: rqcfg --areas --json\n"
    "  -h, --help            this text: rqcfg -h\n"
    "  -V, --version         the version: rqcfg -V\n"
    "Exit status: 0 done; 1 no settings yet, no such directory, no product, or\n"
    "another rqcfg running there; 2 a wrong argument or a value refused; 3 a table\n"
    "or file that fails. See rqcfg(1) for the screen, its keys and its files.\n";

// ---- Arguments -------------------------------------------------------------------------

namespace {

std::string Unexpected(const std::string& argument) {
  return "unexpected argument \"" + argument + "\"";
}

// An option rather than an operand: "-x", "--x" ("-" alone is an operand).
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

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
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& argument = arguments[i];
    const bool action = argument == "--show" || argument == "--set" || argument == "--areas" ||
                        argument == "--directories" || argument == "--choose";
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
    } else if (argument == "--json") {
      if (request.json) {
        problem = Unexpected(argument);
        return false;
      }
      request.json = true;
    } else if (argument == "--show") {
      request.action = ScriptRequest::kShow;
      if (operand(i + 1)) request.name = arguments[++i];
    } else if (argument == "--set") {
      request.action = ScriptRequest::kSet;
      while (operand(i + 1)) {
        const std::string& assignment = arguments[++i];
        if (assignment.find('=') == std::string::npos) {
          problem = "\"" + assignment + "\" is not NAME=VALUE";
          return false;
        }
        request.assignments.push_back(assignment);
      }
      if (request.assignments.empty()) {
        problem = "--set needs NAME=VALUE";
        return false;
      }
    } else if (argument == "--areas") {
      request.action = ScriptRequest::kAreas;
    } else if (argument == "--directories") {
      request.action = ScriptRequest::kDirectories;
      if (!operand(i + 1)) {
        problem = "--directories needs an AREA";
        return false;
      }
      request.area = arguments[++i];
    } else if (argument == "--choose") {
      request.action = ScriptRequest::kChoose;
      if (!operand(i + 1) || !operand(i + 2)) {
        problem = "--choose needs an AREA and a NUMBER";
        return false;
      }
      request.area = arguments[++i];
      request.number = arguments[++i];
    } else {
      problem = Unexpected(argument);
      return false;
    }
  }
  if (request.action == ScriptRequest::kNone) {
    problem = has_directory ? "--dir goes with --show, --set, --areas, --directories or --choose"
                            : "--json goes with --show, --areas or --directories";
    return false;
  }
  if (request.json && (request.action == ScriptRequest::kSet || request.action == ScriptRequest::kChoose)) {
    problem = "--json goes with --show, --areas or --directories";
    return false;
  }
  return true;
}

// ---- Texts -----------------------------------------------------------------------------

namespace {

// The locale's character set is UTF-8, or it is the C locale's ASCII, in
// which the texts beyond ASCII are written and read in UTF-8 all the same
// (as Python does there) rather than lost.
bool LocaleTakesUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

// Characters in the locale's character set; one it has not becomes "?".
std::string Encoded(const std::u32string& text) {
  const bool utf8 = LocaleTakesUtf8();
  std::string out;
  std::mbstate_t state{};
  for (const char32_t cp : text) {
    if (utf8) {
      core::AppendUtf8(out, cp);
      continue;
    }
    char bytes[MB_LEN_MAX];
    const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(cp), &state);
    if (n == static_cast<std::size_t>(-1)) {
      out += '?';
      state = std::mbstate_t{};
    } else {
      out.append(bytes, n);
    }
  }
  return out;
}

// Code page 437 text in the locale's character set: each byte as the glyph
// the screen shows for it.
std::string ToLocale(const std::string& text) {
  std::u32string glyphs;
  for (unsigned char ch : text) glyphs += platform::Cp437Glyph(ch);
  return Encoded(glyphs);
}

// A message of the table layer: code page 437 text (the names in the
// settings) and host paths, whose names are UTF-8 on disk; a sequence that
// is UTF-8 is taken as such, any other byte as its glyph.
std::string MessageToLocale(const std::string& message) {
  std::u32string text;
  for (std::size_t p = 0; p < message.size();) {
    char32_t cp = 0;
    const auto ch = static_cast<unsigned char>(message[p]);
    if (ch >= 0x80 && core::NextUtf8(message, p, cp)) {
      text += cp;
    } else {
      text += ch < 0x80 ? static_cast<char32_t>(ch) : platform::Cp437Glyph(ch);
      ++p;
    }
  }
  return Encoded(text);
}

enum class Conversion { kDone, kMalformed, kNotInCodePage, kControl };

// Text in the locale's character set back to code page 437. The glyphs of
// the control bytes (1 to 31, 127) are not taken, as the form takes none of
// them from the keyboard.
Conversion FromLocale(const std::string& text, std::string& cp437) {
  cp437.clear();
  const bool utf8 = LocaleTakesUtf8();
  std::mbstate_t state{};
  for (std::size_t p = 0; p < text.size();) {
    char32_t cp = 0;
    if (utf8) {
      if (!core::NextUtf8(text, p, cp)) return Conversion::kMalformed;
    } else {
      wchar_t wide = 0;
      const std::size_t n = std::mbrtowc(&wide, text.data() + p, text.size() - p, &state);
      if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2))
        return Conversion::kMalformed;
      p += n;
      cp = static_cast<char32_t>(wide);
    }
    const int byte = platform::Cp437Byte(cp);
    if (byte < 0) return Conversion::kNotInCodePage;
    if (byte < 0x20 || byte == 0x7F) return Conversion::kControl;
    cp437 += static_cast<char>(byte);
  }
  return Conversion::kDone;
}

// A JSON string of code page 437 text, in UTF-8.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    const char32_t cp = platform::Cp437Glyph(ch);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[cp >> 4];
      out += kHex[cp & 15];
    } else {
      core::AppendUtf8(out, cp);
    }
  }
  return out + "\"";
}

// ---- The run ---------------------------------------------------------------------------

std::FILE* out_stream = stdout;
std::FILE* err_stream = stderr;

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_stream); }

// A message on standard error, "rqcfg: " in front; text already in the
// locale's character set.
void Say(const std::string& text) {
  const std::string line = "rqcfg: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), err_stream);
}

// The failure the table layer reported, with its code's meaning; the
// layer's message names the operation and the file. Every table is closed.
int TableFailure() {
  const errors::Report report = errors::TakeReport();
  std::string message = report.message;
  std::erase(message, '\r');
  std::replace(message.begin(), message.end(), '\n', ' ');
  table::CloseAllAreas();
  errors::TakeReport();  // what the closing met is not said again
  const uint16_t code = report.code;
  Say("error " + std::to_string(code) + " (" + errors::StandardMessage(code) + "): " + MessageToLocale(message));
  return kScriptFailed;
}

bool Failed() { return errors::ErrorCode != 0; }

constexpr const char* kSettingNames[6] = {"PROGPATH", "ULOGPATH", "OFFLINEDRV",
                                          "REQDFILE", "REQDNAME", "REQPATH"};
constexpr int kProgPath = 0, kULogPath = 1, kOfflineDrv = 2, kReqDFile = 3, kReqDName = 4;  // 5 REQPATH

// The setting of a name in any case; -1 for none.
int SettingIndex(const std::string& name) {
  for (int i = 0; i < 6; ++i)
    if (core::SameIgnoringAsciiCase(name, kSettingNames[i])) return i;
  return -1;
}

std::string SettingValue(int index) {
  switch (index) {
    case kProgPath: return settings_record.progpath.Str();
    case kULogPath: return settings_record.ulogpath.Str();
    case kOfflineDrv: return settings_record.offlinedrv.Str();
    case kReqDFile: return settings_record.reqdfile.Str();
    case kReqDName: return settings_record.reqdname.Str();
    default: return settings_record.reqpath.Str();
  }
}

void SetSetting(int index, const std::string& value) {
  switch (index) {
    case kProgPath: settings_record.progpath = value; break;
    case kULogPath: settings_record.ulogpath = value; break;
    case kOfflineDrv: settings_record.offlinedrv = value; break;
    case kReqDFile: settings_record.reqdfile = value; break;
    case kReqDName: settings_record.reqdname = value; break;
    default: settings_record.reqpath = value; break;
  }
}

int NoSuchSetting(const std::string& name) {
  Say("no setting named \"" + name + "\"; the settings are PROGPATH, ULOGPATH, OFFLINEDRV, "
      "REQDFILE, REQDNAME and REQPATH");
  return kScriptRefused;
}

int NoSettingsYet() {
  Say("no settings yet in " + MessageToLocale(platform::FullPath(".")) +
      ": CTL\\_GSET.DBF is missing (rqcfg --set, --choose or a run of rqcfg makes it)");
  return kScriptNotThere;
}

bool HoldLock() {
  std::string problem;
  switch (platform::LockWorkingDirectory(problem)) {
    case platform::DirectoryLock::kTaken: return true;
    case platform::DirectoryLock::kHeld: Say("another rqcfg is already running in this directory"); break;
    case platform::DirectoryLock::kFailed:
      Say("cannot lock the facility directory " + MessageToLocale(platform::FullPath(".")) + " against another rqcfg (" +
          problem + "): nothing written");
      break;
  }
  return false;
}

// Whether CTL\_GSET.DBF is there: false, the failure reported as the table
// layer's are, when it cannot be looked up (it is then not missing).
bool LookUpSettings(bool& there) {
  if (const int code = platform::LookUpFile("CTL\\_GSET.DBF", there)) {
    errors::RaiseError(static_cast<uint16_t>(code),
                       "Failure to look up " + platform::FullPath("CTL\\_GSET.DBF") + " [FileExists]");
    return false;
  }
  return true;
}

// The settings record read from CTL\_GSET.DBF, the table closed again.
bool ReadSettings() {
  table::USE("CTL\\_GSET.DBF", &settings_record, sizeof settings_record);
  if (Failed()) return false;
  table::USE("", nullptr, 0);
  return !Failed();
}

// The first run's directories and tables, as an interactive first run makes
// them, without its boxes and pauses.
bool MakeControlFiles() {
  if (!WorkingDirectoryThere()) return false;
  InitDirectories();
  if (Failed()) return false;
  InitControlFiles();
  return !Failed();
}

// The settings record written back as YES on the form writes it, and forced
// to disk with the table's header; the table closed.
int WriteSettings(void (*change)(void*), void* context) {
  table::USE("CTL\\_GSET.DBF", &settings_record, sizeof settings_record);
  if (Failed()) return TableFailure();
  change(context);
  if (const int code = table::WriteCheck(); code != 0) {
    table::USE("", nullptr, 0);
    errors::ClearError();
    Say(std::string("the settings cannot be written: CTL\\_GSET.DBF ") + WriteCheckReason(code));
    return kScriptFailed;
  }
  if (table::RecCount() == 0) {
    table::Append();
  } else {
    table::Replace();
  }
  if (!Failed()) table::Commit();
  if (Failed()) return TableFailure();
  table::USE("", nullptr, 0);
  if (Failed()) return TableFailure();
  return kScriptDone;
}

// ---- --show ---------------------------------------------------------------------------

int Show(const ScriptRequest& request) {
  int only = -1;
  if (!request.name.empty() && (only = SettingIndex(request.name)) < 0) return NoSuchSetting(request.name);
  bool there = false;
  if (!LookUpSettings(there)) return TableFailure();
  if (!there) return NoSettingsYet();
  if (!ReadSettings()) return TableFailure();
  if (request.json) {
    std::string object = "{";
    for (int i = 0; i < 6; ++i) {
      if (only >= 0 && i != only) continue;
      if (object.size() > 1) object += ", ";
      object += JsonString(kSettingNames[i]) + ": " + JsonString(core::RTrim(SettingValue(i)));
    }
    Print(object + "}\n");
  } else if (only >= 0) {
    Print(ToLocale(core::RTrim(SettingValue(only))) + "\n");
  } else {
    for (int i = 0; i < 6; ++i)
      Print(std::string(kSettingNames[i]) + "=" + ToLocale(core::RTrim(SettingValue(i))) + "\n");
  }
  return kScriptDone;
}

// ---- --set -----------------------------------------------------------------------------

struct NewValue {
  int index;
  std::string value;  // as it is stored
};

// The value of an assignment as the form would store it, or a refusal on
// standard error.
bool FormValue(int index, const std::string& name, const std::string& typed, std::string& value) {
  std::string text;
  switch (FromLocale(typed, text)) {
    case Conversion::kDone: break;
    case Conversion::kMalformed:
      Say(name + ": the value is not text of the locale's character set");
      return false;
    case Conversion::kNotInCodePage:
      Say(name + ": the value holds a character that code page 437 has not");
      return false;
    case Conversion::kControl:
      Say(name + ": the value holds a character that cannot be typed on the form");
      return false;
  }
  // The form's picture upper-cases every letter as it is typed.
  for (char& c : text) c = static_cast<char>(ui::UpperChar(static_cast<uint8_t>(c)));
  if (index == kOfflineDrv) {
    const std::string letter = core::Trim(text);
    if (letter.size() > 1 || (letter.size() == 1 && (letter[0] < 'A' || letter[0] > 'Z'))) {
      Say(name + ": the offline drive is one letter, A to Z");
      return false;
    }
    value = letter.empty() ? " " : letter;
    return true;
  }
  // The field holds 45 characters: a longer path cannot be typed into it.
  if (core::Trim(text).size() > kPathSettingWidth) {
    Say(name + ": a path has at most 45 characters");
    return false;
  }
  if (!CheckPath(text)) {
    Say(name + ": " + kPathRefusal);
    return false;
  }
  value = text;
  return true;
}

void ApplyValues(void* context) {
  for (const NewValue& v : *static_cast<std::vector<NewValue>*>(context)) SetSetting(v.index, v.value);
}

int Set(const ScriptRequest& request) {
  std::vector<NewValue> values;
  bool refused = false;
  for (const std::string& assignment : request.assignments) {
    const std::size_t equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    const int index = SettingIndex(name);
    if (index < 0) {
      NoSuchSetting(name);
      refused = true;
      continue;
    }
    if (index >= kReqDFile) {
      Say(std::string(kSettingNames[index]) +
          " is taken from the product's directory: rqcfg --choose AREA NUMBER, as F2 on the form");
      refused = true;
      continue;
    }
    std::string value;
    if (!FormValue(index, kSettingNames[index], assignment.substr(equals + 1), value)) {
      refused = true;
      continue;
    }
    values.push_back({index, value});
  }
  if (refused) return kScriptRefused;
  if (!HoldLock()) return kScriptNotThere;
  if (!MakeControlFiles()) return TableFailure();
  return WriteSettings(ApplyValues, &values);
}

// ---- The product: --areas, --directories, --choose ---------------------------------------

// The product check of the chooser, on the settings read.
int CheckProduct() {
  if (!ProductPresent()) {
    if (Failed()) return TableFailure();
    const std::string path = ProductPath();
    Say("no KORADMIN.EXE in the product's directory " +
        (path.empty() ? std::string("(PROGPATH is blank: the working directory)") : "\"" + ToLocale(path) + "\"") +
        "; set PROGPATH");
    return kScriptNotThere;
  }
  if (ProductPathHasQuote()) {
    Say("PROGPATH may not contain a double quote");
    return kScriptRefused;
  }
  return kScriptDone;
}

// The settings read for the product's directory: a blank one when there
// are no settings yet and missing is allowed (as a first run has).
int ReadProductSettings(bool missing_allowed) {
  bool there = false;
  if (!LookUpSettings(there)) return TableFailure();
  if (!there) {
    if (!missing_allowed) return NoSettingsYet();
    settings_record = SettingsRecord{};
  } else if (!ReadSettings()) {
    return TableFailure();
  }
  return CheckProduct();
}

// A number of a list: digits only, 1 to count; 0 when it is none.
int32_t ListNumber(const std::string& text, int32_t count) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int32_t n = static_cast<int32_t>(std::stol(text));
  return n >= 1 && n <= count ? n : 0;
}

// The description of an area: the area table's first character field after
// the name whose name holds DESC, else its first character field after the
// name; none when it has neither. Its place in the raw record.
struct RawField {
  uint16_t offset = 0;
  uint8_t width = 0;
};
RawField DescriptionField(const table::DbfFile& dbf) {
  RawField first, named;
  for (std::size_t i = 1; i < dbf.fields.size(); ++i) {
    const table::FieldDef& f = dbf.fields[i];
    if (f.type != 'C') continue;
    if (first.width == 0) first = {f.offset, f.width};
    if (named.width == 0 && f.name.find("DESC") != std::string::npos) named = {f.offset, f.width};
  }
  return named.width != 0 ? named : first;
}

int Areas(const ScriptRequest& request) {
  if (const int status = ReadProductSettings(false); status != kScriptDone) return status;
  table::Select(0);
  UseAreaTable();
  if (Failed()) return TableFailure();
  const int32_t count = table::RecCount();
  // The descriptions, which the chooser does not show, from the table's own
  // field list.
  table::DbfFile descriptions;
  descriptions.file_name = table::DbfName();
  table::OpenDbf(descriptions);
  if (Failed()) return TableFailure();
  const RawField field = DescriptionField(descriptions);
  std::string text = request.json ? "[" : "";
  for (int32_t n = 1; n <= count; ++n) {
    table::Go(n);
    if (!Failed()) table::GetDbfRecord(descriptions, n);
    if (Failed()) {
      table::CloseDbf(descriptions);
      return TableFailure();
    }
    const std::string name = core::RTrim(AreaName());
    std::string description;
    if (field.width != 0 && field.offset + field.width <= descriptions.record.size())
      description.assign(reinterpret_cast<const char*>(descriptions.record.data()) + field.offset, field.width);
    description = core::RTrim(description);
    if (request.json) {
      if (n > 1) text += ", ";
      text += "{\"number\": " + std::to_string(n) + ", \"name\": " + JsonString(name) +
              ", \"description\": " + JsonString(description) + "}";
    } else {
      text += std::to_string(n) + "\t" + ToLocale(name) + "\t" + ToLocale(description) + "\n";
    }
  }
  table::CloseDbf(descriptions);
  table::USE("", nullptr, 0);
  if (Failed()) return TableFailure();
  Print(request.json ? text + "]\n" : text);
  return kScriptDone;
}

// The area given by its number or its name (either case, surrounding blanks
// ignored) made the current record of the open area table; then its
// directory table opened in the next free work area. A refusal on standard
// error otherwise.
int OpenArea(const std::string& given, std::string& area_name) {
  const int32_t count = table::RecCount();
  int32_t found = 0;
  if (!given.empty() && given.find_first_not_of("0123456789") == std::string::npos) {
    found = ListNumber(given, count);
    if (found == 0) {
      Say("the product has no area " + given + " (it has " + std::to_string(count) + ")");
      return kScriptRefused;
    }
  } else {
    std::string wanted;
    if (FromLocale(given, wanted) != Conversion::kDone) {
      Say("the product has no area named \"" + given + "\"");
      return kScriptRefused;
    }
    wanted = ui::UpperString(core::Trim(wanted));
    for (int32_t n = 1; n <= count && found == 0; ++n) {
      table::Go(n);
      if (Failed()) return TableFailure();
      if (ui::UpperString(core::Trim(AreaName())) == wanted) found = n;
    }
    if (found == 0) {
      Say("the product has no area named \"" + given + "\"");
      return kScriptRefused;
    }
  }
  table::Go(found);
  if (Failed()) return TableFailure();
  // As the chooser names it: the list's upper-cased text, its first word.
  const std::string listed = ui::UpperString(AreaName());
  area_name = core::Trim(listed);
  const std::string word = AreaWord(listed);
  if (!SafeAreaWord(word)) {
    Say("the area name \"" + ToLocale(area_name) + "\" cannot name a table of the product");
    return kScriptRefused;
  }
  table::Select(0);
  UseDirectoryTable(word);
  if (Failed()) return TableFailure();
  return kScriptDone;
}

// The product's area table opened in a free work area, then the area's
// directory table in the next one, as the chooser has them.
int OpenProductArea(const std::string& given, std::string& area_name) {
  table::Select(0);
  UseAreaTable();
  if (Failed()) return TableFailure();
  const int status = OpenArea(given, area_name);
  if (status != kScriptDone && status != kScriptFailed) table::CloseAllAreas();
  return status;
}

std::string DirectoryText(int32_t n, bool json) {
  const std::string disk = core::RTrim(directory_record.disk.Str());
  const std::string path = core::RTrim(directory_record.path.Str());
  const std::string description = core::RTrim(directory_record.description.Str());
  const std::string file = core::RTrim(directory_record.file_name.Str());
  if (json)
    return "{\"number\": " + std::to_string(n) + ", \"disk_name\": " + JsonString(disk) +
           ", \"path\": " + JsonString(path) + ", \"description\": " + JsonString(description) +
           ", \"file_name\": " + JsonString(file) + "}";
  return std::to_string(n) + "\t" + ToLocale(disk) + "\t" + ToLocale(path) + "\t" + ToLocale(description) +
         "\t" + ToLocale(file) + "\n";
}

int Directories(const ScriptRequest& request) {
  if (const int status = ReadProductSettings(false); status != kScriptDone) return status;
  std::string area_name;
  if (const int status = OpenProductArea(request.area, area_name); status != kScriptDone) return status;
  const int32_t count = table::RecCount();
  std::string text = request.json ? "[" : "";
  for (int32_t n = 1; n <= count; ++n) {
    table::Go(n);
    if (Failed()) return TableFailure();
    if (request.json && n > 1) text += ", ";
    text += DirectoryText(n, request.json);
  }
  table::CloseAllAreas();
  if (Failed()) return TableFailure();
  Print(request.json ? text + "]\n" : text);
  return kScriptDone;
}

struct Choice {
  std::string file, disk, path;
};

void ApplyChoice(void* context) {
  const Choice& choice = *static_cast<Choice*>(context);
  settings_record.reqdfile = choice.file;
  settings_record.reqdname = choice.disk;
  settings_record.reqpath = choice.path;
}

int Choose(const ScriptRequest& request) {
  if (!HoldLock()) return kScriptNotThere;
  // Before any file is made: a first run's blank settings name the product
  // in the working directory.
  if (const int status = ReadProductSettings(true); status != kScriptDone) return status;
  std::string area_name;
  if (const int status = OpenProductArea(request.area, area_name); status != kScriptDone) return status;
  const int32_t count = table::RecCount();
  const int32_t n = ListNumber(request.number, count);
  if (n == 0) {
    table::CloseAllAreas();
    Say("the area " + ToLocale(area_name) + " has no directory " + request.number + " (it has " +
        std::to_string(count) + ")");
    return kScriptRefused;
  }
  table::Go(n);
  if (Failed()) return TableFailure();
  const bool taken = TakeDirectory();
  Choice choice{settings_record.reqdfile.Str(), settings_record.reqdname.Str(), settings_record.reqpath.Str()};
  table::CloseAllAreas();
  if (Failed()) return TableFailure();
  if (!taken) {
    Say("directory " + std::to_string(n) + " of the area " + ToLocale(area_name) +
        " has no file name and cannot be chosen");
    return kScriptRefused;
  }
  if (!MakeControlFiles()) return TableFailure();
  return WriteSettings(ApplyChoice, &choice);
}

}  // namespace

int RunScript(const ScriptRequest& request, std::FILE* out, std::FILE* err) {
  out_stream = out;
  err_stream = err;
  if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) {
    Say("cannot use the facility directory \"" + request.directory + "\": " + std::strerror(errno));
    return kScriptNotThere;
  }
  ResetProgram(StartStep::kTables, false);
  errors::SetTrapping(false);
  int status = kScriptRefused;
  switch (request.action) {
    case ScriptRequest::kShow: status = Show(request); break;
    case ScriptRequest::kSet: status = Set(request); break;
    case ScriptRequest::kAreas: status = Areas(request); break;
    case ScriptRequest::kDirectories: status = Directories(request); break;
    case ScriptRequest::kChoose: status = Choose(request); break;
    default: break;
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Say("cannot write to standard output");
    if (status == kScriptDone) status = kScriptNotThere;
  }
  std::fflush(err);
  return status;
}

}  // namespace app
