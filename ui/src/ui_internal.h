// What the parts of the screen toolkit share and no other layer calls.
#pragma once

#include <cstdint>
#include <string>

namespace ui {

// Screen writers bracket each write with these: the pointer is hidden only
// when a mouse is present and the pointer is shown, and the show count is
// left alone. HidePointerForWrite tells whether it hid the pointer.
bool HidePointerForWrite();
void ShowPointerAfterWrite(bool hidden);

// The attribute PaintAttr makes of a colour pair.
uint8_t PaintedAttr(int fg, int bg);

// Code-page-437 lower case, cut to a short string.
std::string LowerString(const std::string& s);

}  // namespace ui
