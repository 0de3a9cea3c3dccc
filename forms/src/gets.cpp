// The get table: placing gets with their type's defaults, pictures,
// validation routines, hot keys, painting, clearing, and form entry's
// start-up.
#include <array>
#include <memory>
#include <vector>

#include "core/core.h"
#include "errors/errors.h"
#include "field_editor.h"
#include "forms/forms.h"
#include "forms_internal.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace forms {

FormOptions Options;

namespace {

using internal::kFirstHotKey;
using internal::kLastHotKey;
constexpr std::size_t kLevelBlock = 512;  // a level's table of 128 entry references
// A get entry's size on the heap the free-memory figure speaks of: its two
// text references, the variable and the two routines as 4-byte references,
// the short strings of the delimiters (2 bytes) and the range (15 bytes each),
// the rest bytes and two 16-bit numbers; the host's own entry is larger.
constexpr std::size_t kEntryBlock = 73;

// The gets of one level. Levels 1 to the current one are open: the
// start-up opens level 1, PushGetLevel each deeper one.
struct Level {
  std::vector<std::unique_ptr<GetEntry>> gets;
};

// The get tables, the hot keys and the cursor shape at start-up, put back
// whole by InitGets.
struct GetState {
  std::array<Level, kMaxLevels + 1> levels;  // 1-6; 0 unused
  int current_level = 1;
  std::array<Routine, kLastHotKey - kFirstHotKey + 1> hot_keys{};
  uint8_t start_shape[2] = {6, 7};
};
GetState tables;

Level& Current() { return tables.levels[static_cast<std::size_t>(tables.current_level)]; }

GetEntry* LastGet() {
  if (tables.current_level < 1 || tables.current_level > kMaxLevels || Current().gets.empty())
    return nullptr;
  return Current().gets.back().get();
}

void FormsExitStep() {
  for (int level = tables.current_level; level >= 1; --level) internal::ClearLevel(level);
  platform::SetCursorShape(tables.start_shape[0], tables.start_shape[1]);
}

void WindowOrigin(int& left, int& top) {
  int right, bottom;
  platform::GetConsoleWindow(left, top, right, bottom);
}

// The range of whole-number gets by type and width: none when low is "".
void WholeRange(uint8_t type, int width, std::string& low, std::string& high) {
  low.clear();
  high.clear();
  auto set = [&](const std::string& l, const std::string& h) {
    low = l;
    high = h;
  };
  switch (type) {
    case kByte:
      if (width == 2) set("0", "99");
      if (width >= 3) set("0", "255");
      break;
    case kWord:
      if (width >= 2 && width <= 4) set("0", std::string(static_cast<std::size_t>(width), '9'));
      if (width >= 5) set("0", "65535");
      break;
    case kInteger:
      if (width == 5) set("-9999", "32767");
      if (width >= 6) set("-32768", "32767");
      break;
    case kShortInt:
      if (width == 3) set("-99", "127");
      if (width >= 4) set("-128", "127");
      break;
    case kLongInt:
      if (width == 10) set("-999999999", "2147483647");
      if (width >= 11) set("-2147483648", "2147483647");
      break;
    default:
      break;
  }
}

// The layout a type code needs of its variable.
bool VariableFits(uint8_t type, const VarRef& v) {
  switch (type) {
    case kDate:
    case kTime:
    case kString:
    case kDisplay:
    case kPassword:
      return v.short_string;
    case kLogical:
    case kByte:
    case kChar:
    case kShortInt:
      return !v.short_string && v.size == 1;
    case kWord:
    case kInteger:
      return !v.short_string && v.size == 2;
    case kLongInt:
      return !v.short_string && v.size == 4;
    case kReal:
      return !v.short_string && v.size == 6;
    default:
      return false;
  }
}

// The current text length of a short-string variable.
int TextLength(const VarRef& v) {
  return static_cast<int>(core::GetShort(static_cast<const uint8_t*>(v.address), v.Capacity()).size());
}

// Date template of a date style, with a four-digit year when century is on.
std::string DateTemplate(uint8_t date_style, bool century) {
  switch (date_style) {
    case 1:
      return century ? "9999.99.99" : "99.99.99";
    case 3:
      return century ? "99-99-9999" : "99-99-99";
    case 4:
    case 5:
    case 6:
    case 8:
      return century ? "99.99.9999" : "99.99.99";
    default:
      return century ? "99/99/9999" : "99/99/99";
  }
}

// The template of a date or time get, which fixes its width: a date's by
// the national date style and the century option, a time 5 or 8 wide
// whatever else was asked for. Empty for other types.
std::string FixedTemplate(uint8_t type, int width) {
  if (type == kDate) return DateTemplate(errors::National().date_style, Options.century);
  if (type == kTime) return width == 5 ? "99:99" : "99:99:99";
  return {};
}

// Dates and times are stored with the full width of their template, which
// the type fixes: the variable must have room for all of it.
bool HoldsFixedWidth(uint8_t type, int width, const VarRef& v) {
  return v.Capacity() >= FixedTemplate(type, width).size();
}

// The type's width, range and template at placement.
void ApplyType(GetEntry& g, int width) {
  switch (g.type) {
    case kLogical:
    case kChar:
      width = 1;
      break;
    case kByte:
      if (width == 0) width = 3;
      break;
    case kWord:
      if (width == 0) width = 5;
      break;
    case kInteger:
      if (width == 0) width = 6;
      break;
    case kShortInt:
      if (width == 0) width = 3;
      break;
    case kLongInt:
      if (width == 0) width = 11;
      break;
    case kDate:
      g.templ = FixedTemplate(g.type, width);
      g.has_template = true;
      width = static_cast<int>(g.templ.size());
      break;
    case kTime:
      g.templ = FixedTemplate(g.type, width);
      g.has_template = true;
      width = static_cast<int>(g.templ.size());
      g.decimals = 0;
      break;
    case kReal:
      g.templ = std::string(static_cast<std::size_t>(width), '#');
      if (g.decimals > 0 && width - g.decimals >= 1)
        g.templ[static_cast<std::size_t>(width - g.decimals - 1)] = errors::National().decimal_point;
      g.has_template = true;
      break;
    case kString:
    case kDisplay:
    case kPassword:
      if (width == 0) width = TextLength(g.variable);
      // A short string takes no more characters than its capacity.
      width = std::min(width, static_cast<int>(g.variable.Capacity()));
      break;
    default:
      break;
  }
  g.width = static_cast<uint8_t>(width);
  WholeRange(g.type, width, g.range_low, g.range_high);
  g.range = !g.range_low.empty();
}

// The value shown in a get's field when it is painted: only the national
// conventions (the decimal point, the yes and no letters) count here.
std::string PaintedValue(const GetEntry& get) {
  EditRules rules;
  rules.national = errors::National();
  return ShownText(get, FieldText(get, rules));
}

}  // namespace

