// What the common platform code (cell array, console output, key queue,
// mouse driver state, clock, exit chain) expects of a backend, and what it
// offers the backends. Private to the platform layer.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace platform::detail {

// Every entry is set: the terminal backend hands out the host's own clock,
// memory and country (host.h), the headless backend its settable ones.
struct Backend {
  // Brings the display up to date with the cell array, cursor position and
  // shape (only what changed).
  void (*show)();
  // Reads input for at most timeout_ms (0: only what is already there),
  // handing key bytes to QueueKeyByte and mouse reports to
  // DeliverMouseReport.
  void (*pump)(int timeout_ms);
  // Restores the terminal and leaves the last picture on it; runs once.
  void (*shutdown)();
  // The mouse driver's reset: number of buttons, 0 when there is none.
  int (*mouse_reset)();
  // Mouse reporting on while an event handler is installed, off otherwise.
  void (*mouse_reporting)(bool on);
  // The clock: timer ticks, a pause, today's date.
  uint32_t (*ticks)();
  void (*delay)(unsigned milliseconds);
  void (*today)(int& year, int& month, int& day);
  // The largest free heap block and the country code.
  std::size_t (*largest_free_block)();
  int (*country_code)();
  // Ends the process after the exit steps and shutdown ran; never returns.
  void (*end)(int status);
};

// Makes b the backend in use (StartTerminal, headless::Start). A backend
// with an entry missing ends the process with a message on standard error.
void Install(const Backend& b);
// The backend in use. A call that needs one before any was started ends the
// process at once with a message on standard error, rather than waiting
// forever for input that cannot come.
const Backend& Active();

// The terminal backend's end: exit() with its handlers, or at once when
// exit() is already running them.
[[noreturn]] void EndProcess(int status);

// Key bytes waiting to be read, in order with the mouse reports among them.
void QueueKeyByte(uint8_t byte);

// A mouse driver report, behind the input that came before it. The poll of
// the keyboard that finds it first makes it the driver's position and
// buttons and calls the installed handler when its mask takes one of the
// conditions; one report a poll, and the keys behind it wait for the next
// poll. Without a handler it is the driver's state at once.
void DeliverMouseReport(uint16_t mask, uint16_t buttons, int x, int y);
void ResetMouseDriver();
// Fresh state of the whole input: no key or report waiting, no shift
// flags, the mouse driver reset.
void ResetInput();

// Shift state reported with the last key or mouse report.
void SetShiftFlags(uint8_t flags);

// Set by the termination signals' handler. Every wait for input, every
// screen update and every way out notice it: the program ends the ordinary
// way with status 128 + the signal.
extern volatile std::sig_atomic_t pending_signal;
// Ends the program so when a termination signal is pending.
void EndOnPendingSignal();
// Set by Exit when a termination signal decides the status, before the
// backend's shutdown: the last picture then stays with the cursor on a fresh
// line below it rather than where the program left it.
extern bool ended_by_signal;

// Fresh state of the common parts (cell array blank in attribute 7, cursor
// home, whole-screen window, console attribute 7, cursor shape 6-7).
void ResetConsole();
void ResetExitChain();
// Runs the chained end-of-program steps if they have not run yet.
void RunExitSteps();
// The same from an atexit handler, for a program that calls exit() itself:
// an Exit from one of the steps, or a pending termination signal, then ends
// the process at once.
void RunExitStepsAtExit();

}  // namespace platform::detail
