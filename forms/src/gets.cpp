// The get table's start-up and options.
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace forms {

bool EscapeExit = false;
bool RangeMessages = true;
bool EraseAfterReading = true;

namespace {

uint8_t start_shape[2] = {6, 7};

void FormsExitStep() { platform::SetCursorShape(start_shape[0], start_shape[1]); }

}  // namespace

void InitGets() {
  if (platform::LargestFreeBlock() < 512) {
    errors::RaiseError(217, "For GET table [SAYGET4]");
    platform::Exit(217);
  }
  platform::ChainExitStep(FormsExitStep);
  EscapeExit = false;
  RangeMessages = true;
  EraseAfterReading = true;
  ui::InsertMode = false;
  ui::SetSelectedAttr(0);
  errors::SetNationalStyle(errors::DetectedStyle());
  ui::InitScreen();
  platform::GetCursorShape(start_shape[0], start_shape[1]);
}

void EscapeOn() { EscapeExit = true; }
void RangeMessagesOff() { RangeMessages = false; }

}  // namespace forms
