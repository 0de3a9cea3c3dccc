// The field editor of form entry, which the reading drives and no other
// layer calls: one field's editing as a pure step, and the text-to-value
// rules of the fields. Internal to form entry and its tests.
#pragma once

#include <cstdint>
#include <string>

#include "errors/errors.h"
#include "forms/forms.h"
#include "forms_internal.h"

namespace forms {

// One field's editing as a pure step over the get, the rules of the moment
// and the editing state: no screen, no keyboard, no clock.

struct EditRules {
  errors::NationalConventions national;  // the date style among them
  int year = 2000;              // today's year, for dates typed without one
  bool confirm = false;         // typing into the last position stays on it
  bool printable_only = false;  // refuse control and most upper characters
};
// The rules in force: national conventions and today.
EditRules CurrentRules();

struct EditState {
  std::string buffer;  // one character per column of the field
  int cursor = 0;      // offset from the field column; -1 before it, Span() past it
  bool first_key = true;
  bool typed = false;            // a character was accepted in this field
  bool insert = false;           // insert mode (the reading keeps InsertMode)
  bool confirm_stopped = false;  // confirm mode kept the cursor on the last column
  int choice = -1;               // "@M": index of the current choice, -1 none
  bool choice_known = false;     // "@M": the first Space looked the buffer up
  std::string undo;              // the variable's text when the field was entered
};

// What one key did inside the field.
struct KeyEffect {
  bool bell = false;            // refused
  bool changed = false;         // the buffer changed: repaint it
  bool insert_toggled = false;  // the cursor shape follows
};

// Columns the cursor moves over: field column to last column, never more
// than the width.
int Span(const GetEntry& get);
bool IsLiteral(const GetEntry& get, int offset);
// The variable's value as field text (the width in characters).
std::string FieldText(const GetEntry& get, const EditRules& rules);
// The text as the screen shows it: a password as "*" up to its last
// non-blank character.
std::string ShownText(const GetEntry& get, const std::string& text);
// Entering the field: buffer and undo text from the variable, cursor on the
// field column (after the text with picture function "E").
void BeginEdit(const GetEntry& get, const EditRules& rules, EditState& state);
// Moves the cursor right over literal positions, never past the last column.
void SkipLiterals(const GetEntry& get, EditState& state);
// One translated key inside the field. previous_key is LastKey before it.
KeyEffect EditKey(const GetEntry& get, const EditRules& rules, EditState& state, uint8_t code,
                  uint8_t previous_key);
// Puts the template's literals back into the buffer (not for "@M").
void RestoreLiterals(const GetEntry& get, std::string& buffer);
// Date or time check on leaving: false refuses; a valid one is rewritten
// in its canonical layout. Other types are always valid.
bool ValidDateTime(const GetEntry& get, const EditRules& rules, std::string& buffer);
bool IsBlankField(const GetEntry& get, const std::string& buffer);
// Whether the variable can hold the buffer's number; always true for
// other than numeric gets. The first check of InRange.
bool FitsItsType(const GetEntry& get, const EditRules& rules, const std::string& buffer);
bool InRange(const GetEntry& get, const EditRules& rules, const std::string& buffer);
// Writes the buffer into the variable by the get's type.
void StoreBuffer(const GetEntry& get, const EditRules& rules, const std::string& buffer);

// Text-to-number rules of numeric fields.
int32_t WholeValue(const std::string& text, const EditRules& rules);  // -32768..32767
double RealValue(const std::string& text, const EditRules& rules);
int32_t LongValue(const std::string& text, const EditRules& rules);

}  // namespace forms
