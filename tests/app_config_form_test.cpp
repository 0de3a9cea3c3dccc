// The configuration form: the screen cell by cell, the path check, the
// save prompt's answers, where the next reading starts, F2 in every field,
// and the way out when no request directory can be chosen.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_internal.h"
#include "core/glyphs.h"
#include "forms/forms.h"
#include "platform/keys.h"
#include "scratch_dir.h"
#include "table/table.h"
#include "product_support.h"
#include "table_support.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
namespace glyph = core::glyph;
using testing_support::ReadBytes;

// A product in the working directory with one area, UTILS, of two
// directories.
void MakeProduct() {
  ASSERT_TRUE(testing_support::MakeProduct(
      "", {{"UTILS", "Utilities",
            {{"DATA1", "D:\\DATA1\\", "Files on DATA1", "DATA1FILES.LST"},
             {"DATA2", "D:\\DATA2\\", "Files on DATA2", "DATA2FILES.LST"}}}}))
      << errors::ErrorMessage;
}

std::string Trimmed(const std::string& s) { return core::RTrim(s); }

// The screen rows, as a dialogue showed them while it waited.
std::string screen;
void TakeScreen() {
  screen.clear();
  for (int r = 1; r <= 25; ++r) screen += headless::RowText(r) + "\n";
}

class Form : public testing_support::ProgramLayers {
 protected:
  void SetUp() override {
    testing_support::ProgramLayers::SetUp();
    app::LoadAndInitialize();  // the first run's tables, as the program has them
    app::ShowTitleLine();
    errors::MouseUse = false;
  }
  static void Type(const std::string& text) {
    for (unsigned char c : text) headless::PushKey(c);
  }
  static void Ext(uint8_t scan) { headless::PushExtendedKey(scan); }
  // A tick before the key, for the lists, which drop keys typed while they
  // are still busy with the one before.
  static void ListKey(uint8_t ascii) {
    headless::PushWait(1);
    headless::PushKey(ascii);
  }
  // A key pressed after a refusal's reason showed, which takes it away;
  // keys typed ahead of it would be dropped.
  static void AfterReason(uint8_t ascii) {
    headless::PushWait(1);
    headless::PushKey(ascii);
    headless::PushWait(1);
  }
  // Esc, then the save prompt's answer.
  static void Leave(char answer) {
    headless::PushKey(keys::kEsc);
    headless::PushKey(static_cast<uint8_t>(answer));
  }
  // The stored settings record's first three fields and REQDFILE.
  void StoreSettings(const std::string& prog, const std::string& ulog, const std::string& drive,
                     const std::string& reqdfile) {
    app::SettingsRecord rec{};
    table::USE("CTL\\_GSET.DBF", &rec, sizeof rec);
    rec.progpath = prog;
    rec.ulogpath = ulog;
    rec.offlinedrv = drive;
    rec.reqdfile = reqdfile;
    table::Replace();
    table::USE("", nullptr, 0);
  }
  // The settings record as the table holds it, trailing blanks removed, and
  // the record count.
  std::vector<std::string> Stored() {
    app::SettingsRecord rec{};
    table::USE("CTL\\_GSET.DBF", &rec, sizeof rec);
    std::vector<std::string> fields = {Trimmed(rec.progpath.Str()), Trimmed(rec.ulogpath.Str()),
                                       Trimmed(rec.offlinedrv.Str()), Trimmed(rec.reqdfile.Str()),
                                       Trimmed(rec.reqdname.Str()), Trimmed(rec.reqpath.Str())};
    fields.push_back(std::to_string(table::RecCount()));
    table::USE("", nullptr, 0);
    return fields;
  }
  testing_support::ScratchDir scratch_;
};

