// Small helpers of the table and file tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "table/table.h"

namespace testing_support {

inline table::FieldDef Def(const std::string& name, char type, uint8_t width, uint8_t decimals = 0) {
  table::FieldDef f;
  f.name = name;
  f.type = type;
  f.width = width;
  f.decimals = decimals;
  return f;
}

// Stream-buffer iterators read unformatted, so blanks and line ends are kept. A path that cannot
// be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testing_support
