// The message box: a framed, centred box of text lines with push buttons or
// none, waiting for the operator's answer, with an optional time-out, and
// boxes that stay on the screen until the next one.
#include <algorithm>
#include <vector>

#include "core/core.h"
#include "core/glyphs.h"
#include "errors/errors.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace ui {

MessageBoxSettings MessageBoxes;

namespace {

namespace keys = platform::keys;

constexpr std::size_t kMaxTitle = 80;
constexpr std::size_t kMaxLineWidth = 76;
constexpr std::size_t kMaxButtonList = 80;
constexpr int kMaxButtons = 16;
constexpr int kMaxBarWidth = 76;   // the widest text area
constexpr int kPromptWidth = 18;
constexpr uint8_t kCentreVertically = 255;
constexpr int16_t kBoxRegion = -32767;
constexpr uint8_t kAnyRelease = kLeftReleased | kRightReleased | kMiddleReleased;
constexpr uint8_t kShadowRight = core::glyph::kLowerHalfBlock;
constexpr uint8_t kShadowBelow = core::glyph::kUpperHalfBlock;
const std::string kPrompt = " Press any key... ";

// Options that are exactly one of these characters choose a style.
constexpr char kStayWithCursor = '\0';
constexpr char kStayHidden = '\1';
constexpr char kPromptFirst = '\2';
constexpr char kPromptMoving = '\3';
constexpr char kPromptHighlighted = '\4';

// Colour codes inside a line.
constexpr char kPopLineColors = '\0';
constexpr char kBright = '\1';
constexpr char kNormal = '\2';
constexpr char kSelected = '\3';
constexpr char kBlink = '\4';
constexpr char kReverse = '\5';

// The module's state, put back whole by InitMessageBox.
struct MessageBoxState {
  MessageColors colors;
  std::string title;
  uint8_t top_setting = kCentreVertically;
  uint8_t frame_style = 1;
  uint8_t saved_shape[2] = {6, 7};
  // The window stack entries of the boxes left on the screen, oldest first.
  std::vector<unsigned> open_boxes;
};
MessageBoxState box;

struct Button {
  int start;        // in the bar, from 1
  int bar_length;   // its part of the bar
  std::string text; // a blank, the word, a blank
  uint8_t hot_key;
};

// The seconds of a time-out, counted from the tick count when it started.
struct TimeOut {
  bool on = false;
  uint32_t start = 0;
  uint32_t ticks = 0;

  // Ticks are counted modulo a day, so a deadline past midnight is reached
  // only after the count has gone round.
  bool Expired() const {
    if (!on) return false;
    uint32_t now = platform::Ticks();
    uint32_t elapsed = (now + platform::kTicksPerDay - start) % platform::kTicksPerDay;
    return elapsed >= ticks;
  }
};

void ReadCursorShape() {
  platform::GetCursorShape(box.saved_shape[0], box.saved_shape[1]);
  if (platform::VideoMode() == 7 && box.saved_shape[0] == 6 && box.saved_shape[1] == 7) {
    box.saved_shape[0] = 12;
    box.saved_shape[1] = 13;
  }
}

void RestoreCursorShape() { platform::SetCursorShape(box.saved_shape[0], box.saved_shape[1]); }

// The columns a line takes. The characters 0 to 5 are colour codes, which
// take none, only in a line that holds the character 0; in any other line
// they are drawn like every other character and each takes its column.
int DisplayLength(const std::string& line) {
  if (line.find('\0') == std::string::npos) return static_cast<int>(line.size());
  return static_cast<int>(std::count_if(line.begin(), line.end(),
                                        [](char c) { return static_cast<uint8_t>(c) > 5; }));
}

bool IsStyle(const std::string& options, char first, char last) {
  return options.size() == 1 && options[0] >= first && options[0] <= last;
}

// Removes CENTERTEXT and TIMEOUT=<digits> (any letter case) from the message.
void TakeKeywords(std::string& message, bool& centred, TimeOut& time_out) {
  std::size_t at = LowerString(message).find("centertext");
  if (at != std::string::npos) {
    message.erase(at, 10);
    centred = true;
  }
  at = LowerString(message).find("timeout=");
  if (at == std::string::npos) return;
  std::size_t digits = 0;
  uint32_t seconds = 0;
  while (digits < 6 && at + 8 + digits < message.size() && message[at + 8 + digits] >= '0' &&
         message[at + 8 + digits] <= '9') {
    seconds = seconds * 10 + static_cast<uint32_t>(message[at + 8 + digits] - '0');
    ++digits;
  }
  if (digits == 0) return;  // shown as text
  message.erase(at, 8 + digits);
  time_out.on = true;
  // The seconds are a 16-bit number: more than 65535 goes round.
  time_out.ticks = (seconds % 65536) * 182 / 10;
}

std::vector<std::string> SplitLines(const std::string& message) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    std::size_t semicolon = message.find(';', from);
    std::string line = message.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
    lines.push_back(line.substr(0, std::min(line.size(), kMaxLineWidth)));
    if (semicolon == std::string::npos) break;
    from = semicolon + 1;
  }
  return lines;
}

