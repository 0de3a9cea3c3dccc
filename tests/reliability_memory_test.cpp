// Exhausted memory: every report of too little memory is reached with some
// size of the largest free block, and ends on the fatal-error screen with
// 217 and its message; the whole program, started with any free size,
// either runs to its end or ends so.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_internal.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/keys.h"
#include "scratch_dir.h"
#include "table_support.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"

namespace {

namespace headless = platform::headless;
using testing_support::Def;
using testing_support::ExitStatusOf;
using testing_support::Row;

const std::string kInsufficient = "Error # 217 (Insufficient memory)";

// The report's rows after the error row, up to the rule of minus signs.
std::string ReportedMessage() {
  std::string message;
  for (int row = 4; row <= 25 && Row(row) != std::string(80, '-'); ++row) message += Row(row);
  return message;
}

struct Report {
  const char* message;  // as the report shows it ("" when it names the table)
  void (*set_up)();     // with plenty of memory
  void (*operation)();  // with the free size tried
};

void StartAllLayers() { app::StartLayers(); }
void StartWithMouse() {
  headless::SetMouseButtons(2);
  app::StartLayers();
}
void StartBelowForms() { app::StartToolkit(app::StartStep::kWindows); }

// Tables of the open's two allocations: a long record, and many fields.
void MakeTables() {
  headless::Start();
  testing_support::StartTable();
  table::DbfFile dbf;
  table::FieldDef one[] = {Def("NUM", 'N', 5, 2)};
  table::CreateDbf(dbf, "SMALL.DBF", 1, one);
  std::vector<table::FieldDef> wide(10, Def("TEXT", 'C', 250));
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i].name = "T" + std::to_string(i);
  table::CreateDbf(dbf, "WIDE.DBF", static_cast<uint8_t>(wide.size()), wide.data());
  std::vector<table::FieldDef> many(120, Def("F", 'C', 1));
  for (std::size_t i = 0; i < many.size(); ++i) many[i].name = "F" + std::to_string(i);
  table::CreateDbf(dbf, "MANY.DBF", static_cast<uint8_t>(many.size()), many.data());
  std::ofstream("HELP.TXT") << std::string(10000, 'h');
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
}

uint8_t small_record[7];

const Report kReports[] = {
    {"[PushColors]", StartAllLayers, [] { ui::PushColors(); }},
    {"Insufficient Memory [PushWindow]", StartAllLayers, [] { ui::PushWindow(1, 1, 80, 25); }},
    {"Insufficient Memory  [PushWindow/FillWindow]", StartAllLayers, [] { ui::PushWindow(1, 1, 80, 25); }},
    {"Insufficient memory[PushMouse]", StartWithMouse, [] { ui::PushMouse(); }},
    {"For GET table [SAYGET4]", StartBelowForms, [] { forms::InitGets(); }},
    {"[USE(SMALL.DBF,<@Buffer>,<size>)]", StartAllLayers,
     [] { table::USE("small.dbf", small_record, sizeof small_record); }},
    // A buffer larger than the work area: the record fits, the buffer not.
    {"[USE(WIDE.DBF,NIL,0)]", StartAllLayers, [] { table::USE("wide.dbf", nullptr, 0); }},
    // The raw record, then the field table.
    {"Not enough memory to open WIDE.DBF", StartAllLayers, [] { table::USE("WIDE.DBF", nullptr, 0); }},
    {"Not enough memory to open MANY.DBF", StartAllLayers, [] { table::USE("MANY.DBF", nullptr, 0); }},
    {"Minimum free memory required = 4096 bytes. [CopyFile(HELP.TXT,COPY.TXT)]", StartAllLayers,
     [] { table::CopyFile("HELP.TXT", "COPY.TXT"); }},
};

class Memory : public ::testing::Test {
 protected:
  // One try: fresh layers, the free size, the operation. The status it
  // ended with, -1 when it did not end.
  static int Try(const Report& r, std::size_t free) {
    headless::Start();
    r.set_up();
    headless::SetLargestFreeBlock(free);
    return ExitStatusOf(r.operation);
  }
  testing_support::ScratchDir scratch_;
};

TEST_F(Memory, EveryReportIsReachedAndShownOnTheFatalScreen) {
  MakeTables();
  for (const Report& r : kReports) {
    SCOPED_TRACE(r.message);
    std::string message = r.message;
    // The open names the table by its full path.
    for (const char* name : {"WIDE.DBF", "MANY.DBF"}) {
      std::size_t at = message.find(name);
      if (at != std::string::npos && message.rfind("Not enough", 0) == 0)
        message = message.substr(0, at) + platform::FullPath(name);
    }
    bool reached = false;
    for (std::size_t free = 0; free <= 8192 && !reached; ++free) {
      int status = Try(r, free);
      if (status == -1) continue;
      // Whatever ends the program at this size ends it with 217.
      ASSERT_EQ(status, 217) << "free " << free;
      ASSERT_EQ(Row(2), "Program halted.");
      ASSERT_EQ(Row(3), kInsufficient);
      reached = ReportedMessage() == message;
    }
    EXPECT_TRUE(reached) << "never reported with up to 8192 bytes free";
    // And with plenty of memory the operation succeeds.
    EXPECT_EQ(Try(r, std::size_t{1} << 20), -1);
    EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
}

// The program from its start to the banner, with a free size from nothing
// to plenty: it ends with 0 after the save prompt, or with 217 on the
// fatal-error screen, and never otherwise.
TEST_F(Memory, TheWholeRunEndsNormallyOrWith217) {
  bool ended_normally = false, ended_short = false;
  for (std::size_t free = 0; free <= 65536; free = free < 64 ? free + 8 : free * 5 / 4) {
    SCOPED_TRACE("free " + std::to_string(free));
    std::filesystem::current_path("/");
    std::filesystem::remove_all(scratch_.Path());
    std::filesystem::create_directory(scratch_.Path());
    std::filesystem::current_path(scratch_.Path());
    headless::Start();
    headless::SetLargestFreeBlock(free);
    int status = ExitStatusOf([] {
      app::StartLayers();
      headless::PushWait(1);
      headless::PushKey(platform::keys::kEsc);
      headless::PushWait(1);
      headless::PushKey('n');
      app::RunProgram();
    });
    if (status == 0) {
      ended_normally = true;
      EXPECT_EQ(headless::ScriptLeft(), 0u);
    } else {
      ended_short = true;
      ASSERT_EQ(status, 217);
      EXPECT_EQ(Row(2), "Program halted.");
      EXPECT_EQ(Row(3), kInsufficient);
    }
  }
  EXPECT_TRUE(ended_normally);
  EXPECT_TRUE(ended_short);
}

}  // namespace
