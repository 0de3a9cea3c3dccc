// The headless backend: the cell array stays in memory, input comes from a
// script, and the clock moves only when the program waits. A library of its
// own, for the tests, the test tools and the fuzz targets.
#include "platform/headless.h"

#include <deque>

#include "backend.h"
#include "file_faults.h"

namespace platform::headless {
namespace {

// The kind decides which of the other fields count: byte for the two key kinds, ticks for kWait,
// mask to y for kMouse, call for kCall. The push functions fill items by position, so the field
// order matters.
struct Item {
  enum Kind { kKey, kExtended, kWait, kMouse, kCall } kind;
  uint8_t byte = 0;
  uint32_t ticks = 0;
  uint16_t mask = 0, buttons = 0;
  int x = 0, y = 0;
  bool joined = false;  // comes in the same read as the item before it
  void (*call)() = nullptr;
};

// An idle program with nothing left to read has waited for input this long.
constexpr unsigned kIdleLimit = 1u << 20;

struct State {
  std::deque<Item> script;
  uint32_t ticks = 0;
  int year = 2026, month = 1, day = 15;
  std::size_t free_block = std::size_t{1} << 30;
  int country = 1;
  int mouse_buttons = 0;
  // Waits made on an empty script since an item was last finished.
  unsigned idle_count = 0;
  DelayObserver on_delay = nullptr;
  bool in_read = false;  // between BeginRead and EndRead
  // False until the first Push after BeginRead, so that item does not join whatever was queued
  // before the read.
  bool read_started = false;
} state;

// With BeginRead, PushKey('a'), PushKey('b'), 'a' gets joined false and 'b' true, so one Pump
// delivers both.
void Push(Item item) {
  item.joined = state.in_read && state.read_started;
  state.read_started = state.in_read;
  state.script.push_back(item);
}

void Deliver(const Item& item) {
  switch (item.kind) {
    case Item::kKey:
      detail::QueueKeyByte(item.byte);
      break;
    case Item::kExtended:
      detail::QueueKeyByte(0);
      detail::QueueKeyByte(item.byte);
      break;
    case Item::kMouse:
      detail::DeliverMouseReport(item.mask, item.buttons, item.x, item.y);
      break;
    case Item::kWait:
    case Item::kCall:
      break;
  }
}

uint32_t TicksNow() { return state.ticks; }

// The count wraps at midnight as the system timer's does.
void Advance(uint32_t ticks) { state.ticks = static_cast<uint32_t>((uint64_t{state.ticks} + ticks) % kTicksPerDay); }

void DelayTicks(unsigned milliseconds) {
  if (state.on_delay != nullptr) state.on_delay(milliseconds);
  // The quotient is in thousandths of a tick, and adding 500 rounds to the nearest tick: 100 ms
  // gives 1820, then 2320 / 1000 = 2 ticks. A delay of 27 ms or less moves nothing.
  Advance(static_cast<uint32_t>((milliseconds * 1193180ull / 65536ull + 500) / 1000));
}

void TodayNow(int& year, int& month, int& day) {
  year = state.year;
  month = state.month;
  day = state.day;
}

// Delivers the next script item, with the items of the same read; a wait
// item lets the clock run first.
void Pump(int timeout_ms) {
  if (state.script.empty()) {
    // A poll (timeout 0) neither moves the clock nor counts as idling; a wait of any length costs
    // one tick.
    if (timeout_ms > 0) {
      Advance(1);
      if (++state.idle_count > kIdleLimit) throw InputExhausted{};
    }
    return;
  }
  Item& item = state.script.front();
  if (item.kind == Item::kCall) {
    // Copied out because pop_front destroys the item. Popping before the call lets the callback
    // push items or pump again without meeting itself.
    void (*call)() = item.call;
    state.script.pop_front();
    state.idle_count = 0;
    call();
    return;
  }
  if (item.kind == Item::kWait) {
    // A poll cannot get past a wait, so the items behind it stay hidden until real waits have used
    // up its ticks.
    if (timeout_ms == 0) return;
    Advance(1);
    if (--item.ticks > 0) return;
    state.script.pop_front();
    state.idle_count = 0;
    return;
  }
  do {
    // Taken off the script before delivery. Joined items are only keys and mouse reports, since
    // waits and calls bypass Push and keep joined false.
    Item next = state.script.front();
    state.script.pop_front();
    Deliver(next);
  } while (!state.script.empty() && state.script.front().joined);
  state.idle_count = 0;
}

[[noreturn]] void End(int status) { throw ProgramEnded{status}; }

// show has nothing to do, as the screen readers below look straight into the cell array.
const detail::Backend kBackend = {
    .show = [] {},
    .pump = Pump,
    .shutdown = [] {},
    .mouse_reset = [] { return state.mouse_buttons; },
    .mouse_reporting = [](bool) {},
    .ticks = TicksNow,
    .delay = DelayTicks,
    .today = TodayNow,
    .largest_free_block = [] { return state.free_block; },
    .country_code = [] { return state.country; },
    .end = End,
};

}  // namespace

void Start() {
  state = State{};
  detail::Install(kBackend);
  detail::ResetConsole();
  detail::ResetExitChain();
  detail::ResetInput();
  // A signal left pending by an earlier test would otherwise end the next one at its first wait.
  detail::pending_signal = 0;
}

void PushKey(uint8_t ascii) { Push(Item{Item::kKey, ascii}); }
// Outside a read each character takes a Pump of its own.
void PushKeys(const std::string& ascii) {
  for (unsigned char c : ascii) PushKey(c);
}
void PushExtendedKey(uint8_t scan) { Push(Item{Item::kExtended, scan}); }
void PushWait(uint32_t ticks) {
  state.in_read = false;
  // A zero wait is not queued, because the countdown in Pump would wrap below 0; it still ends the
  // read.
  if (ticks > 0) state.script.push_back(Item{Item::kWait, 0, ticks});
}
void PushMouseReport(uint16_t mask, uint16_t buttons, int x, int y) {
  Push(Item{Item::kMouse, 0, 0, mask, buttons, x, y});
}
void PushCall(void (*call)()) {
  // A call ends the read just as a wait does, so later items need a new BeginRead to arrive
  // together.
  state.in_read = false;
  Item item{Item::kCall};
  item.call = call;
  state.script.push_back(item);
}
void BeginRead() {
  state.in_read = true;
  state.read_started = false;
}
void EndRead() { state.in_read = false; }
// A wait counts as one item until its last tick has passed.
std::size_t ScriptLeft() { return state.script.size(); }
void SetShiftState(uint8_t flags) { detail::SetShiftFlags(flags); }

void SetDate(int year, int month, int day) {
  state.year = year;
  state.month = month;
  state.day = day;
}
void SetTicks(uint32_t ticks) { state.ticks = ticks % kTicksPerDay; }
void SetLargestFreeBlock(std::size_t bytes) { state.free_block = bytes; }
void SetCountryCode(int code) { state.country = code; }
void SetMouseButtons(int buttons) { state.mouse_buttons = buttons; }
void OnDelay(DelayObserver observer) { state.on_delay = observer; }

// FailFileCall hands err on unchanged, so both sets of codes must agree.
static_assert(kFaultShort == detail::kFaultShort && kFaultKill == detail::kFaultKill);
void FailFileCall(int64_t n, int err) { detail::SetFileFault(n, err); }
int64_t FileCallsMade() { return detail::FileCallCount(); }

std::string RowText(int row) {
  std::string text;
  // A row off the screen gives an empty string, any other exactly 80 bytes.
  if (row < 1 || row > kRows) return text;
  for (int c = 0; c < kColumns; ++c) text += static_cast<char>(TextBuffer()[(row - 1) * kColumns + c].ch);
  return text;
}

std::vector<uint8_t> RowAttrs(int row) {
  std::vector<uint8_t> attrs;
  if (row < 1 || row > kRows) return attrs;
  for (int c = 0; c < kColumns; ++c) attrs.push_back(TextBuffer()[(row - 1) * kColumns + c].attr);
  return attrs;
}

// Expects col 1 to 80 and row 1 to 25: (1, 2) is index 80, (80, 25) index 1999.
Cell CellAt(int col, int row) { return TextBuffer()[(row - 1) * kColumns + col - 1]; }

int CursorCol() {
  int row, col;
  GetCursorPos(row, col);
  // GetCursorPos counts from 0, the readers here from 1.
  return col + 1;
}

int CursorRow() {
  int row, col;
  GetCursorPos(row, col);
  return row + 1;
}

bool CursorHidden() {
  uint8_t start, end;
  GetCursorShape(start, end);
  return (start & 0x20) != 0;
}

}  // namespace platform::headless
