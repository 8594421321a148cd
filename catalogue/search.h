#pragma once
// The Search command: one analyzer instance for one scan.

#include <string>

#include "catalogue/scan.h"

namespace kav {

struct SearchResult {
  bool ok = false;         // false: the analyzer could not be created
  std::string status;      // the status line, or " Error %d calling xAnalyzer"
};

// Creates an instance into handle_var, scans on success (on failure the table
// and totals stay as they were), then releases handle_var in both cases.
SearchResult run_search(Catalogue& catalogue, const ScanRequest& request,
                        const AnalyzerApi& analyzer, xanalyzer_handle& handle_var,
                        const ProgressFn& progress = {});

}  // namespace kav
