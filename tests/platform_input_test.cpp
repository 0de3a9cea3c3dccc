// The platform's key queue and mouse driver as the layers above see them.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "../platform/src/backend.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace {

namespace headless = platform::headless;

struct Report {
  uint16_t mask, buttons;
  int x, y;
};
std::vector<Report> handled;
void Record(uint16_t mask, uint16_t buttons, int x, int y) { handled.push_back({mask, buttons, x, y}); }

class PlatformInput : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    headless::SetMouseButtons(2);
    platform::MouseReset();
    handled.clear();
  }
};

TEST_F(PlatformInput, ReportsReadTogetherReachTheHandlerOnePerPoll) {
  platform::MouseSetHandler(127, Record);
  // A press and a release that came in one read from the terminal.
  platform::detail::DeliverMouseReport(2, 1, 72, 32);
  platform::detail::DeliverMouseReport(4, 0, 72, 32);
  platform::Idle();  // a wait hands nothing over, and returns at once
  EXPECT_TRUE(handled.empty());
  EXPECT_FALSE(platform::KeyPressed());
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].mask, 2);
  uint16_t buttons;
  int x, y;
  platform::MouseRead(x, y, buttons);
  EXPECT_EQ(buttons, 1);  // the driver's state follows the reports handed over
  EXPECT_FALSE(platform::KeyPressed());
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[1].mask, 4);
  platform::MouseRead(x, y, buttons);
  EXPECT_EQ(buttons, 0);
}

TEST_F(PlatformInput, KeysReadWithMouseReportsKeepTheirPlace) {
  platform::MouseSetHandler(127, Record);
  headless::BeginRead();  // all of it in one read from the terminal
  headless::PushMouseReport(2, 1, 72, 32);
  headless::PushKey('x');
  headless::PushMouseReport(4, 0, 72, 32);
  headless::PushExtendedKey(platform::keys::kF2);
  headless::EndRead();
  EXPECT_FALSE(platform::KeyPressed());  // the press's poll
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].mask, 2);
  EXPECT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 'x');
  EXPECT_EQ(handled.size(), 1u);  // the release waits behind the key
  EXPECT_FALSE(platform::KeyPressed());
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[1].mask, 4);
  EXPECT_EQ(platform::ReadKey(), 0);
  EXPECT_EQ(platform::ReadKey(), platform::keys::kF2);
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(PlatformInput, HandlerMaskAndPositionLimits) {
  platform::MouseSetVerticalRange(0, 24 * 8);
  platform::MouseSetHandler(4, Record);  // releases only
  headless::PushMouseReport(1, 0, 900, 900);
  headless::PushMouseReport(4, 0, 16, 8);
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_FALSE(platform::KeyPressed());
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].x, 16);
  headless::PushMouseReport(1, 0, 900, 900);
  EXPECT_FALSE(platform::KeyPressed());
  uint16_t buttons;
  int x, y;
  platform::MouseRead(x, y, buttons);
  EXPECT_EQ(x, 79 * 8);
  EXPECT_EQ(y, 24 * 8);
  platform::MouseSetHandler(0, nullptr);
  headless::PushMouseReport(4, 0, 0, 0);
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(handled.size(), 1u);
}

TEST_F(PlatformInput, KeysComeInOrderAndWaitsMoveTheClock) {
  headless::PushKey('a');
  headless::PushExtendedKey(platform::keys::kUp);
  headless::PushWait(3);
  headless::PushKey('b');
  EXPECT_EQ(platform::ReadKey(), 'a');
  EXPECT_EQ(platform::ReadKey(), 0);
  EXPECT_EQ(platform::ReadKey(), platform::keys::kUp);
  uint32_t before = platform::Ticks();
  EXPECT_EQ(platform::ReadKey(), 'b');
  EXPECT_EQ(platform::Ticks() - before, 3u);
  platform::Delay(1000);  // pauses take no real time here
  EXPECT_EQ(platform::Ticks() - before, 3u + 18u);
}

std::string steps_run;
bool went_on = false;

// A termination signal that the program has not noticed yet ends it with
// 128 + the signal at the next screen update, or at the latest on its way
// out, and the end-of-program steps all run, once, even one that pauses.
TEST_F(PlatformInput, PendingSignalEndsAtTheNextUpdateOrOnTheWayOut) {
  struct Case {
    const char* what;
    int sig;
    void (*run)();
  } cases[] = {
      {"exit", SIGINT, [] { platform::Exit(0); }},
      {"exit after an error", SIGTERM, [] { platform::Exit(228); }},
      {"pause", SIGINT, [] {
         platform::Delay(10);
         went_on = true;
         platform::Exit(0);
       }},
      {"wait for input", SIGHUP, [] {
         platform::Idle();
         went_on = true;
         platform::Exit(0);
       }},
  };
  for (const Case& c : cases) {
    headless::Start();
    steps_run.clear();
    went_on = false;
    platform::ChainExitStep([] { steps_run += "a"; });
    platform::ChainExitStep([] {
      platform::Delay(10);
      steps_run += "b";
    });
    platform::detail::pending_signal = c.sig;
    int status = -1;
    try {
      c.run();
    } catch (const headless::ProgramEnded& ended) {
      status = ended.status;
    }
    SCOPED_TRACE(c.what);
    EXPECT_EQ(status, 128 + c.sig);
    EXPECT_FALSE(went_on);
    EXPECT_EQ(steps_run, "ba");
  }
}

TEST_F(PlatformInput, AWaitWithNothingLeftToReadEnds) {
  EXPECT_THROW(platform::ReadKey(), headless::InputExhausted);
}

}  // namespace
