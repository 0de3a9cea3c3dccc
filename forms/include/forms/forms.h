// Form entry: the table of edit fields ("gets") bound to the caller's
// variables, their pictures, validation routines and hot keys, and the
// reading loop that moves between them. The field editor the reading drives
// is internal (forms/src/field_editor.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/core.h"

namespace forms {

// ==== Get table ===============================================================

// Type codes of SayGet.
constexpr uint8_t kUndefined = 0;
constexpr uint8_t kLogical = 1;    // 8-bit boolean
constexpr uint8_t kByte = 2;       // 8-bit unsigned
constexpr uint8_t kChar = 3;       // one character
constexpr uint8_t kDate = 4;       // short string: the date text
constexpr uint8_t kTime = 5;       // short string: the time text
constexpr uint8_t kReal = 6;       // 6-byte real
constexpr uint8_t kString = 7;     // short string
constexpr uint8_t kWord = 8;       // 16-bit unsigned
constexpr uint8_t kInteger = 9;    // 16-bit signed
constexpr uint8_t kShortInt = 10;  // 8-bit signed
constexpr uint8_t kLongInt = 11;   // 32-bit signed
constexpr uint8_t kMemo = 12;      // 32-bit memo reference (no memo service here)
constexpr uint8_t kDisplay = 13;   // short string shown and entered, never changed
constexpr uint8_t kPassword = 14;  // short string shown as "*"

constexpr uint8_t kNoFunction = 255;  // picture function of a get without an "@" picture
constexpr int kMaxGets = 128;         // gets on one level
constexpr int kMaxLevels = 6;         // nesting levels of gets

// The caller's variable a get shows and stores into: its address and size,
// and whether it is a short string (of capacity size - 1). SayGet refuses a
// variable whose layout does not fit the type code.
struct VarRef {
  void* address = nullptr;
  uint16_t size = 0;
  bool short_string = false;

  VarRef() = default;
  VarRef(uint8_t& v) : address(&v), size(1) {}
  VarRef(char& v) : address(&v), size(1) {}
  VarRef(int8_t& v) : address(&v), size(1) {}
  VarRef(uint16_t& v) : address(&v), size(2) {}
  VarRef(int16_t& v) : address(&v), size(2) {}
  VarRef(int32_t& v) : address(&v), size(4) {}
  VarRef(core::Real48& v) : address(&v), size(6) {}
  template <std::size_t N>
  VarRef(core::ShortString<N>& v) : address(&v), size(N + 1), short_string(true) {}

  std::size_t Capacity() const { return short_string ? size - 1u : 0u; }
};

// A parameterless routine of the caller: validation, pre-edit or hot key.
using Routine = void (*)();

// One placed get. Positions are relative to the text window, from 1.
struct GetEntry {
  std::string prompt;
  std::string templ;              // the picture template
  bool has_template = false;
  uint8_t function = kNoFunction;  // picture function letter
  uint8_t standard_attr = 7;      // prompt and inactive value
  uint8_t enhanced_attr = 112;    // value while the form is read
  int row = 1;
  int prompt_col = 1;
  int field_col = 1;
  VarRef variable;
  int last_col = 0;
  // Real: digits after the point; character string: non-zero stores the
  // text without leading and trailing blanks; time: the hours flag; date:
  // 64 lets "9" positions take "?".
  uint8_t decimals = 0;
  std::string left_delimiter;
  std::string right_delimiter;
  bool skip = false;                // the reading passes over the get
  bool required = false;            // may not be left empty
  bool range = false;               // compared with range_low..range_high
  bool clear_on_first_key = false;  // the first typed character blanks the field
  std::string range_low;
  std::string range_high;
  uint8_t type = kUndefined;
  Routine pre_edit = nullptr;
  Routine valid = nullptr;
  bool validated = false;
  uint8_t number = 0;  // position in its table, 1-128
  uint8_t width = 0;
};

// Options of form entry, back to these by InitGets.
struct FormOptions {
  bool escape_exit = false;         // Esc ends a reading
  bool range_messages = true;       // the range-error message line
  bool erase_after_reading = true;
  // Date support's century setting: four-digit years in date templates.
  bool century = false;
};
extern FormOptions Options;

// Start-up of form entry: memory check, end-of-program step, empty tables,
// the options and insert mode (ui::InsertMode) as at start, national
// conventions, display detection, the cursor shape to give back at the end.
void InitGets();
void EscapeOn();
void RangeMessagesOff();

// Places a get at the end of the current level's table and paints it.
void SayGet(int col, int row, const std::string& prompt, VarRef variable, uint8_t type,
            uint8_t width, uint8_t decimals);
// Applies a picture to the last placed get.
void PICTURE(const std::string& picture);
// Attaches a validation routine to the last placed get.
void SetValid(Routine routine);
// Hot key for an extended key code 59-113 (nullptr removes it); other codes
// are ignored.
void SetKey(uint8_t code, Routine routine);
Routine HotKey(uint8_t code);
// Frees the gets of the current level.
void ClearGets();

// The current level (1-6), its number of gets and get number n (1-based;
// nullptr when there is none).
int GetLevel();
int GetCount();
GetEntry* GetAt(int n);

// Painting a get from its variable: inactive (prompt and value in the
// standard attribute) or active (value in the enhanced attribute, or the
// selected-field attribute when selected and that is set).
void PaintInactive(const GetEntry& get);
void PaintActive(const GetEntry& get, bool selected);

// ==== Reading the gets =======================================================

// Shared variables of a reading.
extern uint8_t LastKey;         // code of the last key the reading handled
extern uint8_t SGNextField;     // get the next field change or reading goes to; 0 none
extern uint8_t SGCurrentField;  // get being edited; kept after the reading
extern std::string* SGBuffer;   // edit buffer of the get being edited
extern bool SGValid;            // a validation routine clears it to refuse the field
extern bool SGAbort;            // a routine sets it to end the reading
extern bool SGLeaveField;       // a routine sets it to leave the field
extern bool SGRedrawAll;        // a routine sets it to have every get repainted
// Why a validation routine refused the field: one line, cleared before the
// routine runs. When the routine refuses with a text here, the reading shows
// it on the message row, as the range message is shown but whatever
// Options.range_messages says, until the next key; a refusal always throws
// away the keys typed ahead of it.
extern std::string SGMessage;

// LastKey codes of the page keys and End.
constexpr uint8_t kLastKeyEnd = 240;
constexpr uint8_t kLastKeyPgDn = 241;
constexpr uint8_t kLastKeyPgUp = 242;


// Reads the gets of the current level, then clears its table.
void ReadGets();
// Opens a new, empty level of gets one deeper, and closes it again.
void PushGetLevel();
void PopGetLevel();

}  // namespace forms
