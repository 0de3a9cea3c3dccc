// What a reading leaves in numeric and logical variables: a field passed
// through keeps its value whatever the field can show of it, a number beyond
// its type is refused instead of being cut down to it, and each national
// logical letter stores what it stands for.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/keys.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"
#include "variable_support.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using headless::CursorCol;
using testing_support::Row;

// One variable of each numeric layout (the ones a get of the type binds),
// set from a number and compared as its bytes.
struct Number : testing_support::Variables {
  void Set(uint8_t type, double value) {
    switch (type) {
      case forms::kByte:
        byte = static_cast<uint8_t>(value);
        break;
      case forms::kShortInt:
        shortint = static_cast<int8_t>(value);
        break;
      case forms::kWord:
        word = static_cast<uint16_t>(value);
        break;
      case forms::kInteger:
        integer = static_cast<int16_t>(value);
        break;
      case forms::kLongInt:
        longint = static_cast<int32_t>(value);
        break;
      default:
        real = core::Real48::FromDouble(value);
        break;
    }
  }
  std::vector<uint8_t> Bytes(uint8_t type) {
    forms::VarRef v = For(type);
    const auto* p = static_cast<const uint8_t*>(v.address);
    return std::vector<uint8_t>(p, p + v.size);
  }
  double Value(uint8_t type) const {
    switch (type) {
      case forms::kByte:
        return byte;
      case forms::kShortInt:
        return shortint;
      case forms::kWord:
        return word;
      case forms::kInteger:
        return integer;
      case forms::kLongInt:
        return longint;
      default:
        return real.ToDouble();
    }
  }
};

// The value a variable of the type holds after being set to v.
double Stored(uint8_t type, double v) {
  Number n;
  n.Set(type, v);
  return n.Value(type);
}

const char* TypeName(uint8_t type) {
  switch (type) {
    case forms::kByte:
      return "byte";
    case forms::kShortInt:
      return "shortint";
    case forms::kWord:
      return "word";
    case forms::kInteger:
      return "integer";
    case forms::kLongInt:
      return "longint";
    default:
      return "real";
  }
}

void Accept() {}
const std::string kUndo(1, static_cast<char>(keys::kCtrlU));

class Values : public testing_support::FormsLayer {
 protected:
  void SetUp() override {
    testing_support::FormsLayer::SetUp();
    ui::InsertMode = false;
    forms::EscapeOn();
  }

  // The number's get at (10, 5).
  void Place(uint8_t type, uint8_t width, uint8_t decimals, double value) {
    number_ = Number{};
    number_.Set(type, value);
    forms::SayGet(10, 5, "", number_.For(type), type, width, decimals);
  }
  std::string Field(int width) {
    return headless::RowText(5).substr(9, static_cast<std::size_t>(width));
  }

  Number number_;
};

