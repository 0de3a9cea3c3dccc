// Reading the gets: the key translation table, the loop that moves between
// the fields, the checks on leaving a field, routines run during a reading
// on a level of their own, and mouse clicks into the fields.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/core.h"
#include "errors/errors.h"
#include "field_editor.h"
#include "forms/forms.h"
#include "forms_internal.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace forms {

uint8_t LastKey = 0;
uint8_t SGNextField = 0;
uint8_t SGCurrentField = 0;
std::string* SGBuffer = nullptr;
bool SGValid = true;
bool SGAbort = false;
bool SGLeaveField = false;
bool SGRedrawAll = false;
std::string SGMessage;

namespace {

namespace keys = platform::keys;

// Extended keys that the reading turns into control codes, and what
// LastKey keeps of them.
struct ExtendedKey {
  uint8_t scan;
  uint8_t code;
  uint8_t last_key;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {keys::kUp, keys::Ctrl('E'), keys::Ctrl('E')},
    {keys::kShiftTab, keys::Ctrl('E'), keys::Ctrl('E')},
    {keys::kDown, keys::Ctrl('X'), keys::Ctrl('X')},
    {keys::kRight, keys::Ctrl('D'), keys::Ctrl('D')},
    {keys::kLeft, keys::Ctrl('S'), keys::Ctrl('S')},
    {keys::kHome, keys::Ctrl('K'), keys::Ctrl('K')},
    {keys::kEnd, keys::Ctrl('O'), kLastKeyEnd},
    {keys::kPgUp, keys::Ctrl('P'), kLastKeyPgUp},
    {keys::kPgDn, keys::Ctrl('N'), kLastKeyPgDn},
    {keys::kIns, keys::Ctrl('V'), keys::Ctrl('V')},
    {keys::kDel, keys::Ctrl('G'), keys::Ctrl('G')},
    {keys::kCtrlEnd, keys::Ctrl('W'), keys::Ctrl('W')},
    {keys::kCtrlHome, keys::Ctrl('L'), keys::Ctrl('L')},
    {keys::kCtrlLeft, keys::Ctrl('Z'), keys::Ctrl('Z')},
    {keys::kCtrlRight, keys::Ctrl('B'), keys::Ctrl('B')},
};

// A key as the reading sees it: the control code that the editor and the
// reading act on, the code LastKey stores, and whether it came as an
// extended key (only extended keys run hot keys).
struct TranslatedKey {
  uint8_t code = 0;
  uint8_t last_key = 0;
  bool extended = false;
};
// scan: the scan code of an extended key, or 0 for an ordinary key.
TranslatedKey TranslateKey(uint8_t scan, uint8_t ascii) {
  if (ascii != 0) {
    if (ascii == keys::kTab) return {keys::Ctrl('X'), keys::kTab, false};
    return {ascii, ascii, false};
  }
  for (const ExtendedKey& k : kExtendedKeys)
    if (k.scan == scan) return {k.code, k.last_key, true};
  if (scan >= internal::kFirstHotKey && scan <= internal::kLastHotKey) return {scan, scan, true};
  return {0, 0, true};
}

// What a key means to the reading, before the field editor sees it.
enum class Role { kEdit, kForward, kBackward, kFirst, kLast, kFinish, kQuit, kEscape, kHotKey, kIgnore };

struct KeyRole {
  uint8_t code;
  Role role;
};
constexpr KeyRole kReadingKeys[] = {
    {keys::kEnter, Role::kForward},         {keys::Ctrl('J'), Role::kForward},
    {keys::Ctrl('X'), Role::kForward},      {keys::Ctrl('E'), Role::kBackward},
    {keys::Ctrl('R'), Role::kFirst},        {keys::Ctrl('C'), Role::kLast},
    {keys::Ctrl('W'), Role::kFinish},       {keys::Ctrl('N'), Role::kFinish},
    {keys::Ctrl('P'), Role::kFinish},       {keys::Ctrl('Q'), Role::kQuit},
    {keys::kEsc, Role::kEscape},            {keys::Ctrl('B'), Role::kIgnore},
    {keys::Ctrl('Z'), Role::kIgnore},       {0, Role::kIgnore},
};

// The ordinary keys that do anything in a get with picture function "M"
// (every extended key does).
constexpr uint8_t kChoiceKeys[] = {keys::kCtrlE, keys::kEnter, keys::kCtrlN, keys::kCtrlP,
                                   keys::kCtrlW, keys::kCtrlX, keys::kEsc, keys::kSpace};

Role RoleOf(const TranslatedKey& key) {
  if (key.extended && key.code >= internal::kFirstHotKey && key.code <= internal::kLastHotKey)
    return Role::kHotKey;
  for (const KeyRole& k : kReadingKeys)
    if (k.code == key.code) return k.role;
  return Role::kEdit;
}

// Where the field is being left for: what the key or click asked of the
// reading, apart from what it did inside the field.
enum class Leave {
  kStay,
  kForward,   // next get (Enter, Down, Tab, past the last column)
  kBackward,  // previous get (Up, Shift-Tab, before the field column)
  kFirst,     // Ctrl-R
  kLast,      // Ctrl-C
  kFinish,    // Ctrl-W, PgUp, PgDn: end the reading after the checks
  kClick,     // to the clicked get, after the checks
  kQuit,      // Esc, Ctrl-Q, a routine's SGAbort: at once, without checks
  kPass,      // a routine's SGLeaveField: on without checks
};

bool Checked(Leave leave) { return leave != Leave::kQuit && leave != Leave::kPass; }

// One reading's own state.
struct Reading {
  int count = 0;
  int clicked_get = 0;     // the get a click asked for
  int clicked_offset = 0;  // and its column there
  // A refusal put the cursor on the field column and no key has edited
  // the field since: the text left of the cursor is not what was typed.
  bool refused = false;
};

// Each level keeps the buffer of the field it edits, so SGBuffer stays
// valid while routines nest.
std::array<EditState, kMaxLevels + 1> edit_states;
std::array<std::string*, kMaxLevels + 1> level_buffers{};

constexpr uint8_t kBellCount = 0;  // the bell is silent in this system
constexpr unsigned kBellTone = 550;
constexpr unsigned kBellMilliseconds = 100;

void Bell() {
  platform::NoSound();
  for (int i = 0; i < kBellCount; ++i) {
    if (i > 0) platform::Delay(kBellMilliseconds);
    platform::Sound(kBellTone);
    platform::Delay(kBellMilliseconds);
    platform::NoSound();
  }
}

void ShowBuffer(const GetEntry& get, const EditState& state) {
  internal::PutField(get, ShownText(get, state.buffer), internal::SelectedLook(get));
}

void PaintAll(int count) {
  for (int i = 1; i <= count; ++i) PaintActive(*GetAt(i), false);
}

void PlaceCursor(const GetEntry& get, const EditState& state) {
  int col, row;
  internal::FieldCell(get, std::clamp(state.cursor, 0, std::max(Span(get) - 1, 0)), col, row);
  platform::SetCursorPos(row - 1, col - 1);
}

// The offset of a clicked cell inside a get's field; 0 outside it.
int ClickedOffset(const GetEntry& get, const ui::EventRecord& event) {
  int col, row;
  internal::FieldCell(get, 0, col, row);
  int offset = (event.Row() - row) * platform::kColumns + (event.Column() - col);
  return offset >= 0 && offset < Span(get) ? offset : 0;
}

// Waits for one key and throws away any typed meanwhile.
void WaitOneKey() {
  if (platform::ReadKey() == 0) platform::ReadKey();
  while (platform::KeyPressed()) platform::ReadKey();
}

// Shows why a field was refused on the message row until a key is pressed,
// then puts the row back. The text starts in column 19, further left when
// it would not fit there.
void ShowMessage(const std::string& why) {
  int row = std::clamp(ui::RowFirst ? 2 : 1, 1, static_cast<int>(ui::ScreenRows()));
  int first_cell = (row - 1) * platform::kColumns;
  platform::Cell saved[platform::kColumns];
  ui::ReadCells(first_cell, saved, platform::kColumns);
  uint8_t attr = ui::StandardAttr();
  ui::PutText(std::string(platform::kColumns, ' '), row, 1, attr);
  std::string text = (why + "   Press any key...").substr(0, platform::kColumns);
  constexpr int kMessageColumn = 19;
  int col = std::min(kMessageColumn, platform::kColumns + 1 - static_cast<int>(text.size()));
  ui::PutText(text, row, col, attr);
  platform::SetCursorPos(row - 1, std::min(col - 1 + static_cast<int>(text.size()), platform::kColumns - 1));
  WaitOneKey();
  ui::WriteCells(saved, first_cell, platform::kColumns);
}

void ShowRangeMessage(const GetEntry& get) {
  std::string text = "Range = " + get.range_low;
  if (get.type != kChar) text += " to " + get.range_high;
  ShowMessage(text);
}

// A routine run during a reading: a fresh level of gets and a fresh set of
// click regions; it answers through the SG variables.
void RunRoutine(Routine routine, const GetEntry& get, EditState& state) {
  SGAbort = false;
  SGLeaveField = false;
  SGRedrawAll = false;
  SGCurrentField = get.number;
  int level = GetLevel();
  SGBuffer = &state.buffer;
  level_buffers[static_cast<std::size_t>(level)] = &state.buffer;
  PushGetLevel();
  // Without the new level the routine's gets would land in this reading's
  // table; when it cannot be opened (and that was not fatal) the routine
  // does not run.
  if (GetLevel() == level) return;
  ui::PushMouse();
  routine();
  ui::PopMouse();
  ClearGets();
  PopGetLevel();
  SGCurrentField = get.number;
  // The buffer keeps one character per column whatever the routine left.
  state.buffer = core::Cut(state.buffer);
  state.buffer.resize(get.width, ' ');
}

// The screen after a routine: the field's literals back in the buffer, all
// gets repainted when the routine asked for it, the field shown again.
void AfterRoutine(const Reading& reading, const GetEntry& get, EditState& state) {
  RestoreLiterals(get, state.buffer);
  if (SGRedrawAll) PaintAll(reading.count);
  ShowBuffer(get, state);
  ui::CursorOn();
}

Leave RunHotKey(Routine routine, Reading& reading, const GetEntry& get, EditState& state) {
  RunRoutine(routine, get, state);
  AfterRoutine(reading, get, state);
  if (SGAbort) return Leave::kQuit;
  if (SGLeaveField) {
    state.cursor = std::max(state.cursor, Span(get));
    return Leave::kPass;
  }
  return Leave::kStay;
}

// Whether the buffer is the field's text as it came from the variable, or
// that text with the template's literals put back (as after a routine).
bool ShowsVariable(const GetEntry& get, const EditRules& rules, const std::string& buffer) {
  std::string text = FieldText(get, rules);
  if (text == buffer) return true;
  RestoreLiterals(get, text);
  return text == buffer;
}

void ApplyEffect(const KeyEffect& effect, const GetEntry& get, const EditState& state) {
  if (effect.bell) Bell();
  if (effect.changed) ShowBuffer(get, state);
  if (effect.insert_toggled) {
    ui::SetInsertMode(state.insert);
    ui::CursorOn();
  }
}

Leave HandleKey(Reading& reading, const GetEntry& get, EditState& state, const EditRules& rules,
                const ui::EventRecord& event) {
  TranslatedKey key = TranslateKey(event.ScanCode(), event.Ascii());
  // Enter after a refusal takes the refused text as it stands, as after
  // Home, so that it is checked again instead of being cut to nothing.
  uint8_t previous = reading.refused ? keys::Ctrl('K') : LastKey;
  LastKey = key.last_key;
  if (get.function == 'M' && !key.extended &&
      std::find(std::begin(kChoiceKeys), std::end(kChoiceKeys), key.code) == std::end(kChoiceKeys))
    return Leave::kStay;
  switch (RoleOf(key)) {
    case Role::kForward:
      // A field that shows its variable's own text has nothing typed to
      // align (its text may be stars or a rounded number).
      if (key.code == keys::kEnter && !ShowsVariable(get, rules, state.buffer))
        ApplyEffect(EditKey(get, rules, state, key.code, previous), get, state);
      state.cursor = Span(get);
      return Leave::kForward;
    case Role::kBackward:
      state.cursor = -1;
      return Leave::kBackward;
    case Role::kFirst:
      state.cursor = -1;
      return Leave::kFirst;
    case Role::kLast:
      state.cursor = Span(get);
      return Leave::kLast;
    case Role::kFinish:
      return Leave::kFinish;
    case Role::kQuit:
      return Leave::kQuit;
    case Role::kEscape:
      return Options.escape_exit ? Leave::kQuit : Leave::kStay;
    case Role::kHotKey: {
      Routine routine = HotKey(key.code);
      state.first_key = false;
      return routine != nullptr ? RunHotKey(routine, reading, get, state) : Leave::kStay;
    }
    case Role::kIgnore:
      return Leave::kStay;
    case Role::kEdit:
      break;
  }
  if (key.code == keys::kCtrlU) state.undo = FieldText(get, rules);
  reading.refused = false;
  ApplyEffect(EditKey(get, rules, state, key.code, previous), get, state);
  if (state.cursor < 0) return Leave::kBackward;
  if (state.cursor >= Span(get)) return Leave::kForward;
  return Leave::kStay;
}

Leave HandleMouse(Reading& reading, const GetEntry& get, EditState& state,
                  const ui::EventRecord& event) {
  constexpr int16_t kWholeScreen = -32767;
  if (event.code == kWholeScreen) {
    if (!(event.bits & ui::kRightReleased)) return Leave::kStay;
    LastKey = keys::kEsc;  // the right button counts as Esc
    return Options.escape_exit ? Leave::kQuit : Leave::kStay;
  }
  if (event.code >= 0 || -event.code > reading.count) return Leave::kStay;  // not ours
  int target = -event.code;
  if ((event.bits & ui::kLeftReleased) && target != get.number) {
    SGNextField = static_cast<uint8_t>(target);
    reading.clicked_get = target;
    reading.clicked_offset = ClickedOffset(*GetAt(target), event);
    state.cursor = Span(get);
    return Leave::kClick;
  }
  if (event.double_click && target == get.number) return Leave::kStay;  // no double-click routine
  state.cursor = ClickedOffset(get, event);
  state.first_key = false;
  return Leave::kStay;
}

// A refused field keeps the reading in it, on its first column. A click
// into another get that met the refusal is dropped with its target: left
// pending, it would turn the next Esc into a move to the clicked get.
void Refuse(Reading& reading, EditState& state, Leave leave) {
  state.cursor = 0;
  reading.refused = true;
  reading.clicked_get = 0;
  if (leave == Leave::kClick) SGNextField = 0;
}

// The checks on leaving a field; false keeps the reading in it.
bool PassesChecks(Reading& reading, GetEntry& get, EditState& state, const EditRules& rules,
                  Leave& leave) {
  bool ok = true;
  // A number beyond its type is refused as one outside the range is, with
  // or without a range (a real has none of its own).
  if (!InRange(get, rules, state.buffer)) {
    ok = false;
    Bell();
    // The message's own wait throws away what was typed along with the
    // key that takes it away; without it the keys typed ahead go here.
    if (Options.range_messages && get.range) {
      ShowRangeMessage(get);
    } else {
      platform::FlushKeys();
    }
  }
  if (ok && get.required && IsBlankField(get, state.buffer)) ok = false;
  if (ok && (get.type == kDate || get.type == kTime)) {
    // Checked as it is, but a date or time nobody edited keeps its layout.
    std::string checked = state.buffer;
    ok = ValidDateTime(get, rules, checked);
    if (ok && !ShowsVariable(get, rules, state.buffer)) {
      state.buffer = checked;
      ShowBuffer(get, state);
    }
  }
  if (!ok) {
    Bell();
    Refuse(reading, state, leave);
    return false;
  }
  if (get.valid == nullptr) return true;
  SGValid = true;
  SGMessage.clear();
  RunRoutine(get.valid, get, state);
  // Taken at once, so that a refusal of an outer field never shows a text
  // that a routine's own reading left behind.
  std::string why = std::move(SGMessage);
  SGMessage.clear();
  AfterRoutine(reading, get, state);
  if (SGValid) get.validated = true;
  if (SGAbort) {
    leave = Leave::kQuit;
    return true;
  }
  if (SGLeaveField) {
    state.cursor = Span(get);
    if (leave == Leave::kBackward || leave == Leave::kFirst) leave = Leave::kForward;
    return true;
  }
  if (!SGValid) {
    // Keys typed ahead of the refusal (the rest of a pasted text) would
    // otherwise overwrite the field from its first column.
    Refuse(reading, state, leave);
    platform::FlushKeys();
    if (!why.empty()) ShowMessage(why);
    return false;
  }
  return true;
}

// Edits one get; returns the number of the next one, or -1 to end.
int EditField(Reading& reading, int number) {
  GetEntry& get = *GetAt(number);
  EditState& state = edit_states[static_cast<std::size_t>(GetLevel())];
  EditRules rules = CurrentRules();
  BeginEdit(get, rules, state);
  state.insert = ui::InsertMode;
  if (reading.clicked_get == number && get.function != 'E' &&
      state.buffer.find_first_not_of(' ') != std::string::npos) {
    state.cursor = reading.clicked_offset;
    state.first_key = false;
  }
  reading.clicked_get = 0;
  reading.refused = false;
  SGBuffer = &state.buffer;
  ShowBuffer(get, state);
  SGLeaveField = false;
  SGCurrentField = get.number;

  Leave leave = Leave::kStay;
  if (get.pre_edit != nullptr) {
    RunRoutine(get.pre_edit, get, state);
    ShowBuffer(get, state);
    if (SGAbort) {
      leave = Leave::kQuit;
    } else if (SGLeaveField) {
      state.cursor = LastKey == keys::Ctrl('E') ? -1 : Span(get);
      leave = Leave::kPass;
    }
  }
  while (leave == Leave::kStay) {
    SkipLiterals(get, state);
    PlaceCursor(get, state);
    ui::EventRecord event;
    ui::WaitEvent(event);
    leave = event.IsKey() ? HandleKey(reading, get, state, rules, event)
                          : HandleMouse(reading, get, state, event);
    if (leave != Leave::kStay && Checked(leave) && !PassesChecks(reading, get, state, rules, leave))
      leave = Leave::kStay;
  }

  // A field that still shows its variable's own text leaves the variable
  // alone: a number too wide for the field shows as stars, a real only to
  // its decimals, and either would come back as another value; a text
  // would come back cut or padded to the width, with the template's
  // literals in it or without its blanks. A number the
  // variable cannot hold (left by Esc or Ctrl-Q, which skip the checks)
  // leaves it as it was too: cut down to the type it would be a value
  // nobody typed.
  if (!ShowsVariable(get, rules, state.buffer) && FitsItsType(get, rules, state.buffer))
    StoreBuffer(get, rules, state.buffer);
  PaintActive(get, false);

  int count = reading.count;
  int current = number;
  if (leave == Leave::kFirst) current = 2;
  if (leave == Leave::kLast) current = count - 1;
  if (leave == Leave::kFinish) current = count + 1;
  int next = -1;
  if (leave != Leave::kQuit && current >= 1 && current <= count)
    next = state.cursor >= Span(get) ? current + 1 : current - 1;
  if (next < 1 || next > count) next = -1;
  if (SGNextField > count) {
    errors::RaiseError(212, "SGNextField = " + std::to_string(SGNextField) + "\r\nValid Range = 1.." +
                                std::to_string(count) + " [ReadGets]");
    next = -1;
  } else if (SGNextField != 0) {
    next = SGNextField;
  }
  SGNextField = 0;
  return next;
}

}  // namespace

