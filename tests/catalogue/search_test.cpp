#include "catalogue/search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/empty_row.h"
#include "tests/support/fake_analyzer.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using test::fake_analyzer;
using test::fake_log;

TEST(Search, FailedCreationLeavesTableAndTotalsAndStillReleases) {
  Catalogue cat;
  cat.table.set_cell(test::add_empty_row(cat.table), Column::FileName, "kept");
  cat.totals = {1, 0, 5, 9};
  cat.scan.root = "/before";
  const AnalyzerApi& api = fake_analyzer();
  fake_log().create_status = XANALYZE_ERR_TOO_MANY;
  const SearchResult result = run_search(cat, {"/nowhere", true, true, false}, api);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.analyzer_error, XANALYZE_ERR_TOO_MANY);
  EXPECT_EQ(cat.table.row_count(), 1);
  EXPECT_EQ(cat.table.cell(0, Column::FileName), "kept");
  EXPECT_EQ(cat.totals.bytes, 5u);
  EXPECT_EQ(cat.scan.root, "/before");
  EXPECT_EQ(fake_log().destroyed, (std::vector<xanalyzer_handle>{0}));
  EXPECT_TRUE(fake_log().offered.empty());
}

// One instance per worker, each released; creations that fail after the
// first leave fewer workers, not a failed search.
TEST(Search, OneInstancePerWorker) {
  test::TempTree tree;
  for (int i = 0; i < 20; ++i) tree.file(std::to_string(i) + ".mp3", "ms=2000");
  const struct {
    int workers, limit;
    std::vector<xanalyzer_handle> destroyed;
  } cases[] = {{1, 100, {31}}, {3, 100, {33, 32, 31}}, {4, 2, {32, 31}}};
  for (const auto& c : cases) {
    Catalogue cat;
    const AnalyzerApi& api = fake_analyzer();
    fake_log().next_handle = 31;
    fake_log().create_limit = c.limit;
    SearchOptions options;
    options.workers = c.workers;
    const SearchResult result = run_search(cat, {tree.root(), true, true, false}, api, options);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.end, ScanEnd::complete);
    EXPECT_EQ(status_line(cat), " 20 Mp3 files detected. Total: 140 bytes (0,00 Mb)  Duration: 0m40s");
    EXPECT_EQ(fake_log().destroyed, c.destroyed);
    for (xanalyzer_handle used : fake_log().used)
      EXPECT_NE(std::find(c.destroyed.begin(), c.destroyed.end(), used), c.destroyed.end());
  }
}

TEST(Search, RootProblemIsToldAndNothingChanges) {
  Catalogue cat;
  cat.table.set_cell(test::add_empty_row(cat.table), Column::FileName, "kept");
  const AnalyzerApi& api = fake_analyzer();
  const SearchResult result = run_search(cat, {"/nowhere/at/all", true, true, false}, api);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.end, ScanEnd::root_missing);
  EXPECT_EQ(result.analyzer_error, XANALYZE_OK);
  EXPECT_EQ(cat.table.row_count(), 1);
  EXPECT_EQ(fake_log().destroyed.size(), static_cast<size_t>(fake_log().creates));
}

}  // namespace
}  // namespace kav
