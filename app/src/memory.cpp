// The program's own operator new: memory exhaustion anywhere, from the
// first allocation before main on, ends the run with error 8 (Not enough
// memory) instead of an exception that the C++ runtime, short of memory
// itself, can only turn into an abort. A reserve taken at the start is
// given back first, so that the fatal-error screen (or the scripted face's
// message) has the memory it needs; the program then ends there. Built
// into the program only, not into the layers the tests link, and not under
// the sanitizers, whose own allocator checks every new against its delete.
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "errors/errors.h"
#include "memory.h"

namespace app {
namespace {

MemoryFace face = MemoryFace::kStarting;
void* reserve = nullptr;
bool exhausted = false;

constexpr std::size_t kReserveBytes = 256 * 1024;

[[noreturn]] void EndWithoutMemory() {
  static constexpr char kMessage[] = "rqcfg: error 8 (Not enough memory): no memory left to go on\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  // The scripted face's status for a failure; otherwise, as the fatal
  // screen's, the code.
  _exit(face == MemoryFace::kScript ? 3 : 8);
}

// An allocation failed: the reserve given back and the program ended the
// way of its face; a failure on that way ends it at once.
void OutOfMemory() {
  if (exhausted || reserve == nullptr || face != MemoryFace::kScreen) EndWithoutMemory();
  exhausted = true;
  std::free(reserve);
  reserve = nullptr;
  errors::SetTrapping(true);
  errors::RaiseError(8, "Not enough memory to go on [new]");
  EndWithoutMemory();  // the report came back: nothing else can be done
}

[[maybe_unused]] void* Allocate(std::size_t size) {
  for (;;) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    OutOfMemory();
  }
}

// Before the first static constructor of the program's own: with arguments
// the run is the command line's, whose failures end with status 3. (The C
// library hands the arguments to each of these constructors.)
__attribute__((constructor(101))) void FaceFromArguments(int argc, char**, char**) {
  if (argc > 1) face = MemoryFace::kScript;
}

}  // namespace

void SetMemoryFace(MemoryFace f) {
  face = f;
  if (reserve == nullptr && !exhausted) reserve = std::malloc(kReserveBytes);
}

}  // namespace app

#if !defined(__SANITIZE_ADDRESS__) && !defined(RQCFG_NO_OWN_NEW)
void* operator new(std::size_t size) { return app::Allocate(size); }
void* operator new[](std::size_t size) { return app::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
