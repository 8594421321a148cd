#pragma once
// The Search command: a pool of analyzer instances for one scan.

#include <string>

#include "catalogue/scan.h"

namespace kav {

struct SearchResult {
  bool ok = false;  // false: the analyzer could not be created, or the root cannot be walked
  ScanEnd end = ScanEnd::complete;
  std::string status;  // the status line, " Error %d calling xAnalyzer" or the root's problem
};

struct SearchOptions {
  int workers = 0;  // analyzer instances working at once; 0: default_worker_count()
  ScanControl control;
};

// Creates the first instance into handle_var and as many more as there are
// workers; on a failed first creation the table and totals stay as they
// were. A later creation that fails leaves fewer workers. Scans, then
// releases every instance, handle_var's in both cases.
SearchResult run_search(Catalogue& catalogue, const ScanRequest& request,
                        const AnalyzerApi& analyzer, xanalyzer_handle& handle_var,
                        const SearchOptions& options = {});

}  // namespace kav
