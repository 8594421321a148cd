#include "list_actions/sort.h"

#include "catalogue/check_cells.h"
#include "list_actions/parts.h"
#include "platform/qt_library.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kav {

namespace {

size_t characters(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;  // count lead bytes only
  return n;
}

// Judged on rows spread over the table (the first rows alone are often one
// folder's, or what the last sort put first): more than half of them
// distinct.
bool mostly_distinct(const ResultTable& table, Column column) {
  const int rows = table.row_count();
  const int sample = std::min(rows, 512);
  std::unordered_set<std::string_view> seen;
  for (int i = 0; i < sample; ++i)
    seen.insert(table.cell(static_cast<int>(static_cast<int64_t>(i) * rows / sample), column));
  return seen.size() * 2 > static_cast<size_t>(sample);
}

// Sorts key numbers by their keys and tells, for each place of the sorted
// order, whether its key equals the one before. Past a few tens of
// thousands of keys, which lie all over memory, a comparison sort misses the
// cache at nearly every comparison and grows much faster than n log n. So a
// sample of keys is sorted first; each key is then placed between two
// sample keys (which stay in the cache, the key itself is read once), and
// each bucket, small enough for the cache, is sorted on its own and its
// equal neighbours noted while its keys are at hand. The order is the same.
// The buckets are sorted in parts on several threads (each its own
// buckets); `tie` is bytes, not bits, so that they never share a word.
std::vector<char> sort_by_key(std::vector<uint32_t>& by_key, const CollationKeys& keys) {
  const auto less = [&](uint32_t a, uint32_t b) { return keys.compare(a, b) < 0; };
  const size_t n = by_key.size();
  std::vector<char> tie(n, 0);
  const auto sort_range = [&](std::vector<uint32_t>& v, size_t from, size_t to) {
    std::sort(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to), less);
    for (size_t k = from + 1; k < to; ++k) tie[k] = keys.compare(v[k - 1], v[k]) == 0;
  };
  constexpr size_t kDirect = 32768;
  constexpr size_t kSplitters = 1023;
  if (n <= kDirect) {
    sort_range(by_key, 0, n);
    return tie;
  }
  std::vector<uint32_t> splitters;
  splitters.reserve(kSplitters);
  for (size_t i = 0; i < kSplitters; ++i) splitters.push_back(by_key[(2 * i + 1) * n / (2 * kSplitters)]);
  std::sort(splitters.begin(), splitters.end(), less);

  const size_t parts = part_count(n, kDirect);
  std::vector<uint16_t> bucket(n);
  for_each_part(n, parts, [&](size_t, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      bucket[i] = static_cast<uint16_t>(
          std::upper_bound(splitters.begin(), splitters.end(), by_key[i], less) - splitters.begin());
  });
  std::vector<size_t> start(kSplitters + 2, 0);
  for (size_t i = 0; i < n; ++i) ++start[bucket[i] + 1];
  for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  std::vector<uint32_t> placed(n);
  std::vector<size_t> next(start.begin(), start.end() - 1);
  for (size_t i = 0; i < n; ++i) placed[next[bucket[i]]++] = by_key[i];
  const size_t buckets = start.size() - 1;
  for_each_part(buckets, parts, [&](size_t, size_t from, size_t to) {
    for (size_t b = from; b < to; ++b) sort_range(placed, start[b], start[b + 1]);
  });
  // Where two buckets meet, once both are sorted.
  for (size_t b = 1; b < buckets; ++b)
    if (const size_t k = start[b]; k > 0 && k < n) tie[k] = keys.compare(placed[k - 1], placed[k]) == 0;
  by_key = std::move(placed);
  return tie;
}

}  // namespace

