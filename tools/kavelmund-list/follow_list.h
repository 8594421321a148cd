#pragma once
// --follow: after the list, the searched folders watched, and each change
// printed to standard output as one JSON line, until a stop signal.

#include <atomic>
#include <functional>
#include <string_view>

#include "catalogue/search.h"
#include "export/export.h"
#include "list_actions/sort.h"

namespace kav {

struct FollowRun {
  ScanRequest scan;
  SearchOptions search;  // its stop flag ends the following too
  ListOptions list;      // the row's columns, as --format jsonl writes them
  int recheck_seconds = 60;
  int64_t since_ns = 0;  // when the search began (changes_seen_from)
  // Told of what cannot be followed, once (to standard error).
  std::function<void(std::string_view)> tell;
};

// Follows the disk from the catalogue listed; returns once the stop flag is
// set (a stop signal arrived). False when nothing could be watched.
bool follow_list(Catalogue& catalogue, const SortState& sort, const FollowRun& run);

}  // namespace kav