namespace internal {

void PutAt(int col, int row, const std::string& text, uint8_t attr) {
  int left, top;
  WindowOrigin(left, top);
  ui::PutText(text, row + top - 1, col + left - 1, attr);
}

void FieldCell(const GetEntry& get, int offset, int& col, int& row) {
  int left, top;
  WindowOrigin(left, top);
  int index = (get.row + top - 2) * platform::kColumns + (get.field_col + left - 2) + offset;
  row = index / platform::kColumns + 1;
  col = index % platform::kColumns + 1;
}

void PutField(const GetEntry& get, const std::string& text, uint8_t attr) {
  PutAt(get.field_col, get.row, text, attr);
}

uint8_t SelectedLook(const GetEntry& get) {
  return ui::SelectedAttr() != 0 ? ui::SelectedAttr() : get.enhanced_attr;
}

void ClearLevel(int level) {
  if (level < 1 || level > kMaxLevels) return;
  Level& l = tables.levels[static_cast<std::size_t>(level)];
  if (!Options.erase_after_reading)
    for (const auto& g : l.gets) PaintActive(*g, false);
  l.gets.clear();
}

}  // namespace internal

// ---- Start-up and options ---------------------------------------------------------

void InitGets() {
  if (platform::LargestFreeBlock() < kLevelBlock) {
    errors::RaiseError(217, "For GET table [SAYGET4]");
    platform::Exit(217);
  }
  platform::ChainExitStep(FormsExitStep);
  tables = GetState{};
  SGNextField = 0;
  Options = FormOptions{};
  ui::SetInsertMode(false);
  ui::SetSelectedAttr(0);
  errors::SetNationalStyle(errors::DetectedStyle());
  ui::InitScreen();
  platform::GetCursorShape(tables.start_shape[0], tables.start_shape[1]);
}

