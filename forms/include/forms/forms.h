// Form entry: the table of edit fields ("gets") bound to the caller's
// variables, their pictures, validation routines and hot keys, and the
// reading loop that moves between them. The gets' entries and the field
// editor the reading drives are internal (forms/src/forms_internal.h,
// forms/src/field_editor.h).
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
// Frees the gets of the current level.
void ClearGets();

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
