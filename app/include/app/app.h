// The configuration program: start-up, main flow and closing banner.
#pragma once

#include <cstdint>
#include <string>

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
void CreateVersionTable();
void CreateSettingsTable();
// The INITIALIZE box with one line of text, drawn in the current colours.
void ShowInitMessage(const std::string& text);
// HELP\ and CTL\ made when missing; a loose RQC.HLP moved into HELP\.
void InitDirectories();
// The version and settings tables made with their default records when
// missing.
void InitControlFiles();

// ---- Start-up, main flow and closing banner ---------------------------------------

// Starts the toolkit's layers in their order, then clears the program's own
// state (the version and settings records, the field-definition table).
void StartLayers();
// The whole run after the layers started; ends the program with status 0.
[[noreturn]] void RunProgram();

void LoadAndInitialize();
void ShowTitleLine();
void PaintBackground();
void ShowClosingBanner();
// The title text for a version (0: the fixed text).
std::string TitleText(double version);

}  // namespace app
