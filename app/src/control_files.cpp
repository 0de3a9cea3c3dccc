// The control files: HELP\ and CTL\ made when missing, the help file moved
// into HELP\, and the version and settings tables created with their
// default records. Each file is made whole under a staging name beside it
// and renamed into place, and everything made is forced to disk, its
// directory entry included, before it counts as made.
#include <cstring>
#include <string>
#include <utility>

#include "app_internal.h"
#include "core/core.h"
#include "core/glyphs.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "rules.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app {

VersionRecord version_record{};
SettingsRecord settings_record{};
table::FieldDef field_defs[kMaxFieldDefs];
uint8_t field_def_count = 0;
bool InitOnScreen = true;

namespace {

// The working descriptor handed to CreateDbf.
table::DbfFile create_descriptor;

constexpr unsigned kInitPause = 600;  // milliseconds each message stays

// The INITIALIZE box of an item about to be made, and its pause after it.
void ShowInitStep(const std::string& text) {
  if (InitOnScreen) ShowInitMessage(text);
}
void InitPause() {
  if (InitOnScreen) platform::Delay(kInitPause);
}

}  // namespace

void ClearFieldDefs() {
  for (table::FieldDef& def : field_defs) def = table::FieldDef();
  field_def_count = 0;
}

void AddFieldDef(const std::string& name, char type, uint8_t width, uint8_t decimals) {
  ++field_def_count;
  table::FieldDef& def = field_defs[field_def_count - 1];
  def.name = name.substr(0, 10);
  def.type = type;
  def.width = width;
  def.decimals = decimals;
}

void DefineVersionFields() {
  ClearFieldDefs();
  AddFieldDef("NUM", 'N', 5, 2);
}

void DefineSettingsFields() {
  ClearFieldDefs();
  AddFieldDef("PROGPATH", 'C', 45, 0);
  AddFieldDef("ULOGPATH", 'C', 45, 0);
  AddFieldDef("OFFLINEDRV", 'C', 1, 0);
  AddFieldDef("REQDFILE", 'C', 8, 0);
  AddFieldDef("REQDNAME", 'C', 12, 0);
  AddFieldDef("REQPATH", 'C', 45, 0);
}

void CreateVersionTable(const std::string& file_name) {
  DefineVersionFields();
  table::CreateDbf(create_descriptor, file_name, field_def_count, field_defs);
}

void CreateSettingsTable(const std::string& file_name) {
  DefineSettingsFields();
  table::CreateDbf(create_descriptor, file_name, field_def_count, field_defs);
}

void ShowInitMessage(const std::string& text) {
  ui::DrawBox(10, 17, 70, 21, 130, core::glyph::Titled("INITIALIZE"));
  ui::SayAt(13, 19, text);
}

