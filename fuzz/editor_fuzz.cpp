// Fuzz target for the field editor, in two modes chosen by the first byte.
// The editor alone: a get of a random type, width, decimals, picture
// function and template over a variable with random contents, then a random
// stream of keys. Each key must leave the edit buffer exactly as wide as the
// field, the cursor inside the field or just beside it, and a choice get
// holding one of its choices or its first text; storing must leave the
// variable a value of its type. A reading (high bit set): a few
// gets placed with SayGet and PICTURE over variables of random contents,
// with random ranges, read by ReadGets on the headless console with random
// keys. After every reading each short string is within its capacity, no
// variable was written past its end, a field that no key could have edited
// kept its variable's value, and a date or time was placed exactly when its
// variable holds its width.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/errors.h"
#include "field_editor.h"
#include "forms/forms.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "ui/ui.h"

namespace {

struct Input {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
  bool Empty() const { return at >= size; }
};

// A broken property names itself before the fuzzer records the input.
void Fail(const char* what, int line) {
  std::fprintf(stderr, "editor_fuzz: %s does not hold (line %d)\n", what, line);
  std::abort();
}
#define CHECK(condition) ((condition) ? void() : Fail(#condition, __LINE__))

// Picture functions worth reaching, and any other byte.
uint8_t Function(uint8_t b) {
  constexpr uint8_t kFunctions[] = {forms::kNoFunction, 'E', 'K', 'M', 'R', 'Z', '!', 'X', '9', 'A'};
  return b < 200 ? kFunctions[b % sizeof kFunctions] : b;
}

// Template characters, literals and the choice separator.
char TemplateChar(uint8_t b) {
  constexpr char kChars[] = "!#9ALXYax/-.:;,( ";
  return b < 200 ? kChars[b % (sizeof kChars - 1)] : static_cast<char>(b);
}

// Typed characters and the editor's control codes.
uint8_t KeyCode(uint8_t b) {
  constexpr uint8_t kControls[] = {1, 4, 6, 7, 8, 11, 12, 13, 15, 19, 20, 21, 22, 25, 32, 45, 46, 44};
  return b < 64 ? kControls[b % sizeof kControls] : b;
}

// The stored variable holds a value of its type.
void CheckVariable(const forms::GetEntry& get, const uint8_t* storage, std::size_t capacity,
                   uint8_t logical_before) {
  if (get.variable.short_string) {
    CHECK(storage[0] <= capacity);
  } else if (get.type == forms::kLogical) {
    CHECK(storage[0] == logical_before || storage[0] <= 1);
  } else if (get.type == forms::kReal) {
    core::Real48 real;
    std::memcpy(&real, storage, sizeof real);
    CHECK(std::isfinite(real.ToDouble()));
  }
}

// A choice get holds the text it came with or one of its choices.
bool HoldsChoice(const forms::GetEntry& get, const forms::EditState& state) {
  if (state.buffer == state.undo) return true;
  std::size_t start = 0;
  for (std::size_t i = 0; i < get.templ.size(); ++i) {
    if (get.templ[i] != ';') continue;
    std::string choice = get.templ.substr(start, i - start);
    choice.resize(get.width, ' ');
    if (choice == state.buffer) return true;
    start = i + 1;
  }
  return false;
}

// ---- A reading -------------------------------------------------------------

namespace headless = platform::headless;
namespace keys = platform::keys;

// Small enough for the reading to stay quick on every input.
constexpr int kReadingGets = 4;
constexpr int kReadings = 2;
constexpr std::size_t kReadingKeys = 48;
constexpr std::size_t kPictureLength = 12;
constexpr uint8_t kGuard = 0xA5;  // bytes past a variable, which nothing may write

// A variable of one get and what the check after the reading needs of it.
struct Field {
  uint8_t bytes[320];  // the variable, then guard bytes
  forms::VarRef ref;
  uint8_t before[320];
  uint8_t type = 0;
  bool placed = false;
  bool touched = false;  // a key that may edit came while the field was current
};

Field fields[kReadingGets];
int field_of_get[kReadingGets + 1];  // get number -> field; -1 none
// Whether each key of the script may edit the field it reaches, and how
// many keys the reading has asked for so far.
bool key_edits[kReadingKeys + 8];
std::size_t keys_asked = 0;
std::size_t keys_scripted = 0;

// Runs before each key of the script is read: the key goes to the field
// being edited now.
void BeforeKey() {
  std::size_t k = keys_asked++;
  if (k >= keys_scripted || !key_edits[k]) return;
  int get = forms::SGCurrentField;
  if (get >= 1 && get <= kReadingGets && field_of_get[get] >= 0) fields[field_of_get[get]].touched = true;
}

// Extended keys of the reading's table, and one function key.
constexpr uint8_t kExtended[] = {keys::kUp,   keys::kShiftTab, keys::kDown,     keys::kRight,
                                 keys::kLeft, keys::kHome,     keys::kEnd,      keys::kPgUp,
                                 keys::kPgDn, keys::kIns,      keys::kDel,      keys::kCtrlEnd,
                                 keys::kCtrlHome, keys::kCtrlLeft, keys::kCtrlRight, keys::kF2};

// Codes that move the cursor, leave the field or end the reading, and
// never change the text.
constexpr uint8_t kMoves[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 26, 27};

bool Moves(uint8_t ascii) { return std::find(std::begin(kMoves), std::end(kMoves), ascii) != std::end(kMoves); }

// One key of the script from one byte.
void PushScriptKey(uint8_t b) {
  bool edits;
  if (b >= 0xF0) {
    uint8_t scan = kExtended[b & 15];
    headless::PushExtendedKey(scan);
    edits = scan == keys::kDel;
  } else {
    uint8_t ascii = b == 0 ? keys::kEnter : b;
    headless::PushKey(ascii);
    edits = !Moves(ascii);
  }
  key_edits[keys_scripted++] = edits;
}

// Any character below 128, and above it the characters pictures are made of.
char PictureChar(uint8_t b) {
  constexpr char kChars[] = "@!9#AXaxLY/-.:; EKMRZHNyz";
  return b < 128 ? static_cast<char>(b) : kChars[b % (sizeof kChars - 1)];
}

char RangeChar(uint8_t b) {
  constexpr char kChars[] = "0123456789-/:. AY";
  return kChars[b % (sizeof kChars - 1)];
}

// The types SayGet places (memo needs a service this system lacks).
constexpr uint8_t kPlaceable[] = {forms::kLogical, forms::kByte,     forms::kChar,  forms::kDate,
                                  forms::kTime,    forms::kReal,     forms::kString, forms::kWord,
                                  forms::kInteger, forms::kShortInt, forms::kLongInt, forms::kDisplay,
                                  forms::kPassword};

bool IsText(uint8_t type) {
  return type == forms::kDate || type == forms::kTime || type == forms::kString ||
         type == forms::kDisplay || type == forms::kPassword;
}

// The variable of a field: random contents, guard bytes after it.
void MakeVariable(Input& in, Field& f, uint8_t type) {
  std::memset(f.bytes, kGuard, sizeof f.bytes);
  f.ref = forms::VarRef();
  f.ref.address = f.bytes;
  f.ref.short_string = IsText(type);
  if (f.ref.short_string) {
    std::size_t capacity = 1 + in.Next() % 255;
    f.ref.size = static_cast<uint16_t>(capacity + 1);
    f.bytes[0] = static_cast<uint8_t>(in.Next() % (capacity + 1));
    for (std::size_t i = 1; i <= capacity; ++i) f.bytes[i] = i <= f.bytes[0] ? in.Next() : ' ';
    return;
  }
  switch (type) {
    case forms::kWord:
    case forms::kInteger:
      f.ref.size = 2;
      break;
    case forms::kLongInt:
      f.ref.size = 4;
      break;
    case forms::kReal:
      f.ref.size = 6;
      break;
    default:
      f.ref.size = 1;
      break;
  }
  for (std::size_t i = 0; i < f.ref.size; ++i) f.bytes[i] = in.Next();
  if (type == forms::kReal) {  // a real the machine can hold
    core::Real48 real;
    std::memcpy(&real, f.bytes, sizeof real);
    real = core::Real48::FromDouble(std::isfinite(real.ToDouble()) ? real.ToDouble() : 0);
    std::memcpy(f.bytes, &real, sizeof real);
  }
}

// The value a variable stands for: a short string's text, other types' bytes.
std::string ValueOf(const Field& f, const uint8_t* bytes) {
  if (f.ref.short_string) return core::GetShort(bytes, f.ref.Capacity());
  return std::string(reinterpret_cast<const char*>(bytes), f.ref.size);
}

// A value as the report shows it: bytes outside the printable range in hex.
std::string Printable(const std::string& value) {
  std::string shown;
  char hex[8];
  for (unsigned char c : value) {
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  return shown;
}

void StartLayers(uint8_t flags) {
  headless::Start();
  errors::InitCore();
  ui::InitMouse();
  ui::InitWindows();
  ui::InitScreen();
  forms::InitGets();
  errors::SetTrapping(false);  // a refused get is reported and left out
  errors::SetNationalStyle(flags % 9);
  forms::Options.century = flags & 16;
  forms::EscapeOn();
  if (flags & 32) forms::RangeMessagesOff();
  ui::InsertMode = flags & 64;
  forms::Options.erase_after_reading = !(flags & 128);
}

// Places the gets of one reading, reads them with the keys that follow, and
// checks the variables.
void OneReading(Input& in) {
  StartLayers(in.Next());
  int count = 1 + in.Next() % kReadingGets;
  std::fill(std::begin(field_of_get), std::end(field_of_get), -1);
  for (int i = 0; i < count; ++i) {
    Field& f = fields[i];
    uint8_t type = kPlaceable[in.Next() % sizeof kPlaceable];
    uint8_t width = in.Next();
    uint8_t decimals = in.Next();
    uint8_t shape = in.Next();
    int col = 1 + in.Next() % 80;
    int row = 1 + in.Next() % 25;
    MakeVariable(in, f, type);
    f.type = type;
    std::string prompt(shape & 3, ':');
    errors::ClearError();
    int before = forms::GetCount();
    forms::SayGet(col, row, prompt, f.ref, type, width, decimals);
    f.placed = forms::GetCount() == before + 1;
    // A date or time is placed exactly when its variable holds its width.
    if (type == forms::kDate || type == forms::kTime) {
      std::size_t needed = type == forms::kTime ? (width == 5 ? 5 : 8) : forms::Options.century ? 10 : 8;
      CHECK(f.placed == (f.ref.Capacity() >= needed));
      CHECK(f.placed || errors::ErrorCode == 220);
    } else {
      CHECK(f.placed);
    }
    if (!f.placed) continue;
    forms::GetEntry& get = *forms::GetAt(forms::GetCount());
    field_of_get[get.number] = i;
    if (f.ref.short_string) CHECK(get.width <= f.ref.Capacity());
    if (shape & 4) {
      std::string picture;
      if (shape & 8) picture = "@";
      std::size_t length = in.Next() % kPictureLength;
      for (std::size_t k = 0; k < length; ++k) picture += PictureChar(in.Next());
      forms::PICTURE(picture);
    }
    if (shape & 16) {
      get.range = true;
      get.range_low.clear();
      get.range_high.clear();
      for (uint8_t k = in.Next() % 6; k > 0; --k) get.range_low += RangeChar(in.Next());
      for (uint8_t k = in.Next() % 6; k > 0; --k) get.range_high += RangeChar(in.Next());
    }
  }
  for (Field& f : fields) {
    std::memcpy(f.before, f.bytes, sizeof f.bytes);
    f.touched = false;
  }
  forms::SGNextField = static_cast<uint8_t>(in.Next() % (count + 1));

  keys_asked = keys_scripted = 0;
  std::size_t n = in.Next() % (kReadingKeys + 1);
  for (std::size_t k = 0; k < n && !in.Empty(); ++k) {
    headless::PushCall(BeforeKey);
    PushScriptKey(in.Next());
  }
  // Esc ends any reading; one may go to a range message.
  for (int k = 0; k < 3; ++k) {
    headless::PushCall(BeforeKey);
    PushScriptKey(keys::kEsc);
  }
  try {
    forms::ReadGets();
  } catch (const headless::InputExhausted&) {
    Fail("the reading ends on Esc", __LINE__);
  } catch (const headless::ProgramEnded&) {
    Fail("the reading returns", __LINE__);
  }
  CHECK(forms::GetCount() == 0);

  for (int i = 0; i < count; ++i) {
    const Field& f = fields[i];
    if (!f.placed) continue;
    if (f.ref.short_string) CHECK(f.bytes[0] <= f.ref.Capacity());
    for (std::size_t k = f.ref.size; k < sizeof f.bytes; ++k) CHECK(f.bytes[k] == kGuard);
    if (!f.touched && ValueOf(f, f.bytes) != ValueOf(f, f.before)) {
      std::fprintf(stderr, "editor_fuzz: field %d of type %d changed from \"%s\" to \"%s\"\n", i + 1,
                   f.type, Printable(ValueOf(f, f.before)).c_str(), Printable(ValueOf(f, f.bytes)).c_str());
      Fail("a field no key edited keeps its variable's value", __LINE__);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input in{data, size};
  if (size > 0 && (data[0] & 0x80)) {
    in.Next();
    for (int r = 0; r < kReadings && !in.Empty(); ++r) OneReading(in);
    return 0;
  }
  uint8_t type = static_cast<uint8_t>(in.Next() % 15);
  if (type == forms::kUndefined || type == forms::kMemo) type = forms::kString;
  uint8_t width = in.Next();
  uint8_t decimals = in.Next();
  uint8_t function = Function(in.Next());
  uint8_t style = in.Next() % 10;
  uint8_t flags = in.Next();
  std::size_t template_length = in.Next() % 64;

  errors::SetNationalStyle(style);
  forms::EditRules rules;
  rules.national = errors::National();
  rules.confirm = flags & 4;
  rules.printable_only = flags & 8;
  rules.year = 1990 + (flags >> 4);

  forms::GetEntry get;
  get.type = type;
  get.decimals = decimals;
  get.function = function;
  get.clear_on_first_key = flags & 16;
  get.has_template = template_length > 0 || (flags & 32);
  for (std::size_t i = 0; i < template_length; ++i) get.templ += TemplateChar(in.Next());

  // The variable: a short string of a random capacity, or the type's bytes.
  uint8_t storage[256] = {};
  std::size_t capacity = 1 + in.Next() % 255;
  bool text = type == forms::kDate || type == forms::kTime || type == forms::kString ||
              type == forms::kDisplay || type == forms::kPassword;
  get.variable.address = storage;
  get.variable.short_string = text;
  if (text) {
    get.variable.size = static_cast<uint16_t>(capacity + 1);
    if (width > capacity) width = static_cast<uint8_t>(capacity);
    storage[0] = static_cast<uint8_t>(in.Next() % (capacity + 1));
    for (std::size_t i = 1; i <= storage[0]; ++i) storage[i] = in.Next();
  } else {
    switch (type) {
      case forms::kWord:
      case forms::kInteger:
        get.variable.size = 2;
        break;
      case forms::kLongInt:
        get.variable.size = 4;
        break;
      case forms::kReal:
        get.variable.size = 6;
        break;
      default:
        get.variable.size = 1;
        break;
    }
    for (std::size_t i = 0; i < get.variable.size; ++i) storage[i] = in.Next();
    if (type == forms::kReal) {  // a real the machine can hold
      core::Real48 real;
      std::memcpy(&real, storage, sizeof real);
      real = core::Real48::FromDouble(std::isfinite(real.ToDouble()) ? real.ToDouble() : 0);
      std::memcpy(storage, &real, sizeof real);
    }
  }
  get.width = width;
  get.field_col = 1 + in.Next() % 80;
  get.last_col = get.field_col + static_cast<int>(in.Next()) - 1;
  get.range = flags & 64;
  get.range_low = std::to_string(static_cast<int8_t>(in.Next()));
  get.range_high = std::to_string(in.Next());
  const uint8_t logical_before = storage[0];

  CHECK(forms::FieldText(get, rules).size() == width);
  forms::EditState state;
  forms::BeginEdit(get, rules, state);
  state.insert = flags & 2;
  const int span = forms::Span(get);
  uint8_t previous = 0;
  while (!in.Empty()) {
    forms::SkipLiterals(get, state);
    uint8_t code = KeyCode(in.Next());
    forms::EditKey(get, rules, state, code, previous);
    previous = code;
    CHECK(state.buffer.size() == width);
    CHECK(state.cursor >= -1 && state.cursor <= span);
    CHECK(forms::ShownText(get, state.buffer).size() == width);
    if (get.function == 'M') CHECK(HoldsChoice(get, state));
    if (state.cursor < 0 || state.cursor >= span || code == 13) {
      // The field is left: the checks, then the store, then in again.
      std::string buffer = state.buffer;
      forms::InRange(get, rules, buffer);
      forms::IsBlankField(get, buffer);
      if (forms::ValidDateTime(get, rules, buffer)) CHECK(buffer.size() == width);
      forms::StoreBuffer(get, rules, buffer);
      CheckVariable(get, storage, capacity, logical_before);
      forms::BeginEdit(get, rules, state);
      CHECK(state.buffer.size() == width);
    }
  }
  forms::StoreBuffer(get, rules, state.buffer);
  CheckVariable(get, storage, capacity, logical_before);
  return 0;
}
