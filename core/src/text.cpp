// The text helpers every layer calls: cutting to a short string's capacity,
// trimming blanks, runs of one character, UTF-8 in and out.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/core.h"

namespace core {

std::string Cut(const std::string& s, std::size_t capacity) {
  return s.size() > capacity ? s.substr(0, capacity) : s;
}

// Text of blanks only, or empty, is handled apart because substr(npos) would throw.
std::string LTrim(const std::string& s) {
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string RTrim(const std::string& s) {
  std::size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string Trim(const std::string& s) { return RTrim(LTrim(s)); }

std::string Spaces(int n) { return Replicate(n, ' '); }

// The clamp comes before the cast: -1 gives empty text instead of a huge size, and 300 gives 255
// characters.
std::string Replicate(int n, uint8_t ch) {
  return std::string(static_cast<std::size_t>(std::clamp(n, 0, 255)), static_cast<char>(ch));
}

// Picks the shortest form by range, six bits to each trailing byte. U+00E9 becomes C3 A9: 0xC0 |
// 3, then 0x80 | 0x29.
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

// Needs p below text.size(), since the lead byte is read unchecked. On false, cp may already hold
// a partial value.
bool NextUtf8(std::string_view text, std::size_t& p, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(text[p]);
  const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return false;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three bytes to
  // follow.
  cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) {
    const std::size_t at = p + static_cast<std::size_t>(k);
    if (at >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[at]);
    if ((next & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (next & 0x3F);
  }
  // The least value that needs each length. C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  // The only place p moves, after every check has passed.
  p += static_cast<std::size_t>(extra) + 1;
  return true;
}

}  // namespace core
