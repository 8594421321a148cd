#pragma once
// Everything the window owns about the listed files, as one value.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/result_table.h"
#include "common/types.h"

namespace kav {

// An entry a search met and could not list: a folder or file it could not
// read, or a file named ".mp3" whose contents the analyzer refused (no
// MPEG audio stream, or one of a second or less). Files of other names,
// offered when the search is not held to ".mp3", are passed over as what
// they are and not gathered.
struct PassedOver {
  enum class Reason : uint8_t { unreadable, not_mpeg };
  std::string path;  // as the search named it: the root as typed, then names below
  Reason reason = Reason::unreadable;
  int error = 0;  // unreadable: the errno that refused it
};

// How many of each reason.
struct PassedCounts {
  uint64_t unreadable = 0;
  uint64_t not_mpeg = 0;
};
PassedCounts passed_counts(const std::vector<PassedOver>& passed);

struct Catalogue {
  explicit Catalogue(const WidthList& widths = kDefaultWidths, DisplayOptions opts = {})
      : table(widths), options(opts) {}
  ResultTable table;
  ScanState scan;
  Totals totals;
  DisplayOptions options;
  // What the last search passed over, in walk order; a removal of rows
  // leaves it as it is.
  std::vector<PassedOver> passed_over;
};

}  // namespace kav
