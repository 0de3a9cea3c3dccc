// A file that cannot be looked up is not a missing file: on the command
// line an I/O error, a refusal or no descriptor left on the look-up of
// CTL\_GSET.DBF or KORADMIN.EXE is status 3 with the code and the file,
// never status 1 "missing"; in the chooser it is the product's error box.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_internal.h"
#include "core/glyphs.h"
#include "platform/keys.h"
#include "product_support.h"
#include "rules.h"
#include "scratch_dir.h"
#include "script.h"
#include "table_support.h"
#include "toolkit_fixture.h"

namespace {

namespace headless = platform::headless;
using testing_support::ReadBytes;

std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

const std::vector<testing_support::ProductArea> kProduct = {
    {"UTILS", "Utilities", {{"DATA1", "D:\\UTIL\\", "Disk utilities", "DISKUTIL.LST"}}}};

struct Result {
  int status;
  std::string err;
};

Result RunScript(const std::vector<std::string>& arguments) {
  app::ScriptRequest request;
  std::string problem;
  EXPECT_TRUE(app::ParseArguments(arguments, request, problem)) << problem;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = app::RunScript(request, out, err);
  Contents(out);
  return {status, Contents(err)};
}

// Every host call of --show, --areas and --choose failing in turn with an
// error that is no absence: the run succeeds (the call had another way) or
// fails with status 3, never 1; the look-ups of the settings table and of
// the product's KORADMIN.EXE are among the calls that fail so, each with
// the error's code and the file.
TEST(LookupFailures, OnTheCommandLineAFailedLookupIsAFailure) {
  testing_support::ScratchDir scratch;
  headless::Start();
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  platform::MakeDir("PROD\\");
  ASSERT_TRUE(testing_support::MakeProduct("PROD\\", kProduct)) << errors::ErrorMessage;
  ASSERT_EQ(RunScript({"--set", "PROGPATH=prod"}).status, 0);
  const std::vector<uint8_t> settings = ReadBytes("CTL/_GSET.DBF");
  const std::string facility = platform::FullPath(".");
  struct Fault {
    int err;
    const char* code;
  } faults[] = {{EIO, "error 30 "}, {EACCES, "error 5 "}, {EMFILE, "error 4 "}, {ENOMEM, "error 8 "}};
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--show"}, {"--areas"}, {"--choose", "UTILS", "1"}}) {
    const std::string what = command[0];
    headless::FailFileCall(int64_t{1} << 40, EIO);  // counts only
    ASSERT_EQ(RunScript(command).status, 0) << what;
    const int64_t calls = headless::FileCallsMade();
    headless::FailFileCall(0, 0);
    for (const Fault& f : faults) {
      bool settings_failed = false, product_failed = false;
      for (int64_t n = 1; n <= calls; ++n) {
        headless::FailFileCall(n, f.err);
        const Result r = RunScript(command);
        headless::FailFileCall(0, 0);
        const std::string trace = what + ", call " + std::to_string(n) + " failing with errno " +
                                  std::to_string(f.err) + ": " + r.err;
        if (r.status != 0) {
          EXPECT_EQ(r.status, app::kScriptFailed) << trace;
        }
        const std::string said = std::string("rqcfg: ") + f.code;
        if (r.err.find("Failure to look up " + facility + "/CTL/_GSET.DBF [FileExists]") != std::string::npos) {
          EXPECT_EQ(r.err.rfind(said, 0), 0u) << trace;
          settings_failed = true;
        }
        if (r.err.find("Failure to look up " + facility + "/PROD/KORADMIN.EXE [FileExists]") != std::string::npos) {
          EXPECT_EQ(r.err.rfind(said, 0), 0u) << trace;
          product_failed = true;
        }
        if (ReadBytes("CTL/_GSET.DBF") != settings) {
          std::ofstream("CTL/_GSET.DBF", std::ios::binary)
              .write(reinterpret_cast<const char*>(settings.data()), static_cast<std::streamsize>(settings.size()));
        }
      }
      EXPECT_TRUE(settings_failed) << what << ", errno " << f.err;
      if (what != "--show") {
        EXPECT_TRUE(product_failed) << what << ", errno " << f.err;
      }
    }
  }
}

// The chooser's product check failing with a read fault: the error box of
// a failure on the product, with the code and the file; nothing chosen,
// and the form goes on.
TEST(LookupFailures, InTheChooserAFailedLookupIsTheProductsErrorBox) {
  testing_support::ScratchDir scratch;
  headless::Start();
  testing_support::StartProgram();
  errors::MouseUse = false;
  ASSERT_TRUE(testing_support::MakeProduct("", kProduct)) << errors::ErrorMessage;
  app::ShowTitleLine();
  app::DrawConfigScreen();
  app::ShowF2Hint();
  app::settings_record = app::SettingsRecord{};
  static std::string screen;
  screen.clear();
  headless::PushCall([] {
    for (int r = 1; r <= 25; ++r) screen += headless::RowText(r) + "\n";
  });
  headless::PushKey(platform::keys::kEnter);
  headless::FailFileCall(1, EIO);  // the first call: the working directory, for KORADMIN.EXE
  app::ChooseRequestDir();
  headless::FailFileCall(0, 0);
  EXPECT_NE(screen.find(core::glyph::Titled("ERROR")), std::string::npos) << screen;
  EXPECT_NE(screen.find(errors::ErrorRow(30)), std::string::npos) << screen;
  EXPECT_NE(screen.find("Failure to look up " + platform::FullPath(".") + "/KORADMIN.EXE"), std::string::npos)
      << screen;
  EXPECT_EQ(app::settings_record.reqdfile.Str(), "");
  EXPECT_TRUE(errors::TrapErrors);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

}  // namespace
