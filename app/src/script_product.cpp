// The product's side of the command line: its areas and directories
// listed, and the request directory chosen as F2 chooses it, by the
// directory's number or its disk name.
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

int ReadProductSettings(bool missing_allowed, bool& has_record) {
  has_record = false;
  bool there = false;
  if (!LookUpSettings(there)) return TableFailure();
  if (!there) {
    if (!missing_allowed) return NoSettingsYet();
    settings_record = DefaultSettings();
  } else if (!ReadSettings(has_record)) {
    return TableFailure();
  }
  return CheckProduct();
}

int32_t ListNumber(const std::string& text, int32_t count) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int32_t n = static_cast<int32_t>(std::stol(text));
  return n >= 1 && n <= count ? n : 0;
}

namespace {

// A number as a list's number is written, or a negative one: digits after
// an optional sign.
bool LooksLikeNumber(const std::string& text) {
  const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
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

}  // namespace

int Areas(const ScriptRequest& request) {
  bool has_record = false;
  if (const int status = ReadProductSettings(false, has_record); status != kScriptDone) return status;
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

namespace {

// The area given by its number or its name (either case, surrounding blanks
// ignored) made the current record of the open area table; then its
// directory table opened in the next free work area. A refusal on standard
// error otherwise.
int OpenArea(const std::string& given, std::string& area_name) {
  const int32_t count = table::RecCount();
  int32_t found = 0;
  if (LooksLikeNumber(given)) {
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

}  // namespace

int Directories(const ScriptRequest& request) {
  bool has_record = false;
  if (const int status = ReadProductSettings(false, has_record); status != kScriptDone) return status;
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

namespace {

// The directory given by its number or its disk name (either case,
// surrounding blanks ignored) among the open directory table's rows; a
// refusal on standard error for none, and for a disk name that two rows
// share, which names no one directory.
int FindDirectory(const std::string& given, const std::string& area_name, int32_t& found) {
  const int32_t count = table::RecCount();
  found = 0;
  if (LooksLikeNumber(given)) {
    if ((found = ListNumber(given, count)) != 0) return kScriptDone;
    Say("the area " + ToLocale(area_name) + " has no directory " + given + " (it has " + std::to_string(count) + ")");
    return kScriptRefused;
  }
  std::string wanted;
  std::vector<int32_t> rows;
  if (FromLocale(given, wanted) == Conversion::kDone) {
    wanted = ui::UpperString(core::Trim(wanted));
    for (int32_t n = 1; n <= count; ++n) {
      table::Go(n);
      if (Failed()) return TableFailure();
      if (!wanted.empty() && ui::UpperString(core::Trim(directory_record.disk.Str())) == wanted) rows.push_back(n);
    }
  }
  if (rows.size() == 1) {
    found = rows[0];
    return kScriptDone;
  }
  if (rows.empty()) {
    Say("the area " + ToLocale(area_name) + " has no directory named \"" + given + "\"");
  } else {
    std::string numbers;
    for (const int32_t n : rows) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    Say("the area " + ToLocale(area_name) + " has " + std::to_string(rows.size()) + " directories named \"" +
        given + "\" (" + numbers + "): choose one by its number");
  }
  return kScriptRefused;
}

}  // namespace

int Choose(const ScriptRequest& request) {
  int status = kScriptDone;
  if (!HoldLock(request, status)) return status;
  // Before any file is made: a first run's blank settings name the product
  // in the working directory.
  bool has_record = false;
  if ((status = ReadProductSettings(true, has_record)) != kScriptDone) return status;
  const SettingsRecord stored = settings_record;
  std::string area_name;
  if ((status = OpenProductArea(request.area, area_name)) != kScriptDone) return status;
  int32_t n = 0;
  if ((status = FindDirectory(request.entry, area_name, n)) != kScriptDone) {
    table::CloseAllAreas();
    return status;
  }
  table::Go(n);
  if (Failed()) return TableFailure();
  const bool taken = TakeDirectory();
  SettingsRecord wanted = stored;
  for (const int i : {kReqDFile, kReqDName, kReqPath}) SetSettingOf(wanted, i, SettingOf(settings_record, i));
  table::CloseAllAreas();
  if (Failed()) return TableFailure();
  if (!taken) {
    Say("directory " + std::to_string(n) + " of the area " + ToLocale(area_name) +
        " has no file name and cannot be chosen");
    return kScriptRefused;
  }
  return WriteSettings(request, stored, has_record, wanted);
}

}  // namespace app::script
