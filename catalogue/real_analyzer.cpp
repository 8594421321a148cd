#include "catalogue/analyzer_api.h"

namespace kav {

const AnalyzerApi& real_analyzer() {
  static constexpr AnalyzerApi api{xanalyzer_new, xanalyzer_describe_file_at, xanalyzer_delete,
                                      xanalyze_result_version};
  return api;
}

}  // namespace kav