void ReadGets() {
  LastKey = 0;
  SGAbort = false;
  SGLeaveField = false;
  int count = GetCount();
  if (count == 0) return;

  const bool row_first = ui::SetRowFirst(false);
  for (int i = 1; i <= count; ++i) {
    const GetEntry& get = *GetAt(i);
    PaintActive(get, false);
    int col, row;
    internal::FieldCell(get, 0, col, row);
    ui::AddMouseRegion(col, row, col + get.last_col - get.field_col, row, static_cast<int16_t>(-i),
                       ui::kLeftDown | ui::kLeftReleased);
  }
  ui::AddMouseRegion(1, 1, platform::kColumns, ui::ScreenRows(), -32767, ui::kRightReleased);
  ui::SetRowFirst(row_first);

  int current = SGNextField >= 1 && SGNextField <= count ? SGNextField : 1;
  SGNextField = 0;
  int previous = current - 1;
  uint8_t shape[2];
  platform::GetCursorShape(shape[0], shape[1]);
  ui::CursorOn();
  int mouse_col, mouse_row;
  ui::MousePosition(mouse_col, mouse_row);
  ui::ActivateMouse();
  ui::SetMousePosition(mouse_col, mouse_row);

  Reading reading;
  reading.count = count;
  while (current != -1) {
    const GetEntry& get = *GetAt(current);
    platform::SetConsoleAttr(get.standard_attr);
    if (get.skip) {
      int next = previous < current ? current + 1 : current - 1;
      previous = current;
      current = next < 1 || next > count ? -1 : next;
    } else {
      previous = current;
      current = EditField(reading, current);
    }
  }

  ui::DeactivateMouse();
  int level = GetLevel();
  if (level > 1) SGBuffer = level_buffers[static_cast<std::size_t>(level - 1)];
  if (Options.erase_after_reading) {
    for (int i = 1; i <= count; ++i) {
      const GetEntry& get = *GetAt(i);
      if (!get.left_delimiter.empty())
        internal::PutAt(get.field_col - 1, get.row, " ", get.standard_attr);
      if (!get.right_delimiter.empty())
        internal::PutAt(get.last_col + 1, get.row, " ", get.standard_attr);
      int col, row;
      internal::FieldCell(get, 0, col, row);
      int cells = get.last_col - get.field_col + 1;
      if (cells > 0) ui::PutAttr(cells, row, col, get.standard_attr);
    }
  }
  ClearGets();
  platform::SetConsoleAttr(ui::StandardAttr());
  platform::SetCursorShape(shape[0], shape[1]);
}

}  // namespace forms
