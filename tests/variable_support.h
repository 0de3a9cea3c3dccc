// One variable of every layout a get binds, for tests that place gets of
// any type: the variable a type binds, set from text and read back as text.
#pragma once

#include <cstdint>
#include <string>

#include "core/core.h"
#include "forms/forms.h"

namespace testing_support {

struct Variables {
  core::ShortString<60> text{};
  uint8_t byte = 0;
  char ch = ' ';
  int8_t shortint = 0;
  uint16_t word = 0;
  int16_t integer = 0;
  int32_t longint = 0;
  core::Real48 real = core::Real48::FromDouble(0);

  // The variable a get of the type binds: a logical one binds a byte, and
  // every text type (dates, times, passwords, display-only) the text.
  forms::VarRef For(uint8_t type) {
    switch (type) {
      case forms::kLogical:
      case forms::kByte:
        return byte;
      case forms::kChar:
        return ch;
      case forms::kShortInt:
        return shortint;
      case forms::kWord:
        return word;
      case forms::kInteger:
        return integer;
      case forms::kLongInt:
        return longint;
      case forms::kReal:
        return real;
      default:
        return text;
    }
  }

  // Sets the type's variable from its text: a number in decimal, a
  // character as the text's first.
  void Set(uint8_t type, const std::string& value) {
    switch (type) {
      case forms::kLogical:
      case forms::kByte:
        byte = static_cast<uint8_t>(std::stoi(value));
        break;
      case forms::kChar:
        ch = value[0];
        break;
      case forms::kShortInt:
        shortint = static_cast<int8_t>(std::stoi(value));
        break;
      case forms::kWord:
        word = static_cast<uint16_t>(std::stoi(value));
        break;
      case forms::kInteger:
        integer = static_cast<int16_t>(std::stoi(value));
        break;
      case forms::kLongInt:
        longint = std::stoi(value);
        break;
      case forms::kReal:
        real = core::Real48::FromDouble(std::stod(value));
        break;
      default:
        text = value;
        break;
    }
  }

  // The type's variable as text: a real with two decimals.
  std::string Get(uint8_t type) const {
    switch (type) {
      case forms::kLogical:
      case forms::kByte:
        return std::to_string(byte);
      case forms::kChar:
        return std::string(1, ch);
      case forms::kShortInt:
        return std::to_string(shortint);
      case forms::kWord:
        return std::to_string(word);
      case forms::kInteger:
        return std::to_string(integer);
      case forms::kLongInt:
        return std::to_string(longint);
      case forms::kReal:
        return core::FixedText(real.ToDouble(), 2);
      default:
        return text.Str();
    }
  }
};

}  // namespace testing_support
