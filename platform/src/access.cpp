// Whether the program may write where it would make something, asked of
// the system without trying it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

int CheckWritable(const std::string& name) {
  const std::string host = FullPath(name);
  if (faccessat(AT_FDCWD, host.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
  switch (errno) {
    case ENOENT:
    case ENOTDIR: return 3;
    case ENOMEM: return 8;
    case EIO: return 30;
    default: return 5;  // no permission, a read-only file system
  }
}

DirectoryLock ProbeWorkingDirectoryLock(std::string& problem) {
  problem.clear();
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    problem = std::strerror(errno);
    return DirectoryLock::kFailed;
  }
  int locked;
  do {
    locked = flock(dir, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  const int err = errno;
  close(dir);
  if (locked == 0) return DirectoryLock::kTaken;
  if (err == EWOULDBLOCK) return DirectoryLock::kHeld;
  problem = std::strerror(err);
  return DirectoryLock::kFailed;
}

}  // namespace platform
