#pragma once
// The analyzer as the catalogue sees it: the three calls of its C interface,
// behind function pointers so that tests can put a fake in its place.

#include "xanalyze/xanalyze.h"

namespace kav {

struct AnalyzerApi {
  int32_t (*create)(xanalyzer_handle* handle);
  int32_t (*process_file)(xanalyzer_handle handle, const char* path, xanalyze_record* record,
                          int32_t flags_a, int32_t flags_b, int32_t flags_c);
  int32_t (*destroy)(xanalyzer_handle handle);
};

// The real library.
const AnalyzerApi& real_analyzer();

}  // namespace kav
