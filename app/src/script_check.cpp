// --check: the facility looked over without a thing written. Each check is
// one line ("ok: ..." or "problem: ...") or one member of a JSON array; the
// checks that need what an earlier one found wanting say that they were
// not made.
#include <algorithm>
#include <string>
#include <vector>

#include "core/core.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "rules.h"
#include "script_internal.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app::script {

namespace {

// Looks over the facility in a fixed order and gathers one result for each check in a shared list,
// which Check prints at the end. The two control tables come first, because the settings record
// read from the second says where the product is. The product's tables are looked at only once the
// product itself is found, and the lock is probed last whatever came before. A check whose
// groundwork failed is still listed, as a problem marked not checked, so the list keeps the same
// checks in the same order.
struct CheckResult {
  const char* check;
  bool ok;
  std::string detail;  // in the locale's character set
};

// Shared by the functions below and emptied at the start of Check. Order matters: it is the order
// printed, and Check relies on the last entry being the settings table's.
std::vector<CheckResult> results;

void Add(const char* check, bool ok, const std::string& detail) { results.push_back({check, ok, detail}); }

// The failure the table layer reported, as a detail: its code, its meaning
// and its message. The report is taken.
std::string ReportText() {
  // Taking the report uses it up, so a caller that needs the text twice must keep it. Line breaks
  // go because a result is one line of output: "a\r\nb" becomes "a b".
  const errors::Report report = errors::TakeReport();
  std::string message = report.message;
  std::erase(message, '\r');
  std::replace(message.begin(), message.end(), '\n', ' ');
  return "error " + std::to_string(report.code) + " (" + errors::StandardMessage(report.code) +
         "): " + MessageToLocale(message);
}

// For codes that platform calls return directly; failures of the table layer go through ReportText
// instead.
std::string CodeText(int code) {
  return "error " + std::to_string(code) + " (" + errors::StandardMessage(static_cast<uint16_t>(code)) + ")";
}

// Callback for platform::FindFiles: context must point to a uint64_t, which receives the size of
// the file found.
void SizeOf(const platform::FoundFile& file, void* context) { *static_cast<uint64_t*>(context) = file.size; }

// Describes whatever field_defs holds at the moment, so the table's define function must have run
// first. Decimals are left out when they are zero.
std::string FieldsText() {
  std::string text;
  for (int i = 0; i < field_def_count; ++i) {
    const table::FieldDef& def = field_defs[i];
    if (!text.empty()) text += ", ";
    text += def.name + " " + def.type + " " + std::to_string(def.width);
    if (def.decimals != 0) text += " " + std::to_string(def.decimals);
  }
  return text;
}

// A control table there, whole (the header's count of records against the
// file's size), with the fields the program made it with, holding its
// record.
bool CheckControlTable(const char* check, const char* name, void (*define_fields)()) {
  const std::string shown = MessageToLocale(platform::FullPath(name));
  bool found = false;
  // A failed lookup and a missing file are kept apart: a nonzero code says nothing about whether
  // the file is there.
  if (const int code = platform::LookUpFile(name, found)) {
    Add(check, false, shown + " cannot be looked up: " + CodeText(code));
    return false;
  }
  if (!found) {
    Add(check, false, shown + " is missing");
    return false;
  }
  table::DbfFile dbf;
  dbf.file_name = name;
  table::OpenDbf(dbf);
  if (Failed()) {
    Add(check, false, shown + " does not open: " + ReportText());
    return false;
  }
  // The header's values and the fields are copied out before the table is closed, since the checks
  // below still need them. Whatever the close reports is dropped, so that it is not taken for a
  // failure of a later step.
  const int32_t count = dbf.record_count;
  // For example, a 97-byte header and one record of 40 bytes give 137, so a file of 137 or 138
  // bytes passes. The count is widened before the multiplication so that a large table does not
  // overflow 32 bits.
  const uint64_t expected = dbf.header_length + static_cast<uint64_t>(count) * dbf.record_length;
  std::vector<table::FieldDef> fields = dbf.fields;
  table::CloseDbf(dbf);
  errors::TakeReport();
  uint64_t size = 0;
  if (const int code = platform::FindFiles(name, 0x27, SizeOf, &size); code != 0) {
    Add(check, false, shown + " cannot be looked up: " + CodeText(code));
    return false;
  }
  // A table ends with its last record, or with the end-of-file byte after it.
  if (size != expected && size != expected + 1) {
    Add(check, false,
        shown + " is not whole: its header counts " + std::to_string(count) + " records of " +
            std::to_string(dbf.record_length) + " bytes after " + std::to_string(dbf.header_length) +
            " bytes of header, " + std::to_string(expected) + " bytes, but the file has " + std::to_string(size));
    return false;
  }
  // Fills the shared field_defs and field_def_count for this table, replacing those of the table
  // checked before; both the comparison and FieldsText read them.
  define_fields();
  // The counts are compared first, which keeps the loop's index inside field_defs; the loop then
  // stops at the first field that differs.
  bool same = fields.size() == field_def_count;
  for (std::size_t i = 0; same && i < fields.size(); ++i) {
    const table::FieldDef& def = field_defs[i];
    same = fields[i].name == def.name && fields[i].type == def.type && fields[i].width == def.width &&
           fields[i].decimals == def.decimals;
  }
  if (!same) {
    Add(check, false, shown + " does not have the fields the program made it with (" + FieldsText() + ")");
    return false;
  }
  // An empty table gets this far, because a header with no records after it still matches the
  // expected size.
  if (count < 1) {
    Add(check, false, shown + " holds no record");
    return false;
  }
  Add(check, true, shown + " is whole and holds its record");
  return true;
}

// Used with a result that is not ok, so a check that could not be made counts among the problems.
std::string NotChecked(const std::string& why) { return "not checked: " + why; }

// The product check of the chooser, on the settings read.
bool CheckProductThere() {
  // False can also mean that the lookup failed, so Failed is asked before the answer is used. The
  // settings must have been read by now, as PROGPATH comes from them.
  const bool present = ProductPresent();
  if (Failed()) {
    Add("product", false, "KORADMIN.EXE cannot be looked up: " + ReportText());
    return false;
  }
  const std::string path = ProductPath();
  const std::string named =
      path.empty() ? std::string("the working directory (PROGPATH is blank)") : "PROGPATH \"" + ToLocale(path) + "\"";
  if (!present) {
    Add("product", false, named + " holds no KORADMIN.EXE");
    return false;
  }
  if (ProductPathHasQuote()) {
    Add("product", false, "PROGPATH holds a double quote: the product's tables cannot be named");
    return false;
  }
  Add("product", true, named + " holds KORADMIN.EXE");
  return true;
}

// The request directory of the settings (REQDFILE, REQDNAME, REQPATH).
struct Wanted {
  // Expected without trailing blanks, since Is trims only the row's side. Only the first eight
  // characters of a row's file name count: "ABCDEFGHIJ" is compared as "ABCDEFGH".
  std::string file, disk, path;
  bool Blank() const { return file.empty() && disk.empty() && path.empty(); }
  bool Is(const DirectoryRecord& row) const {
    return core::RTrim(row.file_name.Str().substr(0, 8)) == file && core::RTrim(row.disk.Str()) == disk &&
           core::RTrim(row.path.Str()) == path;
  }
};

// Where the request directory was found: the area's name, its table, the
// row, the table's rows.
struct FoundRow {
  // Rows are numbered from 1, so a row of 0 means not found; it also keeps the search loops going.
  std::string area, table_name;
  int32_t row = 0, rows = 0;
};

// Every area's directory table opened (those whose name can name one),
// and the request directory looked for among their rows; the areas whose
// table does not open, with the first failure.
void SearchAreas(const Wanted& wanted, FoundRow& found, std::vector<std::string>& failing, std::string& first) {
  // The area table must be the current one on entry. Its work area is remembered because each
  // directory table is opened in another, and the next area's row can be read only after selecting
  // this one again.
  const uint8_t areas = table::CurrentArea();
  const int32_t count = table::RecCount();
  // Stops at the first match, so the tables of later areas are not opened once the request
  // directory is found.
  for (int32_t n = 1; n <= count && found.row == 0; ++n) {
    table::Select(areas);
    table::Go(n);
    if (Failed()) {
      failing.push_back("area " + std::to_string(n));
      if (first.empty()) first = ReportText();
      break;
    }
    const std::string listed = ui::UpperString(AreaName());
    const std::string word = AreaWord(listed);
    if (!SafeAreaWord(word)) continue;  // no table: never chosen from
    const std::string area_name = core::Trim(listed);
    table::Select(0);
    UseDirectoryTable(word);
    if (Failed()) {
      failing.push_back(ToLocale(area_name));
      if (first.empty()) first = ReportText();
      continue;
    }
    const int32_t rows = table::RecCount();
    // With no request directory chosen the rows are not read, and opening the table is the whole
    // test. A row that cannot be read ends the loop and leaves its failure for the test after it.
    for (int32_t r = 1; r <= rows && !wanted.Blank() && found.row == 0; ++r) {
      table::Go(r);
      if (Failed()) break;
      if (wanted.Is(directory_record)) found = {area_name, table::DbfName(), r, rows};
    }
    if (Failed()) {
      failing.push_back(ToLocale(area_name));
      if (first.empty()) first = ReportText();
    }
    table::USE("", nullptr, 0);
    errors::TakeReport();
  }
  table::Select(areas);
}

// The product's area table, the chosen area's directory table and the
// request directory among its rows.
void CheckProductTables() {
  table::Select(0);
  UseAreaTable();
  if (Failed()) {
    // Kept in a variable before anything else is done, because reading the report takes it. All
    // three results are added here, so none is absent from the list.
    const std::string text = ReportText();
    Add("area table", false, "the product's area table does not open: " + text);
    Add("directory table", false, NotChecked("the product's area table does not open"));
    Add("request directory", false, NotChecked("the product's area table does not open"));
    return;
  }
  const std::string area_table = MessageToLocale(table::DbfName());
  Add("area table", true, "the product's area table " + area_table + " opens (" +
                              std::to_string(table::RecCount()) + " areas)");
  const Wanted wanted{core::RTrim(settings_record.reqdfile.Str()), core::RTrim(settings_record.reqdname.Str()),
                      core::RTrim(settings_record.reqpath.Str())};
  FoundRow found;
  std::vector<std::string> failing;
  std::string first;
  SearchAreas(wanted, found, failing, first);
  table::CloseAllAreas();
  errors::TakeReport();
  // A match outweighs failures: if area 1's table does not open but area 2's holds the directory,
  // the result is ok and names area 2. Without a match, the areas that failed are listed with the
  // first failure's text.
  if (found.row != 0) {
    Add("directory table", true, "the directory table " + MessageToLocale(found.table_name) + " of the area " +
                                     ToLocale(found.area) + " opens (" + std::to_string(found.rows) + " directories)");
  } else if (!failing.empty()) {
    std::string areas;
    for (const std::string& area : failing) areas += (areas.empty() ? "" : ", ") + area;
    Add("directory table", false, "the directory table of " + areas + " does not open: " + first);
  } else {
    Add("directory table", true, "the directory table of every area opens");
  }
  const std::string named = "REQDFILE \"" + ToLocale(wanted.file) + "\", REQDNAME \"" + ToLocale(wanted.disk) +
                            "\", REQPATH \"" + ToLocale(wanted.path) + "\"";
  // Tested before the row, so that a choice never made is told apart from one the product no
  // longer lists.
  if (wanted.Blank()) {
    Add("request directory", false, "no request directory is chosen (rqcfg --choose AREA DIRECTORY)");
  } else if (found.row != 0) {
    Add("request directory", true, named + " is directory " + std::to_string(found.row) + " of the area " +
                                       ToLocale(found.area));
  } else {
    Add("request directory", false, named + " is none of the product's directories");
  }
}

// Being able to take the lock is the good outcome. The problem text is used only when the lock
// cannot be tried at all, which is reported differently from another copy holding it.
void CheckLock() {
  std::string problem;
  switch (platform::ProbeWorkingDirectoryLock(problem)) {
    case platform::DirectoryLock::kTaken: Add("lock", true, "no other rqcfg holds the facility"); break;
    case platform::DirectoryLock::kHeld: Add("lock", false, "another rqcfg holds the facility"); break;
    case platform::DirectoryLock::kFailed:
      Add("lock", false, "the facility directory cannot be locked against another rqcfg (" + problem + ")");
      break;
  }
}

}  // namespace