// The words after "buttons=" (any letter case) as buttons and their bar.
std::vector<Button> MakeButtons(const std::string& options, int& bar_length) {
  std::vector<Button> buttons;
  bar_length = 0;
  std::size_t at = LowerString(options).find("buttons=");
  if (at == std::string::npos) return buttons;
  std::string list = options.substr(at + 8, kMaxButtonList);
  std::size_t pos = 0;
  int tail = MessageBoxes.color_display ? 3 : 2;
  while (static_cast<int>(buttons.size()) < kMaxButtons) {
    pos = list.find_first_not_of(' ', pos);
    if (pos == std::string::npos) break;
    std::size_t end = list.find(' ', pos);
    std::string word = list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end;
    int length = 1 + static_cast<int>(word.size()) + tail;
    // A bar wider than the box's text area would push the frame off the screen.
    if (bar_length + length > kMaxBarWidth) break;
    buttons.push_back(Button{bar_length + 1, length, " " + word + " ", UpperChar(static_cast<uint8_t>(word[0]))});
    bar_length += length;
    if (pos == std::string::npos) break;
  }
  return buttons;
}

// Makes an attribute the standard one through the console's colour setters.
void SetStandard(uint8_t attr) {
  int std_fg, std_bg, enh_fg, enh_bg;
  GetColors(std_fg, std_bg, enh_fg, enh_bg);
  int fg = (attr & 0x0F) + ((attr & 0x80) != 0 ? 16 : 0);
  SetColors(fg, (attr >> 4) & 7, enh_fg, enh_bg & 7);
}

// A line with colour codes, one character at a time; codes take no column.
void SayCoded(int col, int row, const std::string& line) {
  int pushed = 0;
  for (char c : line) {
    uint8_t attr = StandardAttr();
    switch (c) {
      case kPopLineColors:
        for (; pushed > 0; --pushed) PopColors();
        continue;
      case kBright:
        PushColors(), ++pushed;
        SetStandard(static_cast<uint8_t>(attr | 0x08));
        continue;
      case kNormal:
        // The foreground modulo 8; the background, taken modulo 8, no
        // longer blinks.
        PushColors(), ++pushed;
        SetStandard(static_cast<uint8_t>(attr & 0x77));
        continue;
      case kSelected:
        // The selected-field attribute's halves as foreground and
        // background; a background of 8 to 15 is taken modulo 8.
        PushColors(), ++pushed;
        SetStandard(static_cast<uint8_t>(SelectedAttr() & 0x7F));
        continue;
      case kBlink:
        PushColors(), ++pushed;
        SetStandard(static_cast<uint8_t>(attr | 0x80));
        continue;
      case kReverse:
        PushColors(), ++pushed;
        SetStandard(static_cast<uint8_t>((attr & 0x80) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07)));
        continue;
      default:
        SayAt(col++, row, std::string(1, c));
    }
  }
  // Codes left open at the end of the line are closed here, so that the
  // colour stack stays balanced.
  for (; pushed > 0; --pushed) PopColors();
}

// The buttons' row and first column.
struct ButtonBar {
  std::vector<Button>* buttons;
  int col;
  int row;
};

// A button as first drawn, selected (with its shadow on a colour display),
// or no longer selected (its shadow blanked).
enum class Look { kPlain, kChosen, kDeselected };

