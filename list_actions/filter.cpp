#include "list_actions/filter.h"

#include <algorithm>
#include <array>

#include "common/ascii.h"
#include "list_actions/row_totals.h"
#include "platform/qt_library.h"

namespace kav {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One needle, prepared once for a whole table. Most cells are ASCII: those
// are searched byte by byte with ASCII folding, which is what Qt's
// comparison ignoring case gives for them, when the needle is ASCII too;
// every other cell is decoded and compared as Qt compares shown text.
class Needle {
 public:
  explicit Needle(std::string_view text)
      : ascii_(is_ascii(text)), shown_(text) {
    folded_.reserve(text.size());
    for (char c : text) folded_.push_back(ascii_lower(c));
  }

  bool in(std::string_view cell) const {
    if (ascii_ && is_ascii(cell)) return in_ascii(cell);
    return shown_.in(cell);
  }

 private:
  bool in_ascii(std::string_view cell) const {
    const size_t n = folded_.size();
    if (n == 0) return true;
    if (cell.size() < n) return false;
    const char first = folded_[0];
    for (size_t at = 0; at + n <= cell.size(); ++at) {
      if (ascii_lower(cell[at]) != first) continue;
      size_t i = 1;
      while (i < n && ascii_lower(cell[at + i]) == folded_[i]) ++i;
      if (i == n) return true;
    }
    return false;
  }

  bool ascii_;
  CaseBlindNeedle shown_;
  std::string folded_;
};

bool keeps(const ResultTable& table, int row, const RowFilter& filter, const Needle& needle) {
  if (filter.column) return needle.in(table.cell(row, *filter.column));
  for (Column column : kAllColumns)
    if (needle.in(table.cell(row, column))) return true;
  return false;
}

}  // namespace

bool contains_ignoring_case(std::string_view text, std::string_view needle) {
  return Needle(needle).in(text);
}

std::vector<int> matching_rows(const ResultTable& table, const RowFilter& filter) {
  std::vector<int> rows;
  const int count = table.row_count();
  rows.reserve(static_cast<size_t>(count));
  const Needle needle(filter.text);
  for (int row = 0; row < count; ++row)
    if (!filters_rows(filter) || keeps(table, row, filter, needle)) rows.push_back(row);
  return rows;
}

std::vector<int> matching_rows(const ResultTable& table, const RowFilter& filter,
                               std::span<const int> among) {
  std::vector<int> rows;
  const Needle needle(filter.text);
  for_each_listed_row(among, table.row_count(), [&](int row) {
    if (!filters_rows(filter) || keeps(table, row, filter, needle)) rows.push_back(row);
  });
  return rows;
}

Catalogue catalogue_of_rows(const Catalogue& catalogue, std::span<const int> rows) {
  const ResultTable& table = catalogue.table;
  WidthList widths{};
  for (Column column : kAllColumns) widths[static_cast<size_t>(index_of(column))] = table.width(column);
  Catalogue part(widths, catalogue.options);
  part.scan = catalogue.scan;
  part.table.set_folder_mode(catalogue.scan.folder_mode);
  std::array<std::string_view, kColumnCount> cells;
  for_each_listed_row(rows, table.row_count(), [&](int row) {
    for (Column column : kAllColumns) cells[static_cast<size_t>(index_of(column))] = table.cell(row, column);
    part.table.add_row(cells);
  });
  part.totals = totals_of_rows(catalogue, rows);
  return part;
}

}  // namespace kav
