#pragma once
// Following the disk: the rows of folders searched again take the place of
// the rows those folders had, in one change that keeps the sort, and tells
// what came, went and changed. Rows the user removed stay removed.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/scan.h"
#include "list_actions/sort.h"

namespace kav {

// A row's place on the disk: its folder as the walk named it, and its
// file's name ("" for a folder row).
using RowPlace = std::pair<std::string, std::string>;
RowPlace row_place(const Catalogue& catalogue, int row);

// The places a search (and the updates since) listed: one listed then and
// missing from the table now was removed by the user. Kept by folder, each
// folder's file names as 64-bit hashes in order: at a million rows a set of
// the places' strings took 175 MB, more than the table's texts, and a
// second to make. Two names of one folder whose hashes meet (about one
// chance in 10^18 for a pair) would count as one.
class ListedPlaces {
 public:
  // Whether the place was not listed yet.
  bool insert(const RowPlace& place);
  bool contains(const RowPlace& place) const;
  // Forgets the places in `folder`, and with `tree` those in every folder
  // below it ("" with `tree`: all).
  void forget(const std::string& folder, bool tree);
  // Lists other's places too; other is left empty.
  void merge(ListedPlaces& other);
  void clear() { folders_.clear(); }
  size_t size() const;
  // The places listed in `folder` alone.
  size_t in_folder(const std::string& folder) const;

 private:
  friend ListedPlaces listed_places(const Catalogue& catalogue, const std::vector<int>* rows);
  static uint64_t name_hash(std::string_view name);
  std::map<std::string, std::vector<uint64_t>, std::less<>> folders_;  // each ascending, each once
};
// The places of the rows given (nullptr: of every row).
ListedPlaces listed_places(const Catalogue& catalogue, const std::vector<int>* rows = nullptr);

enum class RowEvent { added, removed, changed };

// Told of each row an update adds, removes or changes, before the table
// changes: `source` is the fresh rows for an added or changed row, the
// listed ones for a removed row.
using RowEventFn = std::function<void(RowEvent event, const Catalogue& source, int row)>;

struct FollowCounts {
  size_t added = 0;
  size_t removed = 0;
  size_t changed = 0;
  bool any() const { return added + removed + changed > 0; }
};

struct FollowUpdate {
  FollowCounts counts;
  // Where each row went: new_row_of_old[old row], -1 when it was removed.
  // Empty when nothing changed.
  std::vector<int> new_row_of_old;
};

// A row's place as its cells show it: its folder's cell and its name's
// ("" for a folder row). Two tables of one search show a folder alike and
// no two folders alike (the full path, or the path below the root they
// share), so matching these matches places without working out a path.
struct ShownPlace {
  std::string_view folder;
  std::string_view name;
  bool operator==(const ShownPlace&) const = default;
};
struct ShownPlaceHash {
  size_t operator()(const ShownPlace& place) const;
};

// An update's fresh rows by place. They depend on the fresh rows alone, so
// the update's own thread makes them, and the window's thread only looks
// its listed rows up in them: after lost events the whole tree is searched
// again, and matching its 100 000 rows took the window's thread 156 ms.
// The places point into the fresh rows' table, which must outlive this.
struct FreshPlaces {
  FreshPlaces() = default;
  FreshPlaces(const Catalogue& fresh, std::span<const FolderScope> scopes);
  std::vector<int> rows;  // the rows the scopes cover, each place once, in the search's order
  std::unordered_map<ShownPlace, int, ShownPlaceHash> by_place;  // → its row
  ListedPlaces places;  // of those rows
};

// Puts the rows `fresh` holds for the scopes (rescan_folders with the same
// scan state) in place of the rows the scopes cover: a row found again with
// other cells is changed in place, one no longer found is removed, a new
// one is added (after its folder's rows, or where the sort puts it) unless
// the user removed it before. The totals follow; `listed` learns the
// scopes' places.
FollowUpdate apply_rescan(Catalogue& catalogue, const SortState& sort, const Catalogue& fresh,
                          std::span<const FolderScope> scopes, ListedPlaces& listed,
                          const RowEventFn& told = {});
// The same with the fresh rows' places made already (for these scopes).
FollowUpdate apply_rescan(Catalogue& catalogue, const SortState& sort, const Catalogue& fresh,
                          FreshPlaces fresh_places, std::span<const FolderScope> scopes,
                          ListedPlaces& listed, const RowEventFn& told = {});

// The folders an update's search could not read, each said once: the ones
// not told before are returned (in the search's order) and remembered in
// `told`; told ones the scopes covered and found readable again are
// forgotten, so that they are told again should they close again.
std::vector<PassedOver> newly_unreadable(const Catalogue& fresh, std::span<const FolderScope> scopes,
                                         std::set<std::string>& told);

}  // namespace kav