TEST_F(Values, PassingThroughKeepsTheValueTypingStoresIt) {
  struct Case {
    uint8_t type;
    uint8_t width;
    uint8_t decimals;
    double value;
    const char* shown;  // what the field shows of it, before and after
    const char* typed;  // then typed over it instead
    double stored;
  } cases[] = {
      {forms::kByte, 2, 0, 200, "**", "5\r", 5},
      {forms::kWord, 4, 0, 65535, "****", "12\r", 12},
      {forms::kShortInt, 3, 0, -128, "***", "-5\r", -5},
      {forms::kInteger, 5, 0, -32768, "*****", "-12\r", -12},
      {forms::kLongInt, 10, 0, -2147483648.0, "**********", "7\r", 7},
      {forms::kReal, 5, 2, 1234.5, "*****", "1.5\r", 1.5},
      // No wider than its decimals and the point: always a leading 0 too many.
      {forms::kReal, 3, 2, 0.5, "***", "  ", 0},
      {forms::kReal, 4, 3, 0.25, "****", "\x19\t", 0},  // Ctrl-Y blanks it
      {forms::kReal, 2, 0, 7.4, " 7", "8\r", 8},
      // Digits past the decimals are kept too.
      {forms::kReal, 8, 2, 3.14159, "    3.14", "2\r", 2},
      {forms::kReal, 6, 0, -2.6, "    -3", "4\r", 4},
  };
  struct Way {
    const char* name;
    std::function<void()> keys;
    forms::Routine valid;
  } ways[] = {
      {"Tab", [] { headless::PushKey(keys::kTab); }, nullptr},
      {"Enter", [] { headless::PushKey(keys::kEnter); }, nullptr},
      {"Esc", [] { headless::PushKey(keys::kEsc); }, nullptr},
      {"Up", [] { headless::PushExtendedKey(keys::kUp); }, nullptr},
      {"typed, undone, Tab", [] { headless::PushKeys("5" + kUndo + "\t"); }, nullptr},
      {"typed, undone, Enter", [] { headless::PushKeys("5" + kUndo + "\r"); }, nullptr},
      // The routine's return puts the template's literals (a real's point)
      // back over the stars.
      {"Enter, accepted by a routine", [] { headless::PushKey(keys::kEnter); }, Accept},
      {"a hot key, then Tab",
       [] {
         headless::PushExtendedKey(keys::kF2);
         headless::PushKey(keys::kTab);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(TypeName(c.type)) + " " + std::to_string(c.value) +
                             " width " + std::to_string(c.width);
    for (const Way& way : ways) {
      SCOPED_TRACE(name + ", " + way.name);
      SetUp();
      Place(c.type, c.width, c.decimals, c.value);
      forms::SetValid(way.valid);
      forms::SetKey(keys::kF2, Accept);
      const std::vector<uint8_t> before = number_.Bytes(c.type);
      ASSERT_EQ(Field(c.width), c.shown);
      way.keys();
      forms::ReadGets();
      EXPECT_EQ(headless::ScriptLeft(), 0u);
      EXPECT_EQ(number_.Bytes(c.type), before) << number_.Value(c.type);
      EXPECT_EQ(Field(c.width), c.shown);
    }
    SCOPED_TRACE(name + ", typed " + c.typed);
    SetUp();
    Place(c.type, c.width, c.decimals, c.value);
    headless::PushKeys(c.typed);
    forms::ReadGets();
    EXPECT_EQ(headless::ScriptLeft(), 0u);
    EXPECT_EQ(number_.Value(c.type), Stored(c.type, c.stored));
  }
}

TEST_F(Values, NumberBeyondItsTypeIsRefused) {
  const std::string forty_nines(40, '9');
  struct Case {
    uint8_t type;
    uint8_t width;
    std::string typed;    // leaves the field, by filling it or with Enter
    const char* message;  // the range message; "" stored, nullptr refused without one
    double stored;        // when taken
  } cases[] = {
      {forms::kByte, 3, "255", "", 255},
      {forms::kByte, 4, "256\r", "Range = 0 to 255", 0},
      {forms::kShortInt, 4, "-128", "", -128},
      {forms::kShortInt, 4, "-129", "Range = -128 to 127", 0},
      {forms::kShortInt, 5, "99999", "Range = -128 to 127", 0},
      {forms::kInteger, 6, "-32768", "", -32768},
      {forms::kInteger, 6, "-99999", "Range = -32768 to 32767", 0},
      {forms::kInteger, 6, "32768\r", "Range = -32768 to 32767", 0},
      {forms::kInteger, 7, "99999\r", "Range = -32768 to 32767", 0},
      {forms::kWord, 5, "65535", "", 65535},
      {forms::kWord, 6, "65536\r", "Range = 0 to 65535", 0},
      {forms::kWord, 11, "99999999999", "Range = 0 to 65535", 0},
      {forms::kLongInt, 11, "-2147483648", "", -2147483648.0},
      {forms::kLongInt, 11, "2147483648\r", "Range = -2147483648 to 2147483647", 0},
      {forms::kLongInt, 11, "99999999999", "Range = -2147483648 to 2147483647", 0},
      {forms::kLongInt, 11, "-9999999999", "Range = -2147483648 to 2147483647", 0},
      {forms::kLongInt, 20, "99999999999999999999", "Range = -2147483648 to 2147483647", 0},
      // A real has no range of its own; only the largest 6-byte real
      // (about 1.7E38) limits it.
      {forms::kReal, 45, "1" + std::string(38, '0') + "\r", "", 1e38},
      {forms::kReal, 45, forty_nines + "\r", nullptr, 0},
      {forms::kReal, 45, "-" + forty_nines + "\r", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(TypeName(c.type)) + " width " + std::to_string(c.width) + ": " +
                 c.typed);
    SetUp();
    ui::SayAt(1, 1, "title line");
    Place(c.type, c.width, 0, 0);
    headless::PushKeys(c.typed);
    if (c.message != nullptr && *c.message == '\0') {
      forms::ReadGets();
      EXPECT_EQ(headless::ScriptLeft(), 0u);
      EXPECT_EQ(number_.Value(c.type), Stored(c.type, c.stored));
      continue;
    }
    // Refused: the message waits for a key, or the field for the next one.
    EXPECT_THROW(forms::ReadGets(), headless::InputExhausted);
    EXPECT_EQ(number_.Bytes(c.type), Number{}.Bytes(c.type));
    if (c.message != nullptr) {
      EXPECT_EQ(Row(1), std::string(18, ' ') + c.message + "   Press any key...");
    } else {
      EXPECT_EQ(Row(1), "title line");
      EXPECT_EQ(CursorCol(), 10);  // on the field's first column
    }
  }
}

TEST_F(Values, LeavingWithoutChecksKeepsTheValueANumberBeyondItsTypeWouldCut) {
  struct Case {
    uint8_t type;
    uint8_t width;
    const char* typed;
  } cases[] = {
      {forms::kByte, 4, "999"},
      {forms::kShortInt, 4, "200"},
      {forms::kShortInt, 5, "-200"},
      {forms::kInteger, 7, "99999"},
      {forms::kInteger, 7, "-40000"},
      {forms::kWord, 6, "70000"},
      {forms::kLongInt, 12, "99999999999"},
      {forms::kReal, 45, "999999999999999999999999999999999999999999"},
  };
  struct Way {
    const char* name;
    uint8_t key;
  } ways[] = {{"Esc", keys::kEsc}, {"Ctrl-Q", keys::Ctrl('Q')}};
  for (const Case& c : cases) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(TypeName(c.type)) + " " + c.typed + ", " + way.name);
      SetUp();
      Place(c.type, c.width, 0, 42);
      headless::PushKey(keys::Ctrl('Y'));  // a blank field to type into
      headless::PushKeys(c.typed);
      headless::PushKey(way.key);
      forms::ReadGets();
      EXPECT_EQ(headless::ScriptLeft(), 0u);
      EXPECT_DOUBLE_EQ(number_.Value(c.type), 42);
    }
  }
}

