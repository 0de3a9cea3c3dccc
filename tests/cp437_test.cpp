// The code page 437 table: one glyph per character byte and back, the
// easily confused glyphs, and printable stand-ins.
#include <gtest/gtest.h>

#include "../platform/src/cp437.h"

namespace {

using platform::detail::Cp437ToAscii;
using platform::detail::Cp437ToUnicode;
using platform::detail::UnicodeToCp437;

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  for (int ch = 1; ch < 256; ++ch)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(ch))), ch) << ch;
}

struct GlyphCase {
  uint8_t ch;
  char32_t glyph;
};

const GlyphCase kGlyphs[] = {
    {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x1B, U'←'}, {0x1F, U'▼'},
    {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xA4, U'ñ'},
    {0xB0, U'░'}, {0xB3, U'│'}, {0xBA, U'║'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'},
    {0xE1, U'ß'}, {0xE6, U'µ'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
};

TEST(Cp437, Glyphs) {
  for (const GlyphCase& c : kGlyphs) EXPECT_EQ(Cp437ToUnicode(c.ch), c.glyph) << int{c.ch};
}

TEST(Cp437, LookAlikesAndMissingCharacters) {
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
  EXPECT_EQ(UnicodeToCp437(U'μ'), 0xE6);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'ł'), -1);
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int ch = 0; ch < 256; ++ch) {
    char a = Cp437ToAscii(static_cast<uint8_t>(ch));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << ch;
  }
  EXPECT_EQ(Cp437ToAscii(0xC9), '+');
  EXPECT_EQ(Cp437ToAscii(0xCD), '=');
  EXPECT_EQ(Cp437ToAscii(0x82), 'e');
}

}  // namespace
