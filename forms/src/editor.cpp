// The field editor: the edit buffer built from a get's variable, one key at
// a time under the rules of its type and picture, the checks of dates and
// times, range checks, and storing the buffer back. Pure: the screen and the
// keyboard belong to the reading.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/core.h"
#include "field_editor.h"
#include "forms/forms.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace forms {

namespace {

namespace keys = platform::keys;

constexpr const char* kTemplateChars = "!#9ALXYax";

bool IsTemplateChar(char c) { return c != '\0' && std::strchr(kTemplateChars, c) != nullptr; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters of the "A" class: ASCII and the code page's accented letters.
bool IsLetter(char ch) {
  auto c = static_cast<uint8_t>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 167);
}

bool Contains(const std::string& set, char c) { return set.find(c) != std::string::npos; }

char Upper(char c) { return static_cast<char>(ui::UpperChar(static_cast<uint8_t>(c))); }

std::string Trim(const std::string& s) { return core::RTrim(core::LTrim(s)); }

bool IsNumeric(uint8_t type) {
  return type == kByte || type == kReal || type == kWord || type == kInteger ||
         type == kShortInt || type == kLongInt;
}

bool HasPositionTemplate(const GetEntry& get) {
  return get.has_template && get.function != 'M';
}

// The template character governing an offset; 0 when none does.
char TemplateAt(const GetEntry& get, int offset) {
  if (!HasPositionTemplate(get) || offset < 0 || offset >= static_cast<int>(get.templ.size()))
    return '\0';
  return get.templ[static_cast<std::size_t>(offset)];
}

// ---- The variable's bytes ---------------------------------------------------------

template <class T>
T Read(const GetEntry& get) {
  T value{};
  if (get.variable.address != nullptr && get.variable.size == sizeof(T))
    std::memcpy(&value, get.variable.address, sizeof(T));
  return value;
}

template <class T>
void Write(const GetEntry& get, T value) {
  if (get.variable.address != nullptr && get.variable.size == sizeof(T))
    std::memcpy(get.variable.address, &value, sizeof(T));
}

std::string ReadText(const GetEntry& get) {
  if (get.variable.address == nullptr || !get.variable.short_string) return std::string();
  return core::GetShort(static_cast<const uint8_t*>(get.variable.address), get.variable.Capacity());
}

void WriteText(const GetEntry& get, const std::string& text) {
  if (get.variable.address == nullptr || !get.variable.short_string) return;
  core::PutShort(static_cast<uint8_t*>(get.variable.address), get.variable.Capacity(), text);
}

// ---- Numbers as field text -----------------------------------------------------------

std::string RealText(double value, const GetEntry& get, const EditRules& rules) {
  std::string text = core::FixedText(value, get.decimals);
  if (get.decimals > 0)
    std::replace(text.begin(), text.end(), '.', rules.national.decimal_point);
  return text;
}

std::string NumberField(const std::string& text, bool zero, const GetEntry& get) {
  if (get.function == 'Z' && zero) return core::Spaces(get.width);
  return core::RightAligned(text, get.width);
}

std::string WholeField(int64_t value, const GetEntry& get) {
  return NumberField(std::to_string(value), value == 0, get);
}

// The number numeric text stands for, before it is made to fit the get's
// type: the range check sees what was typed, not the nearest value the
// type can hold.
double NumberOf(const GetEntry& get, const EditRules& rules, const std::string& text);

// The value that numeric text stands for, shown as the field shows numbers.
std::string NumericField(const std::string& text, const GetEntry& get, const EditRules& rules) {
  if (get.type == kReal) {
    double value = RealValue(text, rules);
    return NumberField(RealText(value, get, rules), value == 0, get);
  }
  // A whole number is shown as typed, not as the type's limit: one beyond
  // its type is refused when the field is left. (Shown up to 9E18, far
  // beyond every type.)
  constexpr double kLimit = 9e18;
  double value = std::clamp(NumberOf(get, rules, text), -kLimit, kLimit);
  return WholeField(static_cast<int64_t>(value), get);
}

// ---- Positions inside the field ----------------------------------------------------

// The last position of the run that moves when a character is deleted or
// inserted at pos: up to the next literal, or to the last column.
int RunEnd(const GetEntry& get, int pos) {
  int span = Span(get);
  for (int i = pos + 1; i < span; ++i)
    if (IsLiteral(get, i)) return i - 1;
  return span - 1;
}

bool DeleteAt(const GetEntry& get, EditState& state) {
  int pos = state.cursor;
  if (pos < 0 || pos >= Span(get) || IsLiteral(get, pos)) return false;
  std::string before = state.buffer;
  int end = RunEnd(get, pos);
  for (int i = pos; i < end; ++i)
    state.buffer[static_cast<std::size_t>(i)] = state.buffer[static_cast<std::size_t>(i) + 1];
  state.buffer[static_cast<std::size_t>(end)] = ' ';
  return state.buffer != before;
}

void InsertAt(const GetEntry& get, std::string& buffer, int pos, char c) {
  int end = RunEnd(get, pos);
  for (int i = end; i > pos; --i)
    buffer[static_cast<std::size_t>(i)] = buffer[static_cast<std::size_t>(i) - 1];
  buffer[static_cast<std::size_t>(pos)] = c;
}

int LastNonBlank(const std::string& buffer, int span) {
  for (int i = std::min(span, static_cast<int>(buffer.size())) - 1; i >= 0; --i)
    if (buffer[static_cast<std::size_t>(i)] != ' ') return i;
  return -1;
}

int EndPosition(const GetEntry& get, const EditState& state) {
  int span = Span(get);
  if (span == 0) return 0;
  int pos = std::clamp(LastNonBlank(state.buffer, span) + 1, 0, span - 1);
  while (pos > 0 && IsLiteral(get, pos)) --pos;
  return pos;
}

void WordRight(const GetEntry& get, EditState& state) {
  int span = Span(get);
  if (state.cursor < 0 || state.cursor >= span - 1) return;
  const std::string& b = state.buffer;
  int i = state.cursor;
  while (i < span && b[static_cast<std::size_t>(i)] != ' ') ++i;
  while (i < span && b[static_cast<std::size_t>(i)] == ' ') ++i;
  if (i < span) {
    state.cursor = i;
  } else if (b[static_cast<std::size_t>(span) - 1] != ' ') {
    state.cursor = span - 1;
  } else {
    state.cursor = std::max(LastNonBlank(b, span), 0);
  }
  SkipLiterals(get, state);
}

void WordLeft(const GetEntry& get, EditState& state) {
  if (state.cursor <= 0) return;
  const std::string& b = state.buffer;
  int i = std::min(state.cursor, Span(get));
  auto at = [&](int k) { return b[static_cast<std::size_t>(k)]; };
  // The current word is the one under the cursor; on a blank there is none.
  const bool in_word = i < static_cast<int>(b.size()) && at(i) != ' ';
  if (in_word)
    while (i > 0 && at(i - 1) != ' ') --i;  // to the start of the current word
  while (i > 0 && at(i - 1) == ' ') --i;    // over the blanks before it
  while (i > 0 && at(i - 1) != ' ') --i;    // to the start of the word there
  state.cursor = i;
  SkipLiterals(get, state);
}

bool DeleteWord(const GetEntry& get, EditState& state) {
  int pos = state.cursor;
  if (pos < 0 || pos >= Span(get)) return false;
  auto here = [&] { return state.buffer[static_cast<std::size_t>(pos)]; };
  bool changed = false;
  if (here() == ' ') {
    while (here() == ' ' && DeleteAt(get, state)) changed = true;
  } else {
    while ((IsLetter(here()) || IsDigit(here())) && DeleteAt(get, state)) changed = true;
  }
  return changed;
}

// "@M": the next choice of the list.
bool NextChoice(const GetEntry& get, EditState& state) {
  std::vector<std::string> choices;
  std::size_t start = 0;
  for (std::size_t i = 0; i < get.templ.size(); ++i) {
    if (get.templ[i] != ';') continue;
    choices.push_back(get.templ.substr(start, i - start));
    start = i + 1;
  }
  if (choices.empty()) return false;
  if (!state.choice_known) {
    state.choice_known = true;
    state.choice = -1;
    std::size_t at = get.templ.find(core::RTrim(state.buffer) + ";");
    // The matched text ends in ";": the choice holding it is the number of
    // choices that end before it.
    if (at != std::string::npos)
      state.choice = static_cast<int>(
          std::count(get.templ.begin(), get.templ.begin() + static_cast<std::ptrdiff_t>(at), ';'));
  }
  int count = static_cast<int>(choices.size());
  state.choice = (state.choice < 0 || state.choice + 1 >= count) ? 0 : state.choice + 1;
  std::string text = choices[static_cast<std::size_t>(state.choice)];
  text.resize(get.width, ' ');
  bool changed = text != state.buffer;
  state.buffer = text;
  return changed;
}

bool TemplateAccepts(const GetEntry& get, const EditRules& rules, char tc, char c) {
  const errors::NationalConventions& n = rules.national;
  switch (tc) {
    case '\0':
    case 'X':
    case 'x':
    case '!':
      return true;
    case '9':
      return IsDigit(c) || c == ' ' || (c == '?' && get.type == kDate && get.decimals == 64);
    case '#':
      return IsDigit(c) || c == ' ' || c == '-' || c == n.decimal_point;
    case 'A':
    case 'a':
      return IsLetter(c);
    case 'L':
      return Contains(n.accepted_letters, c);
    case 'Y':
      return Upper(c) == n.yes_letter || Upper(c) == n.no_letter;
    default:
      return false;  // a literal takes nothing
  }
}

bool TypeAccepts(const GetEntry& get, const EditRules& rules, char c) {
  const errors::NationalConventions& n = rules.national;
  switch (get.type) {
    case kLogical:
      return Contains(n.accepted_letters, c);
    case kByte:
    case kWord:
      return IsDigit(c) || c == ' ';
    case kReal:
      return IsDigit(c) || c == ' ' || c == '-' || c == n.decimal_point;
    case kInteger:
    case kShortInt:
    case kLongInt:
      return IsDigit(c) || c == ' ' || c == '-';
    default:
      return true;
  }
}

bool Printable(char ch) {
  auto c = static_cast<uint8_t>(ch);
  if (c >= 32 && c <= 126) return true;
  for (uint8_t allowed : {21, 129, 132, 142, 148, 153, 154, 225})
    if (c == allowed) return true;
  return false;
}

// Where a real get's template has its decimal point; -1 when it has none.
int PointColumn(const GetEntry& get, const EditRules& rules) {
  if (!get.has_template) return -1;
  std::size_t at = get.templ.find(rules.national.decimal_point);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// The national decimal point typed into a real get: the text left of it
// becomes the integer part, shown with the decimals.
void TypePoint(const GetEntry& get, const EditRules& rules, EditState& state) {
  std::string whole = Trim(state.buffer.substr(0, static_cast<std::size_t>(state.cursor)));
  double value = RealValue(whole, rules);
  std::string text = RealText(value, get, rules);
  if (value == 0 && !whole.empty() && whole[0] == '-' && text[0] != '-') text = "-" + text;
  state.buffer = core::RightAligned(text, get.width);
  int point = PointColumn(get, rules);
  state.cursor = point >= 0 ? point : get.width - get.decimals - 1;
}

KeyEffect Type(const GetEntry& get, const EditRules& rules, EditState& state, char c) {
  KeyEffect effect;
  // Display-only and memo gets take no text; a choice list changes by Space only.
  if (get.type == kDisplay || get.type == kMemo || get.function == 'M') return effect;
  if (state.first_key && (get.function == 'K' || get.clear_on_first_key)) {
    state.buffer = core::Spaces(get.width);
    RestoreLiterals(get, state.buffer);
    effect.changed = true;
  }
  int span = Span(get);
  int pos = state.cursor;
  bool refused = pos < 0 || pos >= span || !TypeAccepts(get, rules, c) ||
                 !TemplateAccepts(get, rules, TemplateAt(get, pos), c) ||
                 (rules.printable_only && !Printable(c));
  bool point = false;
  if (!refused && get.type == kReal) {
    int point_col = PointColumn(get, rules);
    if (c == rules.national.decimal_point) {
      point = true;
      refused = get.decimals == 0 || (point_col >= 0 && pos >= point_col + 2);
    } else if (c == '-') {
      std::size_t minus = state.buffer.find('-');
      bool by_sign = minus != std::string::npos &&
                     (pos == static_cast<int>(minus) || pos == static_cast<int>(minus) + 1);
      refused = (point_col >= 0 && pos > point_col) || !(pos == 0 || by_sign);
    }
  }
  if (refused) {
    effect.bell = true;
    return effect;
  }
  state.typed = true;
  effect.changed = true;
  if (point) {
    TypePoint(get, rules, state);
  } else {
    char tc = TemplateAt(get, pos);
    if (tc == '!' || tc == 'A' || tc == 'Y' || get.function == '!') c = Upper(c);
    if (state.insert)
      InsertAt(get, state.buffer, pos, c);
    else
      state.buffer[static_cast<std::size_t>(pos)] = c;
  }
  int filled = state.cursor;
  ++state.cursor;
  while (state.cursor < span && IsLiteral(get, state.cursor)) ++state.cursor;
  if (rules.confirm && state.cursor >= span) {
    state.cursor = span - 1;
    state.confirm_stopped = true;
    if (filled == span - 1) effect.bell = true;
  }
  return effect;
}

// Enter in a numeric field that was typed into: digits typed from the left
// end up right-aligned.
bool AlignNumber(const GetEntry& get, const EditRules& rules, EditState& state,
                 uint8_t previous_key) {
  if (!IsNumeric(get.type) || !state.typed || get.width < 2) return false;
  std::string text = state.buffer;
  bool moved = previous_key == keys::kCtrlD || previous_key == keys::kBackspace ||
               previous_key == keys::kCtrlK || previous_key == keys::kCtrlO ||
               previous_key == keys::kCtrlS;
  if (!moved && !state.confirm_stopped) {
    int cut = std::clamp(state.cursor, 0, static_cast<int>(text.size()));
    text = Trim(text.substr(0, static_cast<std::size_t>(cut)));
  }
  std::string shown = NumericField(text, get, rules);
  bool changed = shown != state.buffer;
  state.buffer = shown;
  return changed;
}

// Digits of a date part, or "" when it holds anything else.
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

struct DateParts {
  int year_at, year_len, month_at, day_at;
};

// Where year, month and day stand in a date get's text.
DateParts DatePartsOf(const GetEntry& get, uint8_t date_style) {
  int year_len = get.templ.size() >= 10 ? 4 : 2;
  if (date_style == 1) return {0, year_len, year_len + 1, year_len + 4};
  if (date_style == 0) return {6, year_len, 0, 3};
  return {6, year_len, 3, 0};
}

std::string Part(const std::string& text, int at, int len) {
  std::string padded = text;
  if (static_cast<int>(padded.size()) < at + len) padded.resize(static_cast<std::size_t>(at + len), ' ');
  return padded.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(len));
}

std::string TwoDigits(int n) {
  std::string s = std::to_string(n % 100);
  return s.size() < 2 ? "0" + s : s;
}

bool ValidDate(const GetEntry& get, const EditRules& rules, std::string& buffer) {
  if (get.decimals == 64 && buffer.find('?') != std::string::npos) return true;
  DateParts p = DatePartsOf(get, rules.national.date_style);
  std::string month = Part(buffer, p.month_at, 2);
  std::string day = Part(buffer, p.day_at, 2);
  std::string year = Trim(Part(buffer, p.year_at, p.year_len));
  if (Trim(month).empty() && Trim(day).empty() && year.empty()) return true;
  bool century = p.year_len == 4;
  if (year.empty())
    year = century ? std::to_string(rules.year) : TwoDigits(rules.year);
  else if (century && year.size() == 2)
    year = TwoDigits(rules.year / 100) + year;
  if (!AllDigits(month) || !AllDigits(day) || !AllDigits(year) ||
      static_cast<int>(year.size()) != p.year_len)
    return false;
  int m = std::stoi(month), d = std::stoi(day), y = std::stoi(year);
  if (d < 1 || d > core::DaysInMonth(m, y)) return false;
  const uint8_t style = rules.national.date_style;
  // "-" for style 3, "." for style 1 and 4-8, "/" otherwise.
  char sep = style == 1 ? '.' : core::DateLayoutOf(style).separator;
  std::string s(1, sep);
  if (style == 1)
    buffer = year + s + month + s + day;
  else if (style == 0)
    buffer = month + s + day + s + year;
  else
    buffer = day + s + month + s + year;
  buffer.resize(get.width, ' ');
  return true;
}

// Blanks count as zeros, so a blank time is midnight; a refused time keeps
// its text as it was.
bool ValidTime(const GetEntry& get, std::string& buffer) {
  std::string time = buffer;
  std::replace(time.begin(), time.end(), ' ', '0');
  auto pair_ok = [&](int at) {
    std::string pair = Part(time, at, 2);
    return AllDigits(pair) && pair <= "59";
  };
  auto digits = [&](int at) { return AllDigits(Part(time, at, 2)); };
  bool valid = get.width == 5 ? pair_ok(3) && (get.decimals != 0 ? digits(0) : pair_ok(0))
                              : digits(0) && pair_ok(3) && pair_ok(6);
  if (valid) buffer = time;
  return valid;
}

// A date's text as one number year, month, day; -1 when it is none.
int64_t DateKey(const GetEntry& get, const EditRules& rules, const std::string& text) {
  DateParts p = DatePartsOf(get, rules.national.date_style);
  std::string year = Trim(Part(text, p.year_at, p.year_len));
  std::string month = Part(text, p.month_at, 2), day = Part(text, p.day_at, 2);
  if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return -1;
  return std::stoll(year) * 10000 + std::stoll(month) * 100 + std::stoll(day);
}

int64_t TimeKey(const std::string& text) {
  std::string digits = Part(text, 0, 2) + Part(text, 3, 2) + Part(text, 6, 2);
  std::replace(digits.begin(), digits.end(), ' ', '0');
  return AllDigits(digits) ? std::stoll(digits) : -1;
}

// A whole number from the digits at the start of text (an optional minus
// sign first), saturating instead of overflowing.
int64_t LeadingWhole(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 40);
  return negative ? -value : value;
}

