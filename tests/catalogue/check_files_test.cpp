// The check of whole files as the catalogue keeps it: made during a search
// or after it, shown in the Check column, counted in the totals, kept in the
// cache with the file's entry and lost when the file changes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "catalogue/check_files.h"
#include "catalogue/search.h"
#include "list_actions/remove.h"
#include "tests/support/cache_age.h"
#include "tests/support/mpeg_writer.h"
#include "tests/support/stream_shapes.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using test::Bytes;

// A sound stream and the same stream with its last frame cut short.
struct CheckTree {
  test::TempTree tree;
  std::string cache = tree.path("cache.sqlite");
  std::string music = tree.path("music");
  CheckTree() {
    tree.folder("music");
    const Bytes whole =
        test::make_stream(test::constant_stream(1, 3, 128, 44100, 1, 200, test::StreamShape::Info::info));
    test::write_file(music + "/sound.mp3", whole);
    test::write_file(music + "/cut.mp3", Bytes(whole.begin(), whole.end() - 100));
  }
};

Catalogue search(const std::string& root, const std::string& cache, bool check) {
  Catalogue cat;
  ScanRequest request{root, true, true, false};
  request.check = check;
  SearchOptions options;
  options.workers = 2;
  options.control.cache_file = cache;
  EXPECT_TRUE(run_search(cat, request, real_analyzer(), options).ok);
  return cat;
}

int row_of(const Catalogue& cat, std::string_view name) {
  for (int i = 0; i < cat.table.row_count(); ++i)
    if (cat.table.cell(i, Column::FileName) == name) return i;
  return -1;
}

TEST(CheckedSearch, RowsShowTheCheckAndTheCacheKeepsItUntilTheFileChanges) {
  CheckTree t;
  const Catalogue checked = search(t.music, t.cache, true);
  const int cut = row_of(checked, "cut.mp3");
  const int sound = row_of(checked, "sound.mp3");
  ASSERT_GE(cut, 0);
  ASSERT_GE(sound, 0);
  EXPECT_EQ(checked.table.cell(sound, Column::Check), "OK");
  EXPECT_TRUE(checked.table.cell(cut, Column::Check).starts_with("Damaged: truncated at 0:05"))
      << checked.table.cell(cut, Column::Check);
  ASSERT_TRUE(checked.table.report(cut));
  EXPECT_EQ(checked.table.report(cut)->status, CheckStatus::damaged);
  EXPECT_EQ(checked.totals.checked, 2u);
  EXPECT_EQ(checked.totals.damaged, 1u);
  EXPECT_NE(totals_text(checked).find("1 damaged, 0 with notes"), std::string::npos) << totals_text(checked);

  // A search that does not check shows the kept checks.
  test::age_entries(t.cache);
  const Catalogue again = search(t.music, t.cache, false);
  for (const char* name : {"cut.mp3", "sound.mp3"}) {
    const int a = row_of(checked, name);
    const int b = row_of(again, name);
    ASSERT_TRUE(again.table.report(b)) << name;
    EXPECT_EQ(*again.table.report(b), *checked.table.report(a)) << name;
    EXPECT_EQ(again.table.cell(b, Column::Check), checked.table.cell(a, Column::Check)) << name;
  }

  // A file that changed has lost its check; the other keeps its own.
  FILE* f = std::fopen((t.music + "/cut.mp3").c_str(), "ab");
  std::fputs("more", f);
  std::fclose(f);
  const Catalogue changed = search(t.music, t.cache, false);
  EXPECT_FALSE(changed.table.report(row_of(changed, "cut.mp3")));
  EXPECT_EQ(changed.table.cell(row_of(changed, "cut.mp3"), Column::Check), "");
  EXPECT_TRUE(changed.table.report(row_of(changed, "sound.mp3")));
  EXPECT_EQ(changed.totals.checked, 1u);
}

TEST(CheckFiles, ReportsEachFileAndKeepsTheLastingOnesWithTheirEntries) {
  CheckTree t;
  search(t.music, t.cache, false);
  test::age_entries(t.cache);
  const std::vector<CheckTarget> targets = {{t.music, "sound.mp3"}, {t.music, "cut.mp3"},
                                            {t.music, "gone.mp3"}};
  std::mutex lock;
  std::map<size_t, CheckRef> reports;
  CheckFilesControl control;
  control.cache_file = t.cache;
  control.root = t.music;
  control.checked = [&](size_t target, CheckRef report) {
    std::lock_guard<std::mutex> guard(lock);
    reports[target] = std::move(report);
  };
  CheckFilesProgress last;
  control.progress = [&](const CheckFilesProgress& p) {
    std::lock_guard<std::mutex> guard(lock);
    last = p;
  };
  const CheckFilesResult result = check_files(targets, real_analyzer(), 2, control);
  EXPECT_TRUE(result.ran);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.checked, 2u);
  ASSERT_EQ(reports.size(), 2u);  // a file that is gone has no report
  EXPECT_EQ(reports[0]->status, CheckStatus::sound);
  EXPECT_EQ(reports[1]->status, CheckStatus::damaged);
  EXPECT_EQ(last.files_done, 3u);
  EXPECT_EQ(last.bytes_done, last.bytes);

  // The next search shows them without a check of its own.
  test::age_entries(t.cache);
  const Catalogue listed = search(t.music, t.cache, false);
  ASSERT_TRUE(listed.table.report(row_of(listed, "cut.mp3")));
  EXPECT_EQ(*listed.table.report(row_of(listed, "cut.mp3")), *reports[1]);

  // Stopped before it began: nothing checked, nothing lost.
  std::atomic<bool> stop{true};
  control.stop = &stop;
  reports.clear();
  const CheckFilesResult stopped = check_files(targets, real_analyzer(), 2, control);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(reports.empty());
}

// A removal takes the rows' checks off the totals, and its undo gives the
// checks back to their rows.
TEST(CheckedRows, RemovalAndUndoCarryTheChecks) {
  CheckTree t;
  Catalogue cat = search(t.music, t.cache, true);
  const int cut = row_of(cat, "cut.mp3");
  const CheckRef report = cat.table.report(cut);
  const std::vector<int> rows{cut};
  const Removal removal = remove_rows(cat, rows);
  EXPECT_EQ(cat.totals.damaged, 0u);
  EXPECT_EQ(cat.totals.checked, 1u);
  for (int i = 0; i < cat.table.row_count(); ++i) EXPECT_NE(cat.table.report(i), report);
  ASSERT_TRUE(restore_rows(cat, removal));
  EXPECT_EQ(cat.table.report(cut), report);
  EXPECT_EQ(cat.totals.damaged, 1u);
}

}  // namespace
}  // namespace kav
