// The key queue, the wait for input and the mouse driver's state.
#include <algorithm>
#include <deque>

#include "backend.h"
#include "platform/platform.h"

namespace platform {
namespace detail {

volatile std::sig_atomic_t pending_signal = 0;

namespace {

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

struct MouseDriver {
  int buttons = 0;  // 0: no driver answered
  int x = 0, y = 0;
  uint16_t button_state = 0;
  int min_y = 0, max_y = (kRows - 1) * 8;
  int show_level = -1;
  uint16_t handler_mask = 0;
  MouseHandler handler = nullptr;
};

// What is waiting to be read, the shift state and the mouse driver.
struct InputState {
  std::deque<Input> queue;
  uint8_t shift_flags = 0;
  MouseDriver mouse;
} input;

void TakeReport(const MouseReport& r) {
  input.mouse.x = r.x;
  input.mouse.y = r.y;
  input.mouse.button_state = r.buttons & 0x00FF;  // without a wheel report's notches
  if (input.mouse.handler != nullptr && (r.mask & input.mouse.handler_mask) != 0)
    input.mouse.handler(r.mask, r.buttons, r.x, r.y);
}

// Reads what input there is (timeout 0) or waits for some; nothing is read
// while earlier input is still waiting.
void Pump(int timeout_ms) {
  if (input.queue.empty()) Active().pump(timeout_ms);
  EndOnPendingSignal();
}

}  // namespace

void QueueKeyByte(uint8_t byte) { input.queue.push_back(Input{false, byte, {}}); }
void SetShiftFlags(uint8_t flags) { input.shift_flags = flags; }

void DeliverMouseReport(uint16_t mask, uint16_t buttons, int x, int y) {
  MouseReport r{mask, buttons, std::clamp(x, 0, (kColumns - 1) * 8),
                std::clamp(y, input.mouse.min_y, input.mouse.max_y)};
  // Without a handler there is nobody to keep pace with: the position and
  // buttons are simply current.
  if (input.mouse.handler == nullptr) {
    TakeReport(r);
  } else {
    input.queue.push_back(Input{true, 0, r});
  }
}

void ResetMouseDriver() {
  bool was_reporting = input.mouse.handler != nullptr;
  input.mouse = MouseDriver{};
  std::erase_if(input.queue, [](const Input& in) { return in.mouse; });
  if (was_reporting) Active().mouse_reporting(false);
}

void ResetInput() {
  ResetMouseDriver();
  input = InputState{};
}

}  // namespace detail

using detail::input;

bool KeyPressed() {
  auto& queue = input.queue;
  if (queue.empty()) detail::Pump(0);
  if (!queue.empty() && queue.front().mouse) {
    // This poll is the report's; the keys behind it come at the next one.
    detail::MouseReport report = queue.front().report;
    queue.pop_front();
    detail::TakeReport(report);
    return false;
  }
  return !queue.empty();
}

uint8_t ReadKey() {
  while (!KeyPressed()) Idle();
  uint8_t byte = input.queue.front().byte;
  input.queue.pop_front();
  return byte;
}

void FlushKeys() {
  auto& queue = input.queue;
  auto is_key = [](const detail::Input& in) { return !in.mouse; };
  std::erase_if(queue, is_key);
  // Read what else has come, as long as nothing waits in front of it.
  while (queue.empty()) {
    detail::Pump(0);
    if (queue.empty()) return;
    std::erase_if(queue, is_key);
  }
}

uint8_t ShiftState() { return input.shift_flags; }

void Idle() {
  detail::Active().show();
  detail::EndOnPendingSignal();
  if (input.queue.empty()) detail::Pump(55);
}

int MouseReset() {
  detail::ResetMouseDriver();
  input.mouse.buttons = detail::Active().mouse_reset();
  return input.mouse.buttons;
}

void MouseShowPointer() { input.mouse.show_level = std::min(input.mouse.show_level + 1, 0); }
void MouseHidePointer() { --input.mouse.show_level; }

void MouseRead(int& x, int& y, uint16_t& buttons) {
  x = input.mouse.x;
  y = input.mouse.y;
  buttons = input.mouse.button_state;
}

void MouseMove(int x, int y) {
  input.mouse.x = std::clamp(x, 0, (kColumns - 1) * 8);
  input.mouse.y = std::clamp(y, input.mouse.min_y, input.mouse.max_y);
}

void MouseSetVerticalRange(int min_y, int max_y) {
  if (min_y > max_y) std::swap(min_y, max_y);
  input.mouse.min_y = min_y;
  input.mouse.max_y = max_y;
  input.mouse.y = std::clamp(input.mouse.y, min_y, max_y);
}

void MouseSetHandler(uint16_t mask, MouseHandler handler) {
  bool was_on = input.mouse.handler != nullptr && input.mouse.handler_mask != 0;
  input.mouse.handler_mask = handler != nullptr ? mask : 0;
  input.mouse.handler = handler;
  bool on = input.mouse.handler != nullptr && input.mouse.handler_mask != 0;
  if (on != was_on) detail::Active().mouse_reporting(on);
}

}  // namespace platform
