#include "catalogue/search.h"

#include <gtest/gtest.h>

#include "tests/support/empty_row.h"
#include "tests/support/fake_analyzer.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using test::fake_analyzer;
using test::fake_log;

TEST(Search, FailedCreationLeavesTableAndTotalsAndStillReleases) {
  Catalogue cat;
  cat.table.set_cell(test::add_empty_row(cat.table, 0), 0, "kept");
  cat.totals = {1, 0, 5, 9};
  cat.scan.root = "/before";
  const AnalyzerApi& api = fake_analyzer();
  fake_log().create_status = XANALYZE_ERR_TOO_MANY;
  xanalyzer_handle handle = 0;
  const SearchResult result = run_search(cat, {"/nowhere", true, true, false}, api, handle);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.status, " Error 6 calling xAnalyzer");
  EXPECT_EQ(cat.table.row_count(), 1);
  EXPECT_EQ(cat.table.cell(0, 0), "kept");
  EXPECT_EQ(cat.totals.bytes, 5u);
  EXPECT_EQ(cat.scan.root, "/before");
  EXPECT_EQ(fake_log().destroyed, (std::vector<xanalyzer_handle>{0}));
  EXPECT_TRUE(fake_log().offered.empty());
}

TEST(Search, OneInstancePerSearch) {
  test::TempTree tree;
  tree.file("a.mp3", "ms=2000");
  Catalogue cat;
  const AnalyzerApi& api = fake_analyzer();
  fake_log().next_handle = 31;
  xanalyzer_handle handle = 0;
  const SearchResult result = run_search(cat, {tree.root(), true, true, false}, api, handle);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.status, " 1 Mp3 files detected. Total: 7 bytes (0,00 Mb)  Duration: 0m02s");
  EXPECT_EQ(fake_log().creates, 1);
  EXPECT_EQ(fake_log().destroyed, (std::vector<xanalyzer_handle>{31}));
  EXPECT_EQ(handle, 0u);
}

}  // namespace
}  // namespace kav
