// The code page 437 table: one glyph per character byte and back, the
// easily confused glyphs, and printable stand-ins.
#include <gtest/gtest.h>

#include <utility>

#include "../platform/src/cp437.h"
#include "core/core.h"

namespace {

using platform::detail::Cp437ToAscii;
using platform::detail::Cp437ToUnicode;
using platform::detail::UnicodeToCp437;

// Byte 0 is left out because it shows as a blank, just as byte 32 does; the way back from a blank
// can give only one of them, and here it has to be 32.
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

// The Greek beta and mu find the bytes of the sharp s and the micro sign. A character without a
// byte gives -1, which no byte value can be mistaken for because the result is wider than a byte.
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

// Case: ASCII's letters and the accented pairs the code page has; the two
// bytes of a pair show a letter and its capital.
TEST(Cp437, LettersInBothCases) {
  const std::pair<char32_t, char32_t> kPairs[] = {
      {U'ü', U'Ü'}, {U'é', U'É'}, {U'ä', U'Ä'}, {U'å', U'Å'},
      {U'ç', U'Ç'}, {U'æ', U'Æ'}, {U'ö', U'Ö'}, {U'ñ', U'Ñ'},
  };
  int cased = 0;
  for (int ch = 0; ch < 256; ++ch) {
    const auto byte = static_cast<uint8_t>(ch);
    const uint8_t upper = core::Cp437Upper(byte);
    const uint8_t lower = core::Cp437Lower(byte);
    if (upper != byte) {
      ++cased;
      EXPECT_EQ(core::Cp437Lower(upper), byte) << ch;
      // ASCII letters are checked only by the round trip and the final count; for the upper half
      // the glyphs themselves must form one of the pairs above.
      if (ch >= 128) {
        bool paired = false;
        for (const auto& [small, capital] : kPairs)
          paired |= Cp437ToUnicode(byte) == small && Cp437ToUnicode(upper) == capital;
        EXPECT_TRUE(paired) << ch;
      }
    }
    if (lower != byte) {
      EXPECT_EQ(core::Cp437Upper(lower), byte) << ch;
    }
    // A byte is a small letter, a capital or neither, so at most one of the two conversions may
    // change it.
    EXPECT_FALSE(upper != byte && lower != byte) << ch;
  }
  EXPECT_EQ(cased, 26 + 8);
  EXPECT_EQ(core::Cp437Upper(0xE1), 0xE1);  // the sharp s stays
  EXPECT_TRUE(core::SameIgnoringCp437Case("caf\x82", "CAF\x90"));
  EXPECT_TRUE(core::SameIgnoringCp437Case("\x84RGER", "\x8Erger"));
  // Byte 0x88 is an e with a circumflex, which has no capital in this code page, so it must not
  // match the acute capital 0x90. In the next check a trailing blank alone makes the texts differ.
  EXPECT_FALSE(core::SameIgnoringCp437Case("caf\x88", "CAF\x90"));
  EXPECT_FALSE(core::SameIgnoringCp437Case("caf\x82", "CAF\x90 "));
}

}  // namespace
