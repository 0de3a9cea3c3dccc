// The configuration screen: the Configuration window with its labels, the
// two settings shown but not edited, and the F2 hint on the title row.
#include <string>

#include "app_internal.h"
#include "core/glyphs.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace app {

namespace {

const char* const kLabels[] = {"Path to KORADMIN.EXE:", " Path to USERLOG.BBS:",
                               "       Offline Drive:", "   Request Disk Name:",
                               "        Request Path:"};

constexpr int kHintColumn = 50;
const std::string kHint = " F2=Choose Request Directory ";

// Writes the hint's 29 cells at column 50 of row 25 in the given attribute,
// leaving the console's cursor and attribute as they were.
void WriteHint(const std::string& text, uint8_t attr) {
  int col = platform::ConsoleWhereX(), row = platform::ConsoleWhereY();
  uint8_t saved = platform::ConsoleAttr();
  platform::SetConsoleAttr(attr);
  platform::ConsoleGotoXY(kHintColumn, 25);
  platform::ConsoleWrite(text);
  platform::ConsoleGotoXY(col, row);
  platform::SetConsoleAttr(saved);
}

}  // namespace

void SaveScreen() { ui::PushWindow(1, 1, 80, 25); }
void RestoreScreen() { ui::PopWindow(); }

void ShowF2Hint() { WriteHint(kHint, ui::Attr(ui::kBlack, ui::kGreen)); }

void ClearF2Hint() {
  // The foreground of the console's attribute stays; the background becomes
  // the title row's light grey.
  uint8_t attr = static_cast<uint8_t>((platform::ConsoleAttr() & 0x8F) | (ui::kLightGray << 4));
  WriteHint(std::string(kHint.size(), ' '), attr);
}

void ShowDisplayFields() {
  ui::PushColors();
  ui::SetColors(ui::kWhite, ui::kBlue, ui::kWhite, ui::kBlue);
  ui::SayAt(kFieldColumn, 15, settings_record.reqdname.Str());
  ui::SayAt(kFieldColumn, 16, settings_record.reqpath.Str());
  ui::PopColors();
}

void DrawConfigScreen() {
  ui::SetColors(ui::kWhite, ui::kBlue, ui::kWhite, ui::kBlue);
  ui::DrawBox(3, 10, 76, 18, 130, core::glyph::Titled("Configuration"));
  for (int i = 0; i < 5; ++i) ui::SayAt(6, 12 + i, kLabels[i]);
  ShowDisplayFields();
  ui::SetColors(ui::kRed, ui::kWhite, ui::kRed, ui::kWhite);
}

}  // namespace app
