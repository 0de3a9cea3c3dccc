// What a get's type and picture make of its field, read on the headless
// console: dates and times against the capacity of their variable, choice
// gets that only choose, and function pictures that end in a blank.
#include <gtest/gtest.h>

#include <functional>

#include "forms_internal.h"
#include "platform/keys.h"
#include "toolkit_fixture.h"
#include "ui/ui.h"

namespace {

namespace headless = platform::headless;
namespace keys = platform::keys;
using headless::RowAttrs;
using headless::RowText;
using testing_support::ExitStatusOf;

class Pictures : public testing_support::FormsLayer {
 protected:
  void SetUp() override {
    testing_support::FormsLayer::SetUp();
    ui::InsertMode = false;
    forms::EscapeOn();
  }

  void Read() {
    forms::ReadGets();
    EXPECT_EQ(headless::ScriptLeft(), 0u);
  }

  // A short string of any capacity, for tables of capacities.
  forms::VarRef TextOf(std::size_t capacity) {
    forms::VarRef v;
    v.address = bytes_;
    v.size = static_cast<uint16_t>(capacity + 1);
    v.short_string = true;
    return v;
  }

  uint8_t bytes_[256] = {};
};

TEST_F(Pictures, DatesAndTimesMustFitTheirVariable) {
  struct Case {
    const char* name;
    uint8_t type;
    bool century;
    uint8_t width;         // as given to SayGet
    std::size_t capacity;  // of the variable
    int placed;            // the get's width; 0 when SayGet refuses it
  } cases[] = {
      {"date on 5", forms::kDate, false, 0, 5, 0},
      {"date given 5 on 5", forms::kDate, false, 5, 5, 0},  // a date is 8 wide all the same
      {"date on 7", forms::kDate, false, 0, 7, 0},
      {"date on 8", forms::kDate, false, 0, 8, 8},
      {"date on 9", forms::kDate, false, 0, 9, 8},
      {"century date on 8", forms::kDate, true, 0, 8, 0},
      {"century date on 9", forms::kDate, true, 0, 9, 0},
      {"century date on 10", forms::kDate, true, 0, 10, 10},
      {"century date on 11", forms::kDate, true, 0, 11, 10},
      {"time 5 on 4", forms::kTime, false, 5, 4, 0},
      {"time 5 on 5", forms::kTime, false, 5, 5, 5},
      {"time 5 on 6", forms::kTime, false, 5, 6, 5},
      {"century time 5 on 5", forms::kTime, true, 5, 5, 5},  // the century is the dates' only
      {"time 8 on 5", forms::kTime, false, 8, 5, 0},
      {"time 8 on 7", forms::kTime, false, 8, 7, 0},
      {"time 8 on 8", forms::kTime, false, 8, 8, 8},
      {"time 8 on 9", forms::kTime, false, 8, 9, 8},
      {"time given 0 is 8 wide", forms::kTime, false, 0, 5, 0},
      {"time given 6 is 8 wide", forms::kTime, false, 6, 6, 0},
      {"time given 0 on 8", forms::kTime, false, 0, 8, 8},
  };
  errors::TrapErrors = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forms::ClearGets();
    forms::Options.century = c.century;
    errors::ErrorCode = 0;
    errors::ErrorMessage.clear();
    forms::SayGet(10, 5, "", TextOf(c.capacity), c.type, c.width, 0);
    if (c.placed == 0) {
      EXPECT_EQ(errors::ErrorCode, 220);
      EXPECT_EQ(errors::ErrorMessage, "Variable shorter than the field [SayGet]");
      EXPECT_EQ(forms::GetCount(), 0);
    } else {
      EXPECT_EQ(errors::ErrorCode, 0);
      ASSERT_EQ(forms::GetCount(), 1);
      EXPECT_EQ(forms::GetAt(1)->width, c.placed);
    }
  }
  errors::TrapErrors = true;
  forms::Options.century = false;
  core::ShortString<5> date{};
  EXPECT_EQ(ExitStatusOf([&] { forms::SayGet(10, 5, "", date, forms::kDate, 0, 0); }), 220);
}

TEST_F(Pictures, DateAndTimeKeepTheirWholeText) {
  core::ShortString<10> date{};
  core::ShortString<8> time{};
  forms::Options.century = true;
  forms::SayGet(10, 5, "", date, forms::kDate, 0, 0);
  forms::SayGet(10, 6, "", time, forms::kTime, 8, 0);
  headless::PushKeys("12312020");  // filling a field moves on
  headless::PushKeys("123400");
  Read();
  EXPECT_EQ(date.Str(), "12/31/2020");
  EXPECT_EQ(time.Str(), "12:34:00");
}

