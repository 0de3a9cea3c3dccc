// The count of the file system's calls to the host, and the one call of them
// made to fail: set by the headless backend for the tests, never by the
// terminal backend. Private to the platform layer.
#pragma once

namespace platform::detail {

// From now on the n-th call to the host (counted from 1) fails with err; 0
// fails none. Either way the count starts again.
void SetFileFault(long n, int err);
// Calls to the host since the last SetFileFault.
long FileCallCount();

}  // namespace platform::detail
