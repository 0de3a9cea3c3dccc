// The terminfo services of the terminal backend, kept apart because the
// terminfo header defines every capability name as a macro. Only the
// terminfo library is used: the screen's output is the backend's own.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "terminal.h"

namespace platform::detail {
namespace {

const char* StringCapability(const char* name) {
  char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// The string as it is sent, without its padding ($<5>, $<2*/>): the delays
// that terminals at a few hundred baud once needed are of no use to any
// terminal this program meets, and as NUL bytes they would only cost time.
void AppendString(std::string& out, const char* value) {
  if (value == nullptr) return;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* q = p + 2;
      while ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/') ++q;
      if (*q == '>' && q > p + 2) {
        p = q;
        continue;
      }
    }
    out.push_back(*p);
  }
}

}  // namespace

std::string TerminalTypeProblem(const char* term) {
  if (term == nullptr || *term == '\0') return "the terminal type is not set (TERM)";
  std::string name = std::string("\"") + term + "\"";
  int error = 0;
  // A description loaded before (tests load several in turn) is let go once
  // another is in its place.
  TERMINAL* previous = cur_term;
  int loaded = setupterm(term, STDOUT_FILENO, &error);
  if (previous != nullptr && previous != cur_term) del_curterm(previous);
  if (loaded != OK)
    return error == -1 ? "no terminal descriptions found for terminal type " + name
                       : "unknown terminal type " + name;
  if (StringCapability("cup") == nullptr) {
    del_curterm(cur_term);
    return "terminal type " + name + " cannot address the cursor";
  }
  return std::string();
}

void TerminalSize(int& rows, int& cols) {
  // As the description was loaded: the window's size, or LINES and COLUMNS
  // from the environment where they are set.
  rows = LINES;
  cols = COLS;
}

bool HasTerminfo(const char* capability) { return StringCapability(capability) != nullptr; }

bool TerminfoFlag(const char* capability) { return tigetflag(capability) > 0; }

int TerminfoNumber(const char* capability) {
  int value = tigetnum(capability);
  return value < 0 ? -1 : value;
}

std::string TerminfoText(const char* capability) {
  const char* value = StringCapability(capability);
  return value == nullptr ? std::string() : std::string(value);
}

std::string Terminfo(const char* capability) {
  std::string out;
  AppendString(out, StringCapability(capability));
  return out;
}

std::string ExpandCapability(const std::string& text, int p1, int p2) {
  std::string out;
  if (text.empty()) return out;
  if (p2 == INT_MIN)
    AppendString(out, tiparm(text.c_str(), p1));
  else
    AppendString(out, tiparm(text.c_str(), p1, p2));
  return out;
}

}  // namespace platform::detail
