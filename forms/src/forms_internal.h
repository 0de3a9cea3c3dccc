// What the get table and the reading share inside form entry.
#pragma once

#include <cstdint>
#include <string>

#include "forms/forms.h"
#include "platform/keys.h"

namespace forms::internal {

// Hot keys: the extended key codes F1 to Alt-F10.
constexpr uint8_t kFirstHotKey = platform::keys::kF1;
constexpr uint8_t kLastHotKey = platform::keys::AltF(10);

// A window-relative position of a get's field as an absolute screen cell:
// the field starts at (col, row); offset counts on from there, continuing
// on the following rows past column 80.
void FieldCell(const GetEntry& get, int offset, int& col, int& row);

// Writes text at a window-relative cell in an attribute, through the screen
// writers.
void PutAt(int col, int row, const std::string& text, uint8_t attr);
// Writes text at a get's field column in an attribute, through the screen
// writers (absolute cells, wrapping onto the following rows).
void PutField(const GetEntry& get, const std::string& text, uint8_t attr);
// The attribute of the field being edited.
uint8_t SelectedLook(const GetEntry& get);

// Frees the gets of a level as ClearGets does, the end-of-program step
// included: when Options.erase_after_reading is off, each get is first painted as an
// unselected active field.
void ClearLevel(int level);

}  // namespace forms::internal
