// The host machine's clock, memory and country, as the terminal backend
// hands them out.
#include "host.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "backend.h"
#include "platform/platform.h"

namespace platform::detail {
namespace {

constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

uint64_t SoftLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
  return static_cast<uint64_t>(limit.rlim_cur);
}

// The process's address space (VmSize) and data mappings (VmData) in bytes,
// as the kernel counts them against RLIMIT_AS and RLIMIT_DATA; 0 when
// unknown.
// Read with plain system calls: the stream library's start-up would cost
// the program more resident memory than everything else it links.
void MappedNow(uint64_t& address, uint64_t& data) {
  address = data = 0;
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  close(fd);
  auto kilobytes = [&](const char* key) -> uint64_t {
    std::size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10);
  };
  address = kilobytes("\nVmSize:") * 1024;
  data = kilobytes("\nVmData:") * 1024;
}

}  // namespace

uint32_t HostTicks() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
  return static_cast<uint32_t>(seconds * kTicksPerSecond);
}

void HostToday(int& year, int& month, int& day) {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}

void HostDelay(unsigned milliseconds) {
  timespec span{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&span, &span) != 0 && pending_signal == 0) {
  }
}

std::size_t FreeBelowLimits(uint64_t address_limit, uint64_t address_used, uint64_t data_limit,
                            uint64_t data_used) {
  uint64_t free = kUnlimitedFreeBlock;
  if (address_limit != kNoLimit) free = std::min(free, address_limit - std::min(address_used, address_limit));
  if (data_limit != kNoLimit) free = std::min(free, data_limit - std::min(data_used, data_limit));
  return static_cast<std::size_t>(free);
}

std::size_t HostLargestFreeBlock() {
  uint64_t address_limit = SoftLimit(RLIMIT_AS), data_limit = SoftLimit(RLIMIT_DATA);
  if (address_limit == kNoLimit && data_limit == kNoLimit) return kUnlimitedFreeBlock;
  uint64_t address_used, data_used;
  MappedNow(address_used, data_used);
  return FreeBelowLimits(address_limit, address_used, data_limit, data_used);
}

int HostCountryCode() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return CountryFromLocale(value);
  }
  return 0;
}

void PrepareHost(bool messages) {
  // Only the character set is taken from the locale (the terminal's glyphs
  // and the texts of the command line); numbers, dates and the rest keep
  // the "C" conventions whatever the locale, the national forms being the
  // program's own business. The system's messages follow the locale where
  // they are shown (the command line's).
  std::setlocale(LC_CTYPE, "");
  if (messages) std::setlocale(LC_MESSAGES, "");
  // A write past the file-size limit fails (EFBIG) and is reported as a
  // full disk like any other failed write, instead of the signal ending the
  // program at once (with the terminal raw, and a table half written).
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace platform::detail
