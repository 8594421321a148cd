// The search wired to the real library, over the committed sample files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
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

// Three sample files made sparse giants of 2^63 - 1 bytes (the most a file
// may hold) add up past 2^64; their total is the exact sum, never what is
// left after a wrap. Needs a file system that takes such a file (tmpfs does).
TEST(RealAnalyzer, SparseGiantsAddUpExactly) {
  char place[] = "/dev/shm/kav-test-XXXXXX";
  if (!mkdtemp(place)) GTEST_SKIP() << "no /dev/shm here";
  const std::string folder = place;
  bool made = true;
  for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) {
    const std::string file = folder + "/" + name;
    std::filesystem::copy_file(std::string(KAV_FIXTURES) + "/mp3/cbr128_joint.mp3", file);
    made = made && truncate(file.c_str(), INT64_MAX) == 0;
  }
  const struct {
    bool folder_mode;
    const char* status;
  } cases[] = {
      {false, " 3 Mp3 files detected. Total: 27.670.116.110.564.327.421 bytes (26388279066623,99 Mb)"},
      {true, " 1 folders with 3 Mp3 files. Total: 27.670.116.110.564.327.421 bytes (26388279066623,99 Mb)"},
  };
  for (const auto& c : cases) {
    if (!made) break;
    SCOPED_TRACE(c.folder_mode);
    Catalogue cat;
    ASSERT_TRUE(run_search(cat, {folder, false, true, c.folder_mode}, real_analyzer()).ok);
    EXPECT_EQ(status_line(cat).substr(0, std::string(c.status).size()), c.status);
    if (c.folder_mode) {
      ASSERT_EQ(cat.table.row_count(), 1);
      EXPECT_EQ(cat.table.cell(0, Column::Bytes), "27.670.116.110.564.327.421");
      EXPECT_EQ(cat.table.cell(0, kFolderMBytesColumn), "26388279066623,99");
    }
  }
  std::filesystem::remove_all(folder);
  if (!made) GTEST_SKIP() << "/dev/shm takes no file of 2^63 - 1 bytes";
}

}  // namespace
}  // namespace kav