// In a choice get the keys choose; none of them edits the text.
TEST_F(Pictures, ChoiceGetHoldsOnlyItsChoices) {
  struct Case {
    const char* name;
    std::function<void()> script;
    const char* stored;
  } cases[] = {
      {"Del", [] { headless::PushExtendedKey(keys::kDel); }, "Yes"},
      {"Ctrl-G", [] { headless::PushKey(keys::Ctrl('G')); }, "Yes"},
      {"Backspace", [] { headless::PushExtendedKey(keys::kRight); headless::PushKey(keys::kBackspace); }, "Yes"},
      {"Ctrl-T", [] { headless::PushKey(keys::kCtrlT); }, "Yes"},
      {"Ctrl-Y", [] { headless::PushKey(keys::kCtrlY); }, "Yes"},
      {"typed letters", [] { headless::PushKeys("No"); }, "Yes"},
      {"Ins, then a letter", [] { headless::PushExtendedKey(keys::kIns); headless::PushKey('N'); }, "Yes"},
      {"Space", [] { headless::PushKey(' '); }, "No "},
      {"Space twice", [] { headless::PushKeys("  "); }, "Yes"},
      {"Del after a choice", [] { headless::PushKey(' '); headless::PushExtendedKey(keys::kDel); }, "No "},
      {"cursor keys, then Space", [] {
         headless::PushExtendedKey(keys::kRight);
         headless::PushExtendedKey(keys::kEnd);
         headless::PushKey(' ');
       }, "No "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    core::ShortString<3> answer{};
    answer = "Yes";
    forms::SayGet(10, 5, "", answer, forms::kString, 3, 0);
    forms::PICTURE("@M Yes;No");
    c.script();
    headless::PushKey('\r');
    Read();
    EXPECT_EQ(answer.Str(), c.stored);
    EXPECT_EQ(RowText(5).substr(9, 3), c.stored);
    EXPECT_FALSE(ui::InsertMode);
  }
}

// The character after the function ends the functions; with nothing after
// it the picture is the function alone.
TEST_F(Pictures, BlankAfterTheFunctionEndsIt) {
  core::ShortString<10> text{};
  text = "abc";
  forms::SayGet(5, 1, "", text, forms::kString, 10, 0);
  struct Case {
    const char* picture;
    const char* templ;
    uint8_t function;
    int last_col;
    bool required;
  } cases[] = {
      {"@! ", "!!!!!!!!!!", '!', 14, false},
      {"@!x", "!!!!!!!!!!", '!', 14, false},
      {"@9 ", "9999999999", '9', 14, false},
      {"@R ", "", 'R', 14, true},
      {"@K ", "", 'K', 14, false},
      {"@E ", "", 'E', 14, false},
      {"@! 99", "99", '!', 6, false},
      {"", "", forms::kNoFunction, 14, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    forms::GetEntry* g = forms::GetAt(1);
    g->function = forms::kNoFunction;
    g->required = false;
    g->last_col = 14;
    forms::PICTURE(c.picture);
    EXPECT_EQ(g->templ, c.templ);
    EXPECT_EQ(g->function, c.function);
    EXPECT_EQ(g->last_col, c.last_col);
    EXPECT_EQ(g->required, c.required);
  }
}

TEST_F(Pictures, FunctionWithATrailingBlankIsEditedAndPainted) {
  ui::SetColors(4, 15, 15, 1);
  core::ShortString<10> text{};
  text = "abc";
  forms::SayGet(28, 12, "", text, forms::kString, 10, 0);
  forms::PICTURE("@! ");
  headless::PushKeys("xy\r");
  Read();
  EXPECT_EQ(text.Str(), "XYc       ");
  EXPECT_EQ(RowText(12).substr(27, 10), "XYc       ");
  const std::vector<uint8_t> attrs = RowAttrs(12);
  for (std::size_t col = 27; col < 37; ++col) EXPECT_EQ(attrs[col], ui::StandardAttr()) << col + 1;
}

// The path check of the configuration form: a backslash at the end.
void EndsInBackslash() {
  std::string text = core::RTrim(*forms::SGBuffer);
  if (!text.empty() && text.back() != '\\') *forms::SGBuffer = text + '\\';
}

// A field left without an edit keeps its variable as it was, whatever its
// width, template or layout would make of the text.
TEST_F(Pictures, FieldPassedThroughKeepsItsVariable) {
  struct Case {
    const char* name;
    uint8_t type;
    uint8_t width;
    uint8_t decimals;
    const char* picture;  // nullptr: none
    const char* initial;
  } cases[] = {
      {"text longer than the field", forms::kString, 3, 0, nullptr, "abcdef"},
      {"text shorter than the field", forms::kString, 5, 0, nullptr, "ab"},
      {"empty text", forms::kString, 5, 0, "@!", ""},
      {"template literals", forms::kString, 5, 0, "99-99", ""},
      {"text stored trimmed", forms::kString, 6, 1, nullptr, " ab"},
      {"not one of the choices", forms::kString, 3, 0, "@M Yes;No", "Nah"},
      {"password", forms::kPassword, 6, 0, nullptr, "ii"},
      {"date with a blank year", forms::kDate, 0, 0, nullptr, "12/31/  "},
      {"empty date", forms::kDate, 0, 0, nullptr, ""},
      {"empty time", forms::kTime, 8, 0, nullptr, ""},
      {"time with blanks", forms::kTime, 5, 0, nullptr, "1 : 5"},
  };
  const uint8_t ways_out[] = {keys::kEnter, keys::kEsc, keys::kTab};
  for (const Case& c : cases) {
    for (uint8_t key : ways_out) {
      SCOPED_TRACE(std::string(c.name) + ", key " + std::to_string(key));
      SetUp();
      core::ShortString<10> text{};
      text = c.initial;
      forms::SayGet(10, 5, "", text, c.type, c.width, c.decimals);
      if (c.picture != nullptr) forms::PICTURE(c.picture);
      headless::PushExtendedKey(keys::kRight);  // moving does not edit
      headless::PushKey(key);
      Read();
      EXPECT_EQ(text.Str(), c.initial);
    }
  }

  // What a validation routine makes of the text is stored all the same.
  SetUp();
  core::ShortString<45> path{};
  path = "C:\\BBS";
  forms::SayGet(28, 12, "", path, forms::kString, 45, 0);
  forms::PICTURE("@!");
  forms::SetValid(EndsInBackslash);
  headless::PushKey(keys::kEnter);
  Read();
  EXPECT_EQ(path.Str(), "C:\\BBS\\" + std::string(38, ' '));
}

}  // namespace
