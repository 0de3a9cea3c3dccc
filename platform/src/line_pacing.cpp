// The pacing of pictures to the line's speed.
#include "line_pacing.h"

#include <algorithm>

namespace platform::detail {

long LineSpeed(speed_t speed, bool lineless) {
  struct Speed {
    speed_t code;
    long baud;
  };
  static constexpr Speed kSpeeds[] = {
      {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
      {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
      {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
      {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000},
  };
  // Matched by equality, since a speed_t code need not be the baud number itself.
  for (const Speed& s : kSpeeds)
    if (s.code == speed) return s.baud == 38400 && lineless ? 0 : s.baud;
  return 0;
}

bool LineBusy(const LinePacing& line, uint64_t now_us) {
  // The grace is added to now_us, not taken from free_at_us, which starts at 0 and would wrap
  // round as an unsigned value.
  return line.bits_per_second > 0 && now_us + 500 < line.free_at_us;
}

uint64_t LineBusyFor(const LinePacing& line, uint64_t now_us) {
  return LineBusy(line, now_us) ? line.free_at_us - now_us : 0;
}

void LineSent(LinePacing& line, std::size_t bytes, uint64_t now_us) {
  if (bytes == 0 || line.bits_per_second <= 0) return;
  // Bytes queue behind those still leaving; on an idle line they start now, so idle time earns no
  // credit.
  uint64_t from = std::max(now_us, line.free_at_us);
  // Multiplied before dividing to keep the precision: 960 bytes at 9600 take 1000000 microseconds.
  line.free_at_us = from + static_cast<uint64_t>(bytes) * 10u * 1000000u / static_cast<uint64_t>(line.bits_per_second);
}

bool PictureMayGo(LinePacing& line, uint64_t now_us, bool input_waiting) {
  if (input_waiting || LineBusy(line, now_us)) {
    // Only raised here: a true return leaves the flag as it was.
    line.picture_due = true;
    return false;
  }
  return true;
}

}  // namespace platform::detail
