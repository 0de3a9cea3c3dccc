// The terminal backend's parts: the shell that owns the tty (start-up,
// input, signals, the end) in terminal.cpp, and the drawing of the cell array
// in terminal_screen.cpp. Private to the platform layer.
#pragma once

#include <cstddef>
#include <string>

namespace platform::detail {

// What keeps the terminal type from being driven (unknown, no cursor
// addressing); empty when it can be, and its description is then the one
// the other services read.
std::string TerminalTypeProblem(const char* term);
// The terminal's size as its description was loaded: the window's, or
// LINES and COLUMNS from the environment where they are set.
void TerminalSize(int& rows, int& cols);
// What takes the terminal over for a full screen of that many rows (the
// alternate screen, the whole screen as scrolling region, attributes and
// insert mode off, the margins as described, a cleared screen), and what
// hands it back (the cursor on the last row, the normal screen, the
// keypad's own codes).
std::string TerminalEntry(int rows);
std::string TerminalExit(int rows);
// Whether the running terminal has a string capability.
bool HasTerminfo(const char* capability);
// A boolean capability (false when absent), a numeric one (-1 when absent),
// and a string one without parameters as it is sent (empty when absent).
bool TerminfoFlag(const char* capability);
int TerminfoNumber(const char* capability);
std::string Terminfo(const char* capability);
// A string capability as the description holds it (no padding taken out),
// for the ones that are data rather than output (acsc).
std::string TerminfoText(const char* capability);

// Terminal output built with the terminfo strings of the running terminal,
// appended to a string instead of being written (usable before the screen
// exists and after it ended).
void AppendTerminfo(std::string& out, const char* capability);
void AppendTerminfo(std::string& out, const char* capability, int p1);
void AppendTerminfo(std::string& out, const char* capability, int p1, int p2);

// Writes all of the bytes to the terminal; false when it is gone.
bool WriteTerminal(const std::string& bytes);

// Sets up colours, glyphs and the terminal's capabilities for the terminal
// at its size (TerminalSize), takes the terminal over and clears the screen.
void ScreenStart(bool utf8);
// Brings the terminal up to date with the cell array, the cursor position and
// the cursor shape: only what differs from what the terminal shows, in the
// fewest bytes its capabilities allow. Returns the number of bytes written.
std::size_t ScreenShow();
// After a change of the terminal's size (0 rows or columns: not known, the
// size stays): everything is drawn afresh.
void ScreenResized(int rows, int cols);
// What hands the terminal back (TerminalExit) at its present size.
std::string ScreenHandBack();
// After the program was suspended: the terminal's cursor may show
// whatever, so that the next update sets it.
void ScreenResumed();
// The terminal is smaller than the 80x25 screen (a notice shows instead).
bool ScreenTooSmall();
// Whether the cursor's shape was set (safe to ask in a signal handler), and
// what puts it back as the terminal had it.
bool ScreenShapeChanged();
std::string ScreenShapeReset();
// The last picture for the terminal's normal screen once it is back: the
// cell array's rows and the cursor where the console left it, or, with
// below, at the start of a fresh line under the picture.
std::string ScreenFinalPicture(bool below);

}  // namespace platform::detail
