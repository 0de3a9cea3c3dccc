// The count of the file system's calls to the host, and the one call of them
// a fault is put on: set by the headless backend for the tests, never by the
// terminal backend. Private to the platform layer.
#pragma once

#include <cstdint>

namespace platform::detail {

// Faults other than an error. The call with a short transfer (a read or a
// write, at the file position or at an offset) moves half the bytes asked
// for, at least 1; any other call is made as usual. Before the call that
// ends the process, SIGKILL is raised: the call is not made.
constexpr int kFaultShort = -1;
constexpr int kFaultKill = -2;

// From now on the n-th call to the host (counted from 1) gets the fault:
// an errno, with which it fails (the call is not made), or one of the
// faults above; 0 puts it on none. Either way the count starts again. A call
// failed with EINTR is made again, as the next call, so that the fault
// changes nothing but the count.
void SetFileFault(int64_t n, int fault);
// Calls to the host since the last SetFileFault.
int64_t FileCallCount();

}  // namespace platform::detail
