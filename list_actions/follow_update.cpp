#include "list_actions/follow_update.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <unordered_map>
#include <string_view>

#include "catalogue/folder_entries.h"
#include "common/paths.h"
#include "list_actions/parts.h"
#include "list_actions/row_totals.h"

namespace kav {
namespace {

// Whether a row lies in a folder the scopes searched again, read from its
// folder's cell as the table shows it, without working out its path: a set
// of shown folders alone, and the few trees by their shown prefix, so that
// many scopes over many rows stay cheap.
class Coverage {
 public:
  Coverage(const Catalogue& catalogue, std::span<const FolderScope> scopes)
      : column_(catalogue.scan.folder_mode ? kFolderPathColumn : Column::Path) {
    const DirectoryFormat format = catalogue.options.directory;
    for (const FolderScope& scope : scopes) {
      std::string shown = display_path(scope.folder, catalogue.scan.root, format);
      folders_.insert(shown);
      if (scope.tree) {
        // The root below itself shows as nothing: every row.
        if (!shown.empty() && shown.back() != '/') shown.push_back('/');
        trees_.push_back(std::move(shown));
      }
    }
  }
  // Whether the scopes take in every row: the root's tree.
  bool every_row() const {
    return std::any_of(trees_.begin(), trees_.end(), [](const std::string& tree) { return tree.empty(); });
  }
  bool operator()(const ResultTable& table, int row) const {
    const std::string_view shown = table.cell(row, column_);
    return folders_.count(shown) > 0 ||
           std::any_of(trees_.begin(), trees_.end(),
                       [&](const std::string& tree) { return shown.substr(0, tree.size()) == tree; });
  }

