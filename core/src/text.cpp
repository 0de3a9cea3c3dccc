// The text helpers every layer calls: cutting to a short string's capacity,
// trimming blanks, runs of one character.
#include <algorithm>
#include <string>

#include "core/core.h"

namespace core {

std::string Cut(const std::string& s, std::size_t capacity) {
  return s.size() > capacity ? s.substr(0, capacity) : s;
}

std::string LTrim(const std::string& s) {
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string RTrim(const std::string& s) {
  std::size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string Spaces(int n) { return Replicate(n, ' '); }

std::string Replicate(int n, uint8_t ch) {
  return std::string(static_cast<std::size_t>(std::clamp(n, 0, 255)), static_cast<char>(ch));
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace core
