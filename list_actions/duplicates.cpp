/*
 * Finds duplicate files among listed rows, either by equal check fingerprints or by folded artist
 * and title with durations close together. It sorts each group so the copy to keep comes first,
 * then lays the groups out by their first table row in a DuplicateGroups. mark_groups,
 * groups_first_order and keep_only_groups turn that result into Group cells, a row order or a
 * shorter table. grouped_rows, keep_groups_together and group_order later read the groups back
 * from the Group cells alone through group_number, so those cells are the state shared between
 * finding groups and later sorts and removals.
 */
#include "list_actions/duplicates.h"

#include <algorithm>
#include <map>
#include <array>
#include <functional>
#include <tuple>
#include <unordered_map>

#include "catalogue/cell_formats.h"
#include "common/number_reader.h"
#include "list_actions/remove.h"
#include "platform/qt_library.h"

namespace kav {
namespace {

// Whole audio comes first: a sound file (or one with notes only) over one
// not yet checked over a damaged one.
int soundness(const CheckReport* report) {
  if (!report) return 1;
  switch (report->status) {
    case CheckStatus::sound:
    case CheckStatus::note: return 0;
    case CheckStatus::damaged:
    case CheckStatus::unreadable: return 2;
  }
  // A status outside the listed cases ranks with the damaged ones.
  return 2;
}

// The sort keys of one row; sound is its soundness rank, where lower is better.
struct Candidate {
  int row;
  int sound;
  uint64_t kbps;
  uint32_t ms;
  ByteCount bytes;
};

// The copy to keep first: sound over damaged, then the higher bit rate, the
// longer duration, the larger file; equal ones in table order.
bool keep_first_before(const Candidate& a, const Candidate& b) {
  if (a.sound != b.sound) return a.sound < b.sound;
  if (a.kbps != b.kbps) return a.kbps > b.kbps;
  if (a.ms != b.ms) return a.ms > b.ms;
  if (a.bytes != b.bytes) return a.bytes > b.bytes;
  return a.row < b.row;
}

// Bit rate and size are parsed from the row's cell texts, the size with the catalogue's options;
// the duration comes from the table itself.
Candidate candidate(const Catalogue& catalogue, int row) {
  const ResultTable& table = catalogue.table;
  return {row, soundness(table.report(row).get()), read_number64(table.cell(row, Column::Kbps)),
          table.duration_ms(row), read_bytes(table.cell(row, Column::Bytes), catalogue.options)};
}

// The groups of rows that share a key, each group as its candidates.
template <class Key, class Hash = std::hash<Key>>
std::vector<std::vector<Candidate>> groups_by(const Catalogue& catalogue, std::span<const int> rows,
                                              const std::function<std::optional<Key>(int)>& key_of) {
  // Maps each key to its group's index, so groups come out in the order their keys were first met:
  // keys A, B, A on rows 0, 1, 2 give groups {0, 2} and {1}.
  std::unordered_map<Key, size_t, Hash> index;
  std::vector<std::vector<Candidate>> groups;
  for (const int row : rows) {
    std::optional<Key> key = key_of(row);
    // A row without a key joins no group.
    if (!key) continue;
    const auto [it, added] = index.try_emplace(std::move(*key), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(candidate(catalogue, row));
  }
  return groups;
}

struct FingerprintHash {
  size_t operator()(const std::array<uint8_t, 16>& f) const {
    size_t h = 0;
    // Packs the first sizeof(size_t) bytes with the first byte highest; the remaining bytes count
    // only in the key's equality test.
    for (size_t i = 0; i < sizeof h; ++i) h = (h << 8) | f[i];
    return h;  // already a hash
  }
};

// Songs of one artist and title: runs of durations each within tolerance
// of the one before.
std::vector<std::vector<Candidate>> by_duration(std::vector<Candidate> same_words, uint32_t tolerance_ms) {
  // Ties in duration are broken by row, so equal inputs always give the same runs.
  std::sort(same_words.begin(), same_words.end(),
            [](const Candidate& a, const Candidate& b) { return std::tie(a.ms, a.row) < std::tie(b.ms, b.row); });
  std::vector<std::vector<Candidate>> runs;
  for (size_t i = 0; i < same_words.size(); ++i) {
    // Neighbours are compared, not the run's first entry: with tolerance 2000, durations 1000,
    // 2500 and 4000 make one run. Because the list is sorted ascending, the unsigned difference
    // never wraps.
    if (i == 0 || same_words[i].ms - same_words[i - 1].ms > tolerance_ms) runs.emplace_back();
    runs.back().push_back(same_words[i]);
  }
  return runs;
}

}  // namespace

// The match is exact and case-sensitive.
std::optional<DuplicateWay> duplicate_way_named(std::string_view word) {
  if (word == "audio") return DuplicateWay::audio;
  if (word == "song") return DuplicateWay::song;
  return std::nullopt;
}

std::vector<int> rows_to_check(const Catalogue& catalogue) {
  std::vector<int> rows;
  // In folder mode nothing is returned to check.
  if (catalogue.scan.folder_mode) return rows;
  for (int row = 0; row < catalogue.table.row_count(); ++row)
    if (!catalogue.table.report(row)) rows.push_back(row);
  return rows;
}

std::string folded_words(std::string_view text) {
  const QtFunctions* qt = qt_functions();
  // Without the Qt functions every text folds to empty, so the same-song way then finds no key and
  // no group.
  return qt ? qt->folded_words(text) : std::string();
}

// For example, group 3 of 2 files gives "3 (2)".
std::string group_cell(uint32_t group, uint32_t size) {
  return std::to_string(group) + " (" + std::to_string(size) + ")";
}

uint32_t group_number(const ResultTable& table, int row) {
  uint64_t number = 0;
  // Only the first digit run is kept, because the callback returns false after it: "3 (2)" gives
  // 3. An empty cell leaves 0.
  for_each_digit_run(table.cell(row, Column::Group), UINT32_MAX, [&](uint64_t value) {
    number = value;
    return false;
  });
  // A value past 32 bits reads as no group.
  return number > UINT32_MAX ? 0 : static_cast<uint32_t>(number);
}

DuplicateGroups find_duplicates(const Catalogue& catalogue, std::span<const int> rows, DuplicateWay way,
                                uint32_t tolerance_ms) {
  const ResultTable& table = catalogue.table;
  std::vector<std::vector<Candidate>> groups;
  if (!catalogue.scan.folder_mode && way == DuplicateWay::audio) {
    groups = groups_by<std::array<uint8_t, 16>, FingerprintHash>(
        catalogue, rows, [&](int row) -> std::optional<std::array<uint8_t, 16>> {
          const CheckReport* report = table.report(row).get();
          // A file without audio frames has no fingerprint to share.
          if (!report || report->fingerprint == std::array<uint8_t, 16>{}) return std::nullopt;
          return report->fingerprint;
        });
  } else if (!catalogue.scan.folder_mode) {
    // Folding goes through Qt's normalization, about a microsecond a text;
    // a library repeats its artists and, in its copies, its titles, so each
    // distinct text is folded once (at 99 900 rows: 304 ms before).
    std::unordered_map<std::string_view, std::string> folded;
    // The cache keys are views of the table's cells, valid because the table is only read here,
    // and each distinct text is folded once.
    const auto fold = [&](std::string_view text) -> const std::string& {
      const auto [it, added] = folded.try_emplace(text);
      if (added) it->second = folded_words(text);
      return it->second;
    };
    for (std::vector<Candidate>& same_words :
         groups_by<std::string>(catalogue, rows, [&](int row) -> std::optional<std::string> {
           const std::string& artist = fold(table.cell(row, Column::Artist));
           const std::string& title = fold(table.cell(row, Column::Title));
           if (artist.empty() || title.empty()) return std::nullopt;
           std::string key = artist;
           // The NUL separator keeps artist "ab" with title "c" apart from artist "a" with title
           // "bc".
           key += '\0';
           key += title;
           return key;
         })) {
      // Each same-words group is split into runs of close durations, and each run becomes a group
      // of its own.
      for (std::vector<Candidate>& run : by_duration(std::move(same_words), tolerance_ms))
        groups.push_back(std::move(run));
    }
  }
  // Singletons are dropped here, which covers groups from both ways; in folder mode the list is
  // already empty.
  std::erase_if(groups, [](const std::vector<Candidate>& g) { return g.size() < 2; });
  for (std::vector<Candidate>& g : groups) std::sort(g.begin(), g.end(), keep_first_before);
  // In the order of each group's first row in the table.
  std::vector<std::pair<int, size_t>> firsts;
  firsts.reserve(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    // Each group's first row is its smallest one, since a group's members are sorted by
    // keep_first_before, not by row.
    int first = INT32_MAX;
    for (const Candidate& c : groups[i]) first = std::min(first, c.row);
    firsts.emplace_back(first, i);
  }
  std::sort(firsts.begin(), firsts.end());
  DuplicateGroups out;
  for (const auto& [first, index] : firsts) {
    const std::vector<Candidate>& g = groups[index];
    out.sizes.push_back(static_cast<uint32_t>(g.size()));
    for (size_t i = 0; i < g.size(); ++i) {
      out.rows.push_back(g[i].row);
      // After the push, the group's number is its 1-based position in sizes.
      out.group.push_back(static_cast<uint32_t>(out.sizes.size()));
      // Every member except the first adds to extra_bytes: a group of 5, 3 and 2 bytes adds 5.
      if (i > 0) out.extra_bytes += g[i].bytes;
    }
  }
  return out;
}

void mark_groups(Catalogue& catalogue, const DuplicateGroups& groups) {
  ResultTable& table = catalogue.table;
  // Marks the rows written in this pass, so the second loop clears only stale cells and skips
  // those already empty.
  std::vector<bool> grouped(static_cast<size_t>(table.row_count()), false);
  for (size_t i = 0; i < groups.rows.size(); ++i) {
    const int row = groups.rows[i];
    if (row < 0 || row >= table.row_count()) continue;
    grouped[static_cast<size_t>(row)] = true;
    // groups.group is 1-based, hence the minus one to index sizes.
    table.set_cell(row, Column::Group, group_cell(groups.group[i], groups.sizes[groups.group[i] - 1]));
  }
  for (int row = 0; row < table.row_count(); ++row)
    if (!grouped[static_cast<size_t>(row)] && !table.cell(row, Column::Group).empty())
      table.set_cell(row, Column::Group, "");
}

RowOrder groups_first_order(int row_count, const DuplicateGroups& groups) {
  std::vector<bool> grouped(static_cast<size_t>(row_count), false);
  RowOrder order;
  order.reserve(static_cast<size_t>(row_count));
  for (const int row : groups.rows) {
    // A row listed twice is placed once, at its first entry.
    if (row < 0 || row >= row_count || grouped[static_cast<size_t>(row)]) continue;
    grouped[static_cast<size_t>(row)] = true;
    order.push_back(row);
  }
  for (int row = 0; row < row_count; ++row)
    if (!grouped[static_cast<size_t>(row)]) order.push_back(row);
  return order;
}

void keep_only_groups(Catalogue& catalogue, const DuplicateGroups& groups) {
  mark_groups(catalogue, groups);
  ResultTable& table = catalogue.table;
  const int rows = table.row_count();
  // The grouped rows first, then the others, which go in one removal that
  // takes their totals' share.
  table.reorder(groups_first_order(rows, groups));
  // Counts the in-range entries of groups.rows, which the reorder moved to the front, so positions
  // kept through rows-1 hold the rows to drop.
  const int kept = static_cast<int>(std::count_if(groups.rows.begin(), groups.rows.end(),
                                                  [rows](int row) { return row >= 0 && row < rows; }));
  std::vector<int> others(static_cast<size_t>(rows - kept));
  for (int i = kept; i < rows; ++i) others[static_cast<size_t>(i - kept)] = i;
  remove_rows(catalogue, others);
}

GroupedRows grouped_rows(Catalogue& catalogue) {
  ResultTable& table = catalogue.table;
  const int rows = table.row_count();
  std::unordered_map<uint32_t, std::vector<Candidate>> groups;
  for (int row = 0; row < rows; ++row)
    if (const uint32_t group = group_number(table, row)) groups[group].push_back(candidate(catalogue, row));
  GroupedRows out;
  for (auto& [group, members] : groups) {
    // The cell is rewritten with the current member count: three rows marked "3 (3)", after one is
    // removed, become "3 (2)".
    const std::string cell = group_cell(group, static_cast<uint32_t>(members.size()));
    for (const Candidate& c : members)
      if (table.cell(c.row, Column::Group) != cell) table.set_cell(c.row, Column::Group, cell);
    if (members.size() < 2) continue;
    ++out.groups;
    // The best copy is the one keep_first_before puts first, and every other member adds its
    // bytes.
    const auto best = std::min_element(members.begin(), members.end(), keep_first_before);
    for (const Candidate& c : members) {
      out.rows.push_back(c.row);
      if (&c != &*best) out.extra_bytes += c.bytes;
    }
  }
  // Sorted because iterating the unordered map gives no set order.
  std::sort(out.rows.begin(), out.rows.end());
  return out;
}

void keep_groups_together(const Catalogue& catalogue, RowOrder& order) {
  const ResultTable& table = catalogue.table;
  const auto key = [&](int row) {
    const uint32_t group = group_number(table, row);
    // Rows in no group get the largest key, so they sort after every group, and the stable sort
    // keeps the given order within each key.
    return group == 0 ? UINT64_MAX : group;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
}

RowOrder group_order(const Catalogue& catalogue, bool ascending) {
  const ResultTable& table = catalogue.table;
  std::vector<std::pair<uint32_t, Candidate>> grouped;
  RowOrder others;
  for (int row = 0; row < table.row_count(); ++row) {
    if (const uint32_t group = group_number(table, row))
      grouped.emplace_back(group, candidate(catalogue, row));
    else
      others.push_back(row);
  }
  std::sort(grouped.begin(), grouped.end(), [ascending](const auto& a, const auto& b) {
    // Rows sort by group number in the chosen direction, then within a group the copy to keep
    // comes first whatever the direction.
    if (a.first != b.first) return ascending ? a.first < b.first : a.first > b.first;
    return keep_first_before(a.second, b.second);
  });
  RowOrder order;
  order.reserve(static_cast<size_t>(table.row_count()));
  for (const auto& [group, c] : grouped) order.push_back(c.row);
  // Rows in no group follow in table order.
  order.insert(order.end(), others.begin(), others.end());
  return order;
}

}  // namespace kav