namespace {

// A failed step of the first run: the DOS code and the operation that
// failed, for the report's brackets.
struct Failure {
  int code = 0;
  std::string operation;
};

// Makes the directory of path (ending in a backslash) after its INITIALIZE
// message. The directory counts as made once its entry in the facility
// directory is on disk, so that nothing made in it is on disk without it.
Failure MakeControlDir(const std::string& path, const std::string& message) {
  ShowInitStep(message);
  Failure failure;
  if (int code = platform::MakeDirectory(path.substr(0, path.size() - 1))) {
    failure = {code, "MakeDir"};
  } else if (int forced = platform::CommitDirectory(".")) {
    failure = {forced, "CommitDirectory(.)"};
  }
  InitPause();
  return failure;
}

void ReportDirFailure(const std::string& path, const Failure& failure) {
  errors::RaiseError(static_cast<uint16_t>(failure.code),
                     "Error creating directory " + path + ". [" + failure.operation + "]");
}

// The directory named by path (ending in a backslash) is there as an
// ordinary entry but is no directory.
bool NotADirectory(const std::string& path) {
  uint8_t attributes = 0;
  return platform::GetFileAttributes(path.substr(0, path.size() - 1), attributes) == 0 &&
         !(attributes & platform::kAttrDirectory);
}

// A look-up's code: true when it was answered; a failure to look (an I/O
// error, no permission, no descriptor left) is reported with the name, and
// nothing is taken for missing because of it.
bool LookedUp(int code, const std::string& name, const char* test) {
  if (code == 0) return true;
  errors::RaiseError(static_cast<uint16_t>(code),
                     "Failure to look up " + platform::FullPath(name) + " [" + test + "]");
  return false;
}

// A control table is missing only when no entry of its name is there: a
// symbolic link whose target is gone is not missing, and nothing is made
// through it. False, the failure reported, when it cannot be looked up.
bool TableMissing(const std::string& name, bool& missing) {
  bool file = false, entry = false;
  if (!LookedUp(platform::LookUpFile(name, file), name, "FileExists")) return false;
  if (!file && !LookedUp(platform::LookUpEntry(name, entry), name, "EntryExists")) return false;
  missing = !file && !entry;
  return true;
}

// A control table: its name, the staging name it is built under (beside it
// in CTL, with the DOS extension of a temporary file, so that no table or
// file of the program or the product has it, and nothing takes it for a
// table), its INITIALIZE message, and how it is created and filled.
struct ControlTable {
  const char* name;
  const char* staging;
  const char* message;
  void (*create)(const std::string& file_name);
  void* record;
  uint16_t size;
  void (*set_defaults)();
};

// A name's last component, where staging and table names differ.
std::string BaseName(const std::string& name) {
  const std::size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The report of a step on the staging file, told of the table: the operator
// is making the table, and the staging name means nothing to a later start.
// The staging file's name stands in the message as given (CreateDbf) or as
// a full path (USE, Append and the close).
std::string AsTableMessage(const ControlTable& control, std::string message) {
  const std::string staging = core::AsciiUpper(BaseName(control.staging));
  const std::string name = BaseName(control.name);
  for (std::size_t at = core::AsciiUpper(message).find(staging); at != std::string::npos;
       at = core::AsciiUpper(message).find(staging, at + name.size()))
    message.replace(at, staging.size(), name);
  return message;
}

// Makes a control table with its one default record, whole or not at all,
// whatever ends the process: the table is built under its staging name
// (created, opened, its record appended), forced to disk and closed, and
// only then renamed to its name, which is one step; the directory then is
// forced to disk. A staging file that a run cut short left is removed
// first and never read. When a step fails (a full disk, an I/O error) the
// staging file goes again and the failure is reported; the table's name
// has not been touched.
void MakeControlTable(const ControlTable& control) {
  if (int code = platform::DeleteFile(control.staging); code != 0 && code != 2 && code != 3) {
    errors::RaiseError(static_cast<uint16_t>(code), std::string("Error erasing ") +
                                                        control.staging + " [DeleteFile]");
    return;
  }
  bool created = false;
  errors::Report report = errors::Untrapped([&] {
    control.create(control.staging);
    created = errors::ErrorCode == 0;
    if (created) table::USE(control.staging, control.record, control.size);
    if (errors::ErrorCode == 0) {
      control.set_defaults();
      table::Append();
    }
    // The header's count and the end-of-file byte are written, and
    // everything is forced to disk, before the table gets its name.
    if (errors::ErrorCode == 0) table::Commit();
  });
  errors::Report closing = errors::Untrapped([] { table::USE("", nullptr, 0); });
  if (report.code == 0) report = std::move(closing);
  if (report.code != 0) {
    if (created) platform::DeleteFile(control.staging);
    errors::RaiseError(report.code, AsTableMessage(control, report.message));
    return;
  }
  const std::string writing = std::string("Error writing ") + control.name + ". [";
  if (int code = platform::RenameFile(control.staging, control.name)) {
    platform::DeleteFile(control.staging);
    errors::RaiseError(static_cast<uint16_t>(code), writing + "RenameFile(" + control.staging +
                                                        "," + control.name + ")]");
    return;
  }
  if (int code = platform::CommitDirectory("CTL"))
    errors::RaiseError(static_cast<uint16_t>(code), writing + "CommitDirectory(CTL)]");
}

void SetVersionDefaults() { version_record.num = table::Real48{{129, 0, 0, 0, 0, 0}}; }
void SetSettingsDefaults() { settings_record.ulogpath = "C:\\VAZU\\"; }

}  // namespace

SettingsRecord DefaultSettings() {
  SettingsRecord record{};
  record.ulogpath = "C:\\VAZU\\";
  return record;
}

bool ControlFilesComplete(bool& complete) {
  complete = false;
  bool there = false;
  for (const char* dir : {"HELP\\", "CTL\\"}) {
    if (!LookedUp(platform::LookUpDir(dir, there), dir, "DirExists")) return false;
    if (!there) return true;
  }
  if (!LookedUp(platform::LookUpFile("RQC.HLP", there), "RQC.HLP", "FileExists")) return false;
  if (there) return true;
  for (const char* name : {"CTL\\_VER.DBF", "CTL\\_GSET.DBF"}) {
    bool missing = false;
    if (!TableMissing(name, missing)) return false;
    if (missing) return true;
  }
  complete = true;
  return true;
}

bool WorkingDirectoryThere() {
  if (platform::WorkingDirectoryExists()) return true;
  errors::RaiseError(3, "The working directory no longer exists. [LoadAndInitialize]");
  return false;
}

void InitDirectories() {
  // HELP\ holds only the help file: a HELP\ that cannot be made matters only
  // when there is a help file to move into it.
  Failure help;
  bool there = false;
  if (!LookedUp(platform::LookUpDir("HELP\\", there), "HELP\\", "DirExists")) return;
  if (!there) help = MakeControlDir("HELP\\", "Creating HELP directory...");
  if (!LookedUp(platform::LookUpFile("RQC.HLP", there), "RQC.HLP", "FileExists")) return;
  if (there) {
    if (help.code != 0) {
      ReportDirFailure("HELP\\", help);
      return;
    }
    // The copy is whole and on disk, under its name in HELP\, before the
    // file itself goes: at every moment one of the two is there whole.
    // Only a file that reached HELP\ may go: a failed copy keeps it.
    table::CopyFileWhole("RQC.HLP", "HELP\\RQC.HLP", "HELP\\RQC.$$$");
    if (errors::ErrorCode == 0) table::EraseFiles("RQC.HLP");
    if (errors::ErrorCode == 0) {
      if (int code = platform::CommitDirectory("."))
        errors::RaiseError(static_cast<uint16_t>(code),
                           "Error erasing RQC.HLP [CommitDirectory(.)]");
    }
  }
  // CTL\ holds the tables: the real reason it cannot hold them is reported
  // here, not as a table that could not be written.
  if (!LookedUp(platform::LookUpDir("CTL\\", there), "CTL\\", "DirExists")) return;
  if (!there) {
    const Failure ctl = MakeControlDir("CTL\\", "Creating CTL directory...");
    if (ctl.code != 0) ReportDirFailure("CTL\\", ctl);
  } else if (NotADirectory("CTL\\")) {
    errors::RaiseError(3, "CTL is not a directory. [InitDirectories]");
  }
}

void InitControlFiles() {
  static const ControlTable kTables[] = {
      {"CTL\\_VER.DBF", "CTL\\_VER.$$$", "Creating _VER.DBF...",
       CreateVersionTable, &version_record, sizeof version_record, SetVersionDefaults},
      {"CTL\\_GSET.DBF", "CTL\\_GSET.$$$", "Creating _GSET.DBF...",
       CreateSettingsTable, &settings_record, sizeof settings_record, SetSettingsDefaults},
  };
  // The version table always before the settings table.
  for (const ControlTable& control : kTables) {
    bool missing = false;
    if (!TableMissing(control.name, missing)) return;
    if (!missing) continue;
    ShowInitStep(control.message);
    MakeControlTable(control);
    InitPause();
    // With trapping off a failure returns here: the next table's steps
    // would clear it.
    if (errors::ErrorCode != 0) return;
  }
}

}  // namespace app
