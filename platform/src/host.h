// The host machine's own clock, memory and country: what the terminal
// backend hands out. Private to the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::detail {

// Timer ticks since local midnight, at 1193180/65536 ticks a second.
uint32_t HostTicks();
void HostToday(int& year, int& month, int& day);
// Sleeps; a termination signal cuts the pause short.
void HostDelay(unsigned milliseconds);

// The heap's figure when no limit is set: larger than any request here.
constexpr std::size_t kUnlimitedFreeBlock = std::size_t{1} << 30;
// Address space still free under the process's RLIMIT_AS and RLIMIT_DATA
// soft limits (what is mapped now counted against each), at most
// kUnlimitedFreeBlock.
std::size_t HostLargestFreeBlock();
// The same figure for given limits and use, in bytes; a limit of
// UINT64_MAX is no limit.
std::size_t FreeBelowLimits(uint64_t address_limit, uint64_t address_used, uint64_t data_limit,
                            uint64_t data_used);

// The locale's country (LC_ALL, then LC_CTYPE, then LANG).
int HostCountryCode();

// What every run sets up first, with the terminal or without: the user's
// character set (and with messages, the system's messages in the user's
// language) and SIGXFSZ ignored.
void PrepareHost(bool messages);

}  // namespace platform::detail
