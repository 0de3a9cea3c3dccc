// Start-up, the title line, the loading line and the closing banner.
#include <cstdio>
#include <iterator>

#include "app/app.h"
#include "app_internal.h"
#include "core/core.h"
#include "core/glyphs.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/platform.h"
#include "rules.h"
#include "table/table.h"
#include "ui/ui.h"

namespace app {

namespace {

namespace glyph = core::glyph;
using glyph::Glyph;

// Works on the version_record that ResetProgram has emptied, so a run without the version table
// leaves the number at zero, and TitleText then gives the title without a number.
void ReadVersionRecord() {
  // Absent: no version shown; a lookup that fails is reported as failures are.
  bool found = false;
  if (int code = platform::LookUpFile("CTL\\_VER.DBF", found)) {
    errors::RaiseError(static_cast<uint16_t>(code),
                       "Failure to look up " + platform::FullPath("CTL\\_VER.DBF") + " [FileExists]");
    return;
  }
  if (!found) return;
  table::USE("CTL\\_VER.DBF", &version_record, sizeof version_record);
  // The table is closed at once; the record stays in version_record, where ShowTitleLine reads it
  // on each repaint.
  table::USE("", nullptr, 0);
}

// The closing banner: 13 lines of 75 characters, two panes of 36 between
// the frame, rows 2 to 14 of a cleared screen.
constexpr int kHalf = 36;

// Cutting to 36 characters first keeps the unsigned subtraction from wrapping round on a longer
// text. " Help file" has 10 characters and gets 26 blanks.
std::string Pad(const std::string& s) {
  std::string t = s.substr(0, kHalf);
  return t + std::string(kHalf - t.size(), ' ');
}

// An odd blank goes to the right: "RQCFG" leaves 31 blanks, 15 before it and 16 after.
std::string Centered(const std::string& s) {
  std::string t = s.substr(0, kHalf);
  std::size_t left = (kHalf - t.size()) / 2;
  return std::string(left, ' ') + t + std::string(kHalf - t.size() - left, ' ');
}

// The width is 1 + 36 + 1 + 36 + 1 = 75, the same as a TextLine of two full panes.
std::string FrameLine(uint8_t left, uint8_t fill, uint8_t middle, uint8_t right) {
  std::string line(1, static_cast<char>(left));
  line += std::string(kHalf, static_cast<char>(fill));
  line += static_cast<char>(middle);
  line += std::string(kHalf, static_cast<char>(fill));
  line += static_cast<char>(right);
  return line;
}

// Nothing is measured here: both texts must already be 36 characters wide, from Pad or Centered,
// or the right edge of the frame goes out of line.
std::string TextLine(const std::string& left, const std::string& right) {
  return Glyph(glyph::kDoubleVertical) + left + Glyph(glyph::kSingleVertical) + right +
         Glyph(glyph::kDoubleVertical);
}

void WriteBannerLine(const std::string& line) { platform::ConsoleWriteLn(line); }

std::string Separator() { return FrameLine(glyph::kDoubleLeftJoin, glyph::kSingleHorizontal, glyph::kSingleCross,
                   glyph::kDoubleRightJoin); }

// Writes the first 9 of the 13 lines. BannerMiddle adds 1 and BannerClosing 3, each going on from
// where the cursor was left, so the order of the three calls matters.
void BannerOpening() {
  platform::SetConsoleAttr(ui::Attr(ui::kLightGray, ui::kBlack));
  // The pointer hidden during the clear; no mouse call without a driver.
  if (errors::MousePresent) platform::MouseHidePointer();
  platform::ConsoleClear();
  if (errors::MousePresent) platform::MouseShowPointer();
  platform::SetConsoleAttr(ui::Attr(ui::kWhite, ui::kBlue));
  // Row 1 stays empty, which puts the top of the frame on row 2.
  platform::ConsoleWriteLn();
  WriteBannerLine(FrameLine(glyph::kDoubleTopLeft, glyph::kDoubleHorizontal, glyph::kDoubleTopJoin,
                            glyph::kDoubleTopRight));
  WriteBannerLine(TextLine(Centered("RQCFG"), Centered("File-request configuration")));
  WriteBannerLine(TextLine(Centered("for the KORVAL bulletin board"), Centered("settings editor")));
  WriteBannerLine(TextLine(Centered("-- by Ned Tarrow"), Centered("")));
  WriteBannerLine(Separator());
  WriteBannerLine(TextLine(Pad(" Settings table"), Pad(" CTL\\_GSET.DBF")));
  WriteBannerLine(TextLine(Pad(" Version table"), Pad(" CTL\\_VER.DBF")));
  WriteBannerLine(TextLine(Pad(" Help file"), Pad(" HELP\\RQC.HLP")));
  WriteBannerLine(TextLine(Pad(" Request directory"), Pad(" chosen on the form with F2")));
}

void BannerMiddle() {
  WriteBannerLine(TextLine(Pad(" Saved only when you answered"), Pad(" YES at the save prompt")));
}

void BannerClosing() {
  WriteBannerLine(Separator());
  WriteBannerLine(TextLine(Centered("Thank you for using RQCFG."), Centered("Have a good day!")));
  WriteBannerLine(FrameLine(glyph::kDoubleBottomLeft, glyph::kDoubleHorizontal, glyph::kDoubleBottomJoin,
                            glyph::kDoubleBottomRight));
  platform::SetConsoleAttr(ui::Attr(ui::kLightGray, ui::kBlack));
}

}  // namespace

// The number takes at least five places: 1.5 becomes " 1.50", so two blanks follow the colon. A
// number too long for the buffer is cut short by snprintf.
std::string TitleText(double version) {
  if (version == 0.0) return "RQCFG            -- by Ned Tarrow";
  char number[64];
  std::snprintf(number, sizeof number, "%5.2f", version);
  return std::string("RQCFG VER: ") + number + " -- by Ned Tarrow";
}

// Runs the steps up to and including last. The command line stops at kTables and so starts neither
// the pick list nor the message box.
void StartToolkit(StartStep last) {
  // In the order of StartStep.
  constexpr void (*kSteps[])() = {
      errors::InitCore,    // error reporting, mouse detection, country
      ui::InitMouse,       // mouse regions and events
      ui::InitWindows,     // the window stack's display detection
      forms::InitGets,     // screen output and form entry
      table::InitTables,   // 33 empty work areas, area 1 current
      ui::InitPickList,
      ui::InitMessageBox,
  };
  // This compares only the number of steps; a new step must also stand at the position of its
  // enumerator.
  static_assert(std::size(kSteps) == static_cast<std::size_t>(StartStep::kMessageBox) + 1);
  for (std::size_t step = 0; step <= static_cast<std::size_t>(last); ++step) kSteps[step]();
}

// Shared by both faces: StartLayers asks for every step and the INITIALIZE boxes, RunScript for
// neither the last two steps nor the boxes.
void ResetProgram(StartStep last, bool on_screen) {
  StartToolkit(last);
  InitOnScreen = on_screen;
  // The program's own records start empty.
  version_record = VersionRecord{};
  settings_record = SettingsRecord{};
  ClearFieldDefs();
}

void StartLayers() { ResetProgram(StartStep::kMessageBox, true); }

void PaintBackground() {
  ui::SetColors(ui::kLightBlue, ui::kWhite, ui::kLightBlue, ui::kWhite);
  std::string shade = core::Replicate(80, glyph::kLightShade);
  for (int row = 1; row <= 24; ++row) ui::SayAt(1, row, shade);
  platform::SetConsoleAttr(ui::Attr(ui::kBlack, ui::kLightGray));
  ui::ClearToEol(1, 25);
}

void ShowTitleLine() {
  PaintBackground();
  platform::ConsoleGotoXY(1, 25);
  // Keeps the background in the high four bits and replaces only the foreground.
  platform::SetConsoleAttr(static_cast<uint8_t>((platform::ConsoleAttr() & 0xF0) | ui::kRed));
  platform::ConsoleWrite(TitleText(version_record.num.ToDouble()));
}

// The version record is read before the title line that shows it, and the directories are made
// before the control files.
void LoadAndInitialize() {
  if (!WorkingDirectoryThere()) return;
  ReadVersionRecord();
  ShowTitleLine();
  ui::SetColors(ui::kRed, ui::kWhite, ui::kRed, ui::kWhite);
  // 13 characters and 24 blanks cover columns 21 to 57, and with them the end of the title.
  ui::SayAt(21, 25, "-- Loading..." + core::Spaces(24));
  ui::SetColors(ui::kWhite, ui::kRed, ui::kWhite, ui::kRed);
  errors::SetMouseUse(false);
  forms::RangeMessagesOff();
  forms::EscapeOn();
  ui::SetButtonColors(ui::kWhite, ui::kRed, ui::kYellow, ui::kGreen);
  ui::SetMessageColors(ui::kWhite, ui::kRed, ui::kWhite, ui::kRed);
  ui::SetPickColors(ui::kWhite, ui::kRed, ui::kYellow, ui::kWhite);
  InitDirectories();
  InitControlFiles();
}

void ShowClosingBanner() {
  BannerOpening();
  BannerMiddle();
  BannerClosing();
}

// The second ShowTitleLine repaints the whole screen and so removes the loading text. The mouse,
// switched off while loading, comes back only where one was detected.
void RunProgram() {
  LoadAndInitialize();
  ShowTitleLine();
  if (errors::MousePresent) errors::SetMouseUse(true);
  EditConfiguration();
  ShowClosingBanner();
  platform::Exit(0);
}

}  // namespace app
