// The mouse: pointer visibility, click regions, the driver's event handler,
// the mouse stack of the dialogues, and the wait for the next key or click.
#include <algorithm>
#include <forward_list>
#include <utility>

#include "errors/errors.h"
#include "platform/platform.h"
#include "ui/ui.h"
#include "ui_internal.h"

namespace ui {

namespace {

// The driver reports every move, press, release and turn of the wheel.
constexpr uint16_t kAllDriverEvents = 255;
constexpr uint32_t kDoubleClickInterval = 5;  // timer ticks

constexpr uint16_t kLeftButton = 1;
constexpr uint16_t kRightButton = 2;
constexpr uint16_t kMiddleButton = 4;

struct Region {
  int left;
  int top;
  int right;
  int bottom;
  int16_t code;
  uint8_t events;
  uint32_t last_release;  // tick count of the last release in the region
  bool released;          // a release has been seen since the region was added
};

using RegionList = std::forward_list<Region>;  // newest first

struct StackEntry {
  RegionList regions;
  bool active;
  uint16_t previous_mask;
  platform::MouseHandler previous_handler;
};

// What the driver's handler leaves for EventWaiting.
struct DriverReport {
  uint16_t mask = 0;
  uint16_t buttons = 0;
  int x = 0;
  int y = 0;
};

// The module's state, put back whole by InitMouse.
struct MouseState {
  int show_count = -1;
  RegionList regions;
  bool active = false;  // our handler is installed in the driver
  uint16_t previous_mask = 0;
  platform::MouseHandler previous_handler = nullptr;
  std::forward_list<StackEntry> stack;
  uint16_t button_memory = 0;  // buttons down at the last processed report
  // Written by the driver's handler only.
  DriverReport pending_report;
  bool report_waiting = false;
  EventRecord pending_event;  // code 0: none waiting
};
MouseState mouse;

bool MouseOn() { return errors::MouseUse && errors::MousePresent; }

// The driver calls this with each report; a report not yet processed is
// replaced by the next one.
void DriverHandler(uint16_t mask, uint16_t buttons, int x, int y) {
  mouse.pending_report = DriverReport{mask, buttons, x, y};
  mouse.report_waiting = true;
}

uint8_t EventBits(uint16_t buttons, uint16_t previous) {
  uint8_t bits = 0;
  if (buttons & kLeftButton) bits |= kLeftDown;
  else if (previous & kLeftButton) bits |= kLeftReleased;
  if (buttons & kRightButton) bits |= kRightDown;
  else if (previous & kRightButton) bits |= kRightReleased;
  if (buttons & kMiddleButton) bits |= kMiddleDown;
  else if (previous & kMiddleButton) bits |= kMiddleReleased;
  return bits;
}

// The newest region holding the cell that takes every one of the bits.
Region* RegionFor(int col, int row, uint8_t bits) {
  for (Region& region : mouse.regions) {
    if (col < region.left || col > region.right || row < region.top || row > region.bottom) continue;
    if ((bits & ~region.events) == 0) return &region;
  }
  return nullptr;
}

void PostEvent(const Region& region, int col, int row, uint8_t bits) {
  int win_left, win_top, win_right, win_bottom;
  platform::GetConsoleWindow(win_left, win_top, win_right, win_bottom);
  mouse.pending_event = EventRecord{};
  mouse.pending_event.shift = platform::ShiftState();
  mouse.pending_event.kind = kMouseEvent;
  mouse.pending_event.first = static_cast<uint8_t>(col);
  mouse.pending_event.second = static_cast<uint8_t>(row);
  mouse.pending_event.window_col = static_cast<uint8_t>(col - (win_left - 1));
  mouse.pending_event.window_row = static_cast<uint8_t>(row - (win_top - 1));
  mouse.pending_event.bits = bits;
  mouse.pending_event.code = region.code;
}

// A turn of the wheel is neither a press nor a release: the buttons
// remembered stay as they are. The dialogue that takes it moves what is
// under the pointer, so the next release there is a single click.
void ProcessWheel(const DriverReport& report, int col, int row) {
  int notches = platform::WheelNotches(report.buttons);
  if (notches == 0 || !errors::MouseUse) return;
  const Region* region = RegionFor(col, row, kWheelMoved);
  if (region == nullptr) return;
  PostEvent(*region, col, row, kWheelMoved);
  mouse.pending_event.wheel = static_cast<int8_t>(notches);
  for (Region& r : mouse.regions) r.released = false;
}

void ProcessReport(const DriverReport& report) {
  int col = report.x / 8 + 1;
  int row = report.y / 8 + 1;
  if ((report.mask & platform::kMouseWheelMoved) != 0) {
    ProcessWheel(report, col, row);
    return;
  }
  uint8_t bits = EventBits(report.buttons, mouse.button_memory);
  mouse.button_memory = report.buttons;
  if (bits == 0 || !errors::MouseUse) return;

  Region* region = RegionFor(col, row, bits);
  if (region == nullptr) return;
  PostEvent(*region, col, row, bits);

  constexpr uint8_t kDownBits = kLeftDown | kRightDown | kMiddleDown;
  if ((bits & kDownBits) == 0) {
    uint32_t now = platform::Ticks();
    // The first release in a region, and one on the far side of midnight,
    // is a single click.
    mouse.pending_event.double_click = region->released && now >= region->last_release &&
                                       now - region->last_release <= kDoubleClickInterval;
    region->last_release = now;
    region->released = true;
  }
}

// The end-of-program step: the driver keeps no handler of ours.
void ReleaseMouse() {
  DeactivateMouse();
  mouse.regions.clear();
  mouse.stack.clear();
}

}  // namespace

void InitMouse() {
  if (mouse.active) platform::MouseSetHandler(0, nullptr);
  mouse = MouseState{};
  platform::ChainExitStep(ReleaseMouse);
}

void ShowMouse() {
  if (!MouseOn()) return;
  platform::MouseShowPointer();
  mouse.show_count = std::min(mouse.show_count + 1, 0);
}

void HideMouse() {
  if (!MouseOn()) return;
  platform::MouseHidePointer();
  --mouse.show_count;
}

int MouseShowCount() { return mouse.show_count; }

bool MousePointerShown() { return mouse.show_count == 0; }

bool HidePointerForWrite() {
  if (!errors::MousePresent || mouse.show_count != 0) return false;
  platform::MouseHidePointer();
  return true;
}

void ShowPointerAfterWrite(bool hidden) {
  if (hidden) platform::MouseShowPointer();
}

void AddMouseRegion(int left, int top, int right, int bottom, int16_t code, uint8_t events) {
  if (!MouseOn()) return;
  if (platform::LargestFreeBlock() < sizeof(Region)) return;  // left out without a report
  if (RowFirst) {
    FromRowFirst(left, top, left, top);
    FromRowFirst(right, bottom, right, bottom);
  }
  mouse.regions.push_front(Region{left, top, right, bottom, code, events, 0, false});
}

void ActivateMouse() {
  if (!MouseOn() || mouse.active || mouse.regions.empty()) return;
  mouse.pending_event = EventRecord{};
  ShowMouse();
  platform::MouseSetHandler(kAllDriverEvents, DriverHandler);
  mouse.active = true;
}

void DeactivateMouse() {
  if (!errors::MousePresent || !mouse.active) return;
  HideMouse();
  platform::MouseSetHandler(mouse.previous_mask, mouse.previous_handler);
  mouse.regions.clear();
  mouse.active = false;
}

bool MouseActive() { return mouse.active; }

void PushMouse() {
  if (!MouseOn()) return;
  if (platform::LargestFreeBlock() <= sizeof(StackEntry)) {
    errors::RaiseError(217, "Insufficient memory[PushMouse]");
    return;
  }
  mouse.stack.push_front(
      StackEntry{std::move(mouse.regions), mouse.active, mouse.previous_mask, mouse.previous_handler});
  mouse.regions.clear();
  DeactivateMouse();
}

void PopMouse() {
  if (!MouseOn()) return;
  if (mouse.stack.empty()) {
    errors::RaiseError(218, "Empty mouse stack [PopMouse]");
    return;
  }
  DeactivateMouse();
  StackEntry& top = mouse.stack.front();
  mouse.regions = std::move(top.regions);  // frees regions added but never activated
  mouse.previous_mask = top.previous_mask;
  mouse.previous_handler = top.previous_handler;
  bool was_active = top.active;
  mouse.stack.pop_front();
  if (was_active) ActivateMouse();
}

void MousePosition(int& col, int& row) {
  col = 0;
  row = 0;
  if (!MouseOn()) return;
  int x, y;
  uint16_t buttons;
  platform::MouseRead(x, y, buttons);
  col = x / 8 + 1;
  row = y / 8 + 1;
}

void SetMousePosition(int col, int row) {
  if (!MouseOn()) return;
  platform::MouseMove((col - 1) * 8, (row - 1) * 8);
}

namespace {

// Whether the driver has the button down now.
bool ButtonDown(uint16_t button) {
  if (!MouseOn()) return false;
  int x, y;
  uint16_t buttons;
  platform::MouseRead(x, y, buttons);
  return (buttons & button) != 0;
}

}  // namespace

bool LeftButtonDown() { return ButtonDown(kLeftButton); }
bool RightButtonDown() { return ButtonDown(kRightButton); }


bool EventWaiting() {
  if (mouse.report_waiting && errors::MousePresent) {
    DriverReport report = mouse.pending_report;
    mouse.report_waiting = false;
    ProcessReport(report);
  }
  return mouse.pending_event.code != 0 || platform::KeyPressed();
}

void WaitEvent(EventRecord& event) {
  while (!EventWaiting()) platform::Idle();
  if (errors::MousePresent && mouse.pending_event.code != 0) {
    event = mouse.pending_event;
    mouse.pending_event = EventRecord{};
    return;
  }
  event = EventRecord{};
  event.shift = platform::ShiftState();
  event.kind = kKeyEvent;
  uint8_t ch = platform::ReadKey();
  if (ch == 0) {
    event.first = platform::ReadKey();
  } else {
    event.second = ch;
  }
  mouse.pending_event = EventRecord{};
}

}  // namespace ui
