#include "app/found_rows.h"

#include <utility>

namespace kav {

std::function<void(const ResultTable&, int)> FoundRows::callback() {
  return [this](const ResultTable& table, int settled) {
    std::vector<std::string> cells;
    cells.reserve(static_cast<size_t>(settled - copied_) * kColumnCount);
    for (; copied_ < settled; ++copied_)
      for (const Column column : kAllColumns) cells.emplace_back(table.cell(copied_, column));
    const std::lock_guard<std::mutex> guard(lock_);
    if (pending_.empty())
      pending_ = std::move(cells);
    else
      pending_.insert(pending_.end(), std::make_move_iterator(cells.begin()),
                      std::make_move_iterator(cells.end()));
  };
}

std::vector<std::string> FoundRows::take() {
  const std::lock_guard<std::mutex> guard(lock_);
  return std::exchange(pending_, {});
}

}  // namespace kav