TEST_F(Form, TheScreenCellByCell) {
  app::settings_record.reqdname = "DATA1";
  app::DrawConfigScreen();
  app::ShowF2Hint();
  using headless::CellAt;
  // The window: a double frame from column 3, row 10 to column 76, row 18.
  constexpr uint8_t kWindowAttr = ui::Attr(ui::kWhite, ui::kBlue);
  constexpr uint8_t kHintAttr = ui::Attr(ui::kBlack, ui::kGreen);
  constexpr uint8_t kFieldAttr = ui::Attr(ui::kRed, ui::kLightGray);
  EXPECT_EQ(CellAt(3, 10).ch, glyph::kDoubleTopLeft);
  EXPECT_EQ(CellAt(76, 10).ch, glyph::kDoubleTopRight);
  EXPECT_EQ(CellAt(3, 18).ch, glyph::kDoubleBottomLeft);
  EXPECT_EQ(CellAt(76, 18).ch, glyph::kDoubleBottomRight);
  EXPECT_EQ(headless::RowText(10).substr(31, 17), "\xB5 Configuration \xC6");
  EXPECT_EQ(CellAt(4, 11).attr, kWindowAttr);
  // The labels, their colons in column 26, white on blue.
  const char* labels[] = {"Path to KORADMIN.EXE:", " Path to USERLOG.BBS:",
                          "       Offline Drive:", "   Request Disk Name:",
                          "        Request Path:"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(headless::RowText(12 + i).substr(5, 21), labels[i]);
    EXPECT_EQ(CellAt(26, 12 + i).ch, ':');
    EXPECT_EQ(CellAt(6, 12 + i).attr, kWindowAttr);
  }
  EXPECT_EQ(headless::RowText(15).substr(27, 5), "DATA1");
  EXPECT_EQ(CellAt(28, 15).attr, kWindowAttr);
  // The hint: black on green, columns 50 to 78 of row 25.
  EXPECT_EQ(headless::RowText(25).substr(49, 29), " F2=Choose Request Directory ");
  for (int col = 50; col <= 78; ++col) EXPECT_EQ(CellAt(col, 25).attr, kHintAttr) << col;
  EXPECT_NE(CellAt(79, 25).attr, kHintAttr);
  // The fields take red on light grey from the colours left in force.
  EXPECT_EQ(ui::StandardAttr(), kFieldAttr);
  EXPECT_EQ(ui::EnhancedAttr(), kFieldAttr);

  // While the form is read the three fields show red on light grey.
  headless::PushCall(TakeScreen);
  Leave('n');
  app::EditConfiguration();
  for (int row = 12; row <= 14; ++row) {
    int width = row == 14 ? 1 : 45;
    for (int col = 28; col < 28 + width; ++col) EXPECT_EQ(CellAt(col, row).attr, kFieldAttr) << row;
    EXPECT_NE(CellAt(28 + width, row).attr, kFieldAttr) << row;
  }
  EXPECT_EQ(headless::RowText(13).substr(27, 8), "C:\\VAZU\\");
  // Afterwards the hint is gone and the title row's grey shows again.
  EXPECT_EQ(headless::RowText(25).substr(49, 29), std::string(29, ' '));
  EXPECT_EQ(CellAt(50, 25).attr >> 4, 7);
}