void EscapeOn() { Options.escape_exit = true; }
void RangeMessagesOff() { Options.range_messages = false; }

// ---- Placing -------------------------------------------------------------------

void SayGet(int col, int row, const std::string& prompt, VarRef variable, uint8_t type,
            uint8_t width, uint8_t decimals) {
  if (tables.current_level > kMaxLevels) {
    ui::SayAt(col, row, "SayGet nesting limit exceeded");
    return;
  }
  if (static_cast<int>(Current().gets.size()) >= kMaxGets) {
    ui::SayAt(col, row, "Too many GETs");
    return;
  }
  if (type == kMemo) {
    errors::RaiseError(220, "Memo unit not linked into program. [SayGet]");
    return;
  }
  if (type == kUndefined || type > kPassword) {
    errors::RaiseError(220, "\"_UNDEFINED\" field type specified [SayGet]");
    return;
  }
  // A variable of another layout would be written past its end.
  if (variable.address == nullptr || !VariableFits(type, variable)) {
    errors::RaiseError(220, "Variable does not fit the field type [SayGet]");
    return;
  }
  if (!HoldsFixedWidth(type, width, variable)) {
    errors::RaiseError(220, "Variable shorter than the field [SayGet]");
    return;
  }
  if (ui::RowFirst) ui::FromRowFirst(col, row, col, row);
  std::string text = core::Cut(prompt);
  std::size_t template_size =
      (type == kDate ? FixedTemplate(type, width).size() : std::size_t{width}) + 1;
  const std::size_t free = platform::LargestFreeBlock();
  if (free <= kEntryBlock || free < text.size() + 1 ||
      ((type == kDate || type == kTime || type == kReal) && free < template_size)) {
    platform::ConsoleGotoXY(col, row);
    errors::RaiseError(217, "[SayGet]");
    return;
  }
  auto g = std::make_unique<GetEntry>();
  g->row = row;
  g->prompt_col = col;
  g->prompt = text;
  g->type = type;
  g->variable = variable;
  g->standard_attr = ui::StandardAttr();
  g->enhanced_attr = ui::EnhancedAttr();
  g->field_col = col + static_cast<int>(text.size());
  g->decimals = decimals;
  g->number = static_cast<uint8_t>(Current().gets.size() + 1);
  ApplyType(*g, width);
  if (!g->left_delimiter.empty()) ++g->field_col;
  g->last_col = g->field_col + g->width - 1;
  PaintInactive(*g);
  if (g->last_col < 80) platform::ConsoleGotoXY(g->last_col + 2, row);
  Current().gets.push_back(std::move(g));
}

