#pragma once
// The check of listed files after their search: every frame of each file
// read, by a pool of workers with one analyzer instance each, each report
// handed on as it is made, and the lasting ones kept in the cache with
// their files' entries.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "catalogue/analyzer_api.h"
#include "common/check_report.h"

namespace kav {

struct CheckTarget {
  std::string folder;  // as the search walked it
  std::string name;
};

struct CheckFilesProgress {
  uint64_t files_done = 0;
  uint64_t files = 0;
  uint64_t bytes_done = 0;
  uint64_t bytes = 0;  // of every target, as they were when the check began
};

struct CheckFilesControl {
  // Set from any thread: no file is started after it; what is done stays.
  const std::atomic<bool>* stop = nullptr;
  // The target's index and its report, on a worker's thread, as each file
  // is done; no report for a file that could not be opened.
  std::function<void(size_t target, CheckRef report)> checked;
  // On a worker's thread after each file; it must return quickly.
  std::function<void(const CheckFilesProgress&)> progress;
  // The cache of analyses ("": none) and the root of the search that
  // listed the targets, as it was given, under which their entries are.
  std::string cache_file;
  std::string root;
};

struct CheckFilesResult {
  bool ran = false;  // false: no analyzer instance could be made, or it offers no check
  int32_t analyzer_error = 0;
  uint64_t checked = 0;  // files with a report
  bool stopped = false;
};

CheckFilesResult check_files(std::span<const CheckTarget> targets, const AnalyzerApi& analyzer,
                             int workers, const CheckFilesControl& control);

}  // namespace kav
