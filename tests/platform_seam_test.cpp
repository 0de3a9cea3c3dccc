// The seam under the layers: a call that needs a backend before one was
// started ends the process with a message instead of waiting forever, a
// backend must fill in every entry, and the host's free-memory figure
// follows the process's resource limits.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "../platform/src/backend.h"
#include "../platform/src/host.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using platform::detail::FreeBelowLimits;
using platform::detail::kUnlimitedFreeBlock;

// Each death test runs in a freshly started copy of this program, where no
// backend has been started yet.
class Seam : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Seam, CallsThatNeedABackendEndAtOnceWithoutOne) {
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"ReadKey", [] { platform::ReadKey(); }},
      {"KeyPressed", [] { platform::KeyPressed(); }},
      {"Idle", [] { platform::Idle(); }},
      {"Ticks", [] { platform::Ticks(); }},
      {"Today", [] { int y, m, d; platform::Today(y, m, d); }},
      {"Delay", [] { platform::Delay(10); }},
      {"LargestFreeBlock", [] { platform::LargestFreeBlock(); }},
      {"CountryCode", [] { platform::CountryCode(); }},
      {"MouseReset", [] { platform::MouseReset(); }},
      {"Exit", [] { platform::Exit(0); }},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(70), "used before a backend was started") << c.what;
}

TEST_F(Seam, ABackendWithAnEntryMissingIsRefused) {
  EXPECT_EXIT(platform::detail::Install(platform::detail::Backend{}), ::testing::ExitedWithCode(70),
              "entry missing");
}

TEST_F(Seam, TheCellArrayAndConsoleOutputNeedNoBackend) {
  platform::ConsoleWrite("ok");
  EXPECT_EQ(platform::TextBuffer()[1].ch, 'k');
}

TEST(FreeMemory, WhatTheLimitsLeave) {
  constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  constexpr uint64_t kMiB = 1 << 20;
  struct Case {
    uint64_t address_limit, address_used, data_limit, data_used, free;
  } cases[] = {
      {kNone, 0, kNone, 0, kUnlimitedFreeBlock},
      {100 * kMiB, 60 * kMiB, kNone, 5 * kMiB, 40 * kMiB},
      {kNone, 500 * kMiB, 20 * kMiB, 15 * kMiB, 5 * kMiB},
      {100 * kMiB, 90 * kMiB, 50 * kMiB, 45 * kMiB, 5 * kMiB},  // the tighter one counts
      {100 * kMiB, 120 * kMiB, kNone, 0, 0},                     // already over
      {uint64_t{1} << 40, 0, kNone, 0, kUnlimitedFreeBlock},     // never above the fixed figure
  };
  for (const Case& c : cases)
    EXPECT_EQ(FreeBelowLimits(c.address_limit, c.address_used, c.data_limit, c.data_used), c.free)
        << c.address_limit << " " << c.address_used << " " << c.data_limit << " " << c.data_used;
}

// What the kernel counts against a limit now: VmSize for RLIMIT_AS, VmData
// for RLIMIT_DATA, in bytes.
uint64_t InUse(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  uint64_t kilobytes = 0;
  while (status >> word)
    if (word == key && status >> kilobytes) return kilobytes * 1024;
  return 0;
}

// In a child process, since the limit stays: a limit 8 MiB above what is in
// use leaves a figure of at most 8 MiB (and not much less, as little is
// mapped in between); a limit already passed leaves nothing.
TEST_F(Seam, TheHostsFigureFollowsTheResourceLimits) {
  constexpr uint64_t kMiB = 1 << 20;
  struct Case {
    int resource;
    const char* key;
  } cases[] = {{RLIMIT_AS, "VmSize:"}, {RLIMIT_DATA, "VmData:"}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          rlimit limit{};
          getrlimit(c.resource, &limit);
          if (limit.rlim_cur != RLIM_INFINITY) _exit(3);  // started under a limit already
          if (platform::detail::HostLargestFreeBlock() != kUnlimitedFreeBlock) _exit(4);
          limit.rlim_cur = static_cast<rlim_t>(InUse(c.key) + 8 * kMiB);
          if (setrlimit(c.resource, &limit) != 0) _exit(5);
          std::size_t free = platform::detail::HostLargestFreeBlock();
          if (free > 8 * kMiB || free < 4 * kMiB) _exit(6);
          limit.rlim_cur = static_cast<rlim_t>(InUse(c.key) / 2);
          if (setrlimit(c.resource, &limit) != 0) _exit(7);
          _exit(platform::detail::HostLargestFreeBlock() == 0 ? 0 : 8);
        },
        ::testing::ExitedWithCode(0), "")
        << c.key;
  }
}

}  // namespace
