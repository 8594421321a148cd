/*
 * Hands out one AnalyzerApi whose entries are the xanalyzer and xanalyze functions, built as a
 * constant once and shared.
 */
#include "catalogue/analyzer_api.h"

namespace kav {

const AnalyzerApi& real_analyzer() {
  static constexpr AnalyzerApi api{xanalyzer_new, xanalyzer_describe_file_at, xanalyzer_delete,
                                      xanalyze_result_version, xanalyzer_check_file_at,
                                      xanalyze_problem_kind_name};
  return api;
}

}  // namespace kav
