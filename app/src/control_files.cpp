// The control files: HELP\ and CTL\ made when missing, the help file moved
// into HELP\, and the version and settings tables created with their
// default records.
#include <cstring>
#include <string>
#include <utility>

#include "app_internal.h"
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

void CreateVersionTable() {
  ClearFieldDefs();
  AddFieldDef("NUM", 'N', 5, 2);
  table::CreateDbf(create_descriptor, "CTL\\_VER.DBF", field_def_count, field_defs);
}

void CreateSettingsTable() {
  ClearFieldDefs();
  AddFieldDef("PROGPATH", 'C', 45, 0);
  AddFieldDef("ULOGPATH", 'C', 45, 0);
  AddFieldDef("OFFLINEDRV", 'C', 1, 0);
  AddFieldDef("REQDFILE", 'C', 8, 0);
  AddFieldDef("REQDNAME", 'C', 12, 0);
  AddFieldDef("REQPATH", 'C', 45, 0);
  table::CreateDbf(create_descriptor, "CTL\\_GSET.DBF", field_def_count, field_defs);
}

void ShowInitMessage(const std::string& text) {
  ui::DrawBox(10, 17, 70, 21, 130, core::glyph::Titled("INITIALIZE"));
  ui::SayAt(13, 19, text);
}

namespace {

// Makes the directory of path (ending in a backslash) after its INITIALIZE
// message; 0 or the DOS code of the failure.
int MakeControlDir(const std::string& path, const std::string& message) {
  ShowInitStep(message);
  const int code = platform::MakeDirectory(path.substr(0, path.size() - 1));
  InitPause();
  return code;
}

// The directory named by path (ending in a backslash) is there as an
// ordinary entry but is no directory.
bool NotADirectory(const std::string& path) {
  uint8_t attributes = 0;
  return platform::GetFileAttributes(path.substr(0, path.size() - 1), attributes) == 0 &&
         !(attributes & platform::kAttrDirectory);
}

// A control table is missing only when no entry of its name is there: a
// symbolic link whose target is gone is not missing, and nothing is made
// through it.
bool TableMissing(const std::string& name) {
  return !platform::FileExists(name) && !platform::EntryExists(name);
}

// Makes a control table with its one default record, whole or not at all:
// when any step fails (a full disk, an I/O error) the table is removed
// again, so that no later start finds it without its record, and then the
// failure is reported.
void MakeControlTable(const char* name, void (*create)(), void* record, uint16_t size,
                      void (*set_defaults)()) {
  bool created = false;
  errors::Report report = errors::Untrapped([&] {
    create();
    created = errors::ErrorCode == 0;
    if (created) table::USE(name, record, size);
    if (errors::ErrorCode == 0) {
      set_defaults();
      table::Append();
    }
  });
  // The close writes the header's count: it is part of the table.
  errors::Report closing = errors::Untrapped([] { table::USE("", nullptr, 0); });
  if (report.code == 0) report = std::move(closing);
  if (report.code == 0) return;
  if (created) platform::DeleteFile(name);
  errors::RaiseError(report.code, report.message);
}

void SetVersionDefaults() { version_record.num = table::Real48{{129, 0, 0, 0, 0, 0}}; }
void SetSettingsDefaults() { settings_record.ulogpath = "C:\\VAZU\\"; }

}  // namespace

bool WorkingDirectoryThere() {
  if (platform::WorkingDirectoryExists()) return true;
  errors::RaiseError(3, "The working directory no longer exists. [LoadAndInitialize]");
  return false;
}

void InitDirectories() {
  // HELP\ holds only the help file: a HELP\ that cannot be made matters only
  // when there is a help file to move into it.
  int help = 0;
  if (!platform::DirExists("HELP\\")) help = MakeControlDir("HELP\\", "Creating HELP directory...");
  if (platform::FileExists("RQC.HLP")) {
    if (help != 0) {
      errors::RaiseError(static_cast<uint16_t>(help), "Error creating directory HELP\\. [MakeDir]");
      return;
    }
    table::CopyFile("RQC.HLP", "HELP\\RQC.HLP");
    // Only a file that reached HELP\ may go: a failed copy keeps it.
    if (errors::ErrorCode == 0) table::EraseFiles("RQC.HLP");
  }
  // CTL\ holds the tables: the real reason it cannot hold them is reported
  // here, not as a table that could not be written.
  if (!platform::DirExists("CTL\\")) {
    if (int code = MakeControlDir("CTL\\", "Creating CTL directory..."))
      errors::RaiseError(static_cast<uint16_t>(code), "Error creating directory CTL\\. [MakeDir]");
  } else if (NotADirectory("CTL\\")) {
    errors::RaiseError(3, "CTL is not a directory. [InitDirectories]");
  }
}

void InitControlFiles() {
  if (TableMissing("CTL\\_VER.DBF")) {
    ShowInitStep("Creating _VER.DBF...");
    MakeControlTable("CTL\\_VER.DBF", CreateVersionTable, &version_record, sizeof version_record,
                     SetVersionDefaults);
    InitPause();
    // With trapping off a failure returns here: the next table's steps
    // would clear it.
    if (errors::ErrorCode != 0) return;
  }
  if (TableMissing("CTL\\_GSET.DBF")) {
    ShowInitStep("Creating _GSET.DBF...");
    MakeControlTable("CTL\\_GSET.DBF", CreateSettingsTable, &settings_record,
                     sizeof settings_record, SetSettingsDefaults);
    InitPause();
  }
}

}  // namespace app
