#pragma once
// The Search command: a pool of analyzer instances for one scan.

#include <string>

#include "catalogue/scan.h"

namespace kav {

// How a search ended; each front end words it its own way.
struct SearchResult {
  bool ok = false;  // the catalogue holds the search's rows, all of them or those found before a stop
  ScanEnd end = ScanEnd::complete;     // why the root could not be walked, when it could not
  int32_t analyzer_error = XANALYZE_OK;  // the status of the first instance's failed creation
};

struct SearchOptions {
  int workers = 0;  // analyzer instances working at once; 0: default_worker_count()
  ScanControl control;
};

// Creates one analyzer instance per worker; when the first creation fails,
// nothing else happens and the table and totals stay as they were (the
// handle that creation left is released all the same, as the library
// accepts whatever it holds). A later creation that fails leaves fewer
// workers. Scans, then releases every instance it created, each once.
SearchResult run_search(Catalogue& catalogue, const ScanRequest& request,
                        const AnalyzerApi& analyzer, const SearchOptions& options = {});

// The same instances, for rescan_folders: the scopes of a completed search
// of `request` searched again into `into`, which holds the search's scan
// state and display options. ok is false when the root itself is gone.
SearchResult run_rescan(Catalogue& into, const ScanRequest& request,
                        std::span<const FolderScope> scopes, const AnalyzerApi& analyzer,
                        const SearchOptions& options = {});

}  // namespace kav
