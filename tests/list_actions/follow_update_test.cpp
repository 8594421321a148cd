// Following the disk: folders searched again, and their rows put in place.
// Whatever changed, the table ends as a new search would list it, in the
// same sort, less the rows the user removed.
#include "list_actions/follow_update.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "catalogue/search.h"
#include "list_actions/remove.h"
#include "list_actions/row_totals.h"
#include "tests/support/fake_analyzer.h"
#include "tests/support/search_outcome.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using test::fake_analyzer;
using test::fake_log;

struct Case {
  const char* name;
  bool folder_mode;
  DirectoryFormat directory;
  std::optional<Column> sorted_by;
  bool ascending;
};

Catalogue searched(const ScanRequest& request, DirectoryFormat directory) {
  DisplayOptions options;
  options.directory = directory;
  Catalogue cat(kDefaultWidths, options);
  EXPECT_TRUE(run_search(cat, request, fake_analyzer()).ok);
  return cat;
}

void sort_as(Catalogue& cat, SortState& sort, const Case& c) {
  if (!c.sorted_by) return;
  sort.ordered_by = c.sorted_by;
  sort.ascending = c.ascending;
  sort_rows(cat, *c.sorted_by, c.ascending);
}

class FollowedTable : public testing::TestWithParam<Case> {};