char ThousandsSeparator(const EditRules& rules) {
  return rules.national.decimal_point == '.' ? ',' : '.';
}

void EraseAll(std::string& s, char c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

// The whole-number rules up to the number itself, not yet clamped.
int64_t WholeNumber(const std::string& text, const EditRules& rules) {
  std::string s = core::LTrim(text);
  if (!s.empty() && s[0] == '+') s = core::LTrim(s.substr(1));
  EraseAll(s, ThousandsSeparator(rules));
  std::size_t dollar = s.find('$');
  if (dollar != std::string::npos) s.erase(dollar, 1);
  s = s.substr(0, s.find(' '));
  std::size_t bad = s.find_first_not_of("0123456789-");
  if (bad != std::string::npos) s.resize(bad);
  return LeadingWhole(s);
}

// Whether a variable of a numeric type can hold the number; a real up to
// the largest 6-byte real of either sign.
bool FitsType(uint8_t type, double value) {
  static const double kLargestReal =
      core::Real48::FromDouble(std::numeric_limits<double>::infinity()).ToDouble();
  switch (type) {
    case kByte:
      return value >= 0 && value <= 255;
    case kShortInt:
      return value >= -128 && value <= 127;
    case kInteger:
      return value >= -32768 && value <= 32767;
    case kWord:
      return value >= 0 && value <= 65535;
    case kLongInt:
      return value >= -2147483648.0 && value <= 2147483647.0;
    case kReal:
      return std::fabs(value) <= kLargestReal;
    default:
      return true;
  }
}

// A letter of a logical field upper-cased as the national letters are
// written: style 8's are of code page 866, whose small letters stand 32
// (a to p) or 80 (r to ya) above their capitals; every other style's, and
// the plain ASCII letters, as code page 437 has them.
char NationalUpper(char ch, const errors::NationalConventions& n) {
  auto c = static_cast<uint8_t>(ch);
  if (n.style != 8 || c < 128) return Upper(ch);
  if (c >= 160 && c <= 175) return static_cast<char>(c - 32);
  if (c >= 224 && c <= 239) return static_cast<char>(c - 80);
  return ch;
}

// The value without its fraction, toward zero, sign kept (a whole double, 2^52
// and beyond, has none); done here rather than by the maths library, which
// the program does not load.
double WithoutFraction(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return v;
  return std::copysign(static_cast<double>(static_cast<int64_t>(v)), v);
}

double NumberOf(const GetEntry& get, const EditRules& rules, const std::string& text) {
  switch (get.type) {
    case kByte:
    case kInteger:
      return static_cast<double>(WholeNumber(text, rules));
    case kReal:
      return RealValue(text, rules);
    default:  // word, shortint, longint: the real value, truncated
      return WithoutFraction(RealValue(text, rules));
  }
}

// The keys that move the cursor in the field without editing it: Left,
// Right, Home and End as the reading delivers them, and the word moves.
bool IsCursorKey(uint8_t code) {
  return code == keys::kCtrlS || code == keys::kCtrlD || code == keys::kCtrlK ||
         code == keys::kCtrlO || code == keys::kCtrlF || code == keys::kCtrlA;
}

}  // namespace

