// The terminfo services of the terminal backend (terminal_terminfo.cpp):
// the description loaded once and its capabilities read. The backend
// (terminal.cpp) owns the tty; the screen's output (screen_encoder.h) is
// built from what terminal_facts.cpp reads through these. Private to the
// platform layer.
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

// A capability's string (as the description holds it) with one parameter
// (p2 INT_MIN) or two, as it is sent.
std::string ExpandCapability(const std::string& text, int p1, int p2);

}  // namespace platform::detail
