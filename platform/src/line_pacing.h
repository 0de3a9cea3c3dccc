// The pacing of pictures to what the line can carry. A pseudo-terminal
// tells the writer nothing about output its reader has not taken yet, and a
// drain returns at once; what tells how long a picture takes to reach the
// screen is the line's output speed, which a serial line, a terminal server
// or a relay sets. Below full speed, pictures go out only while the line is
// free: one that comes while it is still busy with earlier ones waits, and
// is replaced by any that comes after it, so that the latest picture is the
// one sent when the line is free. Pure: the time comes in. Private to the
// platform layer.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace platform::detail {

struct LinePacing {
  long bits_per_second = 0;  // 0: full speed (no pacing)
  uint64_t free_at_us = 0;   // when the bytes sent so far have left, as far as the speed tells
  bool picture_due = false;  // a picture was held back
};

// The line's speed in bits a second from its termios speed; 0 for full
// speed: B0 (hung up), faster than any listed, or 38 400 baud on a
// pseudo-terminal or a virtual console (lineless), the speed nobody set (a
// terminal window, ssh, the console).
long LineSpeed(speed_t speed, bool lineless);

// Busy: the bytes sent so far have not all left (half a millisecond's
// grace).
bool LineBusy(const LinePacing& line, uint64_t now_us);
// Microseconds until the line is free; 0 when it is.
uint64_t LineBusyFor(const LinePacing& line, uint64_t now_us);
// Bytes just written: ten bits each (a start bit, eight, a stop bit).
void LineSent(LinePacing& line, std::size_t bytes, uint64_t now_us);
// Whether a picture may go now: the line free and no input waiting (the
// picture that input brings replaces it). When it may not, it is due.
bool PictureMayGo(LinePacing& line, uint64_t now_us, bool input_waiting);

}  // namespace platform::detail
