// The text helpers every layer calls.
#include <gtest/gtest.h>

#include <string>

#include "core/core.h"

namespace {

// Spaces clamps its count instead of failing: -2 gives an empty string and 300 gives 255
// characters, the most a short string holds.
TEST(ShortStrings, Helpers) {
  EXPECT_EQ(core::LTrim("  a b  "), "a b  ");
  EXPECT_EQ(core::RTrim("  a b  "), "  a b");
  EXPECT_EQ(core::RTrim("   "), "");
  EXPECT_EQ(core::Spaces(3), "   ");
  EXPECT_EQ(core::Spaces(-2), "");
  EXPECT_EQ(core::Spaces(300).size(), 255u);
  EXPECT_EQ(core::Replicate(4, 176), std::string(4, char(176)));
}

// Without a limit Cut uses kShortStringMax, so 300 characters come back as that many. A text
// already within the limit is returned whole and is not padded: "ab" cut to 3 stays "ab".
TEST(ShortStrings, CutKeepsAShortStringsCapacity) {
  EXPECT_EQ(core::Cut(std::string(300, 'x')).size(), core::kShortStringMax);
  EXPECT_EQ(core::Cut("abcdef", 3), "abc");
  EXPECT_EQ(core::Cut("ab", 3), "ab");
}

}  // namespace

TEST(CoreText, AppendUtf8SpellsEachLength) {
  struct Case {
    char32_t cp;
    const char* bytes;
  } cases[] = {{U'A', "A"}, {U'\u00e9', "\xC3\xA9"}, {U'\u2591', "\xE2\x96\x91"},
               {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const Case& c : cases) {
    // Starting from "x" shows that the bytes are added behind what is there and do not replace it.
    std::string out = "x";
    core::AppendUtf8(out, c.cp);
    EXPECT_EQ(out, std::string("x") + c.bytes);
  }
}

TEST(CoreText, NextUtf8ReadsOneCharacterOrRefuses) {
  struct Case {
    const char* text;
    bool read;
    char32_t cp;
    std::size_t end;
  } cases[] = {
      {"A", true, U'A', 1},
      {"\xC3\xA9x", true, U'\u00e9', 2},
      {"\xF0\x9F\x98\x80", true, U'\U0001F600', 4},
      {"\xC0\xAF", false, 0, 0},          // overlong
      {"\xED\xA0\x80", false, 0, 0},      // a surrogate
      {"\xE2\x96", false, 0, 0},          // cut short
      {"\x80", false, 0, 0},              // a continuation byte first
  };
  for (const Case& c : cases) {
    std::size_t p = 0;
    char32_t cp = 0;
    EXPECT_EQ(core::NextUtf8(c.text, p, cp), c.read) << c.text;
    // The position moves only past a character that was read: 2 for the two bytes of U+00E9, with
    // the x behind them untouched. A refusal leaves it at 0, so a caller that loops must step on
    // by itself.
    EXPECT_EQ(p, c.end) << c.text;
    if (c.read) {
      EXPECT_EQ(cp, c.cp) << c.text;
    }
  }
}

TEST(CoreText, TrimTakesBlanksFromBothEnds) {
  EXPECT_EQ(core::Trim("  a b  "), "a b");
  EXPECT_EQ(core::Trim("   "), "");
  EXPECT_EQ(core::Trim("x"), "x");
}
