// Values every layer shares: short strings and the text helpers, the 6-byte
// real, letter case, the national date layouts and the rules between numbers
// and their text.
// Pure: nothing here keeps state or touches the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// ---- ASCII case ------------------------------------------------------------------

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string AsciiUpper(const std::string& s);
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b);

// ---- Code page 437 case ----------------------------------------------------------
// ASCII's letters and the accented letters the code page has in both cases:
// u, e, a and o with diaeresis or accent as 129/154 (ü Ü), 130/144 (é É),
// 132/142 (ä Ä), 134/143 (å Å), 135/128 (ç Ç), 145/146 (æ Æ), 148/153
// (ö Ö), 164/165 (ñ Ñ). Every other byte has no other case.

uint8_t Cp437Upper(uint8_t ch);
uint8_t Cp437Lower(uint8_t ch);
bool SameIgnoringCp437Case(const std::string& a, const std::string& b);

// ---- Short strings ---------------------------------------------------------------
// A length byte followed by capacity code-page-437 characters; assignments
// cut to the capacity, and a length byte above the capacity reads as the
// capacity.

// The short string of the given capacity at bytes.
void PutShort(uint8_t* bytes, std::size_t capacity, const std::string& text);
std::string GetShort(const uint8_t* bytes, std::size_t capacity);

// A short string variable. Alignment 1, so that record layouts declared
// inside #pragma pack(push, 1) have no gaps.
template <std::size_t Capacity>
struct ShortString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a short string holds 1 to 255 characters");
  uint8_t length;
  char chars[Capacity];

  std::string Str() const { return GetShort(reinterpret_cast<const uint8_t*>(this), Capacity); }
  void Assign(const std::string& text) { PutShort(reinterpret_cast<uint8_t*>(this), Capacity, text); }
  ShortString& operator=(const std::string& text) {
    Assign(text);
    return *this;
  }
};

static_assert(sizeof(ShortString<45>) == 46 && alignof(ShortString<45>) == 1);

// ---- Text helpers ------------------------------------------------------------------
// Text values are code-page-437 byte strings of at most 255 characters.

constexpr std::size_t kShortStringMax = 255;
// The text cut to capacity characters.
std::string Cut(const std::string& s, std::size_t capacity = kShortStringMax);
// The text without its leading, or its trailing, blanks.
std::string LTrim(const std::string& s);
std::string RTrim(const std::string& s);
// The text without its blanks at either end.
std::string Trim(const std::string& s);
std::string Spaces(int n);                  // n blanks, n cut to 0..255
std::string Replicate(int n, uint8_t ch);   // n copies of ch, same bounds
// Appends the UTF-8 bytes of one Unicode character.
void AppendUtf8(std::string& out, char32_t cp);
// The next character of UTF-8 text at p (advanced past it); false, p left
// where it was, for a malformed or overlong sequence or a surrogate.
bool NextUtf8(std::string_view text, std::size_t& p, char32_t& cp);

// ---- The 6-byte real ------------------------------------------------------------
// Byte 0 the exponent biased by 129 (0 means the value 0), bytes 1-5 a 39-bit
// little-endian fraction in their low 39 bits and the sign in the top bit of
// byte 5; the value is (-1)^sign * (1 + fraction / 2^39) * 2^(exponent - 129).
struct Real48 {
  uint8_t bytes[6];

  // Rounded to the nearest 6-byte real; magnitudes too small for it give 0,
  // too large (or not a number) the largest one of that sign (0 for NaN).
  static Real48 FromDouble(double value);
  double ToDouble() const;
};

static_assert(sizeof(Real48) == 6 && alignof(Real48) == 1);

// ---- Dates -------------------------------------------------------------------------
// Dates are stored as YYYYMMDD (8 blanks when blank) and shown as text in the
// national date style: 0 MM/DD/YY, 2 DD/MM/YY, 3 DD-MM-YY, 4-8 DD.MM.YY (any
// other style counts as 0).

struct DateLayout {
  bool month_first;
  char separator;
};
DateLayout DateLayoutOf(uint8_t date_style);
// "  /  /  " and its kin.
std::string BlankDateText(uint8_t date_style);
// The text back to YYYYMMDD: day and month by position, the year from
// character 7 on; a two-digit year gets the two digits of century in
// front. Blank text, and text too short for the style, give 8 blanks.
std::string StoredDate(const std::string& text, uint8_t date_style, int century);

// The Gregorian calendar: a year divisible by 400, or by 4 and not by 100, is
// a leap year; days of a month 1-12 (0 for any other month).
constexpr bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }
constexpr int DaysInMonth(int month, int year) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// ---- Numbers and their text ----------------------------------------------------------

// A decimal number: an optional sign, digits with an optional fraction, an
// optional exponent, nothing else. Empty text is no number; neither is one
// beyond the range of a double.
bool ParseNumber(const std::string& text, double& value);
// A plain decimal: an optional minus, digits and an optional point with
// digits after it (first to last, nothing else), the nearest double; false
// for other text or a value beyond the range of a double.
bool PlainDecimal(const char* first, const char* last, double& value);
// A signed 32-bit integer, an optional sign and digits only.
bool ParseWhole(const std::string& text, int32_t& value);
// The value with exactly the given decimals, the nearest such, with "." as
// decimal point and a minus sign in front of negative values.
std::string FixedText(double value, int decimals);
// The same into out (size bytes, a terminating zero included); its length,
// or 0 when it does not fit.
std::size_t FixedInto(char* out, std::size_t size, double value, int decimals);
// The text right-aligned in width characters; width asterisks when longer.
std::string RightAligned(const std::string& text, std::size_t width);

}  // namespace core
