#pragma once
// What some rows add up to, read back from their cells: the share a removal
// takes off the totals, and the totals of the rows a filter shows or the
// user selected.

#include <cstdint>
#include <span>

#include "catalogue/catalogue.h"

namespace kav {

// rows: as for_each_listed_row takes them. File mode: one file per row.
// Folder mode: one folder per row and the files in its Files cell. Sums stop
// at the largest value rather than wrap.
Totals totals_of_rows(const Catalogue& catalogue, std::span<const int> rows);

// The totals of the rows a filter shows, summed again at each keystroke:
// those of every row are kept while the table's rows stay the same, and
// rows that are most of the table are summed as every row less the rest
// (a filter's first letters keep nearly every row).
class ShownTotals {
 public:
  // rows: ascending, each once, as a filter keeps them.
  Totals of(const Catalogue& catalogue, std::span<const int> rows);
  // Sums every row now, unless they are summed already.
  void prepare(const Catalogue& catalogue);

 private:
  uint64_t revision_ = 0;
  bool folder_mode_ = false;
  Totals all_;
};

// Takes rows' share off totals, each count stopping at 0 rather than wrap;
// and puts a share on.
void take_share(Totals& totals, const Totals& share);
void add_share(Totals& totals, const Totals& share);

}  // namespace kav
