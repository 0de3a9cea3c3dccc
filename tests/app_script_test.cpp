// The command line: its arguments, the settings shown and set through the
// form's rules, the product's areas and directories listed and chosen as
// F2 chooses, the statuses and messages of every refusal, and no screen
// and no pause on the way. Texts are checked in UTF-8 (the C locale's
// conversion).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app_internal.h"
#include "forms/forms.h"
#include "product_support.h"
#include "rules.h"
#include "scratch_dir.h"
#include "script.h"
#include "table_support.h"

namespace {

using app::ScriptRequest;
using testing_support::ProductArea;
using testing_support::ReadBytes;

// What one run left behind: the value RunScript returned, and the full text written to its two
// streams. The tests compare out and err byte for byte, line ends included.
struct Result {
  int status;
  std::string out, err;
};

// The run leaves the stream positioned behind its last write, so the text is reread from the
// start. The character is kept in an int because a byte 0xFF stored in a char could not be told
// from EOF. The file is closed here and may not be used by the caller afterwards.
std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// Kept at namespace scope because the delay hook is a plain function and cannot reach the fixture.
// It counts calls, not milliseconds, so a pause of any length spoils the check for 0.
unsigned pauses = 0;
void CountPause(unsigned) { ++pauses; }

// The scratch directory is a member, so it exists before SetUp runs, and it is the working
// directory: relative names such as CTL/_GSET.DBF mean files in it. A test may call Run several
// times, and what one run stores the next one finds there.
class Script : public ::testing::Test {
 protected:
  // The counter goes back to 0 for each test, as gtest runs them in one process. A test that
  // installs another delay hook replaces CountPause for its remaining runs.
  void SetUp() override {
    platform::headless::Start();
    platform::headless::OnDelay(CountPause);
    pauses = 0;
  }
  // The arguments run, with input as standard input.
  Result Run(const std::vector<std::string>& arguments, const std::string& input = "") {
    // Parsing and running are joined as on the command line: the request filled by ParseArguments
    // goes straight to RunScript.
    ScriptRequest request;
    std::string problem;
    // EXPECT, not ASSERT: a gtest ASSERT returns without a value, which does not compile in a
    // function that returns a Result. After a refused parse the run still goes on, with the
    // failure recorded.
    EXPECT_TRUE(app::ParseArguments(arguments, request, problem)) << problem;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::FILE* in = std::tmpfile();
    // The input has to be written first and the stream rewound, or RunScript would start reading
    // at its end. With the default empty input the first read meets end of file.
    std::fputs(input.c_str(), in);
    std::rewind(in);
    const int status = app::RunScript(request, out, err, in);
    std::fclose(in);
    // A braced list is evaluated from left to right, and each stream is read and closed once by
    // Contents.
    return {status, Contents(out), Contents(err)};
  }
  // A product in PROD\ of the facility, PROGPATH naming it.
  void MakeProduct(const std::vector<ProductArea>& areas, bool koradmin = true) {
    // The layers are started by hand because the product's tables are written before the first
    // RunScript of the test. The outcome is read from MakeProduct's result, and
    // errors::ErrorMessage gives the cause when it is false.
    errors::InitCore();
    table::InitTables();
    errors::TrapErrors = false;
    platform::MakeDir("PROD\\");
    ASSERT_TRUE(testing_support::MakeProduct("PROD\\", areas, koradmin)) << errors::ErrorMessage;
    // Goes through the command line itself, so the facility gets its control tables here as well.
    // PROGPATH is stored as PROD\, and tests that take Settings() after this call compare against
    // an existing table.
    ASSERT_EQ(Run({"--set", "PROGPATH=prod"}).status, 0);
  }
  // The raw bytes of the table, header included, so a comparison also notices a write that leaves
  // the six settings alike.
  std::vector<uint8_t> Settings() { return ReadBytes("CTL/_GSET.DBF"); }
  testing_support::ScratchDir scratch_;
};

// ---- Arguments -----------------------------------------------------------------------------

TEST(ScriptArguments, WhatEachArgumentListAsksFor) {
  // The last three members have defaults, so a row that stops after its assignments also expects
  // no wait, no dry run and wait_seconds of -1. That -1 stays when --wait comes without a number;
  // --wait=0 gives 0, a limit of its own.
  struct Case {
    std::vector<std::string> arguments;
    ScriptRequest::Action action;
    std::string directory;
    std::vector<std::string> names;
    std::string area, entry;
    bool json;
    std::vector<std::string> assignments;
    bool wait = false;
    int wait_seconds = -1;
    bool dry_run = false;
  };
  // The rows fix some fine points: options may stand before or after the action, --dir takes its
  // value either way, a lone - is an ordinary name for --show, and -1 is accepted as an area or a
  // directory. In PROGPATH=-x the dash belongs to the value. The argument texts are kept as typed;
  // no case is changed at this stage.
  const Case cases[] = {
      {{}, ScriptRequest::kNone, "", {}, "", "", false, {}},
      {{"-h"}, ScriptRequest::kHelp, "", {}, "", "", false, {}},
      {{"--help"}, ScriptRequest::kHelp, "", {}, "", "", false, {}},
      {{"-V"}, ScriptRequest::kVersion, "", {}, "", "", false, {}},
      {{"--show"}, ScriptRequest::kShow, "", {}, "", "", false, {}},
      {{"--show", "reqpath", "--json"}, ScriptRequest::kShow, "", {"reqpath"}, "", "", true, {}},
      {{"--show", "A", "b", "-"}, ScriptRequest::kShow, "", {"A", "b", "-"}, "", "", false, {}},
      {{"--json", "--dir", "/srv/a b", "--show"}, ScriptRequest::kShow, "/srv/a b", {}, "", "", true, {}},
      {{"--set", "PROGPATH=-x", "B=", "C==", "--dir=d"}, ScriptRequest::kSet, "d", {}, "", "", false,
       {"PROGPATH=-x", "B=", "C=="}},
      {{"--set", "A=1", "-", "B=2", "--json"}, ScriptRequest::kSet, "", {}, "", "", true, {"A=1", "-", "B=2"}},
      {{"--wait", "--set", "-", "--dry-run"}, ScriptRequest::kSet, "", {}, "", "", false, {"-"}, true, -1, true},
      {{"--set", "A=1", "--wait=0"}, ScriptRequest::kSet, "", {}, "", "", false, {"A=1"}, true, 0},
      {{"--wait=30", "--choose", "U", "2"}, ScriptRequest::kChoose, "", {}, "U", "2", false, {}, true, 30},
      {{"--areas"}, ScriptRequest::kAreas, "", {}, "", "", false, {}},
      {{"--check", "--json", "--dir", "x"}, ScriptRequest::kCheck, "x", {}, "", "", true, {}},
      {{"--directories", "My Area", "--json"}, ScriptRequest::kDirectories, "", {}, "My Area", "", true, {}},
      {{"--directories", "-1"}, ScriptRequest::kDirectories, "", {}, "-1", "", false, {}},
      {{"--choose", "2", "10"}, ScriptRequest::kChoose, "", {}, "2", "10", false, {}},
      {{"--choose", "UTILS", "-1"}, ScriptRequest::kChoose, "", {}, "UTILS", "-1", false, {}},
      {{"--choose", "UTILS", "files", "--json"}, ScriptRequest::kChoose, "", {}, "UTILS", "files", true, {}},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets keep the argument borders visible in a failure message: --dir with "/srv/a b" shows
    // as [--dir][/srv/a b], not as three words.
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    // A new request for each row, so no field can carry over from the row before.
    ScriptRequest request;
    std::string problem;
    // The fields are worth comparing only after a successful parse, so a refused row ends the
    // test.
    ASSERT_TRUE(app::ParseArguments(c.arguments, request, problem)) << problem;
    EXPECT_EQ(request.action, c.action);
    EXPECT_EQ(request.directory, c.directory);
    EXPECT_EQ(request.names, c.names);
    EXPECT_EQ(request.area, c.area);
    EXPECT_EQ(request.entry, c.entry);
    EXPECT_EQ(request.json, c.json);
    EXPECT_EQ(request.assignments, c.assignments);
    EXPECT_EQ(request.wait, c.wait);
    EXPECT_EQ(request.wait_seconds, c.wait_seconds);
    EXPECT_EQ(request.dry_run, c.dry_run);
  }
}

// An option is not taken as the missing operand of an action: --choose 1 --json still lacks its
// DIRECTORY, though --choose UTILS -1 is complete. The text also depends on whether an action was
// given: --wait alone names --set and --choose for both options, while --show --wait complains of
// --wait by itself.
TEST(ScriptArguments, WhatCannotStand) {
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const Case cases[] = {
      {{"-h", "-h"}, "unexpected argument \"-h\""},
      {{"--version", "--show"}, "unexpected argument \"--show\""},
      {{"--show", "--help"}, "unexpected argument \"--help\""},
      {{"--show", "--areas"}, "unexpected argument \"--areas\""},
      {{"--show", ""}, "--show needs setting names, not an empty one"},
      {{"--show", "PROGPATH", ""}, "--show needs setting names, not an empty one"},
      {{"--json", "--json", "--show"}, "unexpected argument \"--json\""},
      {{"--SHOW"}, "unexpected argument \"--SHOW\""},
      {{"--set"}, "--set needs NAME=VALUE (or -, for lines of standard input)"},
      {{"--set", "--json"}, "--set needs NAME=VALUE (or -, for lines of standard input)"},
      {{"--set", "PROGPATH"}, "\"PROGPATH\" is not NAME=VALUE"},
      {{"--set", "-", "A=1", "-"}, "unexpected argument \"-\""},
      {{"--dir=x", "--set", "A=1", "--dir", "y"}, "unexpected argument \"--dir\""},
      {{"--directories"}, "--directories needs an AREA"},
      {{"--choose", "1"}, "--choose needs an AREA and a DIRECTORY"},
      {{"--choose", "1", "--json"}, "--choose needs an AREA and a DIRECTORY"},
      {{"--check", "--areas"}, "unexpected argument \"--areas\""},
      {{"--dir"}, "--dir needs a DIRECTORY"},
      {{"--dir=", "--show"}, "--dir needs a DIRECTORY"},
      {{"--dir", "x"}, "--dir and --json go with --show, --set, --areas, --directories, --choose or --check"},
      {{"--json"}, "--dir and --json go with --show, --set, --areas, --directories, --choose or --check"},
      {{"--wait"}, "--wait and --dry-run go with --set or --choose"},
      {{"--show", "--wait"}, "--wait goes with --set or --choose"},
      {{"--check", "--dry-run"}, "--dry-run goes with --set or --choose"},
      {{"--set", "A=1", "--wait=", "--json"}, "--wait=SECONDS needs a whole number of seconds"},
      {{"--set", "A=1", "--wait=1.5"}, "--wait=SECONDS needs a whole number of seconds"},
      {{"--set", "A=1", "--wait=-1"}, "--wait=SECONDS needs a whole number of seconds"},
      {{"--set", "A=1", "--wait", "--wait=2"}, "unexpected argument \"--wait=2\""},
      {{"--set", "A=1", "--dry-run", "--dry-run"}, "unexpected argument \"--dry-run\""},
  };
  for (const Case& c : cases) {
    ScriptRequest request;
    std::string problem;
    // Only the result and the problem text count for a refusal; what the request holds then is not
    // checked.
    EXPECT_FALSE(app::ParseArguments(c.arguments, request, problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
}

// ---- The path check both faces use ------------------------------------------------------------

TEST(PathCheck, TheFormsFieldAndTheCommandLineAgree) {
  // 44 characters are the longest path that can still be closed: with the backslash it fills the
  // 45 of the field. p44 plus X is also 45 long but ends in no backslash and has no room for one,
  // so it is refused, while p44 plus a backslash passes unchanged.
  const std::string p44(44, 'P');
  struct Case {
    std::string typed;
    bool accepted;
    std::string stored;  // without the padding to 45
  };
  const Case cases[] = {
      {"C:\\BBS", true, "C:\\BBS\\"},
      {"  C:\\BBS\\  ", true, "C:\\BBS\\"},
      {"", true, ""},
      {"   ", true, ""},
      {p44, true, p44 + "\\"},
      {p44 + "\\", true, p44 + "\\"},
      {p44 + "X", false, ""},
  };
  // Every text goes through both ways in: CheckPath on a string, and ValidatePath on the field
  // that forms::SGBuffer points to. The results must agree in verdict and in bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string text = c.typed;
    EXPECT_EQ(app::CheckPath(text), c.accepted);
    std::string field = c.typed;
    // ValidatePath takes no argument and finds its text through this pointer, which therefore has
    // to be set before the call. It points at a local of the loop body and is stale once the round
    // ends.
    forms::SGBuffer = &field;
    // Emptied first, so that a refusal text seen below was put there by this round's check.
    forms::SGMessage.clear();
    app::ValidatePath();
    EXPECT_EQ(forms::SGValid, c.accepted);
    if (c.accepted) {
      std::string padded = c.stored;
      padded.resize(45, ' ');
      EXPECT_EQ(text, padded);
      EXPECT_EQ(field, padded);
    } else {
      // A refusal must leave the typed text alone, blanks included, so the operator can correct
      // it.
      EXPECT_EQ(text, c.typed);
      EXPECT_EQ(field, c.typed);
      EXPECT_EQ(forms::SGMessage, app::kPathRefusal);
    }
  }
  // The string last pointed to is gone with the loop, so the pointer is cleared before other tests
  // run.
  forms::SGBuffer = nullptr;
}

// ---- --show and --set ------------------------------------------------------------------

TEST_F(Script, ShowWithoutSettingsMakesNothing) {
  // The first list is spelled out as a vector because the element type of the whole braced list is
  // deduced from it; the others then convert to it.
  for (const auto& arguments : {std::vector<std::string>{"--show"}, {"--show", "PROGPATH", "--json"},
                                {"--areas"}, {"--directories", "1"}}) {
    const Result r = Run(arguments);
    EXPECT_EQ(r.status, app::kScriptNotThere);
    EXPECT_EQ(r.out, "");
    const std::string message = "no settings yet in " + scratch_.Path() +
                                ": CTL\\_GSET.DBF is missing (rqcfg --set, --choose or a run of rqcfg makes it)";
    // With --json the error object follows, naming the missing table.
    const std::string object = "{\"status\": 1, \"error\": null, \"meaning\": \"nothing to work on\", \"file\": \"" +
                               scratch_.Path() + "/CTL/_GSET.DBF\", \"setting\": null, \"message\": \"" +
                               "no settings yet in " + scratch_.Path() +
                               ": CTL\\\\_GSET.DBF is missing (rqcfg --set, --choose or a run of rqcfg makes it)\"}\n";
    // The count of 3 stands for "has --json": among these lists only --show PROGPATH --json has
    // three arguments. Another list of three without --json would need a different test here. In
    // the object each backslash is doubled, so CTL\_GSET.DBF appears there as CTL\\_GSET.DBF.
    EXPECT_EQ(r.err, "rqcfg: " + message + "\n" + (arguments.size() == 3 ? object : ""));
  }
  // Commands that only read must not make CTL on their way to the refusal.
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.Path()));
}

TEST_F(Script, TheFirstSetMakesTheControlFilesWithoutBoxesOrPauses) {
  // The help file lies in the facility directory, from where the first run moves it into HELP; the
  // checks below want it there and no longer here. It is closed before the run so that its text is
  // on disk.
  std::FILE* help = std::fopen("RQC.HLP", "w");
  std::fputs("help", help);
  std::fclose(help);
  const Result r = Run({"--set", "OFFLINEDRV=d"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(pauses, 0u);
  // All 25 rows of 80 columns must still be blank: the control files were made without anything
  // being drawn.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(platform::headless::RowText(row), std::string(80, ' '));
  EXPECT_TRUE(std::filesystem::is_directory("HELP"));
  EXPECT_TRUE(std::filesystem::exists("HELP/RQC.HLP"));
  EXPECT_FALSE(std::filesystem::exists("RQC.HLP"));
  // The sum is 72, the same size the first-run tests expect of this table, so both ways of
  // starting make a version table of one size.
  EXPECT_EQ(ReadBytes("CTL/_VER.DBF").size(), 65u + 6 + 1);
  // Shows the record the first run makes and the one change to it: ULOGPATH has its default
  // C:\VAZU\, the drive d is stored as D, and the rest is empty. Field padding is not printed.
  EXPECT_EQ(Run({"--show"}).out,
            "PROGPATH=\nULOGPATH=C:\\VAZU\\\nOFFLINEDRV=D\nREQDFILE=\nREQDNAME=\nREQPATH=\n");
}

TEST_F(Script, SetStoresWhatTheFormWould) {
  struct Case {
    std::string assignment, name, shown;
  };
  // The rows run one after another on the same facility, but each reads back the setting it has
  // just set, so their order does not matter. The two rows of 44 letters end alike, with and
  // without a typed backslash: 44 and the backslash make 45. An empty value is allowed and clears
  // the setting.
  const Case cases[] = {
      {"PROGPATH=c:\\bbs", "PROGPATH", "C:\\BBS\\"},
      {"progpath=  /srv/korval  ", "PROGPATH", "/SRV/KORVAL\\"},
      {"PROGPATH=/srv/korval/", "PROGPATH", "/SRV/KORVAL/\\"},  // as the form: only a backslash closes it
      {"ULOGPATH=/srv/caf\xC3\xA9", "ULOGPATH", "/SRV/CAF\xC3\x89\\"},  // é upper-cased in code page 437
      {"ULOGPATH=" + std::string(44, 'u'), "ULOGPATH", std::string(44, 'U') + "\\"},
      {"ULOGPATH=" + std::string(44, 'u') + "\\", "ULOGPATH", std::string(44, 'U') + "\\"},
      {"ULOGPATH=", "ULOGPATH", ""},
      {"OFFLINEDRV=x", "OFFLINEDRV", "X"},
      {"OFFLINEDRV= Q ", "OFFLINEDRV", "Q"},
      {"OFFLINEDRV=", "OFFLINEDRV", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const Result r = Run({"--set", c.assignment});
    EXPECT_EQ(r.status, 0) << r.err;
    // With a single name --show prints the bare value, without NAME= before it.
    EXPECT_EQ(Run({"--show", c.name}).out, c.shown + "\n");
  }
  // As stored: the path padded to the field, in code page 437.
  app::settings_record = app::SettingsRecord{};
  EXPECT_EQ(Run({"--set", "PROGPATH=/prod\xC3\xA9"}).status, 0);
  table::USE("CTL\\_GSET.DBF", &app::settings_record, sizeof app::settings_record);
  // The stored text is five characters, the byte 0x90 for the capital É and the closing backslash,
  // 7 in all; 38 blanks bring it to 45. The small é would have been 0x82, so the capital is formed
  // before storing.
  EXPECT_EQ(app::settings_record.progpath.Str(), "/PROD\x90\\" + std::string(38, ' '));
  table::USE("", nullptr, 0);
}

TEST_F(Script, EveryRefusalLeavesTheTableAsItWas) {
  // One good value first, so there is a table with known bytes that every refusal below has to
  // preserve.
  ASSERT_EQ(Run({"--set", "PROGPATH=c:\\bbs"}).status, 0);
  const std::vector<uint8_t> before = Settings();
  struct Case {
    std::vector<std::string> assignments;
    std::string err;
  };
  // p45 fits the field but cannot be closed, and gets the form's own refusal; p46 is too long for
  // the field at all and gets a text of its own.
  const std::string p45(45, 'p'), p46(46, 'p');
  // Character refusals are of three kinds: a byte that is no valid UTF-8 (0xFF), a character that
  // code page 437 lacks (the euro sign), and one that the page has but the keyboard of the form
  // cannot give (the arrow). In the lists of several values the bad one stands first, in the
  // middle or last, which shows that all are checked before anything is written.
  const Case cases[] = {
      {{"PROGPATH=" + p45}, "rqcfg: PROGPATH: A 45-character path must end in a backslash\n"},
      {{"ULOGPATH=" + p46}, "rqcfg: ULOGPATH: a path has at most 45 characters\n"},
      {{"OFFLINEDRV=12"}, "rqcfg: OFFLINEDRV: the offline drive is one letter, A to Z\n"},
      {{"OFFLINEDRV=d:"}, "rqcfg: OFFLINEDRV: the offline drive is one letter, A to Z\n"},
      {{"OFFLINEDRV=1"}, "rqcfg: OFFLINEDRV: the offline drive is one letter, A to Z\n"},
      {{"OFFLINEDRV=\xC3\xA9"}, "rqcfg: OFFLINEDRV: the offline drive is one letter, A to Z\n"},
      {{"PROGPATH=/\xE2\x82\xAC"}, "rqcfg: PROGPATH: the value holds a character that code page 437 has not\n"},
      {{"PROGPATH=/a\tb"}, "rqcfg: PROGPATH: the value holds a character that code page 437 has not\n"},
      {{"PROGPATH=/\xE2\x86\x92"}, "rqcfg: PROGPATH: the value holds a character that cannot be typed on the form\n"},
      {{"PROGPATH=/\xFF"}, "rqcfg: PROGPATH: the value is not text of the locale's character set\n"},
      {{"REQDFILE=X"}, "rqcfg: REQDFILE is taken from the product's directory: rqcfg --choose AREA DIRECTORY, as F2 on the form\n"},
      {{"NAME=X"}, "rqcfg: no setting named \"NAME\"; the settings are PROGPATH, ULOGPATH, OFFLINEDRV, "
                   "REQDFILE, REQDNAME and REQPATH\n"},
      // One refusal among good values: none of them is written.
      {{"OFFLINEDRV=a", "PROGPATH=" + p45, "ULOGPATH=/x"},
       "rqcfg: PROGPATH: A 45-character path must end in a backslash\n"},
      {{"REQPATH=a", "OFFLINEDRV=b"},
       "rqcfg: REQPATH is taken from the product's directory: rqcfg --choose AREA DIRECTORY, as F2 on the form\n"},
      {{"OFFLINEDRV=a", "offlinedrv=b"}, "rqcfg: OFFLINEDRV is given twice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignments[0]);
    std::vector<std::string> arguments{"--set"};
    arguments.insert(arguments.end(), c.assignments.begin(), c.assignments.end());
    const Result r = Run(arguments);
    EXPECT_EQ(r.status, app::kScriptRefused);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // Compared after every row, so a stray write is reported under the row that made it.
    EXPECT_EQ(Settings(), before);
  }
}

TEST_F(Script, ShowAsJson) {
  // The value holds a quote and an accented letter, and gains a backslash when it is closed. In
  // JSON the quote and the backslash are escaped, while É stays as UTF-8.
  ASSERT_EQ(Run({"--set", "PROGPATH=/caf\xC3\xA9 \"x\""}).status, 0);
  EXPECT_EQ(Run({"--show", "--json"}).out,
            "{\"PROGPATH\": \"/CAF\xC3\x89 \\\"X\\\"\\\\\", \"ULOGPATH\": \"C:\\\\VAZU\\\\\", \"OFFLINEDRV\": \"\", "
            "\"REQDFILE\": \"\", \"REQDNAME\": \"\", \"REQPATH\": \"\"}\n");
  // The name is matched in either case, but the key is printed in the setting's own spelling.
  EXPECT_EQ(Run({"--show", "ulogpath", "--json"}).out, "{\"ULOGPATH\": \"C:\\\\VAZU\\\\\"}\n");
  const Result unknown = Run({"--show", "PATH"});
  EXPECT_EQ(unknown.status, app::kScriptRefused);
  EXPECT_EQ(unknown.out, "");
}

// Three broken states follow one another in the same directory, and each step prepares the next:
// the write permission is given back before the table is overwritten, and CTL is removed with its
// contents before a file can take its name.
TEST_F(Script, FailingSettingsTables) {
  ASSERT_EQ(Run({"--set", "OFFLINEDRV=a"}).status, 0);
  // May only be read: refused before anything is written.
  std::filesystem::permissions("CTL/_GSET.DBF", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const std::vector<uint8_t> before = Settings();
  Result r = Run({"--set", "OFFLINEDRV=b"});
  EXPECT_EQ(r.status, app::kScriptFailed);
  EXPECT_EQ(r.err, "rqcfg: the settings cannot be written: CTL\\_GSET.DBF may only be read\n");
  EXPECT_EQ(Settings(), before);
  // Taking away the write permission must not stop reading: the old value A is still shown.
  EXPECT_EQ(Run({"--show", "OFFLINEDRV"}).out, "A\n");
  // Damaged: the table layer's code, meaning and message.
  std::filesystem::permissions("CTL/_GSET.DBF", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  // Mode "w" empties the table first, so the 11 bytes written next are all that is left of it.
  std::FILE* file = std::fopen("CTL/_GSET.DBF", "w");
  std::fputs("not a table", file);
  std::fclose(file);
  r = Run({"--show"});
  EXPECT_EQ(r.status, app::kScriptFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "rqcfg: error 100 (Disk read error): Error reading " + scratch_.Path() + "/CTL/_GSET.DBF\n");
  // A plain file where CTL\ goes: the first run's own failure.
  std::filesystem::remove_all("CTL");
  std::fclose(std::fopen("CTL", "w"));
  r = Run({"--set", "OFFLINEDRV=b"});
  EXPECT_EQ(r.status, app::kScriptFailed);
  EXPECT_EQ(r.err, "rqcfg: error 3 (Path not found): CTL is not a directory. [InitDirectories]\n");
}

TEST_F(Script, AnotherFacilityDirectory) {
  // The name holds a blank, so a path cut at the first blank would miss it. The checks use the
  // absolute path and do not depend on the working directory.
  std::filesystem::create_directory("other facility");
  const std::string other = scratch_.Path() + "/other facility";
  EXPECT_EQ(Run({"--dir", other, "--set", "OFFLINEDRV=z"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(other + "/CTL/_GSET.DBF"));
  EXPECT_EQ(Run({"--dir=" + other, "--show", "OFFLINEDRV"}).out, "Z\n");
  // A directory that is not there is reported with the system's own reason and gives the "not
  // there" status, as a facility without settings does.
  const Result r = Run({"--dir", scratch_.Path() + "/none", "--show"});
  EXPECT_EQ(r.status, app::kScriptNotThere);
  EXPECT_EQ(r.err, "rqcfg: cannot use the facility directory \"" + scratch_.Path() +
                       "/none\": No such file or directory\n");
}

// ---- The product ------------------------------------------------------------------------

const std::vector<ProductArea> kProduct = {
    {"UPLOADS", "New uploads", {}},
    {"caf\x82", "Caf\x82s", {{"DATA1", "D:\\CAF\x90\\", "Cr\x8Ame", "CREME.LST"}}},
    {"MY AREA", "Two words",
     {{"DISK 1", "E:\\MY DIR\\", "first", "LONGFILENAME"}, {"DISK 2", "F:\\", "no file", ""}}},
};

TEST_F(Script, AreasAndDirectoriesAsTheChooserReadsThem) {
  MakeProduct(kProduct);
  Result r = Run({"--areas"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The product's texts are kept in code page 437 and come out as UTF-8: the byte 0x82 is shown as
  // é. Area names are listed as stored, without changing their case.
  EXPECT_EQ(r.out, "1\tUPLOADS\tNew uploads\n2\tcaf\xC3\xA9\tCaf\xC3\xA9s\n3\tMY AREA\tTwo words\n");
  EXPECT_EQ(Run({"--areas", "--json"}).out,
            "[{\"number\": 1, \"name\": \"UPLOADS\", \"description\": \"New uploads\"}, "
            "{\"number\": 2, \"name\": \"caf\xC3\xA9\", \"description\": \"Caf\xC3\xA9s\"}, "
            "{\"number\": 3, \"name\": \"MY AREA\", \"description\": \"Two words\"}]\n");
  // By number, or by name in either case (the accented letters included).
  for (const std::string area : {"2", "CAF\xC3\x89", " caf\xC3\xA9 "}) {
    r = Run({"--directories", area});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\tDATA1\tD:\\CAF\xC3\x89\\\tCr\xC3\xA8me\tCREME.LST\n");
  }
  // The table of an area is named by the first word of its name.
  EXPECT_EQ(Run({"--directories", "my area", "--json"}).out,
            "[{\"number\": 1, \"disk_name\": \"DISK 1\", \"path\": \"E:\\\\MY DIR\\\\\", \"description\": "
            "\"first\", \"file_name\": \"LONGFILENAME\"}, {\"number\": 2, \"disk_name\": \"DISK 2\", "
            "\"path\": \"F:\\\\\", \"description\": \"no file\", \"file_name\": \"\"}]\n");
  // An area without directories is no error: JSON gives an empty list, plain text gives no line at
  // all.
  r = Run({"--directories", "uploads", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[]\n");
  EXPECT_EQ(Run({"--directories", "uploads"}).out, "");
}

TEST_F(Script, ChooseCopiesWhatF2Copies) {
  MakeProduct(kProduct);
  Result r = Run({"--choose", "MY AREA", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  // The file name is cut to the 8 characters of its field, LONGFILENAME to LONGFILE. The path and
  // the disk name are copied whole, and the other settings stay.
  EXPECT_EQ(Run({"--show"}).out,
            "PROGPATH=PROD\\\nULOGPATH=C:\\VAZU\\\nOFFLINEDRV=\nREQDFILE=LONGFILE\nREQDNAME=DISK 1\n"
            "REQPATH=E:\\MY DIR\\\n");
  const std::vector<uint8_t> before = Settings();
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // An argument that reads as a number is taken as one, so 0 and -1 are answered with the count of
  // directories, while x is looked up as a disk name. An entry without a file name is refused
  // whether it is given by number or by name.
  const Case cases[] = {
      {{"--choose", "MY AREA", "2"}, "rqcfg: directory 2 of the area MY AREA has no file name and cannot be chosen\n"},
      {{"--choose", "MY AREA", "3"}, "rqcfg: the area MY AREA has no directory 3 (it has 2)\n"},
      {{"--choose", "MY AREA", "0"}, "rqcfg: the area MY AREA has no directory 0 (it has 2)\n"},
      {{"--choose", "MY AREA", "x"}, "rqcfg: the area MY AREA has no directory named \"x\"\n"},
      {{"--choose", "MY AREA", "-1"}, "rqcfg: the area MY AREA has no directory -1 (it has 2)\n"},
      {{"--choose", "MY AREA", "disk 2"}, "rqcfg: directory 2 of the area MY AREA has no file name and cannot be chosen\n"},
      {{"--choose", "4", "1"}, "rqcfg: the product has no area 4 (it has 3)\n"},
      {{"--choose", "GAMES", "1"}, "rqcfg: the product has no area named \"GAMES\"\n"},
      {{"--choose", "UPLOADS", "1"}, "rqcfg: the area UPLOADS has no directory 1 (it has 0)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    r = Run(c.arguments);
    EXPECT_EQ(r.status, app::kScriptRefused);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Settings(), before);
  }
  EXPECT_EQ(Run({"--choose", "2", "1"}).status, 0);
  EXPECT_EQ(Run({"--show", "REQPATH"}).out, "D:\\CAF\xC3\x89\\\n");
}

TEST_F(Script, TheChooserRefusalsOfTheProduct) {
  // Two of the names contain characters that would lead a table path out of the product's AREAS
  // directory. They are refused as names, before any opening is tried.
  MakeProduct({{"..\\X", "climbs out", {}}, {"A:B", "a drive", {}}, {"GONE", "no table", {}}});
  // The area's row stays while its table goes, so the name is found and the opening fails. That is
  // a failure with the table layer's code, not a refusal.
  std::filesystem::remove("PROD/AREAS/GONE.DBF");
  const std::vector<uint8_t> before = Settings();
  Result r = Run({"--directories", "1"});
  EXPECT_EQ(r.status, app::kScriptRefused);
  EXPECT_EQ(r.err, "rqcfg: the area name \"..\\X\" cannot name a table of the product\n");
  EXPECT_EQ(Run({"--choose", "A:B", "1"}).status, app::kScriptRefused);
  r = Run({"--directories", "GONE"});
  EXPECT_EQ(r.status, app::kScriptFailed);
  EXPECT_EQ(r.err, "rqcfg: error 2 (File not found): Failure to open " + scratch_.Path() +
                       "/PROD/AREAS/GONE.DBF [OpenDbf]\n");
  EXPECT_EQ(Settings(), before);
  // Without KORADMIN.EXE the directory is not the product's.
  std::filesystem::remove("PROD/KORADMIN.EXE");
  r = Run({"--areas"});
  EXPECT_EQ(r.status, app::kScriptNotThere);
  EXPECT_EQ(r.err, "rqcfg: no KORADMIN.EXE in the product's directory \"PROD\\\"; set PROGPATH\n");
  EXPECT_EQ(Run({"--choose", "1", "1"}).status, app::kScriptNotThere);
  EXPECT_EQ(Settings(), before);
}

TEST_F(Script, ChooseOnAFreshFacilityTakesTheProductFromIt) {
  // Done here instead of through the fixture's MakeProduct, which would run --set and so make the
  // settings this test needs to be absent.
  errors::InitCore();
  table::InitTables();
  errors::TrapErrors = false;
  ASSERT_TRUE(testing_support::MakeProduct("", kProduct)) << errors::ErrorMessage;
  std::filesystem::remove("CTL/_GSET.DBF");  // not a facility yet
  // No PROGPATH is stored yet, so the product is looked for in the facility directory itself. The
  // run makes the control files and chooses in one go.
  const Result r = Run({"--choose", "2", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  // CREME.LST has 9 characters and loses its last one in the field of 8. The default ULOGPATH
  // checked next shows that the record was made new with its usual values.
  EXPECT_EQ(Run({"--show", "REQDFILE"}).out, "CREME.LS\n");
  EXPECT_EQ(Run({"--show", "ULOGPATH"}).out, "C:\\VAZU\\\n");
}

// ---- What configuration management asks of it ------------------------------------------

std::string SettingsJson(const std::string& offline, const std::string& file, const std::string& disk,
                         const std::string& path) {
  // PROGPATH and ULOGPATH are fixed to what MakeProduct and the first run store, so this fits only
  // tests that leave both alone. The arguments go in as they are: a path must come with its
  // backslashes already doubled. No line end is added, as the callers place the object inside
  // another.
  return "{\"PROGPATH\": \"PROD\\\\\", \"ULOGPATH\": \"C:\\\\VAZU\\\\\", \"OFFLINEDRV\": \"" + offline +
         "\", \"REQDFILE\": \"" + file + "\", \"REQDNAME\": \"" + disk + "\", \"REQPATH\": \"" + path + "\"}";
}

TEST_F(Script, AWriteThatChangesNothingWritesNothing) {
  MakeProduct(kProduct);
  ASSERT_EQ(Run({"--choose", "MY AREA", "1"}).status, 0);
  // The time is set 400 days back, so that any write to the table, even of the same bytes, would
  // move it and be noticed below.
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time("CTL/_GSET.DBF", old_time);
  const std::vector<uint8_t> before = Settings();
  // Another day: a write would also change the header's date.
  platform::headless::SetDate(2031, 5, 17);
  const std::string unchanged = "{\"changed\": false, \"settings\": " +
                                SettingsJson("", "LONGFILE", "DISK 1", "E:\\\\MY DIR\\\\") + "}\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string input, out;
  };
  const Case cases[] = {
      {{"--set", "PROGPATH=prod", "offlinedrv=", "--json"}, "", unchanged},
      {{"--set", "PROGPATH=  prod\\ ", "REQDNAME=DISK 1", "REQPATH=E:\\MY DIR\\"}, "", ""},
      {{"--choose", "my area", "disk 1", "--json"}, "", unchanged},
      {{"--choose", "3", "1", "--dry-run"}, "", ""},
      // What --show prints, fed back on standard input.
      {{"--set", "-", "--json"},
       "# the settings\nPROGPATH=PROD\\\r\nULOGPATH=C:\\VAZU\\\n\nOFFLINEDRV=\nREQDFILE=LONGFILE\nREQDNAME=DISK 1\n"
       "REQPATH=E:\\MY DIR\\",
       unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const Result r = Run(c.arguments, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Settings(), before);
    EXPECT_EQ(std::filesystem::last_write_time("CTL/_GSET.DBF"), old_time);
  }
  // A change is written and told.
  Result r = Run({"--set", "OFFLINEDRV=q", "--json"});
  // The whole record is told, not just the setting that was given, and changed turns true.
  EXPECT_EQ(r.out, "{\"changed\": true, \"settings\": " +
                       SettingsJson("Q", "LONGFILE", "DISK 1", "E:\\\\MY DIR\\\\") + "}\n");
  EXPECT_NE(Settings(), before);
  // The request directory only as it is stored.
  r = Run({"--set", "REQDNAME=DISK 2"});
  // DISK 2 is a real directory of the area, but differing from the stored name is enough for the
  // refusal.
  EXPECT_EQ(r.status, app::kScriptRefused);
  EXPECT_EQ(r.err, "rqcfg: REQDNAME is taken from the product's directory: rqcfg --choose AREA DIRECTORY, as F2 "
                   "on the form\n");
}

TEST_F(Script, ADryRunChecksAndTellsButWritesNothing) {
  // On a fresh facility nothing is made.
  Result r = Run({"--set", "OFFLINEDRV=e", "--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  // With no table to compare with, all six settings are printed as they would be made. The note
  // that the control files are missing goes to the error stream, and the status is still 0.
  EXPECT_EQ(r.out, "PROGPATH=\nULOGPATH=C:\\VAZU\\\nOFFLINEDRV=E\nREQDFILE=\nREQDNAME=\nREQPATH=\n");
  EXPECT_EQ(r.err, "rqcfg: dry run: the control files would be made\n");
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.Path()));
  MakeProduct(kProduct);
  const std::vector<uint8_t> before = Settings();
  r = Run({"--choose", "2", "DATA1", "--dry-run"});
  // On an existing table a dry run prints only the settings that would change, here the three a
  // choice fills, in their stored form: cut to 8 characters and converted.
  EXPECT_EQ(r.out, "REQDFILE=CREME.LS\nREQDNAME=DATA1\nREQPATH=D:\\CAF\xC3\x89\\\n");
  r = Run({"--set", "OFFLINEDRV=e", "--dry-run", "--json"});
  // The request fields are empty here, which also proves that the dry --choose before it stored
  // nothing.
  EXPECT_EQ(r.out, "{\"changed\": true, \"settings\": " + SettingsJson("E", "", "", "") + "}\n");
  // The write's checks: a table that may only be read is refused.
  std::filesystem::permissions("CTL/_GSET.DBF", std::filesystem::perms::owner_read);
  r = Run({"--set", "OFFLINEDRV=e", "--dry-run"});
  EXPECT_EQ(r.status, app::kScriptFailed);
  EXPECT_EQ(r.err, "rqcfg: the settings cannot be written: CTL\\_GSET.DBF may only be read\n");
  EXPECT_EQ(Settings(), before);
}

TEST_F(Script, StandardInputThatIsNoSettings) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input, err;
  };
  // Lines are counted from 1 over the whole input. Comments and empty lines are skipped, and an
  // input of nothing else is refused instead of passing as no change. A setting given once as an
  // argument and once on standard input counts as given twice, in either case of its letters.
  const Case cases[] = {
      {{"--set", "-"}, "OFFLINEDRV=e\nPROGPATH\n", "rqcfg: line 2 of standard input is not NAME=VALUE\n"},
      {{"--set", "-"}, "\n# nothing\n", "rqcfg: standard input holds no NAME=VALUE line: nothing to set\n"},
      {{"--set", "OFFLINEDRV=f", "-"}, "offlinedrv=e\n", "rqcfg: OFFLINEDRV is given twice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Result r = Run(c.arguments, c.input);
    EXPECT_EQ(r.status, app::kScriptRefused);
    EXPECT_EQ(r.err, c.err);
  }
  // The input is checked before the facility is touched: no refusal leaves a CTL behind.
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.Path()));
}

TEST_F(Script, ShowNamedSettings) {
  ASSERT_EQ(Run({"--set", "OFFLINEDRV=e", "PROGPATH=/p"}).status, 0);
  // Several names are printed as NAME=VALUE in the order asked for, not in the order of the
  // record; JSON keeps that order too.
  EXPECT_EQ(Run({"--show", "offlinedrv", "PROGPATH"}).out, "OFFLINEDRV=E\nPROGPATH=/P\\\n");
  EXPECT_EQ(Run({"--show", "offlinedrv", "PROGPATH", "--json"}).out,
            "{\"OFFLINEDRV\": \"E\", \"PROGPATH\": \"/P\\\\\"}\n");
  const Result r = Run({"--show", "PROGPATH", "progpath"});
  EXPECT_EQ(r.status, app::kScriptRefused);
  EXPECT_EQ(r.err, "rqcfg: PROGPATH is named twice\n");
}

TEST_F(Script, ADiskNameThatTwoRowsShareNamesNoDirectory) {
  // The second name differs from the first only by case and a trailing blank. Both are ignored in
  // the look-up, so Data1 fits rows 1 and 2.
  MakeProduct({{"UTILS", "", {{"DATA1", "D:\\A\\", "", "A.LST"}, {"data1 ", "D:\\B\\", "", "B.LST"},
                              {"DATA2", "D:\\C\\", "", "C.LST"}}}});
  const std::vector<uint8_t> before = Settings();
  Result r = Run({"--choose", "UTILS", "Data1", "--json"});
  EXPECT_EQ(r.status, app::kScriptRefused);
  // The message repeats the name as it was typed and lists the row numbers, either of which would
  // work as the DIRECTORY.
  EXPECT_EQ(r.err,
            "rqcfg: the area UTILS has 2 directories named \"Data1\" (1, 2): choose one by its number\n"
            "{\"status\": 2, \"error\": null, \"meaning\": \"a wrong argument or a value refused\", \"file\": null, "
            "\"setting\": null, \"message\": \"the area UTILS has 2 directories named \\\"Data1\\\" (1, 2): choose "
            "one by its number\"}\n");
  EXPECT_EQ(Settings(), before);
  // A name that fits one row alone is still taken, in spite of the doubled one beside it.
  r = Run({"--choose", "UTILS", "data2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run({"--show", "REQPATH"}).out, "D:\\C\\\n");
}

TEST_F(Script, TheErrorObjectOfATableThatFails) {
  MakeProduct(kProduct);
  // The areas table goes after the product is complete, so KORADMIN.EXE is still found and the run
  // gets as far as opening the table.
  std::filesystem::remove("PROD/CTL/_ANAMES.DBF");
  const Result r = Run({"--areas", "--json"});
  EXPECT_EQ(r.status, app::kScriptFailed);
  const std::string table = scratch_.Path() + "/PROD/CTL/_ANAMES.DBF";
  // The object tells the same failure as the line before it: error holds the table layer's number
  // and file the full path. For a refused value, as in the next run, the object names the setting
  // instead.
  EXPECT_EQ(r.err, "rqcfg: error 2 (File not found): Failure to open " + table + " [OpenDbf]\n"
                   "{\"status\": 3, \"error\": 2, \"meaning\": \"File not found\", \"file\": \"" + table +
                   "\", \"setting\": null, \"message\": \"error 2 (File not found): Failure to open " + table +
                   " [OpenDbf]\"}\n");
  const Result refused = Run({"--set", "OFFLINEDRV=12", "--json"});
  EXPECT_NE(refused.err.find("\"setting\": \"OFFLINEDRV\""), std::string::npos) << refused.err;
}

// Another process holds the facility: a child that takes the directory's
// lock and keeps it until it is killed.
pid_t HoldFacility() {
  // The pipe tells the parent when the lock is taken. Without it the test could run before the
  // child got that far and find the facility free.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // The lock belongs to the descriptor opened here, which the child never closes, so it lasts
    // until the process ends. The child leaves by _exit so that it does not go on as a second copy
    // of the test program.
    const int dir = open(".", O_RDONLY | O_DIRECTORY);
    if (dir < 0 || flock(dir, LOCK_EX) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    for (;;) pause();
  }
  char byte = 0;
  // The parent's writing end must be closed before the read. If the child ends without taking the
  // lock, the read then gets end of file and the result is -1, where an open end would keep it
  // waiting for ever.
  close(ready[1]);
  const bool held = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  return held ? child : -1;
}

pid_t holder = -1;
// Its unit depends on the hook in use: CountWait adds up milliseconds, LetGoAtTheThirdWait counts
// calls. The test sets it to 0 before each of them.
unsigned waits = 0;
// Ends the holder from inside the waiting run, at the third pause. waitpid returns once the child
// is gone and its lock with it, so the next attempt finds the facility free. Setting holder to -1
// marks it as ended, so it is not signalled again.
void LetGoAtTheThirdWait(unsigned) {
  if (++waits == 3 && holder > 0) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    holder = -1;
  }
}
void CountWait(unsigned milliseconds) { waits += milliseconds; }

TEST_F(Script, WaitingForAnotherCopy) {
  holder = HoldFacility();
  // Without a holder the rest would prove nothing, so the test stops here.
  ASSERT_GT(holder, 0);
  // Without --wait: refused at once, with the lock's own status.
  Result r = Run({"--set", "OFFLINEDRV=e"});
  EXPECT_EQ(r.status, app::kScriptBusy);
  EXPECT_EQ(r.err, "rqcfg: another rqcfg is already running in this directory\n");
  // A wait that runs out: a second's worth of pauses, then the refusal.
  waits = 0;
  platform::headless::OnDelay(CountWait);
  r = Run({"--set", "OFFLINEDRV=e", "--wait=1", "--json"});
  EXPECT_EQ(r.status, app::kScriptBusy);
  // The pauses asked for must add up to the second that was allowed, however they are divided.
  EXPECT_EQ(waits, 1000u);
  EXPECT_EQ(r.err, "rqcfg: another rqcfg still held the facility after 1 second: nothing written\n"
                   "{\"status\": 4, \"error\": null, \"meaning\": \"another rqcfg holds the facility\", \"file\": "
                   "null, \"setting\": null, \"message\": \"another rqcfg still held the facility after 1 second: "
                   "nothing written\"}\n");
  // Neither the refusal at once nor the one after the wait may make control files in a facility
  // that another process holds.
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.Path()));
  // A wait without a limit ends when the other copy lets go.
  waits = 0;
  platform::headless::OnDelay(LetGoAtTheThirdWait);
  r = Run({"--wait", "--set", "OFFLINEDRV=e"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Exactly three pauses: the run goes on at its first attempt after the lock is free.
  EXPECT_EQ(waits, 3u);
  EXPECT_EQ(Run({"--show", "OFFLINEDRV"}).out, "E\n");
  // Applies when the third pause was never reached and the child still runs. The check matters, as
  // kill with -1 would signal every process the user may signal.
  if (holder > 0) kill(holder, SIGKILL);
}

}  // namespace