// ---- Text-to-number rules ---------------------------------------------------------

int32_t WholeValue(const std::string& text, const EditRules& rules) {
  return static_cast<int32_t>(std::clamp<int64_t>(WholeNumber(text, rules), -32768, 32767));
}

double RealValue(const std::string& text, const EditRules& rules) {
  std::string s = text;
  EraseAll(s, '$');
  std::size_t i = 0;
  bool negative = false;
  while (i < s.size() && (s[i] == ' ' || s[i] == '+' || s[i] == '-')) negative |= s[i++] == '-';
  s = s.substr(i);
  EraseAll(s, ThousandsSeparator(rules));
  if (rules.national.decimal_point != '.')
    std::replace(s.begin(), s.end(), rules.national.decimal_point, '.');
  if (!s.empty() && s[0] == '.') s = "0" + s;
  s = s.substr(0, s.find(' '));
  std::size_t bad = s.find_first_not_of("0123456789.");
  if (bad != std::string::npos) s.resize(bad);
  std::size_t second_point = s.find('.', s.find('.') + 1);
  if (s.find('.') != std::string::npos && second_point != std::string::npos) s.resize(second_point);
  if (!s.empty() && s.back() == '.') s.pop_back();
  double value = 0;
  if (s.empty() || !core::ParseNumber(s, value)) return 0;
  return negative ? -value : value;
}

