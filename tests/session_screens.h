// The screens of one whole session of the program on the headless console,
// recorded in-process, as the terminal would be shown them one after the
// other: the first run's INITIALIZE boxes in a facility without control
// files, the form, the area list with End, Home and its bar moved, the
// directory list with End and Home, its bar moved by a row, then on its
// last line, scrolled on row by row and back, and a page further, the form back after the list, a
// typed character, the save prompt and the closing banner; then, in a run of
// its own, the fatal-error screen over a full screen. Output tests replay
// them through the terminal code and compare what a terminal shows.
//
// Runs in a scratch directory of its own, which it leaves (the working
// directory is then "/"); the headless console is left as the fatal-error
// screen left it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "product_support.h"
#include "scratch_dir.h"
#include "table/table.h"

namespace testing_support {

struct RecordedScreen {
  std::string what;                   // which screen, e.g. "area list, bar moved"
  std::vector<platform::Cell> cells;  // platform::kCells of them, row after row
  int row = 0, col = 0;               // the cursor, from 0
  uint8_t start = 0, end = 0;         // the cursor shape; bit 5 of start hides it
};

// Row r (from 0, like the cursor) of a recorded screen as its
// code-page-437 bytes.
inline std::string ScreenRow(const RecordedScreen& screen, int r) {
  std::string text;
  for (int c = 0; c < platform::kColumns; ++c)
    text += static_cast<char>(screen.cells.at(static_cast<std::size_t>(r * platform::kColumns + c)).ch);
  return text;
}

// Writes a screen as the replay tools hand it to the scripts: each row as
// four hex digits a cell (character, attribute), then "cursor ROW COL
// SHOWN"; under a temporary name first, renamed into place, so that a
// script never reads half of it. False when it could not be written.
inline bool WriteScreenFile(const std::string& path, const std::vector<platform::Cell>& cells, int row, int col,
                            uint8_t start) {
  const std::string part = path + ".part";
  std::FILE* out = std::fopen(part.c_str(), "w");
  if (out == nullptr) return false;
  for (int r = 0; r < platform::kRows; ++r) {
    for (int c = 0; c < platform::kColumns; ++c) {
      const platform::Cell& cell = cells[static_cast<std::size_t>(r * platform::kColumns + c)];
      std::fprintf(out, "%02x%02x", cell.ch, cell.attr);
    }
    std::fputc('\n', out);
  }
  std::fprintf(out, "cursor %d %d %d\n", row, col, (start & 0x20) != 0 ? 0 : 1);
  return std::fclose(out) == 0 && std::rename(part.c_str(), path.c_str()) == 0;
}

namespace session_detail {

inline std::vector<RecordedScreen> screens;
inline std::vector<std::string> labels;  // of the recordings the script will call for, in order
inline std::size_t next_label = 0;
inline bool form_reached = false;

inline void Record(std::string what) {
  RecordedScreen s;
  s.what = std::move(what);
  const platform::Cell* cells = platform::TextBuffer();
  s.cells.assign(cells, cells + platform::kCells);
  platform::GetCursorPos(s.row, s.col);
  platform::GetCursorShape(s.start, s.end);
  screens.push_back(std::move(s));
}

// Called by the script when the program next waits for a key.
inline void RecordNext() {
  form_reached = true;
  Record(labels.at(next_label++));
}

inline void PushRecord(std::string what) {
  labels.push_back(std::move(what));
  platform::headless::PushCall(RecordNext);
}

// The first run's pauses, each after an INITIALIZE box was drawn; its text
// is on row 19 from column 13.
inline void RecordPause(unsigned) {
  if (form_reached) return;
  Record("INITIALIZE: " + core::RTrim(platform::headless::RowText(19).substr(12, 50)));
}

// The facility: the product with a short area and a long one (so that its
// directory list scrolls), and none of the program's control files.
inline void MakeFacility() {
  platform::headless::Start();
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  ProductArea big{"ARCHIVE", "Everything kept", {}};
  for (int n = 1; n <= 40; ++n) {
    const std::string number = std::to_string(n);
    big.directories.push_back(ProductDirectory{"DATA" + std::to_string(n % 3 + 1), "D:\\ARCHIVE\\D" + number + "\\",
                                               "Archived directory number " + number, "ARC" + number + ".LST"});
  }
  const std::vector<ProductArea> areas = {
      {"UPLOADS", "New uploads", {{"DATA1", "D:\\FILES\\UPLOADS\\", "Uploads awaiting review", "UPLOADS.LST"}}},
      big,
  };
  const bool made = MakeProduct("", areas, true, false);
  table::CloseAllAreas();
  if (!made) throw std::runtime_error("the session's product could not be made: " + errors::ErrorMessage);
}

inline void RunProgram() {
  namespace headless = platform::headless;
  namespace keys = platform::keys;
  headless::Start();
  app::StartLayers();
  errors::TrapErrors = true;
  headless::OnDelay(RecordPause);
  PushRecord("form");
  headless::PushExtendedKey(keys::kF2);
  PushRecord("area list");
  headless::PushExtendedKey(keys::kEnd);
  PushRecord("area list, End");
  headless::PushExtendedKey(keys::kHome);
  PushRecord("area list, Home");
  headless::PushExtendedKey(keys::kDown);
  PushRecord("area list, bar moved");
  headless::PushKey(keys::kEnter);
  PushRecord("directory list");
  headless::PushExtendedKey(keys::kEnd);
  PushRecord("directory list, End");
  headless::PushExtendedKey(keys::kHome);
  PushRecord("directory list, Home");
  // The bar down by one row; down to the list's last line, then on: the
  // list scrolls a row at a time; then back up past its first line: it
  // scrolls back.
  for (int n = 1; n <= 23; ++n) {
    headless::PushExtendedKey(keys::kDown);
    if (n == 1) PushRecord("directory list, bar moved");
    if (n == 19) PushRecord("directory list, bar on its last line");
    if (n >= 20) PushRecord("directory list, scrolled on by " + std::to_string(n - 19));
  }
  for (int n = 1; n <= 22; ++n) {
    headless::PushExtendedKey(keys::kUp);
    if (n >= 20) PushRecord("directory list, scrolled back by " + std::to_string(n - 19));
  }
  headless::PushExtendedKey(keys::kPgDn);
  PushRecord("directory list, PgDn");
  headless::PushKey(keys::kEsc);
  PushRecord("form after the list");
  headless::PushKey('x');
  PushRecord("typed character");
  headless::PushKey(keys::kEsc);
  PushRecord("save prompt");
  headless::PushKey('N');
  try {
    app::RunProgram();
  } catch (const headless::ProgramEnded&) {
  }
  Record("closing banner");
}

// A full screen of light shade, the cursor on the last row, and an error
// that ends the run.
inline void FatalScreen() {
  platform::headless::Start();
  errors::InitCore();
  errors::TrapErrors = true;
  platform::Cell* cells = platform::TextBuffer();
  for (int i = 0; i < platform::kCells; ++i) cells[i] = {176, 0x79};
  platform::SetCursorPos(24, 16);
  try {
    errors::RaiseError(228, "Empty Colors Stack [PopColors]");
  } catch (const platform::headless::ProgramEnded&) {
  }
  Record("fatal-error screen");
}

}  // namespace session_detail

// Every screen of the session, in the order shown. Throws
// std::runtime_error when the session did not go as scripted.
inline std::vector<RecordedScreen> RecordSessionScreens() {
  using namespace session_detail;
  screens.clear();
  labels.clear();
  next_label = 0;
  form_reached = false;
  {
    ScratchDir scratch;
    try {
      MakeFacility();
      RunProgram();
      FatalScreen();
    } catch (const platform::headless::InputExhausted&) {
      throw std::runtime_error("the session waited for more input after " +
                               (screens.empty() ? std::string("its start") : "\"" + screens.back().what + "\""));
    }
  }
  if (next_label != labels.size())
    throw std::runtime_error("the session ended before \"" + labels.at(next_label) + "\"");
  return std::move(screens);
}

}  // namespace testing_support