void DrawButton(const ButtonBar& bar, int index, Look look) {
  const Button& b = (*bar.buttons)[static_cast<std::size_t>(index)];
  int col = bar.col + b.start - 1;
  int width = static_cast<int>(b.text.size());
  bool selected = look == Look::kChosen;
  PushColors();
  if (selected)
    SetColors(box.colors.selected_fg, box.colors.selected_bg, 0, 0);
  else
    SetColors(box.colors.button_fg, box.colors.button_bg, 0, 0);
  SayAt(col, bar.row, b.text);
  if (MessageBoxes.color_display && look != Look::kPlain) {
    SetColors(0, box.colors.text_bg, 0, 0);
    SayAt(col + width, bar.row, std::string(1, static_cast<char>(selected ? kShadowRight : ' ')));
    SayAt(col + 1, bar.row + 1, core::Replicate(width, selected ? kShadowBelow : ' '));
  }
  PopColors();
}

// Hot key of the button whose region has this event code, or 0.
uint8_t HotKeyOfRegion(const ButtonBar& bar, int16_t code) {
  int index = -code - 1;
  if (code >= 0 || index >= static_cast<int>(bar.buttons->size())) return 0;
  return (*bar.buttons)[static_cast<std::size_t>(index)].hot_key;
}

uint8_t ButtonDialogue(const ButtonBar& bar, const TimeOut& time_out) {
  bool cursor_was_visible = CursorVisible();
  CursorOff();
  ActivateMouse();
  const std::string hot_keys = [&] {
    std::string s;
    for (const Button& b : *bar.buttons) s += static_cast<char>(b.hot_key);
    return s;
  }();
  int count = static_cast<int>(bar.buttons->size());
  int selected = 0;  // from 0
  DrawButton(bar, 0, Look::kChosen);
  uint8_t answer = 0;
  for (bool done = false; !done;) {
    while (!EventWaiting()) {
      if (time_out.Expired()) {
        answer = keys::kEsc;
        done = true;
        break;
      }
      platform::Idle();
    }
    if (done) break;
    EventRecord event;
    WaitEvent(event);
    int next = selected;
    if (event.IsKey()) {
      uint8_t scan = event.ScanCode(), ascii = event.Ascii();
      if (scan == keys::kRight || ascii == keys::kTab || ascii == keys::kSpace) {
        next = (selected + 1) % count;
      } else if (scan == keys::kLeft || scan == keys::kShiftTab) {
        next = (selected + count - 1) % count;
      } else if (ascii == keys::kEnter) {
        answer = (*bar.buttons)[static_cast<std::size_t>(selected)].hot_key;
        done = true;
      } else if (ascii == keys::kEsc) {
        answer = keys::kEsc;
        done = true;
      } else if (ascii != 0 && hot_keys.find(static_cast<char>(UpperChar(ascii))) != std::string::npos) {
        answer = UpperChar(ascii);
        done = true;
      }
    } else if (event.IsMouse()) {
      uint8_t hot_key = HotKeyOfRegion(bar, event.code);
      if (hot_key != 0 && event.bits == kLeftReleased) {
        answer = hot_key;
        done = true;
      } else if (event.code == kBoxRegion) {
        answer = keys::kEsc;
        done = true;
      } else if (hot_key != 0 && (event.bits & kLeftDown) != 0) {
        next = -event.code - 1;
      }
    }
    if (!done && next != selected) {
      DrawButton(bar, selected, Look::kDeselected);
      selected = next;
      DrawButton(bar, selected, Look::kChosen);
    }
  }
  DeactivateMouse();
  if (cursor_was_visible) CursorOn();
  return answer;
}