 private:
  Column column_;
  std::set<std::string, std::less<>> folders_;
  std::vector<std::string> trees_;  // shown prefixes, "/" ended ("" for every row)
};

// Forgets the places the scopes cover.
void forget_covered(ListedPlaces& listed, std::span<const FolderScope> scopes) {
  for (const FolderScope& scope : scopes) listed.forget(scope.folder, scope.tree);
}

// The Group cell is what the duplicates' view says of a row, not a fact of
// its file: a search never fills it, and an update keeps it.
bool of_the_file(Column column) { return column != Column::Group; }

// Each row's cells read at once: cell by cell, each reads the lengths of
// the cells before it.
bool same_cells(const ResultTable& a, int row_a, const ResultTable& b, int row_b) {
  const std::array<std::string_view, kColumnCount> x = a.cells(row_a);
  const std::array<std::string_view, kColumnCount> y = b.cells(row_b);
  for (const Column column : kAllColumns) {
    const size_t at = static_cast<size_t>(index_of(column));
    if (of_the_file(column) && x[at] != y[at]) return false;
  }
  return true;
}

std::array<std::string_view, kColumnCount> cells_of(const ResultTable& table, int row) {
  std::array<std::string_view, kColumnCount> cells;
  for (const Column column : kAllColumns) cells[static_cast<size_t>(index_of(column))] = table.cell(row, column);
  return cells;
}

// Whether a row at place a comes before one at place b in the walk's order:
// the entries of a folder in name order, a subfolder's rows where its name
// falls among its parent's files. The places share the search's root.
bool walked_before(const RowPlace& a, const RowPlace& b) {
  std::string_view x = a.first;
  std::string_view y = b.first;
  for (;;) {
    const size_t xs = x.find('/');
    const size_t ys = y.find('/');
    const std::string_view xp = x.substr(0, xs);
    const std::string_view yp = y.substr(0, ys);
    if (xp != yp) return name_before(xp, yp);
    if (xs == std::string_view::npos || ys == std::string_view::npos) {
      // One folder holds the other, or both are the same.
      if (xs == std::string_view::npos && ys == std::string_view::npos) return name_before(a.second, b.second);
      if (xs == std::string_view::npos) return a.second.empty() || name_before(a.second, y.substr(ys + 1, y.find('/', ys + 1) - ys - 1));
      return !b.second.empty() && name_before(x.substr(xs + 1, x.find('/', xs + 1) - xs - 1), b.second);
    }
    x.remove_prefix(xs + 1);
    y.remove_prefix(ys + 1);
  }
}

}  // namespace

namespace {

// A row's folder, from its folder's cell as the table shows it.
std::string place_folder(const Catalogue& catalogue, std::string_view shown) {
  // The root itself shows as nothing below it.
  return shown.empty() && catalogue.options.directory != DirectoryFormat::FullPath
             ? catalogue.scan.root
             : shown_folder(shown, catalogue.scan.root, catalogue.options.directory);
}

Column folder_column(const Catalogue& catalogue) {
  return catalogue.scan.folder_mode ? kFolderPathColumn : Column::Path;
}


}  // namespace

RowPlace row_place(const Catalogue& catalogue, int row) {
  const ResultTable& table = catalogue.table;
  std::string folder = place_folder(catalogue, table.cell(row, folder_column(catalogue)));
  return {std::move(folder),
          catalogue.scan.folder_mode ? std::string() : std::string(table.cell(row, Column::FileName))};
}

uint64_t ListedPlaces::name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

bool ListedPlaces::insert(const RowPlace& place) {
  std::vector<uint64_t>& names = folders_[place.first];
  const uint64_t hash = name_hash(place.second);
  const auto at = std::lower_bound(names.begin(), names.end(), hash);
  if (at != names.end() && *at == hash) return false;
  names.insert(at, hash);
  return true;
}

bool ListedPlaces::contains(const RowPlace& place) const {
  const auto folder = folders_.find(place.first);
  return folder != folders_.end() &&
         std::binary_search(folder->second.begin(), folder->second.end(), name_hash(place.second));
}

void ListedPlaces::forget(const std::string& folder, bool tree) {
  folders_.erase(folder);
  if (!tree) return;
  const std::string below = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  if (below.empty()) {
    folders_.clear();
    return;
  }
  auto it = folders_.lower_bound(below);
  while (it != folders_.end() && it->first.compare(0, below.size(), below) == 0) it = folders_.erase(it);
}

void ListedPlaces::merge(ListedPlaces& other) {
  // The whole tree searched again left nothing here to merge with.
  if (folders_.empty()) {
    folders_.swap(other.folders_);
    return;
  }
  for (auto& [folder, names] : other.folders_) {
    std::vector<uint64_t>& mine = folders_[folder];
    std::vector<uint64_t> both;
    both.reserve(mine.size() + names.size());
    std::set_union(mine.begin(), mine.end(), names.begin(), names.end(), std::back_inserter(both));
    mine = std::move(both);
  }
  other.clear();
}

size_t ListedPlaces::in_folder(const std::string& folder) const {
  const auto at = folders_.find(folder);
  return at == folders_.end() ? 0 : at->second.size();
}

size_t ListedPlaces::size() const {
  size_t places = 0;
  for (const auto& [folder, names] : folders_) places += names.size();
  return places;
}

ListedPlaces listed_places(const Catalogue& catalogue, const std::vector<int>* rows) {
  ListedPlaces places;
  const ResultTable& table = catalogue.table;
  const Column column = folder_column(catalogue);
  // The rows of a folder come together: its folder is worked out once.
  std::string_view shown_before;
  std::vector<uint64_t>* names = nullptr;
  const size_t count = rows ? rows->size() : static_cast<size_t>(table.row_count());
  for (size_t i = 0; i < count; ++i) {
    const int row = rows ? (*rows)[i] : static_cast<int>(i);
    const std::string_view shown = table.cell(row, column);
    if (!names || shown != shown_before) {
      names = &places.folders_[place_folder(catalogue, shown)];
      shown_before = shown;
    }
    names->push_back(ListedPlaces::name_hash(catalogue.scan.folder_mode ? std::string_view() : table.cell(row, Column::FileName)));
  }
  for (auto& [folder, hashes] : places.folders_) {
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    hashes.shrink_to_fit();
  }
  return places;
}

size_t ShownPlaceHash::operator()(const ShownPlace& place) const {
  const std::hash<std::string_view> hash;
  return hash(place.folder) * 31 + hash(place.name);
}

FreshPlaces::FreshPlaces(const Catalogue& fresh, std::span<const FolderScope> scopes) {
  const Coverage covered(fresh, scopes);
  const Column place_column = folder_column(fresh);
  const bool folder_mode = fresh.scan.folder_mode;
  by_place.reserve(static_cast<size_t>(fresh.table.row_count()));
  const bool every_row = covered.every_row();
  for (int row = 0; row < fresh.table.row_count(); ++row) {
    if (!every_row && !covered(fresh.table, row)) continue;
    const ShownPlace place{fresh.table.cell(row, place_column),
                           folder_mode ? std::string_view() : fresh.table.cell(row, Column::FileName)};
    if (by_place.emplace(place, row).second) rows.push_back(row);
  }
  places = listed_places(fresh, &rows);
}

FollowUpdate apply_rescan(Catalogue& catalogue, const SortState& sort, const Catalogue& fresh,
                          std::span<const FolderScope> scopes, ListedPlaces& listed,
                          const RowEventFn& told) {
  return apply_rescan(catalogue, sort, fresh, FreshPlaces(fresh, scopes), scopes, listed, told);
}

FollowUpdate apply_rescan(Catalogue& catalogue, const SortState& sort, const Catalogue& fresh,
                          FreshPlaces fresh_places, std::span<const FolderScope> scopes,
                          ListedPlaces& listed, const RowEventFn& told) {
  ResultTable& table = catalogue.table;
  const int old_count = table.row_count();
  const Coverage covered(catalogue, scopes);
  // The rows are in the sort's order: only those that change place need placing.
  const bool merge = sort.ordered_by && sort_holds(*sort.ordered_by);
  const size_t sorted_width = merge ? sort_width(catalogue, *sort.ordered_by) : 0;
  // Each listed row the scopes cover, looked up among the fresh ones: in
  // the order the rows' cells are stored, which is the order a search found
  // them in whatever the sort, as the fresh rows are, so that the lookups
  // walk both tables' memory forward instead of at random; and on every
  // core, as the tables are only read. After a whole tree's search again
  // (list_actions_bench, 100 000 rows sorted by title), the storage order
  // took this from 157 ms to 110 ms, and the cores to 77 ms.
  std::vector<int> listed_rows;
  listed_rows.reserve(static_cast<size_t>(old_count));
  const bool every_row = covered.every_row();
  for (int row = 0; row < old_count; ++row)
    if (every_row || covered(table, row)) listed_rows.push_back(row);
  table.order_by_storage(listed_rows);
  const Column place_column = folder_column(catalogue);
  const bool folder_mode = catalogue.scan.folder_mode;
  std::vector<int> match(listed_rows.size());  // its fresh row, -1: none
  std::vector<char> differs(listed_rows.size());
  for_each_part(listed_rows.size(), part_count(listed_rows.size(), 20000), [&](size_t, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const int row = listed_rows[i];
      const ShownPlace place{table.cell(row, place_column),
                             folder_mode ? std::string_view() : table.cell(row, Column::FileName)};
      const auto at = fresh_places.by_place.find(place);
      match[i] = at == fresh_places.by_place.end() ? -1 : at->second;
      differs[i] = match[i] >= 0 && !same_cells(table, row, fresh.table, match[i]);
    }
  });
  std::vector<std::pair<int, int>> changed;  // listed row, fresh row
  std::vector<int> removed;                  // listed rows
  std::vector<char> found_again(static_cast<size_t>(fresh.table.row_count()), 0);
  for (size_t i = 0; i < listed_rows.size(); ++i) {
    // A place listed twice keeps its first row.
    if (match[i] < 0 || found_again[static_cast<size_t>(match[i])]) {
      removed.push_back(listed_rows[i]);
      continue;
    }
    found_again[static_cast<size_t>(match[i])] = 1;
    if (differs[i]) changed.emplace_back(listed_rows[i], match[i]);
  }
  std::sort(removed.begin(), removed.end());
  // Told in the search's order, as the added ones.
  std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<int> added;  // fresh rows
  for (const int row : fresh_places.rows)
    if (!found_again[static_cast<size_t>(row)] && !listed.contains(row_place(fresh, row))) added.push_back(row);

