// DOS names on Linux: drive mapping, separators, case-insensitive lookup of
// existing components, DOS attributes and DOS error codes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/core.h"
#include "cp437.h"
#include "file_faults.h"
#include "platform/platform.h"

namespace platform {

namespace {

// ---- Calls to the host -------------------------------------------------------
// Every call this file makes to the host's file system goes through one of
// these, so that a test can make any one of them fail, come back short or
// end the process (file_faults.h); in a normal run that costs one count and
// one comparison. A call that a signal interrupts (EINTR: a signal handler
// without SA_RESTART, a network or user-space file system) is made again,
// and each attempt counts as a call; close alone is never made again.

// Offsets, sizes and times travel as int64_t and are handed to the host as
// off_t and time_t: on a 32-bit target too, the build asks for the 64-bit
// ones (_FILE_OFFSET_BITS, _TIME_BITS), without which a file past 2 GiB, an
// inode number or a time past 2038 does not fit (the C library then fails
// readdir and stat with EOVERFLOW).
static_assert(sizeof(off_t) == sizeof(int64_t), "off_t must hold a 64-bit offset");
static_assert(sizeof(time_t) == sizeof(int64_t), "time_t must hold a 64-bit time");
static_assert(sizeof(ino_t) == sizeof(uint64_t), "ino_t must hold a 64-bit inode number");

// The count of calls to the host, and the one of them the fault is put on.
struct FileFaults {
  int64_t calls_made = 0;
  int64_t fault_at = 0;  // 0: none (the count starts at 1)
  int fault = 0;         // an errno, detail::kFaultShort or detail::kFaultKill
};

// The fault counters, and the descriptor that holds the working directory's
// lock (LockWorkingDirectory).
struct FilesState {
  FileFaults faults;
  int lock_fd = -1;
} files;

// Counts the call about to be made; true (errno set) when it is to fail
// instead. A transfer passes its byte count, which a short transfer halves
// (at least 1 byte stays); the process ends here when that is the fault.
bool Fails(std::size_t* count = nullptr) {
  FileFaults& faults = files.faults;
  if (++faults.calls_made != faults.fault_at) return false;
  if (faults.fault == detail::kFaultKill) raise(SIGKILL);
  if (faults.fault == detail::kFaultShort) {
    if (count != nullptr && *count > 1) *count /= 2;
    return false;
  }
  errno = faults.fault;
  return true;
}

// The call's result, the call made again while a signal interrupts it.
template <class Result, class Call>
Result Retried(Result failed, Call call) {
  for (;;) {
    const Result result = call();
    if (result != failed || errno != EINTR) return result;
  }
}

int HostOpen(const char* path, int flags, mode_t mode = 0) {
  return Retried(-1, [&] { return Fails() ? -1 : open(path, flags, mode); });
}
int HostFcntl(int fd, int command, int arg = 0) {
  return Retried(-1, [&] { return Fails() ? -1 : fcntl(fd, command, arg); });
}
int HostFlock(int fd, int operation) {
  return Retried(-1, [&] { return Fails() ? -1 : flock(fd, operation); });
}
// A failed close still releases the descriptor, as on Linux, so it is never
// made again; interrupted, it has closed the descriptor all the same, which
// is no failure.
int HostClose(int fd) {
  const bool fails = Fails();
  const int saved = errno;
  int result = close(fd);
  if (fails) {
    errno = saved;
    result = -1;
  }
  return result != 0 && errno == EINTR ? 0 : result;
}
ssize_t HostRead(int fd, void* data, std::size_t count) {
  return Retried<ssize_t>(-1, [&]() -> ssize_t {
    std::size_t n = count;
    return Fails(&n) ? -1 : read(fd, data, n);
  });
}
ssize_t HostWrite(int fd, const void* data, std::size_t count) {
  return Retried<ssize_t>(-1, [&]() -> ssize_t {
    std::size_t n = count;
    return Fails(&n) ? -1 : write(fd, data, n);
  });
}
ssize_t HostPread(int fd, void* data, std::size_t count, off_t offset) {
  return Retried<ssize_t>(-1, [&]() -> ssize_t {
    std::size_t n = count;
    return Fails(&n) ? -1 : pread(fd, data, n, offset);
  });
}
ssize_t HostPwrite(int fd, const void* data, std::size_t count, off_t offset) {
  return Retried<ssize_t>(-1, [&]() -> ssize_t {
    std::size_t n = count;
    return Fails(&n) ? -1 : pwrite(fd, data, n, offset);
  });
}
off_t HostLseek(int fd, off_t offset, int whence) {
  return Retried<off_t>(-1, [&] { return Fails() ? -1 : lseek(fd, offset, whence); });
}
int HostFsync(int fd) {
  return Retried(-1, [&] { return Fails() ? -1 : fsync(fd); });
}
int HostFutimens(int fd, const struct timespec times[2]) {
  return Retried(-1, [&] { return Fails() ? -1 : futimens(fd, times); });
}
int HostStat(const char* path, struct stat* st) {
  return Retried(-1, [&] { return Fails() ? -1 : stat(path, st); });
}
int HostLstat(const char* path, struct stat* st) {
  return Retried(-1, [&] { return Fails() ? -1 : lstat(path, st); });
}
int HostFstat(int fd, struct stat* st) {
  return Retried(-1, [&] { return Fails() ? -1 : fstat(fd, st); });
}
int HostMkdir(const char* path) {
  return Retried(-1, [&] { return Fails() ? -1 : mkdir(path, 0777); });
}
int HostUnlink(const char* path) {
  return Retried(-1, [&] { return Fails() ? -1 : unlink(path); });
}
int HostRename(const char* from, const char* to) {
  return Retried(-1, [&] { return Fails() ? -1 : rename(from, to); });
}
char* HostGetcwd(char* buf, std::size_t size) {
  return Retried<char*>(nullptr, [&] { return Fails() ? nullptr : getcwd(buf, size); });
}
DIR* HostOpendir(const char* path) {
  return Retried<DIR*>(nullptr, [&] { return Fails() ? nullptr : opendir(path); });
}
// The next entry; nullptr with errno 0 at the end, with the error otherwise.
dirent* HostReaddir(DIR* d) {
  return Retried<dirent*>(nullptr, [&] {
    errno = 0;
    return Fails() ? nullptr : readdir(d);
  });
}
// Not counted: closing a directory stream cannot fail but for a bad stream.
void HostClosedir(DIR* d) { closedir(d); }

// DOS codes for the errors of the Linux calls.
int DosCode(int err, bool writing) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW:
      return 25;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    case EXDEV:
      return 17;
    case EIO:
      return writing ? 29 : 30;
    default:
      return 31;
  }
}