// The wait of a box without buttons: any key, or one of the keys named in
// the options; a mouse release in the box counts as a blank.
uint8_t KeyWait(const std::string& options, const TimeOut& time_out, int prompt_col, int prompt_row) {
  bool any_key = options.empty() || IsStyle(options, kPromptFirst, kPromptHighlighted);
  bool moving = IsStyle(options, kPromptMoving, kPromptMoving);
  std::string wanted = UpperString(options);
  std::string prompt = kPrompt;
  uint32_t last_move = platform::Ticks();
  ActivateMouse();
  uint8_t key = 0;
  for (;;) {
    if (moving) {
      uint32_t now = platform::Ticks();
      if (now - last_move > 2 || now < last_move) {
        // Written as it stands, then turned for the next move.
        SayAt(prompt_col, prompt_row, prompt);
        std::rotate(prompt.begin(), prompt.begin() + 1, prompt.end());
        last_move = now;
      }
    }
    if (!EventWaiting()) {
      if (time_out.Expired()) {
        key = 0;
        break;
      }
      platform::Idle();
      continue;
    }
    EventRecord event;
    WaitEvent(event);
    bool fits = true;  // an extended key whose code would not fit in 8 bits names nothing
    if (event.IsMouse()) {
      if (event.code != kBoxRegion) continue;
      key = keys::kSpace;
    } else if (event.Ascii() != 0) {
      key = event.Ascii();
    } else {
      int code = event.ScanCode() + keys::kExtendedOffset;
      fits = code <= 255;
      key = static_cast<uint8_t>(code);
    }
    if (any_key || time_out.Expired()) break;
    if (fits && wanted.find(static_cast<char>(UpperChar(key))) != std::string::npos) break;
  }
  DeactivateMouse();
  return key;
}

}  // namespace

void InitMessageBox() {
  box = MessageBoxState{};
  MessageBoxes = MessageBoxSettings{};
  MessageBoxes.color_display = platform::VideoMode() != 7;
  ReadCursorShape();
}

void SetMessageTitle(uint8_t top_row, uint8_t style, const std::string& text) {
  box.top_setting = (RowFirst && top_row != kCentreVertically) ? static_cast<uint8_t>(top_row + 1) : top_row;
  box.frame_style = style;
  box.title = text.substr(0, std::min(text.size(), kMaxTitle));
}

void SetMessageColors(int box_fg, int box_bg, int text_fg, int text_bg) {
  box.colors.box_fg = box_fg;
  box.colors.box_bg = box_bg;
  box.colors.text_fg = text_fg;
  box.colors.text_bg = text_bg;
}

void SetButtonColors(int button_fg, int button_bg, int selected_fg, int selected_bg) {
  box.colors.button_fg = button_fg;
  box.colors.button_bg = button_bg;
  box.colors.selected_fg = selected_fg;
  box.colors.selected_bg = selected_bg;
}

const MessageColors& CurrentMessageColors() { return box.colors; }

int OpenMessageBoxes() { return static_cast<int>(box.open_boxes.size()); }

