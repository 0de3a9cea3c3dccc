// Error reporting: the shared error code and message, the table of standard
// meanings, the fatal-error screen, and the toolkit's first start-up step
// (mouse detection, national conventions, end-of-program step).
#pragma once

#include <cstdint>
#include <string>

namespace errors {

// ---- Error state -------------------------------------------------------------

extern uint16_t ErrorCode;
extern std::string ErrorMessage;  // at most 255 characters
extern bool TrapErrors;           // on throughout this system
extern bool PauseOnError;         // off throughout this system
using Hook = void (*)();
extern Hook FatalErrorHook;       // never set by this system

// Stores code and message (cut at 255); with trapping on runs FatalError.
void RaiseError(uint16_t code, const std::string& message);
// The fatal-error screen, then the end of the program with the code as
// status. Returns at once when ErrorCode is 0 (or after the hook, if set).
void FatalError();
// Returns ErrorMessage and empties it.
std::string TakeErrorMessage();
// ErrorCode back to 0, as every operation does before its work; the
// message stays until it is taken or the next report replaces it.
void ClearError();
// Switches trapping on or off and returns the setting it had, so that an
// operation that looks at failures itself can put it back afterwards.
bool SetTrapping(bool on);

// A report as RaiseError stored it.
struct Report {
  uint16_t code = 0;
  std::string message;
};
// Takes the report out of the error state, leaving ErrorCode 0 and no
// message.
Report TakeReport();
// Stores a report taken before, as RaiseError does with trapping off.
void RestoreReport(const Report& report);
// The standard meaning of a code ("Undefined error" for unknown codes).
std::string StandardMessage(uint16_t code);
// The fatal-error screen's error row: "Error # ", the code right-aligned in
// three columns, and its standard meaning in brackets.
std::string ErrorRow(uint16_t code);
// Runs an operation that looks at its failure itself: from a clear error
// state, with trapping off, put back afterwards. Returns what the operation
// reported, taken out of the error state.
template <class Operation>
Report Untrapped(Operation&& operation) {
  const bool trap = SetTrapping(false);
  ClearError();
  operation();
  SetTrapping(trap);
  return TakeReport();
}

// ---- Core start-up and national conventions ----------------------------------

// Mouse-use switch (on at start) and mouse-present flag (set by InitCore's
// detection when a driver answers); mouse handling is active only while
// both are on.
extern bool MouseUse;
extern bool MousePresent;
extern int MouseButtons;
// The program switches mouse use off while it loads and on again after.
void SetMouseUse(bool on);

// Clears the core's state (error state, mouse flags), chains its
// end-of-program step, detects the mouse, derives the national style from
// the country setting and installs that style's conventions.
void InitCore();

struct NationalConventions {
  uint8_t style = 0;
  uint8_t date_style = 0;
  char decimal_point = '.';
  char thousands_separator = ',';
  char no_letter = 'N';   // what a logical shows for false
  char yes_letter = 'Y';  // and for true
  std::string true_letters = "TY";
  std::string false_letters = " FN";
  std::string accepted_letters = "FNTYfnty";
};

// The style found by InitCore (0-8).
uint8_t DetectedStyle();
// Installs the conventions of a style (outside 0-8, and 1, count as 0).
void SetNationalStyle(uint8_t style);
const NationalConventions& National();

}  // namespace errors