using core::AsciiUpper;

// A look-up that failed because of the name (nothing of that name, no
// permission to look), not because the disk or the system failed.
bool NameError(int err) {
  return err == ENOENT || err == ENOTDIR || err == EACCES || err == EPERM ||
         err == ENAMETOOLONG || err == ELOOP;
}

// 0, or the code of the failure: 3 when the directory is gone.
int WorkingDirectory(std::string& cwd) {
  std::vector<char> buf(4096);
  while (HostGetcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return errno == ENOENT ? 3 : DosCode(errno, false);
    buf.resize(buf.size() * 2);
  }
  cwd = buf.data();
  return 0;
}

// The components between the separators, empty ones dropped. In a host
// path (the working directory, a drive's root, a path this file made) only
// '/' separates: a backslash is a character of a Linux name like any other.
// In the names the program writes, '\' separates as '/' does.
std::vector<std::string> Components(const std::string& path, bool backslash_separates) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || (backslash_separates && c == '\\')) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::vector<std::string> HostComponents(const std::string& path) { return Components(path, false); }
std::vector<std::string> NameComponents(const std::string& name) { return Components(name, true); }

// The length of the beginning of an absolute name that spells the host path
// of those components: each after one or more '/', the last one followed by
// the end of the name or a separator. 0 when the name does not begin so.
std::size_t SpelledLength(const std::string& name, const std::vector<std::string>& host) {
  std::size_t at = 0;
  for (const std::string& part : host) {
    if (at >= name.size() || name[at] != '/') return 0;
    while (at < name.size() && name[at] == '/') ++at;
    if (name.compare(at, part.size(), part) != 0) return 0;
    at += part.size();
    if (at < name.size() && name[at] != '/' && name[at] != '\\') return 0;
  }
  return at;
}

