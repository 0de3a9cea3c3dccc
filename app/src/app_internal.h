// The program's inside: its records and tables, the steps of its flow, the
// configuration form and the chooser. Internal to the program: its sources
// and its tests include it; main.cpp needs only app/app.h.
#pragma once

#include <cstdint>
#include <string>

#include "app/app.h"
#include "table/table.h"

namespace app {

// ---- Control files ----------------------------------------------------------------

#pragma pack(push, 1)
// The record of CTL\_VER.DBF: NUM N 5 2.
struct VersionRecord {
  uint8_t deleted;
  table::Real48 num;
};
// The record of CTL\_GSET.DBF.
struct SettingsRecord {
  uint8_t deleted;
  table::ShortString<45> progpath;    // the product's directory (KORADMIN.EXE)
  table::ShortString<45> ulogpath;    // the user log's directory
  table::ShortString<1> offlinedrv;   // the offline drive letter
  table::ShortString<8> reqdfile;     // the chosen directory record's file name
  table::ShortString<12> reqdname;    // its disk name
  table::ShortString<45> reqpath;     // its path
};
#pragma pack(pop)
static_assert(sizeof(VersionRecord) == 7);
static_assert(sizeof(SettingsRecord) == 163);

extern VersionRecord version_record;
extern SettingsRecord settings_record;

// The field-definition table handed to CreateDbf, and how many entries of
// it are in use.
constexpr int kMaxFieldDefs = 128;
extern table::FieldDef field_defs[kMaxFieldDefs];
extern uint8_t field_def_count;

// Empties the table: every entry zero, the count 0.
void ClearFieldDefs();
// Appends a definition (the name cut to 10 characters); the caller keeps
// the count at 128 or below.
void AddFieldDef(const std::string& name, char type, uint8_t width, uint8_t decimals);
// The version or settings table's fields put into the field-definition
// table, as the first run creates them.
void DefineVersionFields();
void DefineSettingsFields();
// Create the empty version or settings table (CreateDbf) under its name, or
// under the name given: the first run builds them under staging names.
void CreateVersionTable(const std::string& file_name = "CTL\\_VER.DBF");
void CreateSettingsTable(const std::string& file_name = "CTL\\_GSET.DBF");
// The INITIALIZE box with one line of text, drawn in the current colours.
void ShowInitMessage(const std::string& text);
// HELP\ and CTL\ made when missing; a loose RQC.HLP moved into HELP\.
void InitDirectories();
// The version and settings tables made with their default records when
// missing.
void InitControlFiles();
// The settings record a first run writes.
SettingsRecord DefaultSettings();
// Whether InitDirectories and InitControlFiles would find nothing to do:
// HELP\ and CTL\ there, no loose help file, both tables there. False, the
// failure reported, when something cannot be looked up.
bool ControlFilesComplete(bool& complete);

// ---- Configuration form -------------------------------------------------------------

// Column of the form's fields and of the two settings shown below them.
constexpr int kFieldColumn = 28;

// Set by AskToSave when the operator answered YES or NO.
extern bool FormDone;

// Reads the settings, edits them on the form and, after YES, writes them.
void EditConfiguration();
// The Configuration window, its labels and the two settings shown; leaves
// the fields' colours (red on light grey) in force.
void DrawConfigScreen();
// Repaints REQDNAME and REQPATH on rows 15 and 16.
void ShowDisplayFields();
// " F2=Choose Request Directory " on row 25 from column 50, and its removal.
void ShowF2Hint();
void ClearF2Hint();
// After a reading: the save prompt after Esc, or where the next reading
// starts after leaving the first or the last of fields fields.
void AskToSave(int fields);
// The path fields' validation: blanks trimmed, a backslash added, 45 wide;
// a 45-character path without one is refused.
void ValidatePath();
// The whole screen pushed and popped around the save prompt.
void SaveScreen();
void RestoreScreen();

// ---- Request-directory chooser -------------------------------------------------------

#pragma pack(push, 1)
// A record of the product's area table (267 bytes): the area name is its
// first field, a character field of any width; the rest is not read.
struct AreaRecord {
  uint8_t deleted;
  uint8_t members[266];
};
// A record of one of the product's directory tables (127 bytes).
struct DirectoryRecord {
  uint8_t deleted;
  uint8_t leading[8];                     // not read
  table::ShortString<12> disk;            // copied into REQDNAME
  table::ShortString<45> path;            // copied into REQPATH
  table::ShortString<45> description;     // shown in the list
  table::ShortString<12> file_name;       // its first 8 characters into REQDFILE
};
#pragma pack(pop)
static_assert(sizeof(AreaRecord) == 267);
static_assert(sizeof(DirectoryRecord) == 127);

extern AreaRecord area_record;
extern DirectoryRecord directory_record;

// The area record's name: the first field's text as stored.
std::string AreaName();
// F2: the product check, the area list, the directory list, the copy.
void ChooseRequestDir();
void PickArea();
void PickDirectory(const std::string& area_name);
// The " ERROR " box with the message and an OK button, low on the screen.
void ShowError(const std::string& message);
// Row texts of the two lists; each makes row n the current record.
std::string AreaRowText(int16_t row);
std::string DirectoryRowText(int16_t row);

// ---- Start-up, main flow and closing banner ---------------------------------------

// The toolkit's start-up steps, in the order they run: error reporting
// (mouse detection, the country's conventions), mouse regions and events,
// the window stack's display detection, screen output and form entry, the
// table layer, the pick list, the message box.
enum class StartStep { kCore, kMouse, kWindows, kFormEntry, kTables, kPickList, kMessageBox };
// Runs the steps from the first up to and including last: the program
// runs them all, a test of one layer those up to that layer's.
void StartToolkit(StartStep last = StartStep::kMessageBox);
// The toolkit started up to last, and the program's own records, its
// field-definition table and the first run's way of showing itself
// (InitOnScreen) set for a run from its start.
void ResetProgram(StartStep last, bool on_screen);

void LoadAndInitialize();
void ShowTitleLine();
void PaintBackground();
void ShowClosingBanner();
// The title text for a version (0: the fixed text).
std::string TitleText(double version);

}  // namespace app
