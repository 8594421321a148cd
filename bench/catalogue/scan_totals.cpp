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
    kav::Catalogue catalogue({}, kav::DisplayOptions{.duration = kav::DurationFormat::Seconds, .bytes = kav::BytesFormat::Plain, .mbytes = kav::MBytesFormat::ThreeDecimals});
    const kav::SearchResult result = kav::run_search(
        catalogue, {argv[1], true, true, folder_mode}, kav::real_analyzer());
    if (!result.ok) return 1;
    std::printf("%s\n", kav::status_line(catalogue).c_str());
  }
  return 0;
}
