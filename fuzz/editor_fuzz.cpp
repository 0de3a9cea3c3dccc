// Fuzz target for the field editor: a get of a random type, width,
// decimals, picture function and template over a variable with random
// contents, then a random stream of keys. Each key must leave the edit
// buffer exactly as wide as the field and the cursor inside the field or
// just beside it; storing must leave the variable a value of its type.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/errors.h"
#include "forms/forms.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input in{data, size};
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