// An absolute name may begin with a host path given back to this file: the
// working directory or a drive's root, as FullPath and FindFiles spell them
// at the start of what they return. The longest of those it begins with
// gives its components (a backslash in them stays part of a name) and the
// length of the name they take; the rest of the name is the program's. Only
// a backslash after the leading '/' makes the two readings differ, so only
// then are they looked for. A working directory that is gone is none of
// them; one that cannot be found for another failure fails the name with
// that failure's code, so that the name is never read the other way.
int HostPart(const std::string& name, std::vector<std::string>& host, std::size_t& length) {
  host.clear();
  length = 0;
  if (name.empty() || name[0] != '/' || name.find('\\') == std::string::npos) return 0;
  std::string cwd;
  const int cwd_code = WorkingDirectory(cwd);
  if (cwd_code != 0 && cwd_code != 3) return cwd_code;
  std::vector<std::string> roots;
  if (cwd_code == 0) roots.push_back(cwd);
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::string root;
    if (!GetEnv(std::string("RQCFG_DRIVE_") + drive, root) || root.empty()) continue;
    if (root[0] == '/')
      roots.push_back(root);
    else if (cwd_code == 0)
      roots.push_back(cwd + "/" + root);
  }
  for (const std::string& root : roots) {
    std::vector<std::string> parts = HostComponents(root);
    const std::size_t spelled = SpelledLength(name, parts);
    if (spelled > length) {
      length = spelled;
      host = std::move(parts);
    }
  }
  return 0;
}

// The name as an absolute host path, lexically: drive mapped, separators
// turned into '/', "." and ".." resolved (".." never climbs above a drive's
// root). 3 for an unmapped drive. The working directory and a drive's root
// are host paths and are taken as they are; only the program's part of the
// name has '\' as a separator.
// A name relative to the working directory fails with that directory's
// failure (3 when it is gone): it never resolves against the root instead.
int Expand(const std::string& name, std::string& absolute) {
  std::vector<std::string> base;
  std::size_t floor = 0;
  std::string rest = name;
  std::string cwd;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    std::string root;
    if (!GetEnv(std::string("RQCFG_DRIVE_") + AsciiUpper(name[0]), root) || root.empty())
      return 3;
    rest = name.substr(2);
    bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    if (root[0] != '/' || !rooted) {
      if (int code = WorkingDirectory(cwd)) return code;
    }
    if (root[0] != '/') root = cwd + "/" + root;
    base = HostComponents(root);
    floor = base.size();
    if (!rooted) {
      // The drive's current directory is the working directory when that
      // lies on the drive.
      std::vector<std::string> here = HostComponents(cwd);
      if (here.size() >= base.size() && std::equal(base.begin(), base.end(), here.begin()))
        base = here;
    }
  } else if (name.empty() || (name[0] != '\\' && name[0] != '/')) {
    if (int code = WorkingDirectory(cwd)) return code;
    base = HostComponents(cwd);
  } else {
    std::size_t host_length;
    if (int code = HostPart(name, base, host_length)) return code;
    rest = name.substr(host_length);
  }
  for (const std::string& part : NameComponents(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      if (base.size() > floor) base.pop_back();
      continue;
    }
    base.push_back(part);
  }
  absolute.clear();
  for (const std::string& part : base) absolute += "/" + part;
  if (absolute.empty()) absolute = "/";
  return 0;
}

// An entry's name as the tables and the form spell names, in code page 437:
// its UTF-8 decoded, each character as its byte; empty when the name is no
// UTF-8 or holds a character the code page has not.
std::string Cp437Name(const char* name) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0;) {
    char32_t cp = *p;
    int extra = cp < 0x80 ? 0 : (cp & 0xE0) == 0xC0 ? 1 : (cp & 0xF0) == 0xE0 ? 2 : (cp & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return "";
    if (extra > 0) cp &= 0x3Fu >> extra;
    ++p;
    for (int k = 0; k < extra; ++k, ++p) {
      if ((*p & 0xC0) != 0x80) return "";
      cp = (cp << 6) | (*p & 0x3F);
    }
    const int byte = cp < 0x80 ? static_cast<int>(cp) : detail::UnicodeToCp437(cp);
    if (byte <= 0) return "";
    out += static_cast<char>(byte);
  }
  return out;
}

