/*
 * Runs a search or a rescan with a pool of analyzer instances: with_instances creates them, hands
 * them to the scan as one span, and releases them once the scan returns. The two entry points
 * differ only in the scan they pass.
 */
#include "catalogue/search.h"

#include <vector>

#include "catalogue/scan_pipeline.h"

namespace kav {

namespace {

template <class Scan>
SearchResult with_instances(const AnalyzerApi& analyzer, const SearchOptions& options,
                            const Scan& scan_with) {
  SearchResult result;
  xanalyzer_handle first = 0;
  result.analyzer_error = analyzer.create(&first);
  // When the first creation fails, no scan runs and the handle it left is still released;
  // analyzer_error keeps the status.
  if (result.analyzer_error != XANALYZE_OK) {
    analyzer.destroy(first);
    return result;
  }
  std::vector<xanalyzer_handle> workers{first};
  // workers 0 takes default_worker_count(); a later creation that fails ends the loop, so the scan
  // may get fewer than wanted, at least one.
  const int wanted = options.workers > 0 ? options.workers : default_worker_count();
  while (static_cast<int>(workers.size()) < wanted) {
    xanalyzer_handle more = 0;
    if (analyzer.create(&more) != XANALYZE_OK) break;
    workers.push_back(more);
  }

  result.end = scan_with(std::span<const xanalyzer_handle>(workers));
  result.ok = !root_failed(result.end);
  // Released in reverse order of creation, each once.
  for (auto it = workers.rbegin(); it != workers.rend(); ++it) analyzer.destroy(*it);
  return result;
}

}  // namespace

SearchResult run_search(Catalogue& catalogue, const ScanRequest& request,
                        const AnalyzerApi& analyzer, const SearchOptions& options) {
  return with_instances(analyzer, options, [&](std::span<const xanalyzer_handle> workers) {
    return scan(catalogue, request, analyzer, workers, options.control);
  });
}

SearchResult run_rescan(Catalogue& into, const ScanRequest& request,
                        std::span<const FolderScope> scopes, const AnalyzerApi& analyzer,
                        const SearchOptions& options) {
  return with_instances(analyzer, options, [&](std::span<const xanalyzer_handle> workers) {
    return rescan_folders(into, request, scopes, analyzer, workers, options.control);
  });
}

}  // namespace kav
