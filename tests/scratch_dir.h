// A fresh directory made the working directory for the life of one test
// fixture, then removed with everything in it (read-only files included).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "errors/errors.h"
#include "platform/headless.h"

namespace testing_support {

class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/rqcfg-test-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path_ = name;
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path("/");
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The headless console with the core started and error trapping off, so
// that a test reads the code and message a report left behind.
inline void StartCoreWithoutTrapping() {
  platform::headless::Start();
  errors::InitCore();
  errors::TrapErrors = false;
  errors::ErrorCode = 0;
  errors::ErrorMessage.clear();
}

}  // namespace testing_support
