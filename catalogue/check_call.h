#pragma once
// One check of one file through the analyzer, as the catalogue keeps it.

#include "catalogue/analyzer_api.h"
#include "common/check_report.h"

namespace kav {

struct CheckAnswer {
  CheckRef report;      // null: the analyzer offers no check, or the file did not open
  bool lasting = false;  // the report may be kept: the file did not change while read
  int error = 0;         // the errno that kept the file from being opened
};

// Checks the file `name` of the open folder dirfd with one analyzer instance.
CheckAnswer check_file(const AnalyzerApi& analyzer, xanalyzer_handle handle, int dirfd,
                       const char* name);

// The report of an analyzer's answer; the texts are copied, as they belong
// to the instance until its next call.
CheckReport report_of(const xanalyze_check& check, const char* (*kind_name)(uint32_t));

}  // namespace kav
