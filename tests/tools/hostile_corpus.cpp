// Writes the hostile tables of the reliability tests into a directory, one
// file per table and layout (identical files once), as seeds of the table
// reader's fuzz target.
//   hostile_corpus DIRECTORY
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../hostile_tables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: hostile_corpus DIRECTORY\n", stderr);
    return 2;
  }
  std::set<std::string> written;
  for (const hostile::Case& c : hostile::Cases()) {
    for (hostile::Role role : hostile::kRoles) {
      std::vector<uint8_t> bytes = hostile::Bytes(c.make(role));
      if (!written.insert(std::string(bytes.begin(), bytes.end())).second) continue;
      std::string path = std::string(argv[1]) + "/" + c.name + "-" + hostile::RoleName(role) + ".dbf";
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        std::fprintf(stderr, "hostile_corpus: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