bool HasHighBytes(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Spells every existing component as on disk: an exact match first, else
// the first entry (in name order) that matches ignoring case, else (for a
// name with characters beyond ASCII) the first whose UTF-8 name is the same
// in code page 437, ignoring case. Case is code page 437's: ASCII and the
// accented letters it has in both cases (core::Cp437Upper). The first
// component that does not exist, and all after it, stay as written. A look-up
// that fails for a failure of the disk gives that failure's code, with the
// path spelled as far as it was found.
int MatchCase(const std::string& absolute, std::string& result) {
  result.clear();
  bool exists = true;
  int code = 0;
  for (const std::string& part : HostComponents(absolute)) {
    std::string dir = result.empty() ? "/" : result;
    std::string candidate = result + "/" + part;
    if (exists) {
      struct stat st;
      if (HostLstat(candidate.c_str(), &st) != 0) {
        int err = NameError(errno) ? 0 : errno;
        std::string best, encoded;
        const bool high = HasHighBytes(part);
        if (err != 0) {
          // A disk that fails is no place to guess a spelling in.
        } else if (DIR* d = HostOpendir(dir.c_str())) {
          while (dirent* e = HostReaddir(d)) {
            if (core::SameIgnoringCp437Case(part, e->d_name)) {
              if (best.empty() || best > e->d_name) best = e->d_name;
            } else if (high && core::SameIgnoringCp437Case(part, Cp437Name(e->d_name))) {
              if (encoded.empty() || encoded > e->d_name) encoded = e->d_name;
            }
          }
          err = errno;
          HostClosedir(d);
        } else if (errno != ENOENT && errno != ENOTDIR) {
          err = errno;  // a directory that cannot be read is not an empty one
        }
        if (best.empty()) best = encoded;
        if (err != 0) {
          code = DosCode(err, false);
          exists = false;
        } else if (best.empty()) {
          exists = false;
        } else {
          candidate = result + "/" + best;
        }
      }
    }
    result = candidate;
  }
  if (result.empty()) result = "/";
  return code;
}

int Resolve(const std::string& name, std::string& host) {
  if (name.empty()) return 2;
  std::string expanded;
  int code = Expand(name, expanded);
  if (code != 0) return code;
  return MatchCase(expanded, host);
}

std::string ParentOf(const std::string& host) {
  std::size_t slash = host.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

// A missing entry is "file not found" when its directory exists and "path
// not found" otherwise.
int MissingCode(const std::string& host) {
  struct stat st;
  if (HostStat(ParentOf(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 2;
  return 3;
}

int FailureCode(int err, const std::string& host, bool writing) {
  return err == ENOENT ? MissingCode(host) : DosCode(err, writing);
}

// The code of an open that does not follow a symbolic link at the name
// (O_NOFOLLOW): a link there is refused with 5, as any entry that may not be
// written is.
int OpenFailure(int err, const std::string& host, bool writing) {
  struct stat st;
  if (err == ELOOP && HostLstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return 5;
  return FailureCode(err, host, writing);
}

std::string BaseName(const std::string& host) {
  std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

uint8_t AttributesOf(const std::string& name, const struct stat& st) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attributes |= kAttrArchive;
  } else {
    attributes |= kAttrSystem;
  }
  if (!(st.st_mode & S_IWUSR)) attributes |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attributes |= kAttrHidden;
  return attributes;
}

bool SameLetter(char a, char b) {
  return core::Cp437Upper(static_cast<uint8_t>(a)) == core::Cp437Upper(static_cast<uint8_t>(b));
}

bool Glob(const char* name, const char* pattern) {
  // Iterative match with one backtrack point for the last '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && SameLetter(*pattern, *name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

std::string FullPath(const std::string& name) {
  std::string expanded, host;
  if (Expand(name, expanded) != 0) return name;
  MatchCase(expanded, host);  // as far as the disk lets it be found
  return host;
}

int OpenFile(const std::string& name, bool for_writing, FileHandle& handle) {
  handle = kNoFile;
  std::string host;
  if (int code = Resolve(name, host)) return code;
  // Without O_NONBLOCK, opening a pipe for reading would wait for a writer.
  // An existing file is opened through a symbolic link as ever (a table the
  // operator linked into place stays writable); only what the program
  // creates refuses a link (CreateFile).
  const int open_flags = for_writing ? O_RDWR : O_RDONLY;
  int fd = HostOpen(host.c_str(), open_flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OpenFailure(errno, host, for_writing);
  int flags = HostFcntl(fd, F_GETFL);
  struct stat st;
  if (flags < 0 || HostFcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 || HostFstat(fd, &st) != 0) {
    const int err = errno;
    HostClose(fd);
    return DosCode(err, for_writing);
  }
  if (S_ISDIR(st.st_mode) || (for_writing && !(st.st_mode & S_IWUSR))) {
    HostClose(fd);
    return 5;
  }
  handle = fd;
  return 0;
}

int CreateFile(const std::string& name, FileHandle& handle) {
  handle = kNoFile;
  std::string host;
  if (int code = Resolve(name, host)) return code;
  // A directory and a read-only file are not emptied, and neither is a
  // symbolic link or what it points to: a link planted in the place of a
  // table would have the table written over a file far away, or made there.
  struct stat st;
  if (HostLstat(host.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return 5;
  } else if (!NameError(errno)) {
    return DosCode(errno, true);
  }
  // Nor is a link planted meanwhile followed.
  const int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
  int fd = HostOpen(host.c_str(), flags, 0666);
  if (fd < 0) return OpenFailure(errno, host, true);
  handle = fd;
  return 0;
}

namespace {

FileId IdOf(const struct stat& st) {
  FileId id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.ordinary = S_ISREG(st.st_mode);
  return id;
}

}  // namespace

int IdentifyFile(FileHandle handle, FileId& id) {
  id = FileId();
  struct stat st;
  if (HostFstat(handle, &st) != 0) return DosCode(errno, false);
  id = IdOf(st);
  return 0;
}

int IdentifyPath(const std::string& name, FileId& id) {
  id = FileId();
  std::string host;
  if (int code = Resolve(name, host)) return code;
  struct stat st;
  if (HostStat(host.c_str(), &st) != 0) return FailureCode(errno, host, false);
  id = IdOf(st);
  return 0;
}

int CloseFile(FileHandle handle) {
  if (handle < 0) return 6;
  return HostClose(handle) == 0 ? 0 : DosCode(errno, true);
}

// A read that moves fewer bytes than asked is not the end of the file (a
// network or user-space file system, a pipe): only one that moves none is.
int ReadFile(FileHandle handle, void* data, std::size_t count, std::size_t& done) {
  done = 0;
  auto* bytes = static_cast<char*>(data);
  while (done < count) {
    const ssize_t n = HostRead(handle, bytes + done, count - done);
    if (n < 0) return DosCode(errno, false);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// Writes all of count bytes, at the file position (offset < 0) or at the
// offset; a write that moves nothing means the disk is full.
int WriteAll(FileHandle handle, int64_t offset, const void* data, std::size_t count,
             std::size_t& done) {
  done = 0;
  const auto* bytes = static_cast<const char*>(data);
  while (done < count) {
    ssize_t n = offset < 0 ? HostWrite(handle, bytes + done, count - done)
                           : HostPwrite(handle, bytes + done, count - done,
                                        static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) return DosCode(errno, true);
    if (n == 0) return 101;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int WriteFile(FileHandle handle, const void* data, std::size_t count, std::size_t& done) {
  return WriteAll(handle, -1, data, count, done);
}

int SeekFile(FileHandle handle, int64_t offset) {
  if (offset < 0) return 25;
  return HostLseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? DosCode(errno, false) : 0;
}

int ReadFileAt(FileHandle handle, int64_t offset, void* data, std::size_t count,
               std::size_t& done) {
  done = 0;
  if (offset < 0) return 25;
  auto* bytes = static_cast<char*>(data);
  while (done < count) {
    ssize_t n = HostPread(handle, bytes + done, count - done,
                          static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) return DosCode(errno, false);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteFileAt(FileHandle handle, int64_t offset, const void* data, std::size_t count,
                std::size_t& done) {
  done = 0;
  if (offset < 0) return 25;
  return WriteAll(handle, offset, data, count, done);
}

int CommitFile(FileHandle handle) { return HostFsync(handle) == 0 ? 0 : DosCode(errno, true); }

int GetFileTime(FileHandle handle, FileTime& time) {
  struct stat st;
  if (HostFstat(handle, &st) != 0) return DosCode(errno, false);
  time.seconds = st.st_mtim.tv_sec;
  time.nanoseconds = st.st_mtim.tv_nsec;
  return 0;
}

int SetFileTime(FileHandle handle, const FileTime& time) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_NOW;
  times[1].tv_sec = static_cast<time_t>(time.seconds);
  times[1].tv_nsec = static_cast<long>(time.nanoseconds);
  return HostFutimens(handle, times) == 0 ? 0 : DosCode(errno, true);
}

int DeleteFile(const std::string& name) {
  std::string host;
  if (int code = Resolve(name, host)) return code;
  struct stat st;
  if (HostLstat(host.c_str(), &st) != 0) return FailureCode(errno, host, true);
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return 5;
  return HostUnlink(host.c_str()) == 0 ? 0 : FailureCode(errno, host, true);
}

int RenameFile(const std::string& from, const std::string& to) {
  std::string source, target;
  if (int code = Resolve(from, source)) return code;
  if (int code = Resolve(to, target)) return code;
  struct stat st;
  if (HostLstat(source.c_str(), &st) != 0) return FailureCode(errno, source, true);
  if (S_ISDIR(st.st_mode)) return 5;
  // What has the new name goes as a deletion would: a directory or a
  // read-only file stays. A symbolic link is replaced itself.
  if (target == source) return 0;
  if (HostLstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))) return 5;
  } else if (!NameError(errno)) {
    return DosCode(errno, true);
  }
  if (HostRename(source.c_str(), target.c_str()) == 0) return 0;
  // The source was there a moment ago: a name missing now is the target's
  // directory (or the source went meanwhile).
  const int err = errno;
  if (err != ENOENT) return DosCode(err, true);
  return HostLstat(source.c_str(), &st) == 0 ? 3 : FailureCode(err, source, true);
}

int CommitDirectory(const std::string& name) {
  std::string host;
  if (int code = Resolve(name, host)) return code;
  const int dir = HostOpen(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno == ENOENT ? 3 : DosCode(errno, false);
  // A file system that cannot force a directory to disk says EINVAL: there
  // is nothing more to do there.
  int code = HostFsync(dir) == 0 || errno == EINVAL ? 0 : DosCode(errno, true);
  if (HostClose(dir) != 0 && code == 0) code = DosCode(errno, true);
  return code;
}

int GetFileAttributes(const std::string& name, uint8_t& attributes) {
  attributes = 0;
  std::string host;
  if (int code = Resolve(name, host)) return code;
  struct stat st;
  if (HostStat(host.c_str(), &st) != 0) return FailureCode(errno, host, false);
  attributes = AttributesOf(BaseName(host), st);
  return 0;
}

int MakeDirectory(const std::string& name) {
  std::string host;
  if (int code = Resolve(name, host)) return code;
  return HostMkdir(host.c_str()) == 0 ? 0 : FailureCode(errno, host, true);
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  if (name.find('\0') != std::string::npos || pattern.find('\0') != std::string::npos)
    return false;
  if (Glob(name.c_str(), pattern.c_str())) return true;
  // As on DOS, "NAME.*" also takes NAME without an extension.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return Glob(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
  return false;
}

int FindFiles(const std::string& pattern, uint8_t mask, FileVisitor visit, void* context) {
  // The name part follows the last separator; within a host path at the
  // start of the pattern only a '/' is one.
  std::vector<std::string> host;
  std::size_t host_length;
  if (int code = HostPart(pattern, host, host_length)) return code;
  std::size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string::npos && cut < host_length) cut = pattern.rfind('/', cut);
  std::string dir_part;
  std::string name_part;
  if (cut != std::string::npos) {
    dir_part = pattern.substr(0, cut + 1);
    name_part = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dir_part = pattern.substr(0, 2);
    name_part = pattern.substr(2);
  } else {
    name_part = pattern;
  }
  std::string expanded, dir;
  if (int code = Expand(dir_part.empty() ? "." : dir_part, expanded)) return code;
  if (int code = MatchCase(expanded, dir)) return code;
  if (name_part.empty()) return 2;
  DIR* d = HostOpendir(dir.c_str());
  if (d == nullptr) return errno == ENOENT || errno == ENOTDIR ? 3 : DosCode(errno, false);
  std::vector<FoundFile> found;
  std::string prefix = dir == "/" ? "" : dir;
  const bool high = HasHighBytes(name_part);
  int err = 0;  // a failure of the disk while reading the directory
  for (;;) {
    const dirent* e = HostReaddir(d);
    if (e == nullptr) {
      err = errno;
      break;
    }
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (!MatchesPattern(name, name_part) && !(high && MatchesPattern(Cp437Name(name.c_str()), name_part))) continue;
    FoundFile file;
    file.name = name;
    file.path = prefix + "/" + name;
    struct stat st;
    if (HostStat(file.path.c_str(), &st) != 0) {
      // Gone meanwhile, or a link to nothing or to itself; any other failure
      // (no permission to look included) is the disk's, not an absence.
      if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) continue;
      err = errno;
      break;
    }
    file.attributes = AttributesOf(name, st);
    if (file.attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) continue;
    file.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    found.push_back(file);
  }
  HostClosedir(d);
  if (err != 0) return DosCode(err, false);
  if (found.empty()) return 2;
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  if (visit != nullptr)
    for (const FoundFile& file : found) visit(file, context);
  return 0;
}

namespace {

// A look-up's code told as found or absent: "file not found" and "path not
// found" are absence (0, found false); every other code is a failure.
int Found(int code, bool& found) {
  found = code == 0;
  return code == 2 || code == 3 ? 0 : code;
}

}  // namespace

int LookUpFile(const std::string& name, bool& found) {
  return Found(FindFiles(name, kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive, nullptr,
                         nullptr),
               found);
}

int LookUpEntry(const std::string& name, bool& found) {
  std::string host;
  int code = Resolve(name, host);
  struct stat st;
  if (code == 0 && HostLstat(host.c_str(), &st) != 0) code = DosCode(errno, false);
  return Found(code, found);
}

int LookUpDir(const std::string& path, bool& found) {
  uint8_t attributes;
  std::string name = path.empty() ? path : path.substr(0, path.size() - 1);
  return Found(GetFileAttributes(name, attributes), found);
}

bool FileExists(const std::string& name) {
  bool found = false;
  LookUpFile(name, found);
  return found;
}

bool EntryExists(const std::string& name) {
  bool found = false;
  LookUpEntry(name, found);
  return found;
}

bool WorkingDirectoryExists() {
  std::string cwd;
  return WorkingDirectory(cwd) == 0;
}

bool DirExists(const std::string& path) {
  bool found = false;
  LookUpDir(path, found);
  return found;
}

void MakeDir(const std::string& path) {
  std::string name = path.empty() ? path : path.substr(0, path.size() - 1);
  MakeDirectory(name);
}

namespace detail {

void SetFileFault(int64_t n, int fault) {
  files.faults = FileFaults{.calls_made = 0, .fault_at = n > 0 ? n : 0, .fault = fault};
}

int64_t FileCallCount() { return files.faults.calls_made; }

}  // namespace detail

DirectoryLock LockWorkingDirectory(std::string& problem) {
  // The directory itself carries the lock: it goes with the process, however
  // that ends, and leaves nothing behind.
  problem.clear();
  if (files.lock_fd >= 0) {
    // Held already, for this directory or (a process that went on to
    // another facility) let go first.
    struct stat held, here;
    if (HostFstat(files.lock_fd, &held) == 0 && HostStat(".", &here) == 0 && held.st_dev == here.st_dev &&
        held.st_ino == here.st_ino)
      return DirectoryLock::kTaken;
    HostClose(files.lock_fd);
    files.lock_fd = -1;
  }
  int dir = HostOpen(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    problem = std::strerror(errno);
    return DirectoryLock::kFailed;
  }
  if (HostFlock(dir, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    HostClose(dir);
    if (err == EWOULDBLOCK) return DirectoryLock::kHeld;
    problem = std::strerror(err);
    return DirectoryLock::kFailed;
  }
  files.lock_fd = dir;
  return DirectoryLock::kTaken;
}

}  // namespace platform
