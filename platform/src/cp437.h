// Code page 437: the glyph of each character byte as a Unicode code point,
// the byte of a Unicode character, and plain-ASCII stand-ins for terminals
// that cannot show the glyphs. Private to the platform layer.
#pragma once

#include <cstdint>

namespace platform::detail {

// The glyph of a character byte; 0 shows as a blank (U+0020).
char32_t Cp437ToUnicode(uint8_t ch);

// The byte whose glyph is the character, or -1 when code page 437 has none.
// Besides the table's own glyphs a few look-alikes are taken (Greek beta for
// the sharp s at 225, Greek mu for the micro sign, the ohm sign for omega).
int UnicodeToCp437(char32_t cp);

// A printable ASCII character that looks most like the glyph.
char Cp437ToAscii(uint8_t ch);

}  // namespace platform::detail