int Check(const ScriptRequest& request) {
  results.clear();
  CheckControlTable("version table", "CTL\\_VER.DBF", DefineVersionFields);
  const bool settings = CheckControlTable("settings table", "CTL\\_GSET.DBF", DefineSettingsFields);
  bool has_record = false;
  // A table that passed the structure check may still fail to be read. Its ok result is then
  // replaced in place rather than followed by a second one, so the settings table keeps a single
  // entry.
  if (settings && !ReadSettings(has_record)) {
    results.back() = {"settings table", false, "CTL\\_GSET.DBF cannot be read: " + ReportText()};
    table::CloseAllAreas();
    errors::TakeReport();
  }
  // The last result is still the settings table's here; adding another before this test would make
  // it judge the wrong check.
  if (!results.back().ok) {
    for (const char* check : {"product", "area table", "directory table", "request directory"})
      Add(check, false, NotChecked("the settings cannot be read"));
  } else if (!CheckProductThere()) {
    for (const char* check : {"area table", "directory table", "request directory"})
      Add(check, false, NotChecked("no product where PROGPATH points"));
  } else {
    CheckProductTables();
  }
  CheckLock();
  int problems = 0;
  std::string text = request.json ? "[" : "";
  for (const CheckResult& result : results) {
    if (!result.ok) ++problems;
    if (request.json) {
      // The opening bracket alone has length 1, so the comma is left out before the first object
      // only.
      if (text.size() > 1) text += ", ";
      text += "{\"check\": " + JsonMessage(result.check) + ", \"ok\": " + (result.ok ? "true" : "false") +
              ", \"detail\": " + JsonMessage(result.detail) + "}";
    } else {
      text += std::string(result.ok ? "ok: " : "problem: ") + result.detail + "\n";
    }
  }
  Print(request.json ? text + "]\n" : text);
  if (problems == 0) return kScriptDone;
  // The count goes to standard error, after the full list on standard output. If only the settings
  // table is missing, its own result and the four that depend on it make "5 of the 7 checks".
  Say(std::to_string(problems) + " of the " + std::to_string(results.size()) + " checks found a problem");
  return kScriptProblems;
}

}  // namespace app::script