namespace {

// "12 (3)" compares as its number, aligned, then the rest: after "9 (40)".
std::string leading_number_first(std::string_view text) {
  const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  std::string key = aligned_text(text.substr(0, digits), 2 * kAlignWidth);
  key.append(text.substr(digits));
  return key;
}

// How a column's text becomes its collation key.
struct KeyRule {
  KeyRule(Column column, bool folder_mode, size_t width)
      : aligned(column_sorts_aligned(column, folder_mode)),
        by_check(column_info(column).sort_align == SortAlign::CheckRank),
        by_number(column_info(column).sort_align == SortAlign::LeadingNumber),
        width(width) {}
  // The text a cell's key is made of: the cell's own, or one made in scratch.
  std::string_view key_text(std::string_view text, std::string& scratch) const {
    if (by_check) {
      scratch.assign(1, static_cast<char>('0' + check_sort_rank(text)));
      scratch += text;
    } else if (by_number) {
      scratch = leading_number_first(text);
    } else if (aligned) {
      scratch = aligned_text(text, width);
    } else {
      return text;
    }
    return scratch;
  }
  // Adds the text's key; returns its number.
  uint32_t add_key(CollationKeys& keys, std::string_view text) const {
    std::string scratch;
    return keys.add(key_text(text, scratch));
  }
  bool aligned;
  bool by_check;
  bool by_number;
  size_t width;
};

}  // namespace

std::string aligned_text(std::string_view text, size_t width) {
  const size_t n = characters(text);
  std::string out;
  if (n < width) out.assign(width - n, '0');
  out.append(text);
  return out;
}

RowOrder sort_order(const Catalogue& catalogue, Column column, bool ascending) {
  const ResultTable& table = catalogue.table;
  const int rows = table.row_count();
  if (rows < 2) return {};
  const bool aligned = column_sorts_aligned(column, catalogue.scan.folder_mode);

  // Many columns repeat their texts (genres, rates, years, albums): there each
  // distinct text gets one collation key. The distinct texts are sorted by
  // key and the rows then placed by their text's rank, so the comparison
  // never goes back to the table. Where texts hardly repeat, finding the
  // repeats would cost more than it saves, and every row counts as distinct.
  std::vector<std::string_view> distinct;
  std::vector<uint32_t> row_distinct(static_cast<size_t>(rows));
  if (mostly_distinct(table, column)) {
    distinct.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      distinct.push_back(table.cell(i, column));
      row_distinct[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    }
  } else {
    std::unordered_map<std::string_view, uint32_t> distinct_of;
    for (int i = 0; i < rows; ++i) {
      const std::string_view cell = table.cell(i, column);
      const auto [it, added] = distinct_of.try_emplace(cell, static_cast<uint32_t>(distinct.size()));
      if (added) distinct.push_back(cell);
      row_distinct[static_cast<size_t>(i)] = it->second;
    }
  }

  // Texts of fifteen characters or fewer pad as they always did; a longer
  // one (a byte count of a terabyte and more) widens the padding of all, so
  // that "1.100.000.000.000" still comes after "999.000.000.000". The same
  // zeros in front of every text leave the order of the shorter ones as it was.
  size_t width = kAlignWidth;
  if (aligned) {
    for (std::string_view text : distinct) width = std::max(width, characters(text));
  }
  const KeyRule rule{column, catalogue.scan.folder_mode, width};
  // Making the keys is most of a sort of distinct texts: the library makes
  // them on several threads.
  CollationKeys keys(distinct.size());
  keys.add_many(distinct.size(), [&](size_t i, std::string& scratch) { return rule.key_text(distinct[i], scratch); });
  std::vector<uint32_t> by_key(distinct.size());
  std::iota(by_key.begin(), by_key.end(), 0u);
  const std::vector<char> tie = sort_by_key(by_key, keys);

  // Texts the collation holds equal ("Rock", "rock") share a rank; descending
  // counts the ranks from the other end.
  std::vector<uint32_t> rank(distinct.size());
  uint32_t ranks = 0;
  for (size_t k = 0; k < by_key.size(); ++k) {
    if (k > 0 && !tie[k]) ++ranks;
    rank[by_key[k]] = ranks;
  }
  if (!ascending)
    for (uint32_t& r : rank) r = ranks - r;

  // A counting sort by rank: linear, and stable in both directions.
  std::vector<int> start(static_cast<size_t>(ranks) + 2, 0);
  for (uint32_t d : row_distinct) ++start[rank[d] + 1];
  for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
  RowOrder order(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) order[static_cast<size_t>(start[rank[row_distinct[static_cast<size_t>(i)]]]++)] = i;
  bool moved = false;
  for (int i = 0; i < rows && !moved; ++i) moved = order[static_cast<size_t>(i)] != i;
  if (!moved) return {};
  return order;
}

