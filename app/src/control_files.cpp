// The control files: HELP\ and CTL\ made when missing, the help file moved
// into HELP\, and the version and settings tables created with their
// default records.
#include <cstring>
#include <string>

#include "app/app.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app {

VersionRecord version_record{};
SettingsRecord settings_record{};
table::FieldDef field_defs[kMaxFieldDefs];
uint8_t field_def_count = 0;

namespace {

// The working descriptor handed to CreateDbf.
table::DbfFile create_descriptor;

constexpr unsigned kInitPause = 600;  // milliseconds each message stays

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
  ui::DrawBox(10, 17, 70, 21, 130, "\xB5 INITIALIZE \xC6");
  ui::SayAt(13, 19, text);
}

void InitDirectories() {
  if (!platform::DirExists("HELP\\")) {
    ShowInitMessage("Creating HELP directory...");
    platform::MakeDir("HELP\\");
    platform::Delay(kInitPause);
  }
  if (platform::FileExists("RQC.HLP")) {
    table::CopyFile("RQC.HLP", "HELP\\RQC.HLP");
    // Only a file that reached HELP\ may go: a failed copy keeps it.
    if (errors::ErrorCode == 0) table::EraseFiles("RQC.HLP");
  }
  if (!platform::DirExists("CTL\\")) {
    ShowInitMessage("Creating CTL directory...");
    platform::MakeDir("CTL\\");
    platform::Delay(kInitPause);
  }
}

void InitControlFiles() {
  if (!platform::FileExists("CTL\\_VER.DBF")) {
    ShowInitMessage("Creating _VER.DBF...");
    CreateVersionTable();
    table::USE("CTL\\_VER.DBF", &version_record, sizeof version_record);
    version_record.num = table::Real48{{129, 0, 0, 0, 0, 0}};
    table::Append();
    table::USE("", nullptr, 0);
    platform::Delay(kInitPause);
  }
  if (!platform::FileExists("CTL\\_GSET.DBF")) {
    ShowInitMessage("Creating _GSET.DBF...");
    CreateSettingsTable();
    table::USE("CTL\\_GSET.DBF", &settings_record, sizeof settings_record);
    settings_record.ulogpath = "C:\\VAZU\\";
    table::Append();
    table::USE("", nullptr, 0);
    platform::Delay(kInitPause);
  }
}

}  // namespace app
