/*
 * Drives the program's screens on the headless console and reads back characters, colours and
 * cursor position, counting rows and columns from 1. The checks follow a session: shaded
 * background and title on row 25, loading line, closing banner, then a whole scripted run. The
 * title depends on the global app::version_record, which a test either sets directly or has filled
 * by LoadAndInitialize from a table on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app_internal.h"
#include "core/glyphs.h"
#include "platform/keys.h"
#include "scratch_dir.h"
#include "table/table.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace {

using platform::headless::CursorCol;
using platform::headless::CursorRow;
using platform::headless::RowAttrs;
using platform::headless::RowText;
using testing_support::ExitStatusOf;
using testing_support::Repeat;
using testing_support::Row;

namespace glyph = core::glyph;
using ui::Attr;

// The program's attributes: the shaded background, the title and loading
// lines, the first run's boxes, the closing banner and the screen it leaves.
constexpr uint8_t kBackgroundAttr = Attr(ui::kLightBlue, ui::kLightGray);
// Attr takes the foreground first: red text on the same light grey the shading uses.
constexpr uint8_t kTitleAttr = Attr(ui::kRed, ui::kLightGray);
constexpr uint8_t kBoxAttr = Attr(ui::kWhite, ui::kRed);
constexpr uint8_t kBannerAttr = Attr(ui::kWhite, ui::kBlue);
constexpr uint8_t kPlainAttr = Attr(ui::kLightGray, ui::kBlack);

// The program in a working directory of its own.
class Program : public testing_support::ProgramLayers {
 protected:
  // Held only for its lifetime; relative paths such as CTL depend on the working directory it
  // provides.
  testing_support::ScratchDir scratch_;
};

TEST_F(Program, BackgroundIsLightShadeOverLightGrey) {
  app::ShowTitleLine();
  // Row 25 is left out because it holds the title.
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(RowText(r), Repeat(80, glyph::kLightShade)) << r;
    EXPECT_EQ(RowAttrs(r), std::vector<uint8_t>(80, kBackgroundAttr)) << r;
  }
}

TEST_F(Program, TitleLineForms) {
  // The number is right-aligned in five places with two decimals, and zero leaves blanks instead,
  // so "--" stays in column 18. 123.45 needs six places and pushes the rest one column right.
  struct Case {
    double version;
    const char* title;
  } cases[] = {
      {0.0, "RQCFG            -- by Ned Tarrow"},
      {1.0, "RQCFG VER:  1.00 -- by Ned Tarrow"},
      {12.5, "RQCFG VER: 12.50 -- by Ned Tarrow"},
      {123.45, "RQCFG VER: 123.45 -- by Ned Tarrow"},
  };
  for (const Case& c : cases) {
    app::version_record.num = table::Real48::FromDouble(c.version);
    app::ShowTitleLine();
    std::string title = c.title;
    EXPECT_EQ(RowText(25), title + std::string(80 - title.size(), ' ')) << c.version;
    std::vector<uint8_t> attrs = RowAttrs(25);
    for (std::size_t i = 0; i < title.size(); ++i) EXPECT_EQ(attrs[i], kTitleAttr) << i;
    for (std::size_t i = title.size(); i < 80; ++i) EXPECT_EQ(attrs[i], kBackgroundAttr) << i;
    EXPECT_EQ(CursorRow(), 25);
    // The cursor rests just after the text: the 33 characters of the 1.00 title put it in column
    // 34.
    EXPECT_EQ(CursorCol(), static_cast<int>(title.size()) + 1);
  }
}

TEST_F(Program, LoadingLineCoversColumns21To57) {
  // Nothing has set a version yet, so the loading line keeps the blank form of the title.
  app::LoadAndInitialize();
  std::string row = RowText(25);
  EXPECT_EQ(row.substr(0, 20), "RQCFG            -- ");
  // Offset 20 is column 21. The 13 characters of text and 24 blanks make 37, ending at column 57.
  EXPECT_EQ(row.substr(20, 37), "-- Loading..." + std::string(24, ' '));
  EXPECT_EQ(row.substr(57), std::string(23, ' '));
  std::vector<uint8_t> attrs = RowAttrs(25);
  for (int c = 20; c < 57; ++c) EXPECT_EQ(attrs[c], kTitleAttr) << c;
  EXPECT_EQ(attrs[57], kBackgroundAttr);
  EXPECT_EQ(ui::StandardAttr(), kBoxAttr);  // for the boxes of the first run
  EXPECT_FALSE(errors::MouseUse);
  EXPECT_TRUE(forms::Options.escape_exit);
  EXPECT_FALSE(forms::Options.range_messages);
  const ui::MessageColors& m = ui::CurrentMessageColors();
  EXPECT_EQ((std::vector<int>{m.box_fg, m.box_bg, m.text_fg, m.text_bg, m.button_fg, m.button_bg,
                              m.selected_fg, m.selected_bg}),
            (std::vector<int>{ui::kWhite, ui::kRed, ui::kWhite, ui::kRed, ui::kWhite, ui::kRed, ui::kYellow,
                              ui::kGreen}));
  const ui::PickColors& p = ui::CurrentPickColors();
  EXPECT_EQ((std::vector<int>{p.std_fg, p.std_bg, p.enh_fg, p.enh_bg}), (std::vector<int>{ui::kWhite, ui::kRed, ui::kYellow, ui::kWhite}));

  // Repainting removes the loading line and the boxes of the first run, and
  // shows the version that run stored.
  app::ShowTitleLine();
  // Row is compared without trailing blanks, while RowText gives all 80 columns.
  EXPECT_EQ(Row(25), "RQCFG VER:  1.00 -- by Ned Tarrow");
  EXPECT_EQ(Row(19), Repeat(80, glyph::kLightShade));
}

TEST_F(Program, ClosingBannerFrameAndColours) {
  app::ShowTitleLine();
  app::ShowClosingBanner();
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(RowAttrs(1), std::vector<uint8_t>(80, kPlainAttr));
  // Two panes of 36 between the frame's sides and its middle line.
  auto line_of = [](uint8_t left, uint8_t fill, uint8_t middle, uint8_t right) {
    // 1 + 36 + 1 + 36 + 1 makes 75 columns, with the verticals at offsets 0, 37 and 74.
    return glyph::Glyph(left) + Repeat(36, fill) + glyph::Glyph(middle) + Repeat(36, fill) + glyph::Glyph(right);
  };
  const std::string top =
      line_of(glyph::kDoubleTopLeft, glyph::kDoubleHorizontal, glyph::kDoubleTopJoin, glyph::kDoubleTopRight);
  const std::string sep =
      line_of(glyph::kDoubleLeftJoin, glyph::kSingleHorizontal, glyph::kSingleCross, glyph::kDoubleRightJoin);
  const std::string bottom = line_of(glyph::kDoubleBottomLeft, glyph::kDoubleHorizontal, glyph::kDoubleBottomJoin,
                                     glyph::kDoubleBottomRight);
  for (int line = 1; line <= 13; ++line) {
    int row = line + 1;
    std::string text = RowText(row);
    std::vector<uint8_t> attrs = RowAttrs(row);
    if (line == 1) EXPECT_EQ(text.substr(0, 75), top);
    else if (line == 5 || line == 11) EXPECT_EQ(text.substr(0, 75), sep) << line;
    else if (line == 13) EXPECT_EQ(text.substr(0, 75), bottom);
    else {
      // The cast matters where char is signed: a glyph code above 127 would otherwise compare as
      // negative.
      EXPECT_EQ(uint8_t(text[0]), glyph::kDoubleVertical) << line;
      EXPECT_EQ(uint8_t(text[37]), glyph::kSingleVertical) << line;
      EXPECT_EQ(uint8_t(text[74]), glyph::kDoubleVertical) << line;
    }
    EXPECT_EQ(std::vector<uint8_t>(attrs.begin(), attrs.begin() + 75), std::vector<uint8_t>(75, kBannerAttr)) << line;
    EXPECT_EQ(text.substr(75), "     ") << line;
    for (int c = 75; c < 80; ++c) EXPECT_EQ(attrs[c], kPlainAttr) << line;
  }
  for (int row = 15; row <= 25; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(CursorRow(), 15);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(platform::ConsoleAttr(), kPlainAttr);
}

TEST_F(Program, RunEndsWithStatusZeroOnTheBanner) {
  platform::headless::Start();
  app::StartLayers();
  // Esc leaves the form; NO at the save prompt.
  platform::headless::PushKey(platform::keys::kEsc);
  // Both keys must be queued beforehand, as the test gets no turn while RunProgram is running.
  platform::headless::PushKey('n');
  EXPECT_EQ(ExitStatusOf([] { app::RunProgram(); }), 0);
  // An empty queue proves the run got as far as the save prompt and took both keys.
  EXPECT_EQ(platform::headless::ScriptLeft(), 0u);
  EXPECT_EQ(uint8_t(RowText(2)[0]), glyph::kDoubleTopLeft);
  EXPECT_EQ(CursorRow(), 15);
}

TEST_F(Program, StoredVersionShowsOnTheTitleLine) {
  struct Case {
    double stored;
    const char* title;
  } cases[] = {{1.0, "RQCFG VER:  1.00 -- by Ned Tarrow"},
               {0.0, "RQCFG            -- by Ned Tarrow"},
               {12.5, "RQCFG VER: 12.50 -- by Ned Tarrow"}};
  for (const Case& c : cases) {
    std::filesystem::create_directories("CTL");
    table::DbfFile dbf;
    // Five places including the point and two decimals hold at most 99.99, so 12.50 just fits.
    table::FieldDef num{"num", 'n', 5, 2};
    table::CreateDbf(dbf, "CTL\\_VER.DBF", 1, &num);
#pragma pack(push, 1)
    // Packed so that the number directly follows the one-byte deletion flag, with no padding in
    // the record buffer.
    struct {
      uint8_t deleted;
      table::Real48 num;
    } record{};
#pragma pack(pop)
    table::USE("CTL\\_VER.DBF", &record, sizeof record);
    // Append takes no argument; the row comes from the buffer given to USE, so the value must be
    // in place first.
    record.num = table::Real48::FromDouble(c.stored);
    table::Append();
    table::USE("", nullptr, 0);

    // Clears what the previous pass loaded, so that the title can only show a version read from
    // this pass's table.
    app::version_record = app::VersionRecord{};
    app::LoadAndInitialize();
    app::ShowTitleLine();
    EXPECT_EQ(Row(25), c.title) << c.stored;
    // The next pass creates its table afresh instead of meeting this one's row.
    std::filesystem::remove_all("CTL");
  }
}

}  // namespace
