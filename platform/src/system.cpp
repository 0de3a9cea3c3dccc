// Clock, memory, country, environment and the end of the program.
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backend.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr double kTicksPerSecond = 1193180.0 / 65536.0;

uint32_t RealTicks() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
  return static_cast<uint32_t>(seconds * kTicksPerSecond);
}

void RealToday(int& year, int& month, int& day) {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}

void RealDelay(unsigned milliseconds) {
  timespec span{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&span, &span) != 0 && detail::pending_signal == 0) {
  }
}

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

// Never destroyed: the steps may still run from an atexit handler after the
// program's static objects are gone.
std::vector<ExitStep>& ExitSteps() {
  static auto* steps = new std::vector<ExitStep>;
  return *steps;
}
bool exit_steps_ran = false;
bool inside_exit = false;  // the steps run from an atexit handler

}  // namespace

void Today(int& year, int& month, int& day) {
  if (detail::backend != nullptr && detail::backend->today != nullptr)
    detail::backend->today(year, month, day);
  else
    RealToday(year, month, day);
}

uint32_t Ticks() {
  if (detail::backend != nullptr && detail::backend->ticks != nullptr) return detail::backend->ticks();
  return RealTicks();
}

void Delay(unsigned milliseconds) {
  if (detail::backend != nullptr && detail::backend->show != nullptr) detail::backend->show();
  detail::EndOnPendingSignal();
  if (detail::backend != nullptr && detail::backend->delay != nullptr)
    detail::backend->delay(milliseconds);
  else
    RealDelay(milliseconds);
  detail::EndOnPendingSignal();  // the pause ends early for a signal
}

void Sound(unsigned) {}
void NoSound() {}

std::size_t LargestFreeBlock() {
  if (detail::backend != nullptr && detail::backend->largest_free_block != nullptr)
    return detail::backend->largest_free_block();
  return std::size_t{1} << 30;
}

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

int CountryCode() {
  if (detail::backend != nullptr && detail::backend->country_code != nullptr)
    return detail::backend->country_code();
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return CountryFromLocale(value);
  }
  return 0;
}

bool GetEnv(const std::string& name, std::string& value) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return false;
  value = v;
  return true;
}

void ChainExitStep(ExitStep step) { ExitSteps().push_back(step); }

void Exit(int status) {
  // A termination signal that came while the program never waited decides
  // the status; taken before the steps run, so that a step that waits does
  // not end the program in the middle of them.
  if (int sig = detail::pending_signal; sig != 0) {
    detail::pending_signal = 0;
    status = 128 + sig;
  }
  detail::RunExitSteps();
  if (int sig = detail::pending_signal; sig != 0) status = 128 + sig;  // one during the steps
  if (detail::backend != nullptr && detail::backend->shutdown != nullptr) detail::backend->shutdown();
  if (detail::backend != nullptr && detail::backend->end != nullptr) detail::backend->end(status);
  if (inside_exit) {  // exit() is already running: it must not be entered again
    std::fflush(nullptr);
    _exit(status);
  }
  std::exit(status);
}

namespace detail {

void EndOnPendingSignal() {
  if (pending_signal != 0) Exit(0);  // Exit makes the status 128 + the signal
}

void ResetExitChain() {
  ExitSteps().clear();
  exit_steps_ran = false;
}

void RunExitStepsAtExit() {
  inside_exit = true;
  EndOnPendingSignal();  // runs the steps itself, then ends with 128 + the signal
  RunExitSteps();
  EndOnPendingSignal();  // a signal that came during the steps
}

void RunExitSteps() {
  if (exit_steps_ran) return;
  exit_steps_ran = true;
  // Newest first; a step that chains another while running is not run.
  std::vector<ExitStep> steps = ExitSteps();
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
}

}  // namespace detail
}  // namespace platform
