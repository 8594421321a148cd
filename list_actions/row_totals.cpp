/*
 * Sums the files, folders, bytes, seconds and check counts of chosen rows by reading their cell
 * texts back, with every addition stopping at its type's maximum rather than wrapping. Large row
 * sets are summed in parts on several threads, and the partial sums are then combined. take_share
 * subtracts with a floor at 0. ShownTotals keeps the sum of every row, keyed on the table's
 * revision and the folder mode, so that a mostly-shown set can be totalled by summing only its
 * hidden rows.
 */
#include "list_actions/row_totals.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/number_reader.h"
#include "catalogue/cell_formats.h"
#include "catalogue/check_cells.h"
#include "list_actions/parts.h"

namespace kav {
namespace {

// Cells this program wrote never come near the cap (bytes add up in 128
// bits); a cell changed by hand may, and stops there rather than wrapping.
template <class N>
N add_capped(N a, N b) {
  // All bits set is the largest value of an unsigned N; testing b against most - a finds the
  // overflow without computing it.
  const N most = static_cast<N>(~N{0});
  return b > most - a ? most : a + b;
}

}  // namespace

Totals totals_of_rows(const Catalogue& catalogue, std::span<const int> rows) {
  const ResultTable& table = catalogue.table;
  const bool folder_mode = catalogue.scan.folder_mode;
  const auto add_row = [&](Totals& sum, int i) {
    if (folder_mode) {
      sum.folders = add_capped(sum.folders, uint64_t{1});
      // A folder row counts as one folder and adds the number its Files cell holds.
      sum.files = add_capped(sum.files, read_number64(table.cell(i, kFolderFilesColumn)));
    } else {
      sum.files = add_capped(sum.files, uint64_t{1});
      count_check(sum, table.report(i).get());
    }
    sum.bytes = add_capped(sum.bytes, read_bytes(table.cell(i, Column::Bytes), catalogue.options));
    sum.seconds =
        add_capped(sum.seconds, read_duration(table.cell(i, Column::Duration), catalogue.options));
  };
  // The status field sums the rows shown at every keystroke of the filter:
  // a large table's rows are read in the order their texts lie in memory,
  // in parts on several threads. Sums that stop at the cap come out the
  // same in any order.
  constexpr size_t kRowsPerPart = 65536;
  // Below 131072 rows, starting threads is not worth it, so the rows are summed in one pass.
  if (rows.size() < 2 * kRowsPerPart) {
    Totals sum;
    for_each_listed_row(rows, table.row_count(), [&](int i) { add_row(sum, i); });
    return sum;
  }
  std::vector<int> listed;
  listed.reserve(rows.size());
  for_each_listed_row(rows, table.row_count(), [&](int i) { listed.push_back(i); });
  table.order_by_storage(listed);
  const size_t parts = part_count(listed.size(), kRowsPerPart);
  std::vector<Totals> sums(parts);
  // Each part writes only its own entry of sums, so the threads share no counter.
  for_each_part(listed.size(), parts, [&](size_t part, size_t from, size_t to) {
    table.read_rows(std::span<const int>(listed).subspan(from, to - from),
                    [&](int row) { add_row(sums[part], row); });
  });
  // The partial sums are combined with the same caps, so a part that reached a cap keeps the total
  // at that cap.
  Totals sum;
  for (const Totals& share : sums) {
    sum.files = add_capped(sum.files, share.files);
    sum.folders = add_capped(sum.folders, share.folders);
    sum.bytes = add_capped(sum.bytes, share.bytes);
    sum.seconds = add_capped(sum.seconds, share.seconds);
    sum.checked += share.checked;
    sum.damaged += share.damaged;
    sum.noted += share.noted;
  }
  return sum;
}

namespace {

template <class N>
N sub_floor(N a, N b) {
  // Stops at 0 instead of wrapping: subtracting 7 from 5 gives 0.
  return b > a ? 0 : a - b;
}

}  // namespace

void take_share(Totals& totals, const Totals& share) {
  totals.files = sub_floor(totals.files, share.files);
  totals.folders = sub_floor(totals.folders, share.folders);
  totals.bytes = sub_floor(totals.bytes, share.bytes);
  totals.seconds = sub_floor(totals.seconds, share.seconds);
  totals.checked = sub_floor(totals.checked, share.checked);
  totals.damaged = sub_floor(totals.damaged, share.damaged);
  totals.noted = sub_floor(totals.noted, share.noted);
}

void add_share(Totals& totals, const Totals& share) {
  totals.files += share.files;
  totals.folders += share.folders;
  totals.bytes += share.bytes;
  totals.seconds += share.seconds;
  totals.checked += share.checked;
  totals.damaged += share.damaged;
  totals.noted += share.noted;
}

void ShownTotals::prepare(const Catalogue& catalogue) {
  const ResultTable& table = catalogue.table;
  // The cached sum of all rows stays valid while neither the table's revision nor the folder mode
  // has changed.
  if (table.revision() == revision_ && catalogue.scan.folder_mode == folder_mode_) return;
  std::vector<int> every(static_cast<size_t>(table.row_count()));
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int>(i);
  all_ = totals_of_rows(catalogue, every);
  revision_ = table.revision();
  folder_mode_ = catalogue.scan.folder_mode;
}

Totals ShownTotals::of(const Catalogue& catalogue, std::span<const int> rows) {
  const ResultTable& table = catalogue.table;
  const size_t row_count = static_cast<size_t>(table.row_count());
  // When at most half the rows are shown, summing them directly is the cheaper path. Otherwise the
  // hidden rows are fewer, so they are summed and subtracted from the cached total: with 1000 rows
  // and 900 shown, only 100 rows are read.
  if (rows.size() <= row_count / 2) return totals_of_rows(catalogue, rows);
  prepare(catalogue);
  // A sum that stopped at its cap says nothing of its parts.
  const bool capped = all_.files == UINT64_MAX || all_.seconds == UINT64_MAX ||
                      all_.bytes == static_cast<ByteCount>(~ByteCount{0});
  if (capped) return totals_of_rows(catalogue, rows);
  std::vector<int> hidden;
  hidden.reserve(row_count - std::min(rows.size(), row_count));
  size_t at = 0;
  // Walks the ascending rows alongside every index and keeps the indexes it skips: rows {0,2,3} of
  // 5 leave {1,4} hidden.
  for (size_t row = 0; row < row_count; ++row) {
    while (at < rows.size() && static_cast<size_t>(rows[at]) < row) ++at;
    if (at == rows.size() || static_cast<size_t>(rows[at]) != row) hidden.push_back(static_cast<int>(row));
  }
  Totals shown = all_;
  take_share(shown, totals_of_rows(catalogue, hidden));
  return shown;
}

}  // namespace kav