int32_t LongValue(const std::string& text, const EditRules& rules) {
  double value = RealValue(text, rules);
  value = std::clamp(value, -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(value);
}

// ---- The field ------------------------------------------------------------------

EditRules CurrentRules() {
  EditRules rules;
  rules.national = errors::National();
  int year, month, day;
  platform::Today(year, month, day);
  rules.year = year;
  return rules;
}

int Span(const GetEntry& get) {
  return std::clamp(get.last_col - get.field_col + 1, 0, static_cast<int>(get.width));
}

bool IsLiteral(const GetEntry& get, int offset) {
  char tc = TemplateAt(get, offset);
  return tc != '\0' && !IsTemplateChar(tc);
}

void RestoreLiterals(const GetEntry& get, std::string& buffer) {
  if (!HasPositionTemplate(get)) return;
  for (std::size_t i = 0; i < buffer.size() && i < get.templ.size(); ++i)
    if (!IsTemplateChar(get.templ[i])) buffer[i] = get.templ[i];
}

std::string FieldText(const GetEntry& get, const EditRules& rules) {
  const errors::NationalConventions& n = rules.national;
  std::string text;
  switch (get.type) {
    case kLogical:
      text = std::string(1, Read<uint8_t>(get) ? n.yes_letter : n.no_letter);
      break;
    case kChar:
      text = std::string(1, Read<char>(get));
      break;
    case kByte:
      return WholeField(Read<uint8_t>(get), get);
    case kWord:
      return WholeField(Read<uint16_t>(get), get);
    case kInteger:
      return WholeField(Read<int16_t>(get), get);
    case kShortInt:
      return WholeField(Read<int8_t>(get), get);
    case kLongInt:
      return WholeField(Read<int32_t>(get), get);
    case kReal: {
      double value = Read<core::Real48>(get).ToDouble();
      return NumberField(RealText(value, get, rules), value == 0, get);
    }
    case kMemo:
      text = Read<int32_t>(get) != 0 ? "MEMO" : "memo";
      break;
    default:
      text = ReadText(get);
      text.resize(get.width, ' ');
      RestoreLiterals(get, text);
      return text;
  }
  text.resize(get.width, ' ');
  return text;
}

std::string ShownText(const GetEntry& get, const std::string& text) {
  if (get.type != kPassword) return text;
  int last = LastNonBlank(text, static_cast<int>(text.size()));
  return std::string(static_cast<std::size_t>(last + 1), '*') + core::Spaces(static_cast<int>(text.size()) - last - 1);
}

void BeginEdit(const GetEntry& get, const EditRules& rules, EditState& state) {
  state.buffer = FieldText(get, rules);
  state.undo = state.buffer;
  state.cursor = 0;
  state.first_key = true;
  state.typed = false;
  state.confirm_stopped = false;
  state.choice = -1;
  state.choice_known = false;
  if (get.function == 'E') state.cursor = EndPosition(get, state);
}

void SkipLiterals(const GetEntry& get, EditState& state) {
  int span = Span(get);
  while (state.cursor >= 0 && state.cursor < span - 1 && IsLiteral(get, state.cursor))
    ++state.cursor;
}

KeyEffect EditKey(const GetEntry& get, const EditRules& rules, EditState& state, uint8_t code,
                  uint8_t previous_key) {
  KeyEffect effect;
  state.buffer.resize(get.width, ' ');
  const bool memo = get.type == kMemo;
  const int span = Span(get);
  if (get.type == kDisplay && !IsCursorKey(code) && code != keys::kCtrlU && code != keys::kCtrlV) {
    state.first_key = false;
    return effect;
  }
  // A choice get holds one of its choices, or the text it came with: Space
  // picks the next choice, the cursor keys move, and no key edits the text.
  if (get.function == 'M' && !IsCursorKey(code) && code != keys::kEnter) {
    if (code == keys::kSpace) effect.changed = NextChoice(get, state);
    state.first_key = false;
    return effect;
  }
  // The reading delivers the extended keys as the control codes they stand
  // for here (Left as Ctrl-S, Del as Ctrl-G, and so on).
  switch (code) {
    case keys::kBackspace:  // back over literals, then delete there
      if (state.cursor > 0) {
        int pos = std::min(state.cursor, span) - 1;
        while (pos > 0 && IsLiteral(get, pos)) --pos;
        if (!IsLiteral(get, pos)) {
          state.cursor = pos;
          effect.changed = DeleteAt(get, state);
        }
      }
      break;
    case keys::kCtrlG:  // Del
      if (!memo) effect.changed = DeleteAt(get, state);
      break;
    case keys::kCtrlS:  // Left; before the field column the field is left
      --state.cursor;
      while (state.cursor >= 0 && IsLiteral(get, state.cursor)) --state.cursor;
      break;
    case keys::kCtrlD:  // Right; past the last column the field is left
      if (memo) {
        state.cursor = span;
      } else {
        ++state.cursor;
        while (state.cursor < span - 1 && IsLiteral(get, state.cursor)) ++state.cursor;
      }
      break;
    case keys::kCtrlK:  // Home
      state.cursor = 0;
      break;
    case keys::kCtrlO:  // End
      if (!memo) state.cursor = EndPosition(get, state);
      break;
    case keys::kCtrlF:  // a word right
      if (!memo) WordRight(get, state);
      break;
    case keys::kCtrlA:  // a word left
      if (!memo) WordLeft(get, state);
      break;
    case keys::kCtrlT:  // deletes the word or the blanks at the cursor
      if (!memo) effect.changed = DeleteWord(get, state);
      break;
    case keys::kCtrlY:  // blank to the end
      if (!memo) {
        for (int i = std::max(state.cursor, 0); i < get.width; ++i)
          state.buffer[static_cast<std::size_t>(i)] = ' ';
        RestoreLiterals(get, state.buffer);
        effect.changed = true;
      }
      break;
    case keys::kCtrlU:  // the text from before the field was entered
      state.buffer = state.undo;
      state.buffer.resize(get.width, ' ');
      state.cursor = 0;
      effect.changed = true;
      break;
    case keys::kCtrlV:  // Ins
      state.insert = !state.insert;
      effect.insert_toggled = true;
      break;
    case keys::kCtrlL:  // Ctrl-Home opens the memo editor, which this system lacks
      break;
    case keys::kEnter:
      effect.changed = AlignNumber(get, rules, state, previous_key);
      break;
    default:
      effect = Type(get, rules, state, static_cast<char>(code));
      break;
  }
  state.first_key = false;
  // Before the field column or just past the last column at most, even when
  // a template or point lies beyond the field.
  state.cursor = std::clamp(state.cursor, -1, span);
  return effect;
}

bool ValidDateTime(const GetEntry& get, const EditRules& rules, std::string& buffer) {
  if (get.type == kDate) return ValidDate(get, rules, buffer);
  if (get.type == kTime) return ValidTime(get, buffer);
  return true;
}

bool IsBlankField(const GetEntry& get, const std::string& buffer) {
  if (get.type == kLogical || get.type == kChar) return buffer.empty() || buffer[0] == ' ';
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] == ' ') continue;
    if (!(IsLiteral(get, static_cast<int>(i)) && buffer[i] == get.templ[i])) return false;
  }
  return true;
}

