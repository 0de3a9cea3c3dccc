// Shared values: short strings, the 6-byte real, dates in the national
// layouts, and numbers to text and back.
#include <charconv>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"

namespace core {

// ---- ASCII case ------------------------------------------------------------------

std::string AsciiUpper(const std::string& s) {
  std::string upper = s;
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// ---- Code page 437 case ----------------------------------------------------------

namespace {
constexpr uint8_t kLowerAccented[] = {129, 130, 132, 134, 135, 145, 148, 164};
constexpr uint8_t kUpperAccented[] = {154, 144, 142, 143, 128, 146, 153, 165};
static_assert(sizeof kLowerAccented == sizeof kUpperAccented);
}  // namespace

uint8_t Cp437Upper(uint8_t ch) {
  if (ch < 128) return static_cast<uint8_t>(AsciiUpper(static_cast<char>(ch)));
  for (std::size_t i = 0; i < sizeof kLowerAccented; ++i)
    if (ch == kLowerAccented[i]) return kUpperAccented[i];
  return ch;
}

uint8_t Cp437Lower(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch + 32);
  if (ch < 128) return ch;
  for (std::size_t i = 0; i < sizeof kUpperAccented; ++i)
    if (ch == kUpperAccented[i]) return kLowerAccented[i];
  return ch;
}

bool SameIgnoringCp437Case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Cp437Upper(static_cast<uint8_t>(a[i])) != Cp437Upper(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

// ---- Short strings ---------------------------------------------------------------

void PutShort(uint8_t* bytes, std::size_t capacity, const std::string& text) {
  std::size_t n = text.size() < capacity ? text.size() : capacity;
  bytes[0] = static_cast<uint8_t>(n);
  std::memcpy(bytes + 1, text.data(), n);
}

std::string GetShort(const uint8_t* bytes, std::size_t capacity) {
  std::size_t n = bytes[0] < capacity ? bytes[0] : capacity;
  return std::string(reinterpret_cast<const char*>(bytes + 1), n);
}

// ---- The 6-byte real ------------------------------------------------------------

Real48 Real48::FromDouble(double value) {
  Real48 r{};
  if (std::isnan(value) || value == 0) return r;
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  uint64_t fraction = 0;
  int exponent = 0;
  if (std::isinf(magnitude)) {
    exponent = 255;
    fraction = (uint64_t{1} << 39) - 1;
  } else {
    // From the bits of the double (no maths library): a normal magnitude is
    // 1.mantissa * 2^(biased - 1023), that is (2m) * 2^(e2 - 1) with
    // e2 = biased - 1022; a subnormal one lies far below the smallest real.
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0) return r;
    exponent = biased - 1022 + 128;  // biased by 129
    // The 52 bits after the point cut to 39, rounded to nearest, ties to even.
    const uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t rest = mantissa & 0x1FFF, half = 0x1000;
    fraction = mantissa >> 13;
    if (rest > half || (rest == half && (fraction & 1))) ++fraction;
    if (fraction >> 39) {  // rounded up to the next power of two
      fraction = 0;
      ++exponent;
    }
    if (exponent < 1) return r;
    if (exponent > 255) {
      exponent = 255;
      fraction = (uint64_t{1} << 39) - 1;
    }
  }
  r.bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) r.bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (negative) r.bytes[5] |= 0x80;
  return r;
}

double Real48::ToDouble() const {
  if (bytes[0] == 0) return 0;
  uint64_t fraction = 0;
  for (int i = 0; i < 5; ++i) fraction |= uint64_t{bytes[1 + i]} << (8 * i);
  fraction &= (uint64_t{1} << 39) - 1;
  // (1 + fraction / 2^39) * 2^(exponent - 129), put together as a double's
  // bits: every real is a normal double.
  const uint64_t biased = uint64_t{bytes[0]} - 129 + 1023;
  double value = std::bit_cast<double>((biased << 52) | (fraction << 13));
  return (bytes[5] & 0x80) ? -value : value;
}

// ---- Dates -------------------------------------------------------------------------

DateLayout DateLayoutOf(uint8_t date_style) {
  if (date_style == 2) return {false, '/'};
  if (date_style == 3) return {false, '-'};
  if (date_style >= 4 && date_style <= 8) return {false, '.'};
  return {true, '/'};
}

std::string BlankDateText(uint8_t date_style) {
  std::string sep(1, DateLayoutOf(date_style).separator);
  return "  " + sep + "  " + sep + "  ";
}