  forget_covered(listed, scopes);
  listed.merge(fresh_places.places);

  FollowUpdate update;
  update.counts = {added.size(), removed.size(), changed.size()};
  if (!update.counts.any()) return update;
  if (told) {
    for (const int row : removed) told(RowEvent::removed, catalogue, row);
    for (const auto& [row, from] : changed) told(RowEvent::changed, fresh, from);
    for (const int row : added) told(RowEvent::added, fresh, row);
  }

  // The totals: the old cells' share off, the new cells' on.
  std::vector<int> going = removed;
  std::vector<int> coming = added;
  for (const auto& [row, from] : changed) {
    going.push_back(row);
    coming.push_back(from);
  }
  std::sort(going.begin(), going.end());
  std::sort(coming.begin(), coming.end());
  take_share(catalogue.totals, totals_of_rows(catalogue, going));
  add_share(catalogue.totals, totals_of_rows(fresh, coming));

  // What a row holds beside its cells comes with them.
  const auto take_facts = [&](int row, int from) {
    table.set_report(row, fresh.table.report(from));
    table.set_duration_ms(row, fresh.table.duration_ms(from));
  };
  // Changed rows whose sorted cell changed may have to move.
  std::vector<int> moving;
  if (merge)
    for (const auto& [row, from] : changed)
      if (table.cell(row, *sort.ordered_by) != fresh.table.cell(from, *sort.ordered_by)) moving.push_back(row);
  for (const auto& [row, from] : changed) {
    for (const Column column : kAllColumns)
      if (of_the_file(column) && table.cell(row, column) != fresh.table.cell(from, column))
        table.set_cell(row, column, std::string(fresh.table.cell(from, column)));
    take_facts(row, from);
  }
  for (const int from : added) take_facts(table.add_row(cells_of(fresh.table, from)), from);
  table.remove_rows(removed);

