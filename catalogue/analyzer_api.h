#pragma once
// The analyzer as the catalogue sees it: the calls of its C interface that a
// search makes, behind function pointers so that tests can put a fake in its
// place.

#include "xanalyze/xanalyze.h"

namespace kav {

struct AnalyzerApi {
  int32_t (*create)(xanalyzer_handle* handle);
  // The file `name` of the open folder dirfd; called on the search's worker
  // threads, one thread per handle.
  int32_t (*describe_file_at)(xanalyzer_handle handle, int dirfd, const char* name,
                              xanalyze_facts* facts);
  int32_t (*destroy)(xanalyzer_handle handle);
  // The number the analyzer raises whenever a result could change; records
  // kept under another number are not believed. Null: keep none.
  uint32_t (*result_version)();
  // The check of every frame of the file; null where checks are not offered
  // (then no file is checked). Same threads as describe_file_at.
  int32_t (*check_file_at)(xanalyzer_handle handle, int dirfd, const char* name,
                           xanalyze_check* check) = nullptr;
  // The stable name of a problem kind; null with check_file_at.
  const char* (*problem_kind_name)(uint32_t kind) = nullptr;
};

// The real library.
const AnalyzerApi& real_analyzer();

}  // namespace kav
