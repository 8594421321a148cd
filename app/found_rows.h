#pragma once
// The rows a running search has found, handed from its thread to the
// window's: copied on the search's thread as they settle (so the window
// never reads the table the search is writing), taken in batches by the
// window's thread.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/result_table.h"

namespace kav {

class FoundRows {
 public:
  // The scan's rows_settled callback; it runs on the search's thread.
  std::function<void(const ResultTable& table, int settled)> callback();
  // The cells of the rows settled since the last take, row after row,
  // kColumnCount each.
  std::vector<std::string> take();

 private:
  std::mutex lock_;
  std::vector<std::string> pending_;
  int copied_ = 0;  // rows copied; only the search's thread reads or writes it
};

}  // namespace kav
