// What the parts of form entry share and no other layer calls: the get
// table's entries and levels, and what the get table and the reading share.
#pragma once

#include <cstdint>
#include <string>

#include "forms/forms.h"
#include "platform/keys.h"

namespace forms {

constexpr uint8_t kNoFunction = 255;  // picture function of a get without an "@" picture
constexpr int kMaxGets = 128;         // gets on one level
constexpr int kMaxLevels = 6;         // nesting levels of gets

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

// The current level (1-6), its number of gets and get number n (1-based;
// nullptr when there is none).
int GetLevel();
int GetCount();
GetEntry* GetAt(int n);
// The hot-key routine of an extended key code; nullptr when none.
Routine HotKey(uint8_t code);

// Painting a get from its variable: inactive (prompt and value in the
// standard attribute) or active (value in the enhanced attribute, or the
// selected-field attribute when selected and that is set).
void PaintInactive(const GetEntry& get);
void PaintActive(const GetEntry& get, bool selected);

}  // namespace forms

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
