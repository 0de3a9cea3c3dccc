// The toolkit's first start-up step: mouse detection, national conventions
// from the country setting, and its end-of-program step.
#include <cctype>

#include "core/core.h"
#include "errors/errors.h"
#include "errors_internal.h"
#include "platform/platform.h"

namespace errors {

bool MouseUse = true;
bool MousePresent = false;
int MouseButtons = 0;

namespace {

uint8_t detected_style = 0;
NationalConventions conventions;

void CoreExitStep() { platform::MouseSetHandler(0, nullptr); }

// The COUNTRY value read as the country setting's text: blanks removed, the
// first three characters taken (so "49,437" counts as not a number), leading
// zeros dropped, then a decimal number.
int CountryFromEnv(const std::string& value) {
  std::string text;
  for (char c : value)
    if (c != ' ') text += c;
  text = text.substr(0, 3);
  std::size_t first = text.find_first_not_of("0 ");
  text = first == std::string::npos ? std::string() : text.substr(first);
  text = core::RTrim(text);
  if (text.empty()) return 0;
  int number = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

uint8_t StyleForCountry(int country_code, const std::string* country_env) {
  int code = country_env != nullptr ? CountryFromEnv(*country_env) : country_code;
  switch (code) {
    case 2: return 7;
    case 7: return 8;
    case 33: return 4;
    case 34: return 6;
    case 39: return 3;
    case 44: return 2;
    case 49: return 5;
    default: return 0;
  }
}

void InitCore() {
  ErrorCode = 0;
  ErrorMessage.clear();
  TrapErrors = true;
  PauseOnError = false;
  FatalErrorHook = nullptr;
  MouseUse = true;
  MousePresent = false;
  MouseButtons = 0;

  platform::ChainExitStep(CoreExitStep);

  if (MouseUse) {
    int buttons = platform::MouseReset();
    if (buttons > 0) {
      MousePresent = true;
      MouseButtons = buttons;
      int rows = platform::RowsMinusOne() < 24 ? 25 : platform::RowsMinusOne() + 1;
      platform::MouseSetVerticalRange(0, (rows - 1) * 8);
    }
  }

  std::string env;
  bool has_env = platform::GetEnv("COUNTRY", env);
  detected_style = StyleForCountry(platform::CountryCode(), has_env ? &env : nullptr);
  // The whole of the found style's conventions, so that nothing of an earlier
  // start-up shows before form entry installs them again.
  SetNationalStyle(detected_style);
}

void SetMouseUse(bool on) { MouseUse = on; }

uint8_t DetectedStyle() { return detected_style; }

namespace {

// The conventions of styles 0-8, as the national style selects them.
struct StyleRow {
  char no, yes;
  const char* true_letters;
  const char* false_letters;
  const char* accepted;
  char point, thousands;
};
constexpr StyleRow kStyles[9] = {
    {'N', 'Y', "TY", " FN", "FNTYfnty", '.', ','},  // 0
    {'N', 'Y', "TY", " FN", "FNTYfnty", '.', ','},  // 1: as 0
    {'N', 'Y', "TY", " FN", "FNTYfnty", '.', ','},  // 2
    {'N', 'S', "SV", " IN", "INSVinsv", ',', '.'},  // 3
    {'N', 'O', "OV", " IN", "INOVinov", ',', '.'},  // 4
    {'N', 'J', "JR", " FN", "FJNRfjnr", ',', '.'},  // 5
    {'N', 'S', "SV", " FN", "FNSVfnsv", ',', '.'},  // 6
    {'N', 'O', "OV", " IN", "INOVinov", ',', '.'},  // 7
    // 8: Cyrillic code page 866 letters EN (141, 173) and DE (132, 164)
    {'\x8D', '\x84', "X\x84", " \x8D", " Xx\x84\x8D\xA4\xAD", '.', ' '},
};

}  // namespace

void SetNationalStyle(uint8_t style) {
  uint8_t s = (style > 8 || style == 1) ? 0 : style;
  const StyleRow& row = kStyles[s];
  conventions = NationalConventions{s,
                                    static_cast<uint8_t>(style > 8 ? 0 : style),
                                    row.point,
                                    row.thousands,
                                    row.no,
                                    row.yes,
                                    row.true_letters,
                                    row.false_letters,
                                    row.accepted};
}

const NationalConventions& National() { return conventions; }

}  // namespace errors
