// scan-totals DIR: the status line of a search of DIR with the real
// analyzer, in file mode and in folder mode, one line each.
#include <cstdio>

#include "catalogue/search.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan-totals DIR\n");
    return 2;
  }
  for (bool folder_mode : {false, true}) {
    kav::Catalogue catalogue({}, kav::DisplayOptions{.duration = 4, .bytes = 1, .mbytes = 3});
    xanalyzer_handle handle = 0;
    const kav::SearchResult result = kav::run_search(
        catalogue, {argv[1], true, true, folder_mode}, kav::real_analyzer(), handle);
    std::printf("%s\n", result.status.c_str());
    if (!result.ok) return 1;
  }
  return 0;
}
