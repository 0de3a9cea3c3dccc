// The headless console's clock: set to any tick of the day, it moves only
// while the program waits and starts again at 0 at midnight.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/platform.h"

namespace headless = platform::headless;

namespace {

TEST(HeadlessClock, WrapsAtMidnight) {
  struct Case {
    uint32_t set;
    uint32_t wait;
    uint32_t expected;
  } cases[] = {
      {0, 5, 5},
      {platform::kTicksPerDay - 3, 2, platform::kTicksPerDay - 1},
      {platform::kTicksPerDay - 3, 3, 0},
      {platform::kTicksPerDay - 3, 10, 7},
      {platform::kTicksPerDay + 4, 0, 4},  // a tick past the day is taken modulo the day
  };
  for (const Case& c : cases) {
    headless::Start();
    headless::SetTicks(c.set);
    headless::PushWait(c.wait);
    headless::PushKey('k');
    EXPECT_EQ(platform::ReadKey(), 'k');
    EXPECT_EQ(platform::Ticks(), c.expected) << "set " << c.set << ", waited " << c.wait;
  }
}

TEST(HeadlessClock, DelayCountsAcrossMidnight) {
  headless::Start();
  headless::SetTicks(platform::kTicksPerDay - 1);
  platform::Delay(1000);  // 18 ticks
  EXPECT_EQ(platform::Ticks(), 17u);
}

}  // namespace
