#include "list_actions/sort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <numeric>
#include <vector>

namespace kav {

namespace {

constexpr size_t kAlignWidth = 15;

size_t characters(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;  // count lead bytes only
  return n;
}

// Qt's collator for the C locale honours case-insensitivity in compare() but
// not in sortKey(); folding the case first gives the keys what compare() does.
class KeyMaker {
 public:
  KeyMaker() {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    fold_ = collator_.locale().language() == QLocale::C;
  }
  QCollatorSortKey key(std::string_view text) const {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return collator_.sortKey(fold_ ? s.toCaseFolded() : s);
  }

 private:
  QCollator collator_;
  bool fold_ = false;
};

}  // namespace

bool sorts_aligned(int column, bool folder_mode) {
  switch (column) {
    case 1: case 2: case 4: case 6: case 10: case 12:
      return true;
    case 7: case 13:
      return folder_mode;
    default:
      return false;
  }
}

std::string aligned_text(std::string_view text) {
  const size_t n = characters(text);
  std::string out;
  if (n < kAlignWidth) out.assign(kAlignWidth - n, '0');
  out.append(text);
  return out;
}

void sort_rows(Catalogue& catalogue, int column, bool ascending) {
  ResultTable& table = catalogue.table;
  const int rows = table.row_count();
  if (column < 0 || column >= kColumnCount || rows < 2) return;
  const bool aligned = sorts_aligned(column, catalogue.scan.folder_mode);

  // One key per row, made before sorting: the comparison then only compares
  // keys by position and never goes back to the table.
  const KeyMaker maker;
  std::vector<QCollatorSortKey> keys;
  keys.reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const std::string_view cell = table.cell(i, column);
    keys.push_back(aligned ? maker.key(aligned_text(cell)) : maker.key(cell));
  }

  std::vector<int> order(static_cast<size_t>(rows));
  std::iota(order.begin(), order.end(), 0);
  if (ascending)
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
  else
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[b].compare(keys[a]) < 0; });
  table.reorder(order);
}

void on_header_click(Catalogue& catalogue, SortState& state, int column) {
  if (column < 0 || column >= kColumnCount) return;
  state.ascending = state.last_column != column;
  sort_rows(catalogue, column, state.ascending);
  state.last_column = state.ascending ? column : -1;
}

}  // namespace kav