TEST_F(Form, ValidatePath) {
  struct Case {
    std::string in;
    bool valid;
    std::string out;
  } cases[] = {
      {"C:\\BBS", true, "C:\\BBS\\" + std::string(38, ' ')},
      {"   C:\\BBS\\   ", true, "C:\\BBS\\" + std::string(38, ' ')},
      {"", true, std::string(45, ' ')},
      {std::string(45, ' '), true, std::string(45, ' ')},
      {std::string(44, 'A') + "\\", true, std::string(44, 'A') + "\\"},
      {std::string(44, 'A'), true, std::string(44, 'A') + "\\"},
      {std::string(45, 'A'), false, std::string(45, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.in + "\"");
    std::string buffer = c.in;
    forms::SGBuffer = &buffer;
    forms::SGValid = false;
    app::ValidatePath();
    EXPECT_EQ(forms::SGValid, c.valid);
    EXPECT_EQ(buffer, c.out);
  }
}

TEST_F(Form, TypedPathsAreUpperCasedAndChecked) {
  // c:\bbs typed into field 1; a refused 45-character path keeps the
  // operator in field 2 until it is shortened.
  Type("c:\\bbs");
  Type("\r");
  Type(std::string(45, 'x'));  // refused as it fills the field
  AfterReason(' ');
  Type("\r");                  // refused: still in field 2
  AfterReason(' ');
  Type("\x19" "e:\\log\r");     // Ctrl-Y blanks it; a path that fits goes on
  Type("d");                   // one character, upper-cased; the reading ends
  Leave('n');
  app::EditConfiguration();
  EXPECT_EQ(app::settings_record.progpath.Str(), "C:\\BBS\\" + std::string(38, ' '));
  EXPECT_EQ(app::settings_record.ulogpath.Str(), "E:\\LOG\\" + std::string(38, ' '));
  EXPECT_EQ(app::settings_record.offlinedrv.Str(), "D");
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Form, PathPastedLongerThanTheFieldIsRefusedWithItsReason) {
  // 51 characters pasted into field 1: the first 45 fill it and are refused
  // (no backslash fits); the 6 typed ahead of the refusal are dropped, not
  // typed over the field's beginning.
  static std::string row1, row1_after, row12;
  static std::vector<uint8_t> attrs1;
  static int cursor_col, cursor_row;
  const std::string path = "c:\\korval\\requests\\very\\long\\directoryorval\\somex\\x";
  ASSERT_EQ(path.size(), 51u);
  std::string first45 = path.substr(0, 45);
  for (char& c : first45) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  headless::BeginRead();
  Type(path);
  headless::EndRead();
  headless::PushWait(1);
  headless::PushCall([] {
    row1 = headless::RowText(1);
    attrs1 = headless::RowAttrs(1);
    row12 = headless::RowText(12);
  });
  headless::PushKey('q');  // takes the reason away; it is not typed
  headless::PushWait(1);
  headless::PushCall([] {
    cursor_col = headless::CursorCol();
    cursor_row = headless::CursorRow();
    row1_after = headless::RowText(1);
  });
  Leave('n');
  const std::string title_row = headless::RowText(1);
  app::EditConfiguration();
  EXPECT_EQ(row1, std::string(18, ' ') + "A 45-character path must end in a backslash   Press any key...");
  EXPECT_EQ(row1_after, title_row);  // put back when the reason went
  EXPECT_EQ(attrs1, std::vector<uint8_t>(80, ui::Attr(ui::kRed, ui::kLightGray)));  // the form's colours
  EXPECT_EQ(row12.substr(27, 45), first45);
  EXPECT_EQ(cursor_col, 28);  // back on the field's first column
  EXPECT_EQ(cursor_row, 12);
  EXPECT_EQ(app::settings_record.progpath.Str(), first45);
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Form, SaveAnswers) {
  // NO writes nothing.
  const auto before = ReadBytes("CTL/_GSET.DBF");
  Type("c:\\x");
  Leave('n');
  app::EditConfiguration();
  EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"), before);
  EXPECT_EQ(table::DbfName(), "");

  // CANCEL (and Esc in the box) go back to the field where Esc was pressed.
  StoreSettings("", "C:\\VAZU\\", "", "SET");
  Type("\r");           // field 2
  Leave('c');
  Type("\x19" "e:\\log");  // Ctrl-Y blanks field 2, then a new path
  headless::PushKey(keys::kEsc);
  headless::PushKey(keys::kEsc);
  Type("\x19" "z:\\");
  Leave('y');
  app::EditConfiguration();
  std::vector<std::string> stored = Stored();
  EXPECT_EQ(stored[0], "");
  EXPECT_EQ(stored[1], "Z:\\");
  EXPECT_EQ(stored[6], "1");  // replaced, not appended

  // An empty settings table gets its record appended.
  std::filesystem::remove("CTL/_GSET.DBF");
  app::CreateSettingsTable();
  Type("\rq:\\");
  Leave('y');
  MakeProduct();
  ListKey(keys::kEnter);
  ListKey(keys::kEnter);
  app::EditConfiguration();
  stored = Stored();
  EXPECT_EQ(stored[1], "Q:\\");
  EXPECT_EQ(stored[3], "DATA1FIL");
  EXPECT_EQ(stored[6], "1");
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Form, WhereTheNextReadingStarts) {
  struct Case {
    const char* what;
    std::vector<uint8_t> move;  // extended keys when above 127 - 128 = scan
    std::string then;           // typed in the field reached
    int field;                  // the field that got it (1 PROGPATH, 3 OFFLINEDRV)
  } cases[] = {
      {"Up in field 1 goes to field 3", {128 + keys::kUp}, "a", 3},
      {"Shift-Tab in field 1 goes to field 3", {128 + keys::kShiftTab}, "b", 3},
      {"Down in field 3 goes to field 1", {keys::kTab, keys::kTab, 128 + keys::kDown}, "c", 1},
      {"Tab in field 3 goes to field 1", {keys::kTab, keys::kTab, keys::kTab}, "d", 1},
      {"Enter in field 3 goes to field 1", {keys::kTab, keys::kTab, keys::kEnter}, "e", 1},
      {"PgDn goes to field 1", {128 + keys::kPgDn}, "f", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreSettings("", "", "", "SET");
    for (uint8_t k : c.move) k > 127 ? Ext(static_cast<uint8_t>(k - 128)) : headless::PushKey(k);
    Type(c.then);
    Leave('y');
    app::EditConfiguration();
    std::vector<std::string> stored = Stored();
    std::string up(1, static_cast<char>(c.then[0] - 32));
    EXPECT_EQ(c.field == 1 ? stored[0].substr(0, 1) : stored[2], up);
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }
}

TEST_F(Form, F2InEveryFieldChoosesAndTheFormGoesOn) {
  std::filesystem::create_directory("P");
  std::filesystem::current_path("P");
  MakeProduct();
  std::filesystem::current_path("..");
  for (int field = 1; field <= 3; ++field) {
    SCOPED_TRACE(field);
    StoreSettings("P\\", "C:\\VAZU\\", "Q", "");
    for (int i = 1; i < field; ++i) Type("\r");
    Ext(keys::kF2);
    ListKey(keys::kEnter);             // UTILS
    headless::PushWait(1);
    Ext(keys::kDown);                  // the second directory
    ListKey(keys::kEnter);
    headless::PushCall(TakeScreen);    // back on the form, still reading
    Type("\x19");                      // Ctrl-Y blanks the field the form went on in
    Leave('y');
    app::EditConfiguration();
    // Rows 15 and 16 showed the new choice while the form was still read.
    EXPECT_NE(screen.find("Request Disk Name: DATA2"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Request Path: D:\\DATA2\\"), std::string::npos);
    std::vector<std::string> stored = Stored();
    EXPECT_EQ(stored[3], "DATA2FIL");
    std::vector<std::string> kept = {"P\\", "C:\\VAZU\\", "Q"};
    kept[field - 1] = "";
    EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + 3), kept);
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }
}

TEST_F(Form, NoRequestDirectoryMeansNothingIsSavedAndTheFormComesBack) {
  // No product here: the chooser can only show its error, then the form says
  // nothing was saved and is read again from field 1.
  // While the chooser that YES runs shows its error, F2 is no hot key and
  // its hint is gone; back on the form both are there again.
  const auto before = ReadBytes("CTL/_GSET.DBF");
  static std::string hint_in_chooser, hint_on_form;
  Type("\r");
  Leave('y');
  headless::PushCall([] { hint_in_chooser = headless::RowText(25).substr(49, 29); });
  headless::PushKey(keys::kEnter);  // OK on the chooser's error
  headless::PushCall(TakeScreen);
  headless::PushKey(keys::kEnter);  // OK on "nothing was saved"
  headless::PushCall([] { hint_on_form = headless::RowText(25).substr(49, 29); });
  Type("x");                        // field 1 again
  Leave('n');
  app::EditConfiguration();
  EXPECT_EQ(hint_in_chooser, std::string(29, ' '));
  EXPECT_EQ(hint_on_form, " F2=Choose Request Directory ");
  EXPECT_NE(screen.find("No request directory chosen - nothing was saved."), std::string::npos)
      << screen;
  EXPECT_NE(screen.find(glyph::Titled("ERROR")), std::string::npos);
  EXPECT_EQ(ReadBytes("CTL/_GSET.DBF"), before);
  EXPECT_EQ(app::settings_record.progpath.Str().substr(0, 1), "X");
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Form, TheSavePromptAsShown) {
  headless::PushKey(keys::kEsc);
  headless::PushCall(TakeScreen);
  headless::PushKey('n');
  app::EditConfiguration();
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (int r = 1; r <= 25; ++r) {
    std::size_t end = screen.find('\n', start);
    rows.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(rows[9].substr(26, 27), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xB5 IMPORTANT! \xC6\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(rows[11].substr(29, 21), "Save new information?");
  EXPECT_EQ(rows[13].substr(28, 22), " YES \xDC  NO    CANCEL  ");
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

TEST_F(Form, TheRightButtonLeavesTheFormLikeEsc) {
  headless::Start();
  headless::SetMouseButtons(2);
  app::StartLayers();
  app::LoadAndInitialize();
  app::ShowTitleLine();
  errors::MouseUse = errors::MousePresent;
  ASSERT_TRUE(errors::MouseUse);
  // Pressed and released over the form's field 2.
  headless::PushMouseReport(8, 2, 40 * 8, 12 * 8);
  headless::PushWait(1);
  headless::PushMouseReport(16, 0, 40 * 8, 12 * 8);
  headless::PushWait(2);  // the reading takes the release, the prompt waits
  headless::PushCall(TakeScreen);
  headless::PushKey('n');
  app::EditConfiguration();
  EXPECT_NE(screen.find("Save new information?"), std::string::npos) << screen;
  EXPECT_EQ(headless::ScriptLeft(), 0u);
}

}  // namespace
