#pragma once
// The rows a running search has found, handed from its thread to the
// window's: copied on the search's thread as they settle (so the window
// never reads the table the search is writing), taken in batches by the
// window's thread.

#include <functional>
#include <mutex>

#include "catalogue/result_table.h"

namespace kav {

class FoundRows {
 public:
  // The scan's rows_settled callback; it runs on the search's thread.
  std::function<void(const ResultTable& table, int settled)> callback();
  // The rows settled since the last take, in the order found: their cells
  // only.
  ResultTable take();

 private:
  std::mutex lock_;
  // Into a table of its own rather than a string per cell: a million rows
  // are seventeen million cells, and the strings' allocations cost the search
  // more than the copy.
  ResultTable pending_;
  int copied_ = 0;  // rows copied; only the search's thread reads or writes it
};

}  // namespace kav