TEST_P(FollowedTable, TheTableEndsAsANewSearchListsIt) {
  const Case& c = GetParam();
  test::TempTree tree;
  tree.file("a/1.mp3", "ms=2000\ntitle=B");
  tree.file("a/2.mp3", "ms=3000\ntitle=D");
  tree.file("b/3.mp3", "ms=4000\ntitle=A");
  tree.file("gone/5.mp3", "ms=5000\ntitle=F");
  tree.file("kept/6.mp3", "ms=6000\ntitle=G");
  const ScanRequest request{tree.root(), true, true, c.folder_mode};
  Catalogue cat = searched(request, c.directory);
  SortState sort;
  sort_as(cat, sort, c);
  ListedPlaces listed = listed_places(cat);
  // The user takes a row away: a file's in file mode, folder a's in folder mode.
  const RowPlace taken{tree.path(c.folder_mode ? "kept" : "a"), c.folder_mode ? "" : "2.mp3"};
  for (int row = 0; row < cat.table.row_count(); ++row)
    if (row_place(cat, row) == taken) remove_rows(cat, std::vector<int>{row});
  const int before = cat.table.row_count();

  // On the disk: one file added, one rewritten, one deleted, the removed
  // row's file rewritten, a folder gone and one come.
  tree.file("a/4.mp3", "ms=7000\ntitle=C");
  tree.file("b/3.mp3", "ms=4500\ntitle=EE");
  ASSERT_EQ(unlink(tree.path("a/1.mp3").c_str()), 0);
  tree.file(c.folder_mode ? "kept/6.mp3" : "a/2.mp3", "ms=3100\ntitle=D");
  ASSERT_EQ(unlink(tree.path("gone/5.mp3").c_str()), 0);
  ASSERT_EQ(rmdir(tree.path("gone").c_str()), 0);
  tree.file("new/sub/7.mp3", "ms=8000\ntitle=H");
  const std::vector<FolderScope> scopes{{tree.path("a"), false}, {tree.path("b"), false},
                                        {tree.path("gone"), true}, {tree.path("new"), true},
                                        {tree.path(c.folder_mode ? "kept" : "a"), false}};
  Catalogue fresh(kDefaultWidths, cat.options);
  fresh.scan = cat.scan;
  fresh.table.set_folder_mode(c.folder_mode);
  const AnalyzerApi& api = fake_analyzer();
  ASSERT_TRUE(run_rescan(fresh, request, scopes, api).ok);
  // Only the changed folders were read again.
  for (const std::string& offered : fake_log().offered)
    EXPECT_TRUE(c.folder_mode || offered.find("/kept/") == std::string::npos) << offered;

  std::vector<std::string> told;
  const FollowCounts counts = apply_rescan(cat, sort, fresh, scopes, listed,
      [&](RowEvent event, const Catalogue& source, int row) {
        told.push_back(std::to_string(static_cast<int>(event)) + " " + row_place(source, row).first.substr(tree.root().size()) +
                       " " + row_place(source, row).second);
      }).counts;

  Catalogue expected = searched(request, c.directory);
  SortState expected_sort;
  sort_as(expected, expected_sort, c);
  for (int row = 0; row < expected.table.row_count(); ++row)
    if (row_place(expected, row) == taken) remove_rows(expected, std::vector<int>{row});
  EXPECT_EQ(test::search_outcome(cat), test::search_outcome(expected)) << c.name;
  if (c.folder_mode) {
    // a changed (a file went, one came), b changed, gone went, new/sub came.
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.removed, 1u);
    EXPECT_EQ(counts.changed, 2u);
  } else {
    EXPECT_EQ(counts.added, 2u);    // a/4, new/sub/7
    EXPECT_EQ(counts.removed, 2u);  // a/1, gone/5
    EXPECT_EQ(counts.changed, 1u);  // b/3
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"0 /a 4.mp3", "0 /new/sub 7.mp3", "1 /a 1.mp3", "1 /gone 5.mp3",
                                              "2 /b 3.mp3"}));
  }
  EXPECT_EQ(cat.table.row_count(), before + static_cast<int>(counts.added) - static_cast<int>(counts.removed));

  // Nothing more on the disk: searching again changes nothing.
  Catalogue again(kDefaultWidths, cat.options);
  again.scan = cat.scan;
  again.table.set_folder_mode(c.folder_mode);
  ASSERT_TRUE(run_rescan(again, request, scopes, api).ok);
  const FollowUpdate none = apply_rescan(cat, sort, again, scopes, listed);
  EXPECT_FALSE(none.counts.any());
  EXPECT_EQ(test::search_outcome(cat), test::search_outcome(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FollowedTable,
    testing::Values(Case{"files in walk order", false, DirectoryFormat::BelowRoot, std::nullopt, true},
                    Case{"files by title", false, DirectoryFormat::BelowRoot, Column::Title, true},
                    Case{"files by duration down, full paths", false, DirectoryFormat::FullPath,
                         Column::Duration, false},
                    Case{"folders in walk order", true, DirectoryFormat::BelowRoot, std::nullopt, true},
                    Case{"folders by bytes", true, DirectoryFormat::FullPath, Column::Bytes, true}),
    [](const testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// In a table large enough that the few rows an update brings are placed
// among the others rather than all sorted again: a changed row moves to
// its place, a new one comes in at its own, in both directions.
TEST(FollowUpdateRows, AFewRowsArePlacedInALargeSortedTable) {
  for (const bool ascending : {true, false}) {
    test::TempTree tree;
    for (int i = 0; i < 60; ++i) {
      std::string name("m/");
      name += std::to_string(i);
      name += ".mp3";
      std::string content("ms=2000\ntitle=T");
      content += std::to_string(100 + i);
      tree.file(name, content);
    }
    const ScanRequest request{tree.root(), true, true, false};
    const Case c{"by title", false, DirectoryFormat::BelowRoot, Column::Title, ascending};
    Catalogue cat = searched(request, c.directory);
    SortState sort;
    sort_as(cat, sort, c);
    ListedPlaces listed = listed_places(cat);
    tree.file("m/30.mp3", "ms=2000\ntitle=A");     // from the middle to an end
    tree.file("m/0.mp3", "ms=2000\ntitle=T1305");  // from an end to the middle
    tree.file("m/new.mp3", "ms=2000\ntitle=T1201");
    const std::vector<FolderScope> scopes{{tree.path("m"), false}};
    Catalogue fresh(kDefaultWidths, cat.options);
    fresh.scan = cat.scan;
    ASSERT_TRUE(run_rescan(fresh, request, scopes, fake_analyzer()).ok);
    const FollowUpdate update = apply_rescan(cat, sort, fresh, scopes, listed);
    EXPECT_EQ(update.counts.added, 1u);
    EXPECT_EQ(update.counts.changed, 2u);
    Catalogue expected = searched(request, c.directory);
    SortState expected_sort;
    sort_as(expected, expected_sort, c);
    EXPECT_EQ(test::search_outcome(cat), test::search_outcome(expected)) << (ascending ? "up" : "down");
  }
}

// Where the rows went: a row still there maps to its new place, a removed
// one to -1, so that the view's selection can follow.
TEST(FollowUpdateRows, EachOldRowMapsToItsNewPlace) {
  test::TempTree tree;
  for (const char* name : {"1", "2", "3", "4"}) tree.file(std::string("a/") + name + ".mp3", "ms=2000");
  const ScanRequest request{tree.root(), true, true, false};
  Catalogue cat = searched(request, DirectoryFormat::BelowRoot);
  SortState sort;
  ListedPlaces listed = listed_places(cat);
  ASSERT_EQ(unlink(tree.path("a/2.mp3").c_str()), 0);
  tree.file("a/0.mp3", "ms=2000");
  const std::vector<FolderScope> scopes{{tree.path("a"), false}};
  Catalogue fresh(kDefaultWidths, cat.options);
  fresh.scan = cat.scan;
  ASSERT_TRUE(run_rescan(fresh, request, scopes, fake_analyzer()).ok);
  std::vector<RowPlace> old_places;
  for (int row = 0; row < cat.table.row_count(); ++row) old_places.push_back(row_place(cat, row));
  const FollowUpdate update = apply_rescan(cat, sort, fresh, scopes, listed);
  ASSERT_EQ(update.new_row_of_old.size(), 4u);
  for (size_t old = 0; old < old_places.size(); ++old) {
    const int now = update.new_row_of_old[old];
    if (old_places[old].second == "2.mp3") {
      EXPECT_EQ(now, -1);
    } else {
      ASSERT_GE(now, 0);
      EXPECT_EQ(row_place(cat, now), old_places[old]);
    }
  }
  // Unsorted, the new file comes where the walk meets it.
  EXPECT_EQ(cat.table.cell(0, Column::FileName), "0.mp3");
}

// The root gone: a rescan says so and adds nothing; its rows all go.
TEST(FollowUpdateRows, AGoneRootIsToldAndEmptiesTheTable) {
  test::TempTree tree;
  tree.file("r/a/1.mp3", "ms=2000");
  const ScanRequest request{tree.path("r"), true, true, false};
  Catalogue cat = searched(request, DirectoryFormat::BelowRoot);
  ListedPlaces listed = listed_places(cat);
  ASSERT_EQ(rename(tree.path("r").c_str(), tree.path("s").c_str()), 0);
  const std::vector<FolderScope> scopes{{tree.path("r/a"), false}};
  Catalogue fresh(kDefaultWidths, cat.options);
  fresh.scan = cat.scan;
  const SearchResult result = run_rescan(fresh, request, scopes, fake_analyzer());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.end, ScanEnd::root_missing);
  const std::vector<FolderScope> all{{tree.path("r"), true}};
  EXPECT_EQ(apply_rescan(cat, {}, fresh, all, listed).counts.removed, 1u);
  EXPECT_EQ(cat.table.row_count(), 0);
  EXPECT_EQ(cat.totals.files, 0u);
}

// A folder that comes with a link back up the tree: searched again, the
// loop is cut where the whole search cuts it.
TEST(FollowUpdateRows, ALinkLoopThatComesIsCutAsTheSearchCutsIt) {
  test::TempTree tree;
  tree.file("r/a/1.mp3", "ms=2000");
  const ScanRequest request{tree.path("r"), true, true, false};
  Catalogue cat = searched(request, DirectoryFormat::BelowRoot);
  ListedPlaces listed = listed_places(cat);
  tree.file("r/a/new/2.mp3", "ms=2000");
  tree.link("r/a/new/up", "../..");
  const std::vector<FolderScope> scopes{{tree.path("r/a/new"), true}};
  Catalogue fresh(kDefaultWidths, cat.options);
  fresh.scan = cat.scan;
  ASSERT_TRUE(run_rescan(fresh, request, scopes, fake_analyzer()).ok);
  EXPECT_EQ(apply_rescan(cat, {}, fresh, scopes, listed).counts.added, 1u);
  EXPECT_EQ(test::search_outcome(cat), test::search_outcome(searched(request, DirectoryFormat::BelowRoot)));
}

// A table sorted by title over several of the table's chunks of memory,
// where the rows' storage order is not their order: the whole tree found
// again with some files gone and one retagged ends as a new search lists it.
TEST(FollowUpdateRows, ATableStoredInSeveralPartsIsMatchedRowForRow) {
  const auto make = [](Catalogue& cat, int files, auto&& keep, auto&& title) {
    cat.scan.root = "/r";
    std::array<std::string, kColumnCount> cells;
    std::array<std::string_view, kColumnCount> views;
    const auto at = [&](Column column) -> std::string& { return cells[static_cast<size_t>(index_of(column))]; };
    for (int i = 0; i < files; ++i) {
      if (!keep(i)) continue;
      at(Column::Path) = "/r/album " + std::to_string(i / 10);
      at(Column::FileName) = std::to_string(i) + ".mp3";
      at(Column::Title) = title(i);
      at(Column::Comment) = std::to_string(i) + std::string(400, 'c');  // 3 000 rows: several chunks
      for (size_t k = 0; k < cells.size(); ++k) views[k] = cells[k];
      cat.table.add_row(views);
      cat.totals.files++;
    }
  };
  const auto title = [](int i) { return "T" + std::to_string((i * 7919) % 3001); };
  const auto new_title = [&](int i) { return i == 1500 ? std::string("A retagged") : title(i); };
  const auto kept = [](int i) { return i % 7 != 3; };
  Catalogue cat;
  make(cat, 3000, [](int) { return true; }, title);
  SortState sort;
  sort.ordered_by = Column::Title;
  sort.ascending = true;
  sort_rows(cat, Column::Title, true);
  ListedPlaces listed = listed_places(cat);
  std::vector<RowPlace> old_places;
  for (int row = 0; row < cat.table.row_count(); ++row) old_places.push_back(row_place(cat, row));
  Catalogue fresh;
  make(fresh, 3000, kept, new_title);
  const std::vector<FolderScope> all{{"/r", true}};
  const FollowUpdate update = apply_rescan(cat, sort, fresh, all, listed);
  ASSERT_EQ(update.new_row_of_old.size(), old_places.size());
  size_t gone = 0;
  for (size_t old = 0; old < old_places.size(); ++old) {
    const int now = update.new_row_of_old[old];
    if (now < 0) {
      ++gone;
      continue;
    }
    ASSERT_EQ(row_place(cat, now), old_places[old]) << old;
  }
  EXPECT_EQ(gone, 429u);
  EXPECT_EQ(update.counts.removed, 429u);
  EXPECT_EQ(update.counts.changed, 1u);
  EXPECT_EQ(update.counts.added, 0u);
  Catalogue expected;
  make(expected, 3000, kept, new_title);
  sort_rows(expected, Column::Title, true);
  ASSERT_EQ(cat.table.row_count(), expected.table.row_count());
  for (int row = 0; row < cat.table.row_count(); ++row)
    ASSERT_EQ(row_place(cat, row), row_place(expected, row)) << row;
}

// What an update forgets of the places listed: a folder alone, or a folder
// and every folder below it, not a sibling whose name starts the same.
TEST(ListedPlacesTest, ForgetsAFolderOrATreeAndMergesOthers) {
  ListedPlaces listed;
  for (const RowPlace& place : {RowPlace{"/m/a", "1.mp3"}, RowPlace{"/m/a/b", "2.mp3"}, RowPlace{"/m/a/b/c", "3.mp3"},
                                RowPlace{"/m/ab", "4.mp3"}, RowPlace{"/m", "5.mp3"}})
    EXPECT_TRUE(listed.insert(place));
  EXPECT_FALSE(listed.insert({"/m/a", "1.mp3"}));
  EXPECT_TRUE(listed.contains({"/m/a/b", "2.mp3"}));
  EXPECT_FALSE(listed.contains({"/m/a", "2.mp3"}));
  listed.forget("/m/a/b/c", false);
  EXPECT_FALSE(listed.contains({"/m/a/b/c", "3.mp3"}));
  listed.forget("/m/a", true);
  EXPECT_FALSE(listed.contains({"/m/a", "1.mp3"}));
  EXPECT_FALSE(listed.contains({"/m/a/b", "2.mp3"}));
  EXPECT_TRUE(listed.contains({"/m/ab", "4.mp3"}));
  EXPECT_TRUE(listed.contains({"/m", "5.mp3"}));
  ListedPlaces found;
  found.insert({"/m/ab", "4.mp3"});
  found.insert({"/m/ab", "6.mp3"});
  listed.merge(found);
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_TRUE(listed.contains({"/m/ab", "6.mp3"}));
  listed.forget("", true);
  EXPECT_EQ(listed.size(), 0u);
}

}  // namespace
}  // namespace kav
