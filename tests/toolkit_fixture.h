// Shared set-up for tests on the headless console.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace testing_support {

// A fresh headless console with the core and screen output started.
class Toolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Start();
    app::StartLayers();
  }
};

// Runs f and returns the exit status the program ended with, or -1 when it
// did not end.
template <class F>
int ExitStatusOf(F&& f) {
  try {
    f();
  } catch (const platform::headless::ProgramEnded& ended) {
    return ended.status;
  }
  return -1;
}

// The row's text without trailing blanks.
inline std::string Row(int row) {
  std::string text = platform::headless::RowText(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline std::string Repeat(int n, unsigned char ch) { return std::string(static_cast<std::size_t>(n), static_cast<char>(ch)); }

}  // namespace testing_support