  // Each row's place between the changes and the final order: the kept
  // rows moved up past the removed ones, the added after them.
  update.new_row_of_old.assign(static_cast<size_t>(old_count), -1);
  {
    size_t gone = 0;
    for (int row = 0; row < old_count; ++row) {
      if (gone < removed.size() && removed[gone] == row) {
        ++gone;
        continue;
      }
      update.new_row_of_old[static_cast<size_t>(row)] = row - static_cast<int>(gone);
    }
  }
  const int kept = old_count - static_cast<int>(removed.size());
  const int rows = table.row_count();
  RowOrder order;
  if (merge) {
    std::vector<int> unsorted;
    for (const int row : moving) unsorted.push_back(update.new_row_of_old[static_cast<size_t>(row)]);
    std::sort(unsorted.begin(), unsorted.end());
    for (int row = kept; row < rows; ++row) unsorted.push_back(row);
    order = merge_order(catalogue, *sort.ordered_by, sort.ascending, unsorted, sorted_width);
  } else if (sort.ordered_by) {
    order = sort_order(catalogue, *sort.ordered_by, sort.ascending);
  } else {
    // In the search's order, which the listed rows are in: the new rows
    // merged in where a search would have met them.
    std::vector<int> coming_rows(added.size());
    std::vector<RowPlace> coming_places;
    for (size_t i = 0; i < added.size(); ++i) {
      coming_rows[i] = kept + static_cast<int>(i);
      coming_places.push_back(row_place(fresh, added[i]));
    }
    std::stable_sort(coming_rows.begin(), coming_rows.end(), [&](int p, int q) {
      return walked_before(coming_places[static_cast<size_t>(p - kept)], coming_places[static_cast<size_t>(q - kept)]);
    });
    std::vector<RowPlace> kept_places(static_cast<size_t>(kept));
    for (int row = 0; row < kept; ++row) kept_places[static_cast<size_t>(row)] = row_place(catalogue, row);
    size_t next = 0;
    for (int row = 0; row < kept; ++row) {
      while (next < coming_rows.size() &&
             walked_before(coming_places[static_cast<size_t>(coming_rows[next] - kept)], kept_places[static_cast<size_t>(row)]))
        order.push_back(coming_rows[next++]);
      order.push_back(row);
    }
    order.insert(order.end(), coming_rows.begin() + static_cast<std::ptrdiff_t>(next), coming_rows.end());
  }
  if (static_cast<int>(order.size()) == rows) {
    table.reorder(order);
    std::vector<int> final_of(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) final_of[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
    for (int& row : update.new_row_of_old)
      if (row >= 0) row = final_of[static_cast<size_t>(row)];
  }
  return update;
}

std::vector<PassedOver> newly_unreadable(const Catalogue& fresh, std::span<const FolderScope> scopes,
                                         std::set<std::string>& told) {
  std::set<std::string> closed;
  std::vector<PassedOver> out;
  for (const PassedOver& entry : fresh.passed_over) {
    struct stat st;
    if (entry.reason != PassedOver::Reason::unreadable || stat(entry.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      continue;
    closed.insert(entry.path);
    if (told.insert(entry.path).second) out.push_back(entry);
  }
  for (auto it = told.begin(); it != told.end();) {
    const bool searched = std::any_of(scopes.begin(), scopes.end(),
                                      [&](const FolderScope& scope) { return scope_covers(scope, *it); });
    it = searched && !closed.contains(*it) ? told.erase(it) : std::next(it);
  }
  return out;
}

}  // namespace kav
