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
// Switches the coordinate mode and returns the one in force, so that a
// drawing that needs a mode of its own can put the caller's back.
bool SetRowFirst(bool on);
// A row-first position (row, column, from 0) as column and row from 1,
// clamped to the screen.
void FromRowFirst(int row0, int col0, int& col, int& row);
// Form entry's insert mode (off at start-up); CursorOn shows the insert
// shape while it is on.
extern bool InsertMode;
void SetInsertMode(bool on);

void InitScreen();

// The 16 text-mode colours. An attribute byte holds a foreground (bits 0-3)
// and a background (bits 4-7).
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kLightGray = 7;
constexpr int kDarkGray = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;
// The attribute byte of a foreground on a background.
constexpr uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>((fg & 15) | ((bg & 15) << 4)); }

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

// ==== Mouse regions and input events ==========================================
// The mouse-use switch and the mouse-present flag are errors::MouseUse and
// errors::MousePresent (the core start-up detects the driver); with either
// off every operation here returns at once and WaitEvent delivers only keys.

// Event bits of a mouse event, built from the button states of two driver
// reports: a down bit while the button is down, a released bit when it was
// down at the previous report and is up now.
constexpr uint8_t kLeftDown = 2;
constexpr uint8_t kLeftReleased = 4;
constexpr uint8_t kRightDown = 8;
constexpr uint8_t kRightReleased = 16;
constexpr uint8_t kMiddleDown = 32;
constexpr uint8_t kMiddleReleased = 64;
// The wheel turned: an event of its own, with no button bits, for a region
// that takes it; EventRecord::wheel holds the notches. A region without
// this bit never sees the wheel.
constexpr uint8_t kWheelMoved = 128;

constexpr uint8_t kKeyEvent = 1;
constexpr uint8_t kMouseEvent = 2;

// One key or mouse event as WaitEvent delivers it.
struct EventRecord {
  uint8_t shift = 0;       // keyboard shift flags at the time
  uint8_t kind = 0;        // kKeyEvent or kMouseEvent
  uint8_t first = 0;       // key: scan code of an extended key, else 0; mouse: column 1-80
  uint8_t second = 0;      // key: ASCII code, 0 for an extended key; mouse: row
  uint8_t window_col = 0;  // mouse: column relative to the text window
  uint8_t window_row = 0;  // mouse: row relative to the text window
  uint8_t bits = 0;        // mouse: event bits
  int16_t code = 0;        // mouse: the region's event code (never 0)
  bool double_click = false;  // mouse: a release soon after the region's last one
  int8_t wheel = 0;           // mouse: notches of a wheel event, negative away from the user

  bool IsKey() const { return kind == kKeyEvent; }
  bool IsMouse() const { return kind == kMouseEvent; }
  // A key: the scan code of an extended key (0 for an ordinary one) and the
  // ASCII code of an ordinary key (0 for an extended one).
  uint8_t ScanCode() const { return first; }
  uint8_t Ascii() const { return second; }
  // A mouse event: the pointer's screen column (1-80) and row.
  uint8_t Column() const { return first; }
  uint8_t Row() const { return second; }
};

// Fresh mouse state (no regions, empty mouse stack, show count -1) and the
// end-of-program step that takes the handler out of the driver and frees the
// regions. Runs at start-up after errors::InitCore.
void InitMouse();

void ShowMouse();
void HideMouse();

// Adds a click region in front of the list (absolute screen cells, inclusive;
// row-first positions in row-first mode). code must not be 0; events are
// the event bits the region takes.
void AddMouseRegion(int left, int top, int right, int bottom, int16_t code, uint8_t events);
void ActivateMouse();
void DeactivateMouse();  // also frees the regions

void PushMouse();
void PopMouse();

void MousePosition(int& col, int& row);  // 0 and 0 without a mouse
void SetMousePosition(int col, int row);
bool LeftButtonDown();

// Processes the driver's pending report, then tells whether a mouse event or
// a key is waiting.
bool EventWaiting();
// Waits for the next mouse event or key.
void WaitEvent(EventRecord& event);

// ==== Window stack and framed boxes ===========================================