// Under COUNTRY 7 the logical letters are the Cyrillic EN and DE of code
// page 866, capital and small, and the Latin X.
class CyrillicLetters : public Values {
 protected:
  void SetUp() override {
    headless::Start();
    headless::SetCountryCode(7);
    testing_support::StartForms();
    ui::InsertMode = false;
    forms::EscapeOn();
  }
};

TEST_F(CyrillicLetters, EveryLetterStoresWhatItStandsFor) {
  ASSERT_EQ(errors::National().style, 8);
  constexpr char kYes = '\x84', kNo = '\x8D';  // DE and EN, as the field shows them
  struct Case {
    const char* name;
    char letter;
    uint8_t stored;
  } cases[] = {
      {"X", 'X', 1},          {"x", 'x', 1},     {"capital DE", '\x84', 1}, {"small de", '\xA4', 1},
      {"capital EN", '\x8D', 0}, {"small en", '\xAD', 0}, {"blank", ' ', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    uint8_t flag = c.stored ? 0 : 1;
    forms::SayGet(10, 5, "", flag, forms::kLogical, 1, 0);
    headless::PushKey(static_cast<uint8_t>(c.letter));  // fills the field: the reading ends
    forms::ReadGets();
    EXPECT_EQ(headless::ScriptLeft(), 0u);
    EXPECT_EQ(flag, c.stored);
    EXPECT_EQ(headless::RowText(5)[9], c.stored ? kYes : kNo);
  }
}

}  // namespace