size_t sort_width(const Catalogue& catalogue, Column column) {
  size_t width = kAlignWidth;
  if (!column_sorts_aligned(column, catalogue.scan.folder_mode)) return width;
  const ResultTable& table = catalogue.table;
  for (int i = 0; i < table.row_count(); ++i) width = std::max(width, characters(table.cell(i, column)));
  return width;
}

bool sort_holds(Column column) { return column != Column::Check && column != Column::Group; }

RowOrder merge_order(const Catalogue& catalogue, Column column, bool ascending, std::span<const int> unsorted,
                     size_t sorted_width) {
  const ResultTable& table = catalogue.table;
  const int rows = table.row_count();
  const size_t width = sort_width(catalogue, column);
  // Past an eighth of the rows a whole sort, with a key per distinct text
  // and no comparison going back to the table, costs less.
  if (width != sorted_width || unsorted.size() * 8 > static_cast<size_t>(rows)) {
    return sort_order(catalogue, column, ascending);
  }
  if (unsorted.empty()) return {};
  const KeyRule rule{column, catalogue.scan.folder_mode, width};
  CollationKeys keys;
  std::unordered_map<int, uint32_t> key_numbers;
  const auto key_of = [&](int row) {
    auto at = key_numbers.find(row);
    if (at == key_numbers.end()) at = key_numbers.emplace(row, rule.add_key(keys, table.cell(row, column))).first;
    return at->second;
  };
  // sort_order's order: by rank (descending counts the ranks from the other
  // end), rows of one rank in row order.
  const auto before = [&](int a, int b) {
    const int c = keys.compare(key_of(a), key_of(b));
    if (c != 0) return ascending ? c < 0 : c > 0;
    return a < b;
  };
  std::vector<int> placed(unsorted.begin(), unsorted.end());
  std::sort(placed.begin(), placed.end(), before);
  std::vector<int> sorted;
  sorted.reserve(static_cast<size_t>(rows) - unsorted.size());
  for (int row = 0, next = 0; row < rows; ++row) {
    if (next < static_cast<int>(unsorted.size()) && unsorted[static_cast<size_t>(next)] == row) {
      ++next;
      continue;
    }
    sorted.push_back(row);
  }
  RowOrder order;
  order.reserve(static_cast<size_t>(rows));
  auto from = sorted.begin();
  for (const int row : placed) {
    const auto at = std::partition_point(from, sorted.end(), [&](int other) { return before(other, row); });
    order.insert(order.end(), from, at);
    order.push_back(row);
    from = at;
  }
  order.insert(order.end(), from, sorted.end());
  for (int i = 0; i < rows; ++i)
    if (order[static_cast<size_t>(i)] != i) return order;
  return {};
}

RowOrder sort_rows(Catalogue& catalogue, Column column, bool ascending) {
  RowOrder order = sort_order(catalogue, column, ascending);
  if (!order.empty()) catalogue.table.reorder(order);
  return order;
}

RowOrder click_order(const Catalogue& catalogue, SortState& state, Column column) {
  state.ascending = state.last_column != column;
  state.last_column = state.ascending ? std::optional(column) : std::nullopt;
  state.ordered_by = column;
  return sort_order(catalogue, column, state.ascending);
}

RowOrder on_header_click(Catalogue& catalogue, SortState& state, Column column) {
  RowOrder order = click_order(catalogue, state, column);
  if (!order.empty()) catalogue.table.reorder(order);
  return order;
}

}  // namespace kav
