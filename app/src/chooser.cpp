// The request-directory chooser: the product's area list, then the chosen
// area's directory list, and the three settings copied from the directory
// chosen.
#include <string>

#include "app/app.h"
#include "core/core.h"
#include "errors/errors.h"
#include "platform/platform.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app {

AreaRecord area_record{};
DirectoryRecord directory_record{};

void ShowError(const std::string& message) {
  ui::SetMessageTitle(17, 130, "\xB5 ERROR \xC6");
  ui::MessageBox(message, "BUTTONS=OK");
}

namespace {

// The product directory P: PROGPATH without its surrounding blanks.
std::string ProductPath() {
  return errors::RTrim(errors::LTrim(settings_record.progpath.Str()));
}

// An area name names a table in P + "AREAS\": its first word, which must
// stay a plain file name there (no directory separators, no drive, no
// climbing out with "..").
bool SafeAreaName(const std::string& name) {
  std::string word = errors::LTrim(name);
  word = word.substr(0, word.find(' '));
  if (word.empty()) return false;
  return word.find_first_of("\\/:") == std::string::npos && word.find("..") == std::string::npos;
}

}  // namespace

std::string AreaName() {
  // A short string at the start of the members: its length byte is the
  // field's width after a read.
  return core::GetShort(area_record.members, sizeof area_record.members - 1);
}

std::string AreaRowText(int16_t row) {
  table::Go(row);
  return ui::UpperString(AreaName());
}

std::string DirectoryRowText(int16_t row) {
  table::Go(row);
  std::string text = std::to_string(row);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  text += " - ";
  text += ui::UpperString(directory_record.description.Str());
  return text;
}

void PickDirectory(const std::string& area_name) {
  if (!SafeAreaName(area_name)) {
    ShowError(";Invalid File Area name.CENTERTEXT");
    return;
  }
  const uint8_t previous = table::CurrentArea();
  table::Select(0);
  table::USE(ProductPath() + "AREAS\\" + area_name, &directory_record, sizeof directory_record);
  ui::OpenPickList(20, 2, 77, 23, 130, "\xB5 File Directories \xC6");
  if (table::RecCount() == 0) {
    ShowError(";No File Directories defined.  To add use KORVAL's KORADMIN.CENTERTEXT");
  } else if (ui::PickList(DirectoryRowText, 1, table::RecCount(), 1) > 0) {
    // The list asked for the chosen row last: its record is in the buffer.
    settings_record.reqdfile = directory_record.file_name.Str().substr(0, 8);
    settings_record.reqdname = directory_record.disk.Str();
    settings_record.reqpath = directory_record.path.Str();
    ShowDisplayFields();
  }
  table::USE("", nullptr, 0);
  table::Select(previous);
}

void PickArea() {
  const uint8_t previous = table::CurrentArea();
  table::Select(0);
  table::USE(ProductPath() + "CTL\\_ANAMES.DBF", &area_record, sizeof area_record);
  ui::OpenPickList(60, 2, 77, 23, 130, "\xB5 Area List \xC6");
  if (table::RecCount() == 0) {
    ShowError(";No File Areas defined.  To add use KORVAL's KORADMIN.CENTERTEXT");
  } else {
    int32_t chosen = ui::PickList(AreaRowText, 1, table::RecCount(), 1);
    if (chosen > 0) PickDirectory(AreaRowText(static_cast<int16_t>(chosen)));
  }
  table::USE("", nullptr, 0);
  table::Select(previous);
}

void ChooseRequestDir() {
  if (platform::FileExists(ProductPath() + "KORADMIN.EXE")) {
    ClearF2Hint();
    PickArea();
    ShowF2Hint();
  } else {
    ShowError(";The \"Path to KORVAL.TPG\" is invalid.CENTERTEXT");
  }
}

}  // namespace app
