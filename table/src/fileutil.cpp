// Whole-file utilities: copying with the date and time kept, and erasing by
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

}  // namespace

// Names are used whole: a name cut to a DOS length would name another file.
void CopyFile(const std::string& source, const std::string& target) {
  errors::ClearError();
  const std::string operation = " [CopyFile(" + source + "," + target + ")]";
  const std::string reading = "Error reading " + source + operation;
  const std::string writing = "Error writing " + target + operation;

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
  // itself under another name or through a link is refused untouched.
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
  if (int code = platform::CreateFile(target, out)) {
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
  // A copy that stopped part way is no copy: the part written goes again,
  // so that the target is never taken for the whole file (its old contents
  // went when it was created). Only an ordinary file that the name still
  // names: a device such as /dev/full is left where it is.
  platform::FileId written, named;
  const bool removable = failure != 0 && platform::IdentifyFile(out, written) == 0 &&
                         written.ordinary && platform::IdentifyPath(target, named) == 0 &&
                         platform::SameFile(written, named);
  platform::CloseFile(out);
  if (removable) platform::DeleteFile(target);
  if (failure != 0) errors::RaiseError(failure, message);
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