// A saved screen rectangle with its cells, row after row.
struct SavedRect {
  uint8_t left = 0;
  uint8_t top = 0;
  uint8_t right = 0;
  uint8_t bottom = 0;
  std::string cells;        // character and attribute byte of each cell; empty when none
  bool keep_cells = false;  // RestoreWindow keeps the cells when on

  // Bytes saved, two a cell; 0 when none.
  uint32_t CellsSize() const { return static_cast<uint32_t>(cells.size()); }
};

// Display detection for the window stack, an empty stack and the initial
// box settings. Runs at start-up after errors::InitCore.
void InitWindows();

// Saves the rectangle (absolute cells; any coordinate 255: the text window).
void FillWindow(int left, int top, int right, int bottom, SavedRect& rect);
void RestoreWindow(SavedRect& rect);
void PushWindow(int left, int top, int right, int bottom);
void PopWindow();

// Box settings, back to these by InitWindows.
struct BoxSettings {
  bool clear_area = true;       // clear the box area before the frame
  uint8_t explode_mode = 2;     // 0 always grow, 1 never, 2 styles with bit 64
  unsigned explode_delay = 20;  // milliseconds between two growing steps
  uint8_t shadow_attr = Attr(kDarkGray, kBlack);  // attribute under the shadow
};
extern BoxSettings Boxes;

// Box style bits: frame type 0-5 in bits 0-3 (above 5: style 1), 16 sunken
// and 32 raised edges, 64 growing animation, 128 shadow.
constexpr uint8_t kBoxSunken = 16;
constexpr uint8_t kBoxRaised = 32;
constexpr uint8_t kBoxExplode = 64;
constexpr uint8_t kBoxShadow = 128;

// Draws a framed box at absolute positions (row-first ones in row-first
// mode) with the title centred in its top edge.
void DrawBox(int left, int top, int right, int bottom, uint8_t style, const std::string& title);

// ==== Message box ======================================================
// Start-up: initial settings, the cursor shape, the colour-display flag.
void InitMessageBox();
// Top row of the frame (255: centred vertically; in row-first mode counted
// from 0), the frame style of DrawBox, and the title (cut to 80).
void SetMessageTitle(uint8_t top_row, uint8_t style, const std::string& title);
void SetMessageColors(int box_fg, int box_bg, int text_fg, int text_bg);
void SetButtonColors(int button_fg, int button_bg, int selected_fg, int selected_bg);
uint8_t MessageBox(const std::string& message, const std::string& options);

// Message-box settings, back to these by InitMessageBox.
struct MessageBoxSettings {
  // A colour display: buttons get a wider bar and a shadow. InitMessageBox
  // sets it from the video mode.
  bool color_display = true;
  // When off, every box first removes the one left open before.
  bool stack_boxes = false;
};
extern MessageBoxSettings MessageBoxes;

// ==== Pick list ========================================================
void InitPickList();  // start-up: initial colours, window and switches
void SetPickColors(int std_fg, int std_bg, int enh_fg, int enh_bg);

// The pick list's switches, back to these by InitPickList.
struct PickListSettings {
  bool save_screen = true;    // save and restore the cells under the window
  bool arrow_exit = false;    // Left and Right end the list with -1 and -2
  bool letter_search = true;  // printable keys search
};
extern PickListSettings PickLists;

// The window's frame: columns and rows from 1 (in row-first mode top row,
// left column, bottom row, right column from 0), the DrawBox style and the
// title. Corners given in the wrong order are swapped, positions limited to
// the screen; a title wider than the window widens it to the right.
void OpenPickList(int left, int top, int right, int bottom, uint8_t style, const std::string& title);

// The text of a row; called for rows between first and last, in any order,
// while the list is on the screen, and once for the current row before each
// key is waited for, so that the last call is for the row chosen.
using PickRowText = std::string (*)(int16_t row);

constexpr int32_t kPickCancelled = 0;   // Esc, or the right button
constexpr int32_t kPickLeft = -1;       // with arrow_exit
constexpr int32_t kPickRight = -2;      // with arrow_exit
constexpr int32_t kPickNoMemory = -3;   // the screen under the window could not be saved

// Shows rows first..last (limited to -32768..32767) with the bar on the start
// row, and returns the row chosen with Enter or a double click, or one of
// the results above.
int32_t PickList(PickRowText row_text, int32_t first, int32_t last, int32_t start);

}  // namespace ui
