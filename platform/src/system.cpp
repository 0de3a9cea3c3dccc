// Clock, memory, country, environment and the end of the program, and the
// backend in use.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "backend.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Telephone codes of locale territories (ISO 3166 alpha-2).
struct Territory {
  char code[3];
  int phone;
};
constexpr Territory kTerritories[] = {
    {"US", 1},   {"CA", 1},   {"RU", 7},   {"KZ", 7},   {"EG", 20},  {"ZA", 27},  {"GR", 30},
    {"NL", 31},  {"BE", 32},  {"FR", 33},  {"ES", 34},  {"HU", 36},  {"IT", 39},  {"RO", 40},
    {"CH", 41},  {"AT", 43},  {"GB", 44},  {"DK", 45},  {"SE", 46},  {"NO", 47},  {"PL", 48},
    {"DE", 49},  {"PE", 51},  {"MX", 52},  {"CU", 53},  {"AR", 54},  {"BR", 55},  {"CL", 56},
    {"CO", 57},  {"VE", 58},  {"MY", 60},  {"AU", 61},  {"ID", 62},  {"PH", 63},  {"NZ", 64},
    {"SG", 65},  {"TH", 66},  {"JP", 81},  {"KR", 82},  {"VN", 84},  {"CN", 86},  {"TR", 90},
    {"IN", 91},  {"PK", 92},  {"AF", 93},  {"LK", 94},  {"IR", 98},  {"MA", 212}, {"DZ", 213},
    {"TN", 216}, {"NG", 234}, {"KE", 254}, {"PT", 351}, {"LU", 352}, {"IE", 353}, {"IS", 354},
    {"AL", 355}, {"MT", 356}, {"CY", 357}, {"FI", 358}, {"BG", 359}, {"LT", 370}, {"LV", 371},
    {"EE", 372}, {"BY", 375}, {"UA", 380}, {"RS", 381}, {"HR", 385}, {"SI", 386}, {"BA", 387},
    {"MK", 389}, {"CZ", 420}, {"SK", 421}, {"HK", 852}, {"TW", 886}, {"LB", 961}, {"JO", 962},
    {"SY", 963}, {"IQ", 964}, {"KW", 965}, {"SA", 966}, {"AE", 971}, {"IL", 972}, {"QA", 974},
};

// The chained end-of-program steps, newest last, and whether they ran.
struct ExitChain {
  std::vector<ExitStep> steps;
  bool ran = false;
};

// The backend in use and the end of the program.
struct SystemState {
  const detail::Backend* backend = nullptr;
  ExitChain exit_chain;
  bool inside_exit = false;  // the steps run from an atexit handler
};

// Never destroyed: the steps may still run from an atexit handler after the
// program's static objects are gone.
SystemState& State() {
  static auto* state = new SystemState;
  return *state;
}

}  // namespace

void Today(int& year, int& month, int& day) { detail::Active().today(year, month, day); }

uint32_t Ticks() { return detail::Active().ticks(); }

void Delay(unsigned milliseconds) {
  const detail::Backend& b = detail::Active();
  b.show();
  detail::EndOnPendingSignal();
  b.delay(milliseconds);
  detail::EndOnPendingSignal();  // the pause ends early for a signal
}

void Sound(unsigned) {}
void NoSound() {}

std::size_t LargestFreeBlock() { return detail::Active().largest_free_block(); }

int CountryFromLocale(const std::string& locale) {
  // language[_TERRITORY][.codeset][@modifier]
  std::size_t underscore = locale.find('_');
  if (underscore == std::string::npos || locale.size() < underscore + 3) return 0;
  std::string language = locale.substr(0, underscore);
  std::string territory = locale.substr(underscore + 1, 2);
  for (char& c : territory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (territory == "CA" && language == "fr") return 2;  // French-speaking Canada
  for (const Territory& t : kTerritories)
    if (territory == t.code) return t.phone;
  return 0;
}

int CountryCode() { return detail::Active().country_code(); }

bool GetEnv(const std::string& name, std::string& value) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return false;
  value = v;
  return true;
}

void ChainExitStep(ExitStep step) { State().exit_chain.steps.push_back(step); }

void Exit(int status) {
  const detail::Backend& b = detail::Active();
  // A termination signal that came while the program never waited decides
  // the status; taken before the steps run, so that a step that waits does
  // not end the program in the middle of them.
  bool by_signal = false;
  if (int sig = detail::pending_signal; sig != 0) {
    detail::pending_signal = 0;
    status = 128 + sig;
    by_signal = true;
  }
  detail::RunExitSteps();
  if (int sig = detail::pending_signal; sig != 0) {  // one during the steps
    status = 128 + sig;
    by_signal = true;
  }
  detail::ended_by_signal = by_signal;
  b.shutdown();
  b.end(status);
  std::abort();  // an end entry returned
}

namespace detail {

bool ended_by_signal = false;

namespace {
[[noreturn]] void Refuse(const char* message) {
  std::fprintf(stderr, "rqcfg: %s\n", message);
  std::_Exit(70);
}
}  // namespace

void Install(const Backend& b) {
  if (b.show == nullptr || b.pump == nullptr || b.shutdown == nullptr || b.mouse_reset == nullptr ||
      b.mouse_reporting == nullptr || b.ticks == nullptr || b.delay == nullptr || b.today == nullptr ||
      b.largest_free_block == nullptr || b.country_code == nullptr || b.end == nullptr)
    Refuse("a platform backend with an entry missing");
  State().backend = &b;
}

const Backend& Active() {
  const Backend* backend = State().backend;
  if (backend == nullptr)
    Refuse("the platform was used before a backend was started "
           "(platform::StartTerminal, or platform::headless::Start in a test)");
  return *backend;
}

void EndProcess(int status) {
  if (State().inside_exit) {  // exit() is already running: it must not be entered again
    std::fflush(nullptr);
    _exit(status);
  }
  std::exit(status);
}

void EndOnPendingSignal() {
  if (pending_signal != 0) Exit(0);  // Exit makes the status 128 + the signal
}

void ResetExitChain() { State().exit_chain = ExitChain{}; }

void RunExitStepsAtExit() {
  State().inside_exit = true;
  EndOnPendingSignal();  // runs the steps itself, then ends with 128 + the signal
  RunExitSteps();
  EndOnPendingSignal();  // a signal that came during the steps
}

void RunExitSteps() {
  ExitChain& chain = State().exit_chain;
  if (chain.ran) return;
  chain.ran = true;
  // Newest first; a step that chains another while running is not run.
  std::vector<ExitStep> steps = chain.steps;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
}

}  // namespace detail
}  // namespace platform
