// make_analyzer_seeds FOLDER: writes the analyzer target's seeds there, for
// fuzz/run.
#include <cstdio>
#include <string>

#include "fuzz/analyzer_seeds.h"

int main(int argc, char** argv) {
  // Takes exactly one argument. Exit status is 2 on misuse and 1 when a seed cannot be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_analyzer_seeds FOLDER\n");
    return 2;
  }
  for (const auto& [name, bytes] : kav::fuzz::analyzer_seeds()) {
    // Each seed is named NAME.mp3. The first failure stops the run, and seeds already written
    // stay.
    if (!kav::test::write_file(std::string(argv[1]) + "/" + name + ".mp3", bytes)) {
      std::fprintf(stderr, "make_analyzer_seeds: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