void PICTURE(const std::string& picture) {
  GetEntry* g = LastGet();
  if (g == nullptr) return;
  std::string p = core::Cut(picture);
  auto upper_at = [&](std::size_t i) { return i < p.size() ? core::AsciiUpper(p[i]) : '\0'; };
  if (g->type == kDate) return;
  if (g->type == kTime || g->type == kReal) {
    if (g->type == kTime && upper_at(0) == 'H') g->decimals = 1;
    if (g->type == kReal && upper_at(1) == 'Z') g->function = 'Z';
  } else {
    g->templ.clear();
    g->has_template = false;
    bool at = !p.empty() && p[0] == '@';
    if (at && upper_at(1) == 'M') {
      p[1] = 'M';
      p = core::Cut(core::RTrim(p) + ";");
    }
    std::size_t capacity = !at ? p.size() + 1 : p.size() < 3 ? std::size_t{g->width} + 1 : p.size() - 3 + 1;
    if (platform::LargestFreeBlock() <= capacity) {
      platform::ConsoleGotoXY(g->prompt_col, g->row);
      errors::RaiseError(217, "[PICTURE]");
      return;
    }
    g->has_template = true;
    if (at && p.size() < 2) {
      // "@" alone: a picture without a function or template
    } else if (at && g->type != kMemo) {
      char f = p[1];
      char fu = core::AsciiUpper(f);
      if (fu != 'E' && fu != 'K' && fu != 'M' && fu != 'R' && fu != 'Z') {
        g->templ = std::string(g->width, f);
        g->last_col = g->field_col + static_cast<int>(g->templ.size()) - 1;
      }
      g->function = static_cast<uint8_t>(f);
      if (fu == 'R') g->required = true;
      // The third character ends the functions; a template after it takes
      // the place of the function's own.
      if (p.size() > 3) {
        g->templ = p.substr(3);
        if (f != 'M') g->last_col = g->field_col + static_cast<int>(g->templ.size()) - 1;
      }
    } else {
      g->templ = p;
      // An empty picture takes no column away from the field.
      if (g->type != kMemo && !p.empty()) g->last_col = g->field_col + static_cast<int>(p.size()) - 1;
    }
  }
  if (g->function == 'Z') PaintInactive(*g);
}

void SetValid(Routine routine) {
  if (GetEntry* g = LastGet()) g->valid = routine;
}

void SetKey(uint8_t code, Routine routine) {
  if (code >= kFirstHotKey && code <= kLastHotKey) tables.hot_keys[code - kFirstHotKey] = routine;
}

Routine HotKey(uint8_t code) {
  if (code < kFirstHotKey || code > kLastHotKey) return nullptr;
  return tables.hot_keys[code - kFirstHotKey];
}

void ClearGets() {
  if (tables.current_level > kMaxLevels) return;
  internal::ClearLevel(tables.current_level);
}

int GetLevel() { return tables.current_level; }
int GetCount() { return static_cast<int>(Current().gets.size()); }

GetEntry* GetAt(int n) {
  if (n < 1 || n > GetCount()) return nullptr;
  return Current().gets[static_cast<std::size_t>(n - 1)].get();
}

// ---- Levels ----------------------------------------------------------------------

void PushGetLevel() {
  if (tables.current_level >= kMaxLevels) {
    errors::RaiseError(220, "Attempting to nest GETS beyond " + std::to_string(kMaxLevels) +
                                " levels [ReadGets]");
    return;
  }
  if (platform::LargestFreeBlock() < kLevelBlock) {
    errors::RaiseError(217, "Preparing for level " + std::to_string(tables.current_level + 1) +
                                " of nested GETS [ReadGets]");
    return;
  }
  ++tables.current_level;
  Current() = Level{};
}

void PopGetLevel() {
  // Level 1 belongs to the start-up and stays open for the whole run.
  if (tables.current_level <= 1) return;
  Current() = Level{};
  --tables.current_level;
}

// ---- Painting --------------------------------------------------------------------

void PaintInactive(const GetEntry& get) {
  if (!get.prompt.empty()) internal::PutAt(get.prompt_col, get.row, get.prompt, get.standard_attr);
  internal::PutField(get, PaintedValue(get), get.standard_attr);
}

void PaintActive(const GetEntry& get, bool selected) {
  if (!get.left_delimiter.empty())
    internal::PutAt(get.field_col - 1, get.row, get.left_delimiter, get.standard_attr);
  if (!get.right_delimiter.empty())
    internal::PutAt(get.last_col + 1, get.row, get.right_delimiter, get.standard_attr);
  uint8_t attr = selected ? internal::SelectedLook(get) : get.enhanced_attr;
  internal::PutField(get, PaintedValue(get), attr);
}

}  // namespace forms
