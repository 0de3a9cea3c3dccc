// What the parts of the command line share: texts between code page 437
// and the locale, what is printed and said, the failure a run ends with,
// the six settings, and the steps on the facility's tables. Internal to the
// command line's sources (script*.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app_internal.h"
#include "script.h"

namespace app::script {

// ---- Texts ---------------------------------------------------------------------

// Code page 437 text in the locale's character set: each byte as the glyph
// the screen shows for it.
std::string ToLocale(const std::string& text);
// A message of the table layer (code page 437 text and host paths, whose
// names are UTF-8 on disk) in the locale's character set.
std::string MessageToLocale(const std::string& message);
enum class Conversion { kDone, kMalformed, kNotInCodePage, kControl };
// Text in the locale's character set back to code page 437; the glyphs of
// the control bytes are not taken.
Conversion FromLocale(const std::string& text, std::string& cp437);
// A JSON string of code page 437 text, in UTF-8.
std::string JsonString(const std::string& text);
// A JSON string of a message already in the locale's character set: UTF-8
// as it is, any other byte as its code page 437 glyph.
std::string JsonMessage(const std::string& text);

// ---- Output and the failure a run ends with ------------------------------------------

// Where the run prints and says; set by RunScript.
extern std::FILE* out_stream;
extern std::FILE* err_stream;
void Print(const std::string& text);

// What the error object of a failed run says beyond its status: the first
// message said, the DOS code and the file of a table failure, the setting
// a refusal names.
struct Failure {
  std::string message;
  int error = -1;        // -1: no DOS code
  std::string file;      // empty: none
  std::string setting;   // empty: none
};
extern Failure failure;
// A message on standard error, "rqcfg: " in front; text already in the
// locale's character set. The first is the failure's message; setting, when
// given, is the setting it is about.
void Say(const std::string& text, const std::string& setting = "");
// The error object of a failed run, on one line.
std::string ErrorObject(int status);

// The failure the table layer reported, with its code's meaning and the
// file it names; every table is closed. Returns kScriptFailed.
int TableFailure();
bool Failed();

// ---- The six settings ------------------------------------------------------------

constexpr int kSettings = 6;
extern const char* const kSettingNames[kSettings];
constexpr int kProgPath = 0, kULogPath = 1, kOfflineDrv = 2, kReqDFile = 3, kReqDName = 4,
              kReqPath = 5;
// The setting of a name in any case; -1 for none.
int SettingIndex(const std::string& name);
// A setting of a record as stored, and stored anew.
std::string SettingOf(const SettingsRecord& record, int index);
void SetSettingOf(SettingsRecord& record, int index, const std::string& value);
// Whether two records hold the same six settings (trailing blanks aside, as
// the table pads every value with them).
bool SameSettings(const SettingsRecord& a, const SettingsRecord& b);
// The six settings of a record as a JSON object.
std::string SettingsObject(const SettingsRecord& record);
int NoSuchSetting(const std::string& name);
int NoSettingsYet();

// ---- The facility's tables ----------------------------------------------------------

// Takes the one-copy lock, waiting for it as --wait asks; false after the
// refusal was said, with status set (kScriptBusy, or kScriptNotThere for a
// directory that cannot carry the lock).
bool HoldLock(const ScriptRequest& request, int& status);
// Whether CTL\_GSET.DBF is there: false, the failure reported as the table
// layer's are, when it cannot be looked up (it is then not missing).
bool LookUpSettings(bool& there);
// The settings record read from CTL\_GSET.DBF into settings_record, the
// table closed again; has_record false for a table without one.
bool ReadSettings(bool& has_record);
// The settings written: the first run's control files made when missing,
// then the record written over the stored one when it differs from it (as
// YES on the form writes it, forced to disk with the table's header). With
// a dry run nothing is made or written: every check of the write runs.
// Prints what --json asks for ({"changed": ..., "settings": ...}) or, for a
// dry run, the settings that would change. A status.
int WriteSettings(const ScriptRequest& request, const SettingsRecord& stored, bool stored_there,
                  const SettingsRecord& wanted);

// ---- The product ---------------------------------------------------------------------

// The product check of the chooser, on the settings read: a status.
int CheckProduct();
// The settings read for the product's directory: a blank record when there
// are none yet and missing is allowed (as a first run has).
int ReadProductSettings(bool missing_allowed, bool& there);
// A number of a list: digits only, 1 to count; 0 when it is none.
int32_t ListNumber(const std::string& text, int32_t count);

// The actions.
int Show(const ScriptRequest& request);
int Set(const ScriptRequest& request, std::FILE* in);
int Areas(const ScriptRequest& request);
int Directories(const ScriptRequest& request);
int Choose(const ScriptRequest& request);
int Check(const ScriptRequest& request);

}  // namespace app::script
