// What the parts of the screen toolkit share and no other layer calls.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ui.h"

namespace ui {

// ---- Screen output ---------------------------------------------------------------

// Screen writers bracket each write with these: the pointer is hidden only
// when a mouse is present and the pointer is shown, and the show count is
// left alone. HidePointerForWrite tells whether it hid the pointer.
bool HidePointerForWrite();
void ShowPointerAfterWrite(bool hidden);

// The attribute PaintAttr makes of a colour pair.
uint8_t PaintedAttr(int fg, int bg);

// Code-page-437 lower case, cut to a short string.
std::string LowerString(const std::string& s);

// ---- Mouse -------------------------------------------------------------------------

// -1 after start-up; 0 while the pointer is shown.
int MouseShowCount();
bool MousePointerShown();
bool MouseActive();  // our handler is installed in the driver
bool RightButtonDown();

// ---- Window stack ----------------------------------------------------------------

int WindowDepth();  // entries on the window stack
// The newest entry of the window stack, for PopWindowEntry; 0 when the
// stack is empty. Entries are numbered from 1 in the order pushed.
unsigned TopWindowEntry();
// Takes that entry off the stack wherever it lies: its cells come back
// where nothing was drawn over them since, also in the entries pushed after
// it, which stay on the stack. Does nothing when the entry is no longer on
// the stack (0 included).
void PopWindowEntry(unsigned entry);

// ---- Message box -----------------------------------------------------------------

// The colours SetMessageColors and SetButtonColors set.
struct MessageColors {
  int box_fg = kBlack, box_bg = kLightGray, text_fg = kBlack, text_bg = kLightGray;
  int button_fg = kBlack, button_bg = kLightGray, selected_fg = kWhite, selected_bg = kBlack;
};
const MessageColors& CurrentMessageColors();
int OpenMessageBoxes();  // boxes left on the screen by "\0" and "\1"

// ---- Pick list --------------------------------------------------------------------

// The colours SetPickColors sets.
struct PickColors {
  int std_fg = kLightGray, std_bg = kBlack, enh_fg = kBlack, enh_bg = kLightGray;
};
const PickColors& CurrentPickColors();
// The window as OpenPickList stored it: screen positions from 0.
struct PickWindow {
  uint8_t top = 0, bottom = 0, left = 0, right = 0;
  uint8_t style = 0;
  uint8_t text_width = 0;  // columns inside the frame
  std::string title;
};
const PickWindow& CurrentPickWindow();

}  // namespace ui
