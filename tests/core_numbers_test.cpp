// Text to number: plain decimals give the nearest double, the same bits as
// the C library's conversion, on the exact path and off it; what is no
// plain decimal is refused.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"

namespace {

uint64_t Bits(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

double Library(const std::string& text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(text.c_str(), nullptr, c_locale);
}

bool Plain(const std::string& text, double& value) {
  return core::PlainDecimal(text.data(), text.data() + text.size(), value);
}

TEST(PlainDecimal, TheNearestDoubleAsTheLibraryGivesIt) {
  const char* const cases[] = {
      "0",          "-0",         "5.",          ".5",          "0.1",         "0.3",
      "12.34",      "-98765.4321", "9007199254740992", "9007199254740993", "12345678901234567890",
      "0.000000000000000000000001", "1234567890.123456789", "98765432109", "-0.000001",
      "00000000000000000000000000001.5", "1.00000000000000000000000000",
      // A quotient rounded first to a wider precision and then to a double
      // ends a unit in the last place away from these (up, down, negative).
      "0.002877", "0.023859", "-0.011227"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    double value = -1;
    ASSERT_TRUE(Plain(text, value));
    EXPECT_EQ(Bits(value), Bits(Library(text)));
  }
  // The largest double, written out in full.
  const std::string largest = "17976931348623157" + std::string(292, '0');
  double value = -1;
  ASSERT_TRUE(Plain(largest, value));
  EXPECT_EQ(Bits(value), Bits(Library(largest)));
  // Every width a numeric field can have, digits and points anywhere.
  uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < 20000; ++i) {
    std::string text = next() % 4 == 0 ? "-" : "";
    const int length = 1 + static_cast<int>(next() % 20);
    const int point = static_cast<int>(next() % (length + 1));
    for (int k = 0; k < length; ++k) {
      if (k == point && k > 0) text += '.';
      text += static_cast<char>('0' + next() % 10);
    }
    value = -1;
    ASSERT_TRUE(Plain(text, value)) << text;
    ASSERT_EQ(Bits(value), Bits(Library(text))) << text;
  }
}

TEST(PlainDecimal, OtherTextIsNoNumber) {
  for (const char* text : {"", "-", ".", "-.", "1.2.3", "1e5", "+1", " 1", "1 ", "0x10", "inf", "1,5"}) {
    SCOPED_TRACE(text);
    double value = 42;
    EXPECT_FALSE(Plain(text, value));
  }
  // A value beyond a double is no number either (and gives 0).
  double value = 42;
  EXPECT_FALSE(Plain("1" + std::string(400, '0'), value));
  EXPECT_EQ(value, 0);
}

TEST(ParseNumber, SignsFractionsAndExponents) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"+12.5", true, 12.5}, {"-.25", true, -0.25}, {"1e3", true, 1000}, {"2.5E-2", true, 0.025},
               {"1e", false, 0},      {"", false, 0},       {"1e999", false, 0}, {"12a", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 0;
    EXPECT_EQ(core::ParseNumber(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
