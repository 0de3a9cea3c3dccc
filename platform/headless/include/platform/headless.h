// The headless console for tests: the same cell array in memory, a scripted
// input queue, a clock that moves only when the program waits, settable
// free memory and country, and readers of the screen for assertions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::headless {

// Thrown by platform::Exit on the headless backend, after the chained
// end-of-program steps ran: the test catches it where the program would end.
struct ProgramEnded {
  int status;
};

// Thrown when the program waits for input and the script holds no more and
// a long time (simulated) went by.
struct InputExhausted {};

// Starts (or restarts) the headless backend with fresh state: every cell a
// blank in attribute 7, cursor at the top left, window the whole screen,
// date 2026-01-15, ticks 0, plenty of free memory, country 1, no mouse,
// empty script, no exit steps.
void Start();

// ---- Script ----------------------------------------------------------------
void PushKey(uint8_t ascii);                // one ordinary key
void PushKeys(const std::string& ascii);    // several ordinary keys
void PushExtendedKey(uint8_t scan);         // 0 followed by the scan code
void PushWait(uint32_t ticks);              // the clock moves on before the next item
// Calls back when the program next looks for input, before the items after
// it: a test reads the screen while a dialogue waits.
void PushCall(void (*call)());
// A mouse driver report, delivered to the installed handler (if its mask
// takes the condition) when the script reaches it.
void PushMouseReport(uint16_t mask, uint16_t buttons, int x, int y);
// The items pushed between these two arrive together, as the bytes of one
// read from the terminal do: keys and mouse reports in the order pushed. A
// wait ends the read.
void BeginRead();
void EndRead();
std::size_t ScriptLeft();                   // items not yet delivered
void SetShiftState(uint8_t flags);

// ---- Clock, memory, operating system ---------------------------------------
void SetDate(int year, int month, int day);
void SetTicks(uint32_t ticks);  // any tick of the day (taken modulo kTicksPerDay)
void SetLargestFreeBlock(std::size_t bytes);
void SetCountryCode(int code);
void SetMouseButtons(int buttons);  // 0: no mouse driver
// Called at every pause, with the screen as the terminal would show it
// then; the clock moves on afterwards. nullptr: none (as after Start).
using DelayObserver = void (*)(unsigned milliseconds);
void OnDelay(DelayObserver observer);

// ---- File system faults ----------------------------------------------------
// Every call the file system makes to the host (open, read, write, seek,
// sync, close, stat, directory reads, mkdir, unlink, rename, getcwd, ...) is
// counted. FailFileCall(n, err) puts a fault on the n-th such call from now
// on (counted from 1), only that one; n = 0 puts it on none:
// - an errno (EIO, ENOSPC, ...): the call fails with it. EINTR interrupts
//   it: the call is made again, as the next call, and the outcome is that
//   of a run without the fault (a close is not made again: it has closed
//   the descriptor all the same);
// - kFaultShort: a read or write (at the file position or at an offset)
//   moves half the bytes asked for, at least 1; other calls are made as
//   usual;
// - kFaultKill: the process is killed (SIGKILL) before the call is made,
//   for crash tests in a child process.
// FileCallsMade counts the calls since the last FailFileCall, so that a test
// can count the calls of a scenario and then put the fault on each in turn.
// Start leaves both alone.
constexpr int kFaultShort = -1;
constexpr int kFaultKill = -2;
void FailFileCall(int64_t n, int err);
int64_t FileCallsMade();

// ---- Screen readers ----------------------------------------------------------
// Rows and columns from 1. Text is the code-page-437 bytes of the row.
std::string RowText(int row);
std::vector<uint8_t> RowAttrs(int row);
Cell CellAt(int col, int row);
int CursorCol();  // from 1
int CursorRow();  // from 1
bool CursorHidden();

}  // namespace platform::headless
