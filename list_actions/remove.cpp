#include "list_actions/remove.h"

#include "list_actions/row_totals.h"

namespace kav {

namespace {

uint64_t sub_floor(uint64_t a, uint64_t b) { return b > a ? 0 : a - b; }

}  // namespace

void remove_rows(Catalogue& catalogue, std::span<const int> rows) {
  ResultTable& table = catalogue.table;
  bool any = false;
  for_each_listed_row(rows, table.row_count(), [&](int) { any = true; });
  if (!any) return;
  // Summing first and subtracting once gives what row-by-row subtraction
  // stopping at 0 gives, since every share is non-negative.
  const Totals share = totals_of_rows(catalogue, rows);
  Totals& totals = catalogue.totals;
  totals.files = sub_floor(totals.files, share.files);
  totals.folders = sub_floor(totals.folders, share.folders);
  totals.bytes = sub_floor(totals.bytes, share.bytes);
  totals.seconds = sub_floor(totals.seconds, share.seconds);
  table.remove_rows(rows);
}

}  // namespace kav