uint8_t MessageBox(const std::string& message_text, const std::string& options) {
  // The box left open is taken off by its own window stack entry: a window
  // the caller pushed since stays the caller's.
  if (!MessageBoxes.stack_boxes && !box.open_boxes.empty()) {
    PopWindowEntry(box.open_boxes.back());
    box.open_boxes.pop_back();
  }

  std::string message = core::Cut(message_text);
  bool centred = false;
  TimeOut time_out;
  TakeKeywords(message, centred, time_out);
  if (message.empty()) return 0;

  int bar_length = 0;
  std::vector<Button> buttons = MakeButtons(options, bar_length);
  bool has_buttons = !buttons.empty();

  const bool row_first = SetRowFirst(false);

  // A box never grows taller than the screen: lines that do not fit are
  // left out.
  int rows = ScreenRows();
  std::vector<std::string> lines = SplitLines(message);
  std::size_t room = static_cast<std::size_t>(rows - 2 - (has_buttons ? 3 : 0));
  if (lines.size() > room) lines.resize(room);
  int line_count = static_cast<int>(lines.size());
  bool centre_lines = centred || line_count == 1;

  int width = bar_length;
  for (const std::string& line : lines) width = std::max(width, DisplayLength(line));
  if (IsStyle(options, kPromptFirst, kPromptHighlighted)) width = std::max(width, kPromptWidth);

  int left = (76 - width) / 2 + 3;
  int height = line_count + (has_buttons ? 3 : 0);
  int top = box.top_setting == kCentreVertically ? (rows - height - 2) / 2 : box.top_setting;
  top = std::max(top, 1);
  int bottom = top + height + 1;
  if (bottom > rows) {
    bottom = rows;
    top = bottom - height - 1;
  }

  PushColors();
  SetColors(box.colors.box_fg, box.colors.box_bg, 0, 0);
  // Every push gets a new number: the same top entry after it means
  // nothing was pushed.
  const unsigned below = TopWindowEntry();
  PushWindow(left - 2, top, std::min(left + width + 3, platform::kColumns), std::min(bottom + 1, rows));
  const unsigned window_entry = TopWindowEntry();
  if (window_entry == below) {
    // No memory for the cells under the box (reported, with trapping off):
    // a box that could not be taken off again is not drawn at all.
    PopColors();
    SetRowFirst(row_first);
    return 0;
  }
  DrawBox(left - 2, top, left + width + 1, bottom, box.frame_style, box.title);
  PushMouse();
  bool display_only = options.size() == 1 && (options[0] == kStayWithCursor || options[0] == kStayHidden);
  if (!has_buttons && !display_only) AddMouseRegion(left - 2, top, left + width + 1, bottom, kBoxRegion, kAnyRelease);

  int cursor_row, cursor_col;
  platform::GetCursorPos(cursor_row, cursor_col);
  ReadCursorShape();
  CursorOff();
  int win_left, win_top, win_right, win_bottom;
  platform::GetConsoleWindow(win_left, win_top, win_right, win_bottom);
  platform::SetConsoleWindow(1, 1, platform::kColumns, rows);

  for (int row = top + 1; row < bottom; ++row)
    PaintAttr(left - 1, row, width + 2, box.colors.text_fg, box.colors.text_bg);
  SetColors(box.colors.text_fg, box.colors.text_bg, 0, 0);

  for (int i = 0; i < line_count; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    int col = centre_lines ? left + (width - DisplayLength(line)) / 2 : left;
    if (line.find('\0') != std::string::npos)
      SayCoded(col, top + 1 + i, line);
    else
      SayAt(col, top + 1 + i, line);
  }

  ButtonBar bar{&buttons, centre_lines ? left + (width - bar_length) / 2 : left, top + line_count + 2};
  if (has_buttons) {
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
      DrawButton(bar, i, Look::kPlain);
      const Button& b = buttons[static_cast<std::size_t>(i)];
      int col = bar.col + b.start - 1;
      // The region ends two columns before the button's columns of the bar
      // do: on the blank after the word on a colour display, on the word's
      // last letter otherwise.
      AddMouseRegion(col, bar.row, col + b.bar_length - 3, bar.row, static_cast<int16_t>(-(i + 1)),
                     kLeftDown | kLeftReleased);
    }
    AddMouseRegion(left - 2, top, left + width + 1, bottom, kBoxRegion, kRightReleased);
  }

  if (display_only) {
    platform::SetConsoleWindow(win_left, win_top, win_right, win_bottom);
    platform::SetCursorPos(cursor_row, cursor_col);
    if (options[0] == kStayWithCursor) RestoreCursorShape();
    PopColors();
    SetRowFirst(row_first);
    box.open_boxes.push_back(window_entry);
    PopMouse();
    return 0;
  }

  if (time_out.on) time_out.start = platform::Ticks();

  int prompt_col = left + (width - kPromptWidth) / 2;
  if (IsStyle(options, kPromptFirst, kPromptHighlighted)) {
    SayAt(prompt_col, bottom, kPrompt);
    if (options[0] == kPromptHighlighted) {
      // The box colours on a bright (or blinking) background: the attribute
      // byte itself, which PaintAttr would take modulo 8.
      int bg = box.colors.box_bg % 16 < 8 ? box.colors.box_bg % 16 + 8 : box.colors.box_bg % 16;
      PutAttr(kPromptWidth, bottom, prompt_col, Attr(box.colors.box_fg, bg));
    }
  }

  uint8_t key = has_buttons ? ButtonDialogue(bar, time_out) : KeyWait(options, time_out, prompt_col, bottom);

  platform::SetConsoleWindow(win_left, win_top, win_right, win_bottom);
  uint8_t result = UpperChar(key);
  RestoreCursorShape();
  platform::SetCursorPos(cursor_row, cursor_col);
  PopColors();
  PopWindowEntry(window_entry);
  PopMouse();
  SetRowFirst(row_first);
  return result;
}

}  // namespace ui
