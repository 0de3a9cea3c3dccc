// What the get table, the field editor and the reading share inside form
// entry.
#pragma once

#include <cstdint>
#include <string>

#include "forms/forms.h"

namespace forms::internal {

// Date template of a date style, with a four-digit year when century is on.
std::string DateTemplate(uint8_t date_style, bool century);

// A window-relative position of a get's field as an absolute screen cell:
// the field starts at (col, row); offset counts on from there, continuing
// on the following rows past column 80.
void FieldCell(const GetEntry& get, int offset, int& col, int& row);

// Writes text at a get's field column in an attribute, through the screen
// writers (absolute cells, wrapping onto the following rows).
void PutField(const GetEntry& get, const std::string& text, uint8_t attr);
// The attribute of the field being edited.
uint8_t SelectedLook(const GetEntry& get);

// Frees the gets of a level without painting (the end-of-program step) or
// as ClearGets does.
void ClearLevel(int level, bool paint);

}  // namespace forms::internal
