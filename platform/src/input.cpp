// The key queue, the wait for input and the mouse driver's state.
#include <algorithm>
#include <deque>

#include "backend.h"
#include "platform/platform.h"

namespace platform {
namespace detail {

volatile std::sig_atomic_t pending_signal = 0;

namespace {

uint8_t shift_flags = 0;

struct MouseReport {
  uint16_t mask, buttons;
  int x, y;
};

// Input as the terminal sent it: key bytes, and mouse reports waiting for
// the handler. The handler keeps only the last report until the program
// processes it, so it gets one report per poll of the keyboard (a press and
// a release read together stay two events), and the keys behind a report
// wait until the poll after the one that handed it over: a click and the key
// typed after it reach the program in that order.
struct Input {
  bool mouse;
  uint8_t byte;
  MouseReport report;
};
std::deque<Input> input;

struct MouseDriver {
  int buttons = 0;  // 0: no driver answered
  int x = 0, y = 0;
  uint16_t button_state = 0;
  int min_y = 0, max_y = (kRows - 1) * 8;
  int show_level = -1;
  uint16_t handler_mask = 0;
  MouseHandler handler = nullptr;
} mouse;

void TakeReport(const MouseReport& r) {
  mouse.x = r.x;
  mouse.y = r.y;
  mouse.button_state = r.buttons & 0x00FF;  // without a wheel report's notches
  if (mouse.handler != nullptr && (r.mask & mouse.handler_mask) != 0)
    mouse.handler(r.mask, r.buttons, r.x, r.y);
}

// Reads what input there is (timeout 0) or waits for some; nothing is read
// while earlier input is still waiting.
void Pump(int timeout_ms) {
  if (input.empty()) Active().pump(timeout_ms);
  EndOnPendingSignal();
}

}  // namespace

void QueueKeyByte(uint8_t byte) { input.push_back(Input{false, byte, {}}); }
void ClearKeyQueue() { input.clear(); }
void SetShiftFlags(uint8_t flags) { shift_flags = flags; }

void DeliverMouseReport(uint16_t mask, uint16_t buttons, int x, int y) {
  MouseReport r{mask, buttons, std::clamp(x, 0, (kColumns - 1) * 8), std::clamp(y, mouse.min_y, mouse.max_y)};
  // Without a handler there is nobody to keep pace with: the position and
  // buttons are simply current.
  if (mouse.handler == nullptr) {
    TakeReport(r);
  } else {
    input.push_back(Input{true, 0, r});
  }
}

void ResetMouseDriver() {
  bool was_reporting = mouse.handler != nullptr;
  mouse = MouseDriver{};
  std::erase_if(input, [](const Input& in) { return in.mouse; });
  if (was_reporting) Active().mouse_reporting(false);
}

}  // namespace detail

using detail::mouse;

bool KeyPressed() {
  auto& input = detail::input;
  if (input.empty()) detail::Pump(0);
  if (!input.empty() && input.front().mouse) {
    // This poll is the report's; the keys behind it come at the next one.
    detail::MouseReport report = input.front().report;
    input.pop_front();
    detail::TakeReport(report);
    return false;
  }
  return !input.empty();
}

uint8_t ReadKey() {
  while (!KeyPressed()) Idle();
  uint8_t byte = detail::input.front().byte;
  detail::input.pop_front();
  return byte;
}

void FlushKeys() {
  auto& input = detail::input;
  auto is_key = [](const detail::Input& in) { return !in.mouse; };
  std::erase_if(input, is_key);
  // Read what else has come, as long as nothing waits in front of it.
  while (input.empty()) {
    detail::Pump(0);
    if (input.empty()) return;
    std::erase_if(input, is_key);
  }
}

uint8_t ShiftState() { return detail::shift_flags; }

void Idle() {
  detail::Active().show();
  detail::EndOnPendingSignal();
  if (detail::input.empty()) detail::Pump(55);
}

int MouseReset() {
  detail::ResetMouseDriver();
  mouse.buttons = detail::Active().mouse_reset();
  return mouse.buttons;
}

void MouseShowPointer() { mouse.show_level = std::min(mouse.show_level + 1, 0); }
void MouseHidePointer() { --mouse.show_level; }

void MouseRead(int& x, int& y, uint16_t& buttons) {
  x = mouse.x;
  y = mouse.y;
  buttons = mouse.button_state;
}

void MouseMove(int x, int y) {
  mouse.x = std::clamp(x, 0, (kColumns - 1) * 8);
  mouse.y = std::clamp(y, mouse.min_y, mouse.max_y);
}

void MouseSetVerticalRange(int min_y, int max_y) {
  if (min_y > max_y) std::swap(min_y, max_y);
  mouse.min_y = min_y;
  mouse.max_y = max_y;
  mouse.y = std::clamp(mouse.y, min_y, max_y);
}

void MouseSetHandler(uint16_t mask, MouseHandler handler) {
  bool was_on = mouse.handler != nullptr && mouse.handler_mask != 0;
  mouse.handler_mask = handler != nullptr ? mask : 0;
  mouse.handler = handler;
  bool on = mouse.handler != nullptr && mouse.handler_mask != 0;
  if (on != was_on) detail::Active().mouse_reporting(on);
}

}  // namespace platform
