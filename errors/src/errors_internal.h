// What error reporting's start-up works out and no other layer calls.
// Internal to error reporting and its tests.
#pragma once

#include <cstdint>
#include <string>

namespace errors {

// The national style for a country code and an optional COUNTRY value.
uint8_t StyleForCountry(int country_code, const std::string* country_env);

}  // namespace errors
