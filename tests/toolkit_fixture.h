// Shared set-up for tests on the headless console: one start-up helper per
// layer, each running the program's own start-up (app::StartToolkit) up to
// that layer's last step, and a fixture per layer that starts a fresh
// headless console and then that layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_internal.h"
#include "core/core.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "table/table.h"
#include "ui/ui.h"

namespace testing_support {

// On a started headless console.
inline void StartErrors() { app::StartToolkit(app::StartStep::kCore); }
inline void StartForms() { app::StartToolkit(app::StartStep::kFormEntry); }
inline void StartTable() { app::StartToolkit(app::StartStep::kTables); }
// The pick list and the message box start last of all.
inline void StartUi() { app::StartToolkit(app::StartStep::kMessageBox); }
inline void StartProgram() { app::StartLayers(); }

template <void (*StartLayer)()>
class Layers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Start();
    StartLayer();
  }
};
using ErrorsLayer = Layers<StartErrors>;
using UiLayer = Layers<StartUi>;
using FormsLayer = Layers<StartForms>;
using TableLayer = Layers<StartTable>;
using ProgramLayers = Layers<StartProgram>;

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

// A driver report on a cell (from 1) for the buttons now held, after
// held: the moved bit, and a pressed or released bit per button that changed.
inline void PushButtonsReport(uint16_t held, uint16_t buttons, int col, int row) {
  uint16_t mask = 1;  // moved
  for (int b = 0; b < 3; ++b) {
    uint16_t bit = static_cast<uint16_t>(1 << b);
    if ((buttons & bit) && !(held & bit)) mask |= static_cast<uint16_t>(2 << (2 * b));
    if (!(buttons & bit) && (held & bit)) mask |= static_cast<uint16_t>(4 << (2 * b));
  }
  platform::headless::PushMouseReport(mask, buttons, (col - 1) * 8, (row - 1) * 8);
}

inline std::string Repeat(int n, unsigned char ch) { return std::string(static_cast<std::size_t>(n), static_cast<char>(ch)); }

}  // namespace testing_support
