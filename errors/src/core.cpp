// The core start-up: mouse detection, national conventions from the country
// setting, and the core's end-of-program step.
#include <cctype>

#include "errors/errors.h"
#include "platform/platform.h"

namespace errors {

bool MouseUse = true;
bool MousePresent = false;
int MouseButtons = 0;

namespace {

// Only InitCore writes this; SetNationalStyle changes the conventions but leaves the detected
// style as it was.
uint8_t detected_style = 0;
NationalConventions conventions;

void CoreExitStep() { platform::MouseSetHandler(0, nullptr); }

// The COUNTRY value as the original environment parsing read it: blanks
// removed, three characters taken, leading zeros dropped, then a number.
int CountryFromEnv(const std::string& value) {
  std::string text;
  for (char c : value)
    if (c != ' ') text += c;
  // The cut comes before the zeros are dropped, so "049" gives 49 but "0049" becomes "004" and
  // gives 4.
  text = text.substr(0, 3);
  std::size_t first = text.find_first_not_of("0 ");
  text = first == std::string::npos ? std::string() : text.substr(first);
  text = RTrim(text);
  if (text.empty()) return 0;
  int number = 0;
  for (char c : text) {
    // One non-digit rejects the whole value: "49,437" was cut to "49," and yields 0. The cast
    // keeps isdigit defined for bytes above 127.
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

// A COUNTRY value replaces country_code even when it is unusable: "abc" reads as 0 and selects
// style 0, with no fall back to the code.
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
      // Fewer than 25 rows count as 25. The range has 8 units per row: a RowsMinusOne of 49 means
      // 50 rows and a lower limit of 392.
      int rows = platform::RowsMinusOne() < 24 ? 25 : platform::RowsMinusOne() + 1;
      platform::MouseSetVerticalRange(0, (rows - 1) * 8);
    }
  }

  std::string env;
  bool has_env = platform::GetEnv("COUNTRY", env);
  detected_style = StyleForCountry(platform::CountryCode(), has_env ? &env : nullptr);
  conventions = NationalConventions{};
  conventions.style = conventions.date_style = detected_style;
}

uint8_t DetectedStyle() { return detected_style; }

// Builds the set from the defaults and assigns it whole at the end, so nothing of the previous
// style survives; styles 0 and 2 keep the default letters and separators.
void SetNationalStyle(uint8_t style) {
  uint8_t s = (style > 8 || style == 1) ? 0 : style;
  NationalConventions c;
  c.style = s;
  // Style 1 is stored as style 0 but keeps date_style 1; anything above 8 gives 0 for both.
  c.date_style = style > 8 ? 0 : style;
  switch (s) {
    case 3:
      c.no_letter = 'N', c.yes_letter = 'S', c.true_letters = "SV", c.false_letters = " IN",
      c.accepted_letters = "INSVinsv";
      break;
    case 4:
    case 7:
      c.no_letter = 'N', c.yes_letter = 'O', c.true_letters = "OV", c.false_letters = " IN",
      c.accepted_letters = "INOVinov";
      break;
    case 5:
      c.no_letter = 'N', c.yes_letter = 'J', c.true_letters = "JR", c.false_letters = " FN",
      c.accepted_letters = "FJNRfjnr";
      break;
    case 6:
      c.no_letter = 'N', c.yes_letter = 'S', c.true_letters = "SV", c.false_letters = " FN",
      c.accepted_letters = "FNSVfnsv";
      break;
    case 8:
      c.no_letter = static_cast<char>(141), c.yes_letter = static_cast<char>(132);
      c.true_letters = std::string("X") + static_cast<char>(132);
      c.false_letters = std::string(" ") + static_cast<char>(141);
      c.accepted_letters = std::string(" Xx") + static_cast<char>(132) + static_cast<char>(141) +
                           static_cast<char>(164) + static_cast<char>(173);
      c.thousands_separator = ' ';
      break;
    default:
      break;
  }
  // Style 8 is left out because it keeps the "." decimal point and has set its own blank
  // separator.
  if (s == 3 || s == 4 || s == 5 || s == 6 || s == 7) {
    c.decimal_point = ',';
    c.thousands_separator = '.';
  }
  conventions = c;
}

// The reference is to the shared object, so a later SetNationalStyle or InitCore changes what its
// holder sees.
const NationalConventions& National() { return conventions; }

}  // namespace errors
