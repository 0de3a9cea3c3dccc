// Scrolling a big list: the chooser's directory list (its window, its row
// texts) over the 32 767-record table on the headless console, End from the
// first row to the last and Home back, against the walk of the same table
// with Go n (table_bench.cpp) measured in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "app/app.h"
#include "app_internal.h"
#include "directory_table.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "table/table.h"
#include "ui/ui.h"

namespace {

namespace keys = platform::keys;

// Whether the list showed its last row at the bottom after End and its
// first row at the top after Home, read while it waits for the next key.
bool end_shown = false, home_shown = false;
void CheckEnd() { end_shown = platform::headless::RowText(22).find("32767 - ") != std::string::npos; }
void CheckHome() { home_shown = platform::headless::RowText(3).find("  1 - ") != std::string::npos; }

void BM_PickListEndHome(benchmark::State& state) {
  table::USE(bench::kWalkedTable, &app::directory_record, sizeof app::directory_record);
  if (errors::ErrorCode != 0 || table::RecCount() != bench::kRecords) {
    state.SkipWithError("the directory table did not open");
    return;
  }
  ui::SetPickColors(15, 4, 14, 15);
  for (auto _ : state) {
    // End runs until the last row unless a key is waiting: the next keys
    // arrive only once the list waits again.
    platform::headless::PushExtendedKey(keys::kEnd);
    platform::headless::PushWait(1);
    platform::headless::PushCall(CheckEnd);
    platform::headless::PushExtendedKey(keys::kHome);
    platform::headless::PushWait(1);
    platform::headless::PushCall(CheckHome);
    platform::headless::PushKey(keys::kEsc);
    ui::OpenPickList(20, 2, 77, 23, 130, "\xB5 File Directories \xC6");
    const int32_t chosen = ui::PickList(app::DirectoryRowText, 1, table::RecCount(), 1);
    if (chosen != ui::kPickCancelled || !end_shown || !home_shown || platform::headless::ScriptLeft() != 0 ||
        errors::ErrorCode != 0) {
      state.SkipWithError("the list did not run End, Home, Esc");
      break;
    }
  }
  table::USE("", nullptr, 0);
  state.SetItemsProcessed(state.iterations() * bench::kRecords);
}

BENCHMARK(BM_PickListEndHome)->Unit(benchmark::kMillisecond);

}  // namespace
