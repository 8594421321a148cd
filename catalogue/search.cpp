#include "catalogue/search.h"

#include <vector>

#include "catalogue/scan_pipeline.h"

namespace kav {

SearchResult run_search(Catalogue& catalogue, const ScanRequest& request,
                        const AnalyzerApi& analyzer, xanalyzer_handle& handle_var,
                        const SearchOptions& options) {
  SearchResult result;
  const int32_t status = analyzer.create(&handle_var);
  if (status != XANALYZE_OK) {
    result.status = " Error " + std::to_string(status) + " calling xAnalyzer";
    // Also after a failed creation: the library accepts whatever the variable holds.
    analyzer.destroy(handle_var);
    handle_var = 0;
    return result;
  }
  std::vector<xanalyzer_handle> workers{handle_var};
  const int wanted = options.workers > 0 ? options.workers : default_worker_count();
  while (static_cast<int>(workers.size()) < wanted) {
    xanalyzer_handle more = 0;
    if (analyzer.create(&more) != XANALYZE_OK) break;
    workers.push_back(more);
  }

  result.end = scan(catalogue, request, analyzer, workers, options.control);
  result.ok = !root_failed(result.end);
  if (!result.ok) {
    result.status = root_problem_line(result.end, request.folder);
  } else if (result.end == ScanEnd::stopped) {
    result.status = stopped_status_line(catalogue);
  } else {
    result.status = status_line(catalogue);
  }
  for (auto it = workers.rbegin(); it != workers.rend(); ++it) analyzer.destroy(*it);
  handle_var = 0;
  return result;
}

}  // namespace kav
