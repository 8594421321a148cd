#include "app/found_rows.h"

#include <utility>

namespace kav {

std::function<void(const ResultTable&, int)> FoundRows::callback() {
  return [this](const ResultTable& table, int settled) {
    // A folder's worth of rows at a time: the window's take waits that long
    // at most.
    const std::lock_guard<std::mutex> guard(lock_);
    for (; copied_ < settled; ++copied_) pending_.add_row(table.cells(copied_));
  };
}

ResultTable FoundRows::take() {
  const std::lock_guard<std::mutex> guard(lock_);
  return std::exchange(pending_, ResultTable());
}

}  // namespace kav
