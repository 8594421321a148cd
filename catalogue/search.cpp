#include "catalogue/search.h"

namespace kav {

SearchResult run_search(Catalogue& catalogue, const ScanRequest& request,
                        const AnalyzerApi& analyzer, xanalyzer_handle& handle_var,
                        const ProgressFn& progress) {
  SearchResult result;
  const int32_t status = analyzer.create(&handle_var);
  if (status != XANALYZE_OK) {
    result.status = " Error " + std::to_string(status) + " calling xAnalyzer";
  } else {
    scan(catalogue, request, analyzer, handle_var, progress);
    result.ok = true;
    result.status = status_line(catalogue);
  }
  // Also after a failed creation: the library accepts whatever the variable holds.
  analyzer.destroy(handle_var);
  handle_var = 0;
  return result;
}

}  // namespace kav
