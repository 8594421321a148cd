#include "list_actions/row_totals.h"

#include <cstdint>

#include "common/number_reader.h"
#include "catalogue/cell_formats.h"
#include "catalogue/check_cells.h"

namespace kav {
namespace {

uint64_t add_capped(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

}  // namespace

Totals totals_of_rows(const Catalogue& catalogue, std::span<const int> rows) {
  const ResultTable& table = catalogue.table;
  const bool folder_mode = catalogue.scan.folder_mode;
  Totals sum;
  for_each_listed_row(rows, table.row_count(), [&](int i) {
    if (folder_mode) {
      sum.folders = add_capped(sum.folders, 1);
      sum.files = add_capped(sum.files, read_number64(table.cell(i, kFolderFilesColumn)));
    } else {
      sum.files = add_capped(sum.files, 1);
      count_check(sum, table.report(i).get());
    }
    sum.bytes = add_capped(sum.bytes, read_bytes(table.cell(i, Column::Bytes), catalogue.options));
    sum.seconds =
        add_capped(sum.seconds, read_duration(table.cell(i, Column::Duration), catalogue.options));
  });
  return sum;
}

}  // namespace kav
