#include "catalogue/search.h"

#include <vector>

#include "catalogue/scan_pipeline.h"

namespace kav {

SearchResult run_search(Catalogue& catalogue, const ScanRequest& request,
                        const AnalyzerApi& analyzer, const SearchOptions& options) {
  SearchResult result;
  xanalyzer_handle first = 0;
  result.analyzer_error = analyzer.create(&first);
  if (result.analyzer_error != XANALYZE_OK) {
    analyzer.destroy(first);
    return result;
  }
  std::vector<xanalyzer_handle> workers{first};
  const int wanted = options.workers > 0 ? options.workers : default_worker_count();
  while (static_cast<int>(workers.size()) < wanted) {
    xanalyzer_handle more = 0;
    if (analyzer.create(&more) != XANALYZE_OK) break;
    workers.push_back(more);
  }

  result.end = scan(catalogue, request, analyzer, workers, options.control);
  result.ok = !root_failed(result.end);
  for (auto it = workers.rbegin(); it != workers.rend(); ++it) analyzer.destroy(*it);
  return result;
}

}  // namespace kav
