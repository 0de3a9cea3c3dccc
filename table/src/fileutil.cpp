// Whole-file utilities: copying with the date and time kept, in place or
// made whole under a staging name and renamed into place, and erasing by
// name or wild-card pattern.
#include <string>
#include <vector>

#include "errors/errors.h"
#include "table/table.h"
#include "table_internal.h"

namespace table {

namespace {

constexpr std::size_t kMinTransfer = 4096;
constexpr std::size_t kMaxTransfer = 65520;

struct EraseCount {
  unsigned failed = 0;
};

void EraseOne(const platform::FoundFile& file, void* context) {
  if (platform::DeleteFile(file.path) != 0) ++static_cast<EraseCount*>(context)->failed;
}

// The directory a name lies in, as a name of its own: "HELP" for
// "HELP\RQC.HLP", "." for a bare name.
std::string DirectoryOf(const std::string& name) {
  const std::size_t cut = name.find_last_of("\\/");
  if (cut == 0) return name.substr(0, 1);
  if (cut != std::string::npos) return name.substr(0, cut);
  if (name.size() >= 2 && name[1] == ':') return name.substr(0, 2) + ".";
  return ".";
}

// Copies source to target. With a staging name, the bytes go to that file
// instead, which is forced to disk and then renamed over the target, whose
// directory is forced to disk after it; without one, the target is written
// in place. Every failure on the target's side is reported as writing the
// target.
void Copy(const std::string& source, const std::string& target, const std::string& staging) {
  errors::ClearError();
  const std::string operation = " [CopyFile(" + source + "," + target + ")]";
  const std::string reading = "Error reading " + source + operation;
  const std::string writing = "Error writing " + target + operation;
  const bool staged = !staging.empty();
  const std::string& written_name = staged ? staging : target;

  std::size_t free_block = platform::LargestFreeBlock();
  if (free_block < kMinTransfer) {
    errors::RaiseError(217, "Minimum free memory required = 4096 bytes." + operation);
    return;
  }
  const std::size_t buffer_size = free_block < kMaxTransfer ? free_block : kMaxTransfer;

  platform::FileHandle in, out;
  platform::FileTime stamp;
  if (int code = platform::OpenFile(source, false, in)) {
    errors::RaiseError(static_cast<uint16_t>(code), reading);
    return;
  }
  if (int code = platform::GetFileTime(in, stamp)) {
    platform::CloseFile(in);
    errors::RaiseError(static_cast<uint16_t>(code), reading);
    return;
  }
  // Only an ordinary file is copied: a pipe or a device has no end to wait
  // for. Creating the target empties it, so a target that is the source
  // itself under another name or through a link is refused untouched (a
  // staged copy would replace it, and its removal then remove the copy).
  platform::FileId from, to;
  if (platform::IdentifyFile(in, from) != 0 || !from.ordinary) {
    platform::CloseFile(in);
    errors::RaiseError(5, reading);
    return;
  }
  if (platform::IdentifyPath(target, to) == 0 && platform::SameFile(from, to)) {
    platform::CloseFile(in);
    errors::RaiseError(5, writing);
    return;
  }
  // A staging file left by a run that was cut short is no part of this
  // copy: it goes, a link of that name itself (so nothing is written where
  // one points), a second name of any file only as that name. What cannot
  // go is refused by the creation that follows.
  if (staged) platform::DeleteFile(staging);
  if (int code = platform::CreateFile(written_name, out)) {
    platform::CloseFile(in);
    errors::RaiseError(static_cast<uint16_t>(code), writing);
    return;
  }

  // The failure is reported once both files are closed, so nothing is left
  // open when the report ends the program.
  uint16_t failure = 0;
  std::string message;
  std::vector<char> buffer(buffer_size);
  for (;;) {
    std::size_t got = 0;
    if (int code = platform::ReadFile(in, buffer.data(), buffer.size(), got)) {
      failure = static_cast<uint16_t>(code);
      message = reading;
      break;
    }
    if (got == 0) break;
    std::size_t written = 0;
    int code = platform::WriteFile(out, buffer.data(), got, written);
    if (code != 0 || written < got) {
      failure = 101;
      message = writing;
      break;
    }
    if (got < buffer.size()) break;
  }
  buffer.clear();
  buffer.shrink_to_fit();
  platform::CloseFile(in);
  if (failure == 0) platform::SetFileTime(out, stamp);
  // A staged copy counts as made only once its bytes and date are on disk.
  if (failure == 0 && staged) {
    if (int code = platform::CommitFile(out)) {
      failure = static_cast<uint16_t>(code);
      message = writing;
    }
  }
  // A copy that stopped part way is no copy: the part written goes again,
  // so that the target is never taken for the whole file (its old contents
  // went when it was created). Only an ordinary file that the name still
  // names: a device such as /dev/full is left where it is.
  // A staged copy can still fail after the close, when it is renamed.
  platform::FileId made, named;
  const bool removable = (failure != 0 || staged) && platform::IdentifyFile(out, made) == 0 &&
                         made.ordinary && platform::IdentifyPath(written_name, named) == 0 &&
                         platform::SameFile(made, named);
  const int closed = platform::CloseFile(out);
  if (failure == 0 && staged && closed != 0) {
    failure = static_cast<uint16_t>(closed);
    message = writing;
  }
  if (failure == 0 && staged) {
    // One step: the target's name names its old file (or nothing) until it
    // names the whole copy. A symbolic link there is replaced, not followed.
    if (int code = platform::RenameFile(staging, target)) {
      failure = static_cast<uint16_t>(code);
      message = writing;
    }
  }
  if (failure != 0) {
    if (removable) platform::DeleteFile(written_name);
    errors::RaiseError(failure, message);
    return;
  }
  // The new name reaches the disk with its directory.
  if (staged) {
    if (int code = platform::CommitDirectory(DirectoryOf(target)))
      errors::RaiseError(static_cast<uint16_t>(code), writing);
  }
}

}  // namespace

// Names are used whole: a name cut to a DOS length would name another file.
void CopyFile(const std::string& source, const std::string& target) { Copy(source, target, ""); }

void CopyFileWhole(const std::string& source, const std::string& target,
                   const std::string& staging) {
  Copy(source, target, staging);
}

void EraseFiles(const std::string& name) {
  errors::ClearError();
  if (name.find_first_of("?*") != std::string::npos) {
    EraseCount count;
    platform::FindFiles(name, 0, EraseOne, &count);
    if (count.failed > 0)
      errors::RaiseError(5, "Could not erase " + std::to_string(count.failed) + " files like " +
                                name);
    return;
  }
  if (int code = platform::DeleteFile(name))
    errors::RaiseError(static_cast<uint16_t>(code), "Error erasing " + name);
}

}  // namespace table
