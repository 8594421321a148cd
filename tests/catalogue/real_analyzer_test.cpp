// The search wired to the real library, over the committed sample files.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/search.h"

namespace kav {
namespace {

TEST(RealAnalyzer, SearchListsTheSampleFiles) {
  Catalogue cat;
  const SearchResult result = run_search(cat, {std::string(KAV_FIXTURES) + "/mp3", false, true, false},
                                         real_analyzer());
  ASSERT_TRUE(result.ok) << "analyzer status " << result.analyzer_error;
  ASSERT_GE(cat.table.row_count(), 8);
  int mpeg25 = -1;
  for (int i = 0; i < cat.table.row_count(); ++i)
    if (cat.table.cell(i, Column::FileName) == "mpeg25_8khz_mono.mp3") mpeg25 = i;
  ASSERT_GE(mpeg25, 0);
  EXPECT_EQ(cat.table.cell(mpeg25, Column::MpegLayer), "MPEG2.5 layer 3");
  EXPECT_EQ(cat.table.cell(mpeg25, Column::Mode), "Mono");
  EXPECT_EQ(cat.table.cell(mpeg25, Column::KHz), "8,000");
  EXPECT_EQ(cat.table.cell(mpeg25, Column::Duration), "0m08s");
}

}  // namespace
}  // namespace kav
