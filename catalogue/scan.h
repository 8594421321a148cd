#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/analyzer_api.h"
#include "catalogue/catalogue.h"

namespace kav {

struct ScanRequest {
  std::string folder;  // as typed; "" searches the current folder
  bool subfolders = true;
  bool only_mp3 = true;
  bool folder_mode = false;
};

struct ScanProgress {
  uint64_t looked_at = 0;  // candidate files offered to the analyzer so far
  uint64_t listed = 0;     // files accepted so far
};

// Called after each candidate file; it must return quickly.
using ProgressFn = std::function<void(const ScanProgress&)>;

// The whole search with an analyzer instance the caller created: stores the
// scan state, reads the volume label, sets the captions, zeroes the totals,
// empties the table, walks the folder and fills the table.
void scan(Catalogue& catalogue, const ScanRequest& request, const AnalyzerApi& analyzer,
          xanalyzer_handle handle, const ProgressFn& progress = {});

// The status line for the current totals and mode, e.g.
// " 12 Mp3 files detected. Total: 1.234 bytes (0,00 Mb)  Duration: 3m05s".
std::string status_line(const Catalogue& catalogue);

}  // namespace kav