bool FitsItsType(const GetEntry& get, const EditRules& rules, const std::string& buffer) {
  return !IsNumeric(get.type) || FitsType(get.type, NumberOf(get, rules, buffer));
}

bool InRange(const GetEntry& get, const EditRules& rules, const std::string& buffer) {
  // Compared as typed: clamped to the type first, a number beyond it
  // would pass as the type's limit.
  if (!FitsItsType(get, rules, buffer)) return false;
  if (IsNumeric(get.type)) {
    double v = NumberOf(get, rules, buffer);
    return !get.range ||
           (NumberOf(get, rules, get.range_low) <= v && v <= NumberOf(get, rules, get.range_high));
  }
  if (!get.range) return true;
  switch (get.type) {
    case kDate: {
      int64_t v = DateKey(get, rules, buffer);
      return DateKey(get, rules, get.range_low) <= v && v <= DateKey(get, rules, get.range_high);
    }
    case kTime: {
      int64_t v = TimeKey(buffer);
      return TimeKey(get.range_low) <= v && v <= TimeKey(get.range_high);
    }
    case kChar:
      return !buffer.empty() && Contains(get.range_low, buffer[0]);
    default:
      return true;
  }
}

void StoreBuffer(const GetEntry& get, const EditRules& rules, const std::string& buffer) {
  const errors::NationalConventions& n = rules.national;
  char first = buffer.empty() ? ' ' : buffer[0];
  switch (get.type) {
    case kLogical: {
      char up = NationalUpper(first, n);
      if (Contains(n.false_letters, up))
        Write<uint8_t>(get, 0);
      else if (Contains(n.true_letters, up))
        Write<uint8_t>(get, 1);
      break;
    }
    case kByte:
      Write<uint8_t>(get, static_cast<uint8_t>(std::clamp<int32_t>(WholeValue(buffer, rules), 0, 255)));
      break;
    case kChar:
      Write<char>(get, first);
      break;
    case kDate:
    case kTime:
    case kPassword:
      WriteText(get, buffer);
      break;
    case kString:
      WriteText(get, get.decimals != 0 ? Trim(buffer) : buffer);
      break;
    case kReal:
      Write<core::Real48>(get, core::Real48::FromDouble(RealValue(buffer, rules)));
      break;
    case kWord:
      Write<uint16_t>(get, static_cast<uint16_t>(static_cast<uint32_t>(LongValue(buffer, rules)) & 0xFFFF));
      break;
    case kInteger:
      Write<int16_t>(get, static_cast<int16_t>(WholeValue(buffer, rules)));
      break;
    case kShortInt:
      Write<int8_t>(get, static_cast<int8_t>(std::clamp<int32_t>(LongValue(buffer, rules), -128, 127)));
      break;
    case kLongInt:
      Write<int32_t>(get, LongValue(buffer, rules));
      break;
    default:  // memo and display-only gets store nothing
      break;
  }
}

}  // namespace forms
