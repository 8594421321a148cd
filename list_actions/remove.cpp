#include "list_actions/remove.h"

#include <array>
#include <string_view>

#include "list_actions/row_totals.h"

namespace kav {

Removal remove_rows(Catalogue& catalogue, std::span<const int> rows) {
  ResultTable& table = catalogue.table;
  Removal removal;
  std::array<std::string_view, kColumnCount> cells;
  for_each_listed_row(rows, table.row_count(), [&](int row) {
    removal.rows.push_back(row);
    for (const Column column : kAllColumns) cells[static_cast<size_t>(index_of(column))] = table.cell(row, column);
    const int kept = removal.cells.add_row(cells);
    removal.cells.set_report(kept, table.report(row));
    removal.cells.set_duration_ms(kept, table.duration_ms(row));
  });
  if (removal.rows.empty()) return removal;
  removal.totals_before = catalogue.totals;
  // Summing first and subtracting once gives what row-by-row subtraction
  // stopping at 0 gives, since every share is non-negative.
  take_share(catalogue.totals, totals_of_rows(catalogue, rows));
  table.remove_rows(rows);
  return removal;
}

bool restore_rows(Catalogue& catalogue, const Removal& removal) {
  ResultTable& table = catalogue.table;
  const int kept = table.row_count();
  const int back = static_cast<int>(removal.rows.size());
  if (back == 0 || removal.cells.row_count() != back || removal.rows.back() >= kept + back) return false;
  // The rows go back at the end, then one reorder puts every row in place:
  // the removed ones at their former indexes, the kept ones in the gaps in
  // their order.
  std::array<std::string_view, kColumnCount> cells;
  for (int i = 0; i < back; ++i) {
    for (const Column column : kAllColumns)
      cells[static_cast<size_t>(index_of(column))] = removal.cells.cell(i, column);
    const int back_row = table.add_row(cells);
    table.set_report(back_row, removal.cells.report(i));
    table.set_duration_ms(back_row, removal.cells.duration_ms(i));
  }
  std::vector<int> order(static_cast<size_t>(kept + back));
  int next_kept = 0;
  size_t next_back = 0;
  for (int place = 0; place < kept + back; ++place) {
    if (next_back < removal.rows.size() && removal.rows[next_back] == place)
      order[static_cast<size_t>(place)] = kept + static_cast<int>(next_back++);
    else
      order[static_cast<size_t>(place)] = next_kept++;
  }
  table.reorder(order);
  catalogue.totals = removal.totals_before;
  return true;
}

}  // namespace kav
