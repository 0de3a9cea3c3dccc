// The text-screen toolkit: screen output with colour sets and the colour
// stack, the window stack and framed boxes, message boxes, pick lists, and
// the mouse with its click regions and the event wait.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace ui {

// ==== Screen output, colour sets and colour stack ==============================

// Positions are column then row from 1, relative to the text window; in
// row-first mode row then column from 0 (converted and clamped).
extern bool RowFirst;
// Form entry's insert mode; CursorOn shows the insert shape while it is on.
extern bool InsertMode;

void InitScreen();

void SetColors(int std_fg, int std_bg, int enh_fg, int enh_bg);
void GetColors(int& std_fg, int& std_bg, int& enh_fg, int& enh_bg);
uint8_t StandardAttr();
uint8_t EnhancedAttr();
uint8_t SelectedAttr();
void SetSelectedAttr(uint8_t attr);

void SayAt(int col, int row, const std::string& text);
void ClearToEol(int col, int row);
void PaintAttr(int col, int row, int count, int fg, int bg);

void PushColors();
void PopColors();

void CursorOn();
void CursorOff();
bool CursorVisible();
uint8_t ScreenRows();

// Low-level writers: absolute positions from 1, no window, no coordinate mode.
void PutText(const std::string& text, int row, int col, uint8_t attr);
void PutAttr(int count, int row, int col, uint8_t attr);
void ReadCells(int cell_index, platform::Cell* dest, int count);
void WriteCells(const platform::Cell* src, int cell_index, int count);

uint8_t UpperChar(uint8_t ch);
std::string UpperString(const std::string& s);
std::string LowerString(const std::string& s);

// ==== Mouse regions and input events ==========================================

// ==== Window stack and framed boxes ===========================================

}  // namespace ui
