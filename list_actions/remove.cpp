#include "list_actions/remove.h"

#include "common/number_reader.h"
#include "list_actions/read_back.h"

namespace kav {

namespace {

uint64_t add_capped(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }
uint64_t sub_floor(uint64_t a, uint64_t b) { return b > a ? 0 : a - b; }

}  // namespace

void remove_rows(Catalogue& catalogue, std::span<const int> rows) {
  ResultTable& table = catalogue.table;
  const bool folder_mode = catalogue.scan.folder_mode;
  // Summing first and subtracting once gives what row-by-row subtraction
  // stopping at 0 gives, since every share is non-negative.
  uint64_t files = 0, folders = 0, bytes = 0, seconds = 0;
  bool any = false;
  for_each_listed_row(rows, table.row_count(), [&](int i) {
    any = true;
    if (folder_mode) {
      folders = add_capped(folders, 1);
      files = add_capped(files, read_number64(table.cell(i, kFolderFilesColumn)));
    } else {
      files = add_capped(files, 1);
    }
    bytes = add_capped(bytes, read_bytes(table.cell(i, Column::Bytes), catalogue.options));
    seconds = add_capped(seconds, read_duration(table.cell(i, Column::Duration), catalogue.options));
  });
  if (!any) return;
  Totals& totals = catalogue.totals;
  totals.files = sub_floor(totals.files, files);
  totals.folders = sub_floor(totals.folders, folders);
  totals.bytes = sub_floor(totals.bytes, bytes);
  totals.seconds = sub_floor(totals.seconds, seconds);
  table.remove_rows(rows);
}

}  // namespace kav
