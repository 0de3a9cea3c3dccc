// The colours of message boxes and pick lists, set once by the program.
#include "ui/ui.h"

namespace ui {
namespace {
// Keeps one colour set for message boxes and one for pick lists; setters change them in place, and
// getters return references to these same objects, so a held reference shows later changes.
MessageColors message_colors;
PickColors pick_colors;
}  // namespace

// Restores the defaults declared in MessageColors, discarding colours set earlier, so it belongs
// before the setters.
void InitMessageBox() { message_colors = MessageColors{}; }

void SetMessageColors(int box_fg, int box_bg, int text_fg, int text_bg) {
  message_colors.box_fg = box_fg;
  message_colors.box_bg = box_bg;
  message_colors.text_fg = text_fg;
  message_colors.text_bg = text_bg;
}

// Leaves the box and text colours untouched.
void SetButtonColors(int button_fg, int button_bg, int selected_fg, int selected_bg) {
  message_colors.button_fg = button_fg;
  message_colors.button_bg = button_bg;
  message_colors.selected_fg = selected_fg;
  message_colors.selected_bg = selected_bg;
}

const MessageColors& CurrentMessageColors() { return message_colors; }

void InitPickList() { pick_colors = PickColors{}; }

void SetPickColors(int std_fg, int std_bg, int enh_fg, int enh_bg) {
  // Filled by position: the order must match PickColors' fields.
  pick_colors = PickColors{std_fg, std_bg, enh_fg, enh_bg};
}

const PickColors& CurrentPickColors() { return pick_colors; }

}  // namespace ui