namespace {

// Empty text, 8 or 10 blanks, or a blank date of any style with a two- or
// four-digit year.
bool IsBlankDateText(const std::string& text) {
  static const char* const kBlank[] = {"",           "        ",   "          ", "  /  /  ",
                                       "  /  /    ", "  -  -  ",   "  -  -    ", "  .  .  ",
                                       "  .  .    "};
  for (const char* blank : kBlank)
    if (text == blank) return true;
  return false;
}

}  // namespace

std::string StoredDate(const std::string& text, uint8_t date_style, int century) {
  if (IsBlankDateText(text) || text.size() < 8) return std::string(8, ' ');
  DateLayout layout = DateLayoutOf(date_style);
  std::string first = text.substr(0, 2), second = text.substr(3, 2);
  std::string month = layout.month_first ? first : second;
  std::string day = layout.month_first ? second : first;
  std::string year = text.substr(6);
  while (!year.empty() && year.back() == ' ') year.pop_back();
  if (year.size() >= 4) {
    year.resize(4);
  } else {
    if (year.size() < 2) year.insert(0, 2 - year.size(), '0');
    year = year.substr(year.size() - 2);
    std::string digits = std::to_string(century);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    year = digits.substr(digits.size() - 2) + year;
  }
  return year + month + day;
}

// ---- Numbers and their text ----------------------------------------------------------

namespace {

// The C library's conversion in the "C" locale (the point is always "."),
// for what the exact path below cannot take. The text has been checked to
// be a number already.
bool LibraryDecimal(const char* first, const char* last, double& value) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  double result = strtod_l(text.c_str(), &end, c_locale);
  if (end != text.c_str() + text.size()) return false;
  if (errno == ERANGE) {
    value = 0;  // beyond a double: no number at all
    return false;
  }
  value = result;
  return true;
}

}  // namespace

bool PlainDecimal(const char* first, const char* last, double& value) {
  // Digits up to 2^53 divided by a power of ten up to 10^22 are both exact
  // doubles, so the one division gives the nearest double; anything longer
  // goes to the library. So does everything where double arithmetic is
  // carried out in a wider precision (FLT_EVAL_METHOD 2: the x87 unit of
  // i386): its quotient is rounded twice, to the wider precision and then to
  // a double, and can end a unit in the last place away from the nearest.
  static constexpr bool kDivisionRoundsOnce = FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1;
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  int significant = 0, fraction = 0;
  bool point = false, digits = false, exact = true;
  for (; p < last; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (*p < '0' || *p > '9') return false;
    digits = true;
    if (point) ++fraction;
    if (mantissa == 0 && *p == '0') continue;
    if (++significant > 16) {
      exact = false;
      continue;
    }
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (!digits) return false;
  if (!kDivisionRoundsOnce || !exact || mantissa > (uint64_t{1} << 53) || fraction > 22)
    return LibraryDecimal(first, last, value);
  const double magnitude = static_cast<double>(mantissa) / kPowers[fraction];
  value = negative ? -magnitude : magnitude;
  return true;
}

bool ParseNumber(const std::string& text, double& value) {
  std::size_t i = 0, n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t k = j;
    while (k < n && text[k] >= '0' && text[k] <= '9') ++k;
    if (k == j) return false;
    i = k;
  }
  if (i != n) return false;
  // The text without a leading "+"; both conversions take ".5" and "-.5".
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  const char* end = text.data() + n;
  if (text.find_first_of("eE") == std::string::npos) return PlainDecimal(begin, end, value);
  return LibraryDecimal(begin, end, value);
}

bool ParseWhole(const std::string& text, int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin < end && *begin == '+') {
    ++begin;
    if (begin < end && *begin == '-') return false;
  }
  auto result = std::from_chars(begin, end, value);
  return begin < end && result.ec == std::errc() && result.ptr == end;
}

// The C library's exact conversion; the program keeps the "C" conventions
// for numbers, so the point is ".".
std::size_t FixedInto(char* out, std::size_t size, double value, int decimals) {
  const int n = std::snprintf(out, size, "%.*f", decimals, value);
  return n > 0 && static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : 0;
}

std::string FixedText(double value, int decimals) {
  char buf[512];
  const std::size_t n = FixedInto(buf, sizeof buf, value, decimals);
  if (n == 0) return std::string(sizeof buf, '*');
  return std::string(buf, n);
}

std::string RightAligned(const std::string& text, std::size_t width) {
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace core
