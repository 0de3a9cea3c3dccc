// The configuration form: three settings edited on the Configuration
// window, the path check, the save prompt, and the write after YES.
#include <string>

#include "app_internal.h"
#include "core/core.h"
#include "core/glyphs.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "rules.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app {

bool FormDone = false;

namespace {

constexpr int kFormFields = 3;
constexpr int kPathWidth = static_cast<int>(kPathSettingWidth);

void PlaceFields() {
  forms::SayGet(kFieldColumn, 12, "", settings_record.progpath, forms::kString, kPathWidth, 0);
  forms::PICTURE("@!");
  forms::SetValid(ValidatePath);
  forms::SayGet(kFieldColumn, 13, "", settings_record.ulogpath, forms::kString, kPathWidth, 0);
  forms::PICTURE("@!");
  forms::SetValid(ValidatePath);
  forms::SayGet(kFieldColumn, 14, "", settings_record.offlinedrv, forms::kString, 1, 0);
  forms::PICTURE("@!");
}

// The settings record written, and on disk with the table's header before
// anything else happens.
void WriteSettings() {
  if (table::RecCount() == 0) {
    table::Append();
  } else {
    table::Replace();
  }
  table::Commit();
}

// Whether the settings can be written now. A table opened for reading only
// is opened again when its file may be written since (the operator put the
// permissions right from another terminal), the edits kept. Otherwise the
// operator is told why, before anything is lost, and the form comes back.
bool SettingsWritable() {
  int code = table::WriteCheck();
  platform::FileHandle probe;
  if (code == 5 && platform::OpenFile(table::DbfName(), true, probe) == 0) {
    platform::CloseFile(probe);
    const SettingsRecord edits = settings_record;
    table::USE("CTL\\_GSET.DBF", &settings_record, sizeof settings_record);
    settings_record = edits;
    code = table::WriteCheck();
  }
  if (code == 0) return true;
  ShowError(std::string(";The settings cannot be written:;CTL\\_GSET.DBF ") + WriteCheckReason(code) +
            ".CENTERTEXT");
  return false;
}

// The form read again after YES could not save, F2 and its hint back.
void BackToForm(uint8_t field) {
  ShowF2Hint();
  forms::SetKey(platform::keys::kF2, ChooseRequestDir);
  FormDone = false;
  forms::SGNextField = field;
  forms::LastKey = 0;
}

}  // namespace

const char kPathRefusal[] = "A 45-character path must end in a backslash";

const char* WriteCheckReason(int code) { return code == 5 ? "may only be read" : "is no longer there"; }

bool CheckPath(std::string& text) {
  std::string path = core::Trim(text);
  if (!path.empty() && path.size() < kPathSettingWidth && path.back() != '\\') path += '\\';
  if (path.size() == kPathSettingWidth && path.back() != '\\') return false;
  path.resize(kPathSettingWidth, ' ');
  text = path;
  return true;
}

void ValidatePath() {
  forms::SGValid = true;
  if (!CheckPath(*forms::SGBuffer)) {
    // No backslash can be added: the operator has to shorten or correct it.
    forms::SGValid = false;
    forms::SGMessage = kPathRefusal;
  }
}

void AskToSave(int fields) {
  if (forms::LastKey == platform::keys::kEsc) {
    SaveScreen();
    ui::SetMessageTitle(10, 130, core::glyph::Titled("IMPORTANT!"));
    uint8_t answer = ui::MessageBox(";Save new information?CENTERTEXT", "BUTTONS=YES NO CANCEL");
    if (answer == 'Y') {
      FormDone = true;
      forms::LastKey = platform::keys::kEnter;
    } else if (answer == 'N') {
      FormDone = true;
      forms::LastKey = platform::keys::kEsc;
    } else {  // CANCEL, or Esc in the box
      forms::SGNextField = forms::SGCurrentField;
      forms::LastKey = 0;
    }
    RestoreScreen();
  } else if (forms::LastKey == platform::keys::kCtrlE) {  // up out of the first field
    forms::SGNextField = static_cast<uint8_t>(fields);
  } else if (forms::LastKey == platform::keys::kCtrlX) {  // down out of the last field
    forms::SGNextField = 1;
  }
}

void EditConfiguration() {
  table::USE("CTL\\_GSET.DBF", &settings_record, sizeof settings_record);
  DrawConfigScreen();
  ShowF2Hint();
  forms::SetKey(platform::keys::kF2, ChooseRequestDir);
  FormDone = false;
  for (;;) {
    while (!FormDone) {
      PlaceFields();
      forms::ReadGets();
      AskToSave(kFormFields);
    }
    forms::SetKey(platform::keys::kF2, nullptr);
    ClearF2Hint();
    if (forms::LastKey != platform::keys::kEnter) break;
    if (!SettingsWritable()) {
      BackToForm(forms::SGCurrentField);
      continue;
    }
    // YES: the settings are written only with a request directory chosen.
    // When the chooser ends without one, the operator is told so and the
    // form is read again, F2 and its hint back, so that a wrong product
    // path can be put right.
    auto no_request_dir = [] { return core::Trim(settings_record.reqdfile.Str()).empty(); };
    if (no_request_dir()) {
      ChooseRequestDir();
      if (no_request_dir()) {
        ShowError(";No request directory chosen - nothing was saved.CENTERTEXT");
        BackToForm(1);
        continue;
      }
    }
    break;
  }
  if (forms::LastKey == platform::keys::kEnter) WriteSettings();
  table::USE("", nullptr, 0);
}

}  // namespace app
