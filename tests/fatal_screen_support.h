// The fatal-error screen as a run that ended on it leaves the headless
// console: a blank row, "Program halted.", the report's rows (the code with
// its meaning, then the message, each line wrapped at 80 columns), a row of
// 80 minus signs and a blank row; the rest of the last picture below.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit_fixture.h"

namespace testing_support {

// Whether the top rows are the fatal-error screen with these report rows;
// a failure names the first row that differs.
inline ::testing::AssertionResult ShowsFatalScreen(const std::vector<std::string>& report) {
  std::vector<std::string> expected = {"", "Program halted."};
  expected.insert(expected.end(), report.begin(), report.end());
  expected.push_back(std::string(80, '-'));
  expected.push_back("");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    if (Row(row) != expected[i])
      return ::testing::AssertionFailure() << "row " << row << " is \"" << Row(row) << "\", expected \""
                                           << expected[i] << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
