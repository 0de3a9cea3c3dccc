// The key queue, the wait for input and the mouse driver's state.
#include <algorithm>
#include <deque>

#include "backend.h"
#include "platform/platform.h"

namespace platform {
namespace detail {

volatile std::sig_atomic_t pending_signal = 0;

namespace {

std::deque<uint8_t> key_queue;
uint8_t shift_flags = 0;

// Mouse reports wait here for the handler. The handler keeps only the last
// report until the program processes it, so it gets one report per poll of
// the keyboard: a press and a release read together stay two events.
struct MouseReport {
  uint16_t mask, buttons;
  int x, y;
};
std::deque<MouseReport> mouse_reports;

struct MouseDriver {
  int buttons = 0;  // 0: no driver answered
  int x = 0, y = 0;
  uint16_t button_state = 0;
  int min_y = 0, max_y = (kRows - 1) * 8;
  int show_level = -1;
  uint16_t handler_mask = 0;
  MouseHandler handler = nullptr;
} mouse;

// A termination signal ends the program the ordinary way, from the wait.
void CheckSignal() {
  if (pending_signal != 0) {
    int sig = pending_signal;
    pending_signal = 0;
    Exit(128 + sig);
  }
}

void HandOverMouseReport() {
  MouseReport r = mouse_reports.front();
  mouse_reports.pop_front();
  mouse.x = r.x;
  mouse.y = r.y;
  mouse.button_state = r.buttons;
  if (mouse.handler != nullptr && (r.mask & mouse.handler_mask) != 0)
    mouse.handler(r.mask, r.buttons, r.x, r.y);
}

// A poll (timeout 0) reads what input there is and hands the handler the
// next mouse report; a wait returns at once while a report is due.
void Pump(int timeout_ms) {
  if (mouse_reports.empty()) Active().pump(timeout_ms);
  if (timeout_ms == 0 && !mouse_reports.empty()) HandOverMouseReport();
  CheckSignal();
}

}  // namespace

void QueueKeyByte(uint8_t byte) { key_queue.push_back(byte); }
void ClearKeyQueue() { key_queue.clear(); }
bool KeyQueueEmpty() { return key_queue.empty(); }
void SetShiftFlags(uint8_t flags) { shift_flags = flags; }

void DeliverMouseReport(uint16_t mask, uint16_t buttons, int x, int y) {
  mouse_reports.push_back(MouseReport{mask, buttons, std::clamp(x, 0, (kColumns - 1) * 8),
                                      std::clamp(y, mouse.min_y, mouse.max_y)});
  // Without a handler there is nobody to keep pace with: the position and
  // buttons are simply current.
  if (mouse.handler == nullptr) HandOverMouseReport();
}

void ResetMouseDriver() {
  bool was_reporting = mouse.handler != nullptr;
  mouse = MouseDriver{};
  mouse_reports.clear();
  if (was_reporting) Active().mouse_reporting(false);
}

}  // namespace detail

using detail::mouse;

bool KeyPressed() {
  if (detail::key_queue.empty()) detail::Pump(0);
  return !detail::key_queue.empty();
}

uint8_t ReadKey() {
  while (!KeyPressed()) Idle();
  uint8_t byte = detail::key_queue.front();
  detail::key_queue.pop_front();
  return byte;
}

uint8_t ShiftState() { return detail::shift_flags; }

void Idle() {
  detail::Active().show();
  if (detail::key_queue.empty()) {
    detail::Pump(55);
  } else {
    detail::CheckSignal();
  }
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
