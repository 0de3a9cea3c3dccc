// The terminfo services of the terminal backend, kept apart because the
// terminfo header defines every capability name as a macro.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <string>

#include "terminal.h"

namespace platform::detail {
namespace {

std::string* target = nullptr;

int AppendByte(int ch) {
  target->push_back(static_cast<char>(ch));
  return ch;
}

const char* StringCapability(const char* name) {
  char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

void AppendString(std::string& out, const char* value) {
  if (value == nullptr) return;
  target = &out;
  tputs(value, 1, AppendByte);
  target = nullptr;
}

}  // namespace

std::string TerminalTypeProblem(const char* term) {
  if (term == nullptr || *term == '\0') return "the terminal type is not set (TERM)";
  std::string name = std::string("\"") + term + "\"";
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK)
    return error == -1 ? "no terminal descriptions found for terminal type " + name
                       : "unknown terminal type " + name;
  bool addressable = StringCapability("cup") != nullptr;
  del_curterm(cur_term);
  if (!addressable) return "terminal type " + name + " cannot address the cursor";
  return std::string();
}

bool HasTerminfo(const char* capability) { return StringCapability(capability) != nullptr; }

bool TerminfoFlag(const char* capability) { return tigetflag(capability) > 0; }

int TerminfoNumber(const char* capability) {
  int value = tigetnum(capability);
  return value < 0 ? -1 : value;
}

std::string Terminfo(const char* capability) {
  std::string out;
  AppendTerminfo(out, capability);
  return out;
}

void AppendTerminfo(std::string& out, const char* capability) {
  AppendString(out, StringCapability(capability));
}

void AppendTerminfo(std::string& out, const char* capability, int p1) {
  const char* value = StringCapability(capability);
  if (value != nullptr) AppendString(out, tiparm(value, p1));
}

void AppendTerminfo(std::string& out, const char* capability, int p1, int p2) {
  const char* value = StringCapability(capability);
  if (value != nullptr) AppendString(out, tiparm(value, p1, p2));
}

}  // namespace platform::detail
