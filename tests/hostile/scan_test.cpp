// The scan with the real analyzer over hostile trees: it ends, lists every
// real stream it can reach, passes over what cannot be read or would block,
// and its totals are the sums of what it listed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/scan.h"
#include "tests/hostile/hostile_tree.h"
#include "tests/support/permission_guard.h"

namespace kav {
namespace {

using test::HostileTree;
using test::ListedFile;

std::vector<std::string> rows_of(const Catalogue& cat) {
  std::vector<std::string> rows;
  for (int i = 0; i < cat.table.row_count(); ++i)
    rows.push_back(std::string(cat.table.cell(i, 13)) + "|" + std::string(cat.table.cell(i, 0)));
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> rows_of(const std::vector<ListedFile>& files) {
  std::vector<std::string> rows;
  for (const ListedFile& f : files) rows.push_back(f.folder + "|" + f.name);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Bytes this process has asked the kernel to read so far.
uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// The most memory this process has held at once.
uint64_t peak_memory_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

struct Scanned {
  Catalogue cat{{}, DisplayOptions{.bytes = 1, .directory = 1}};
};

void scan_with(Catalogue& cat, const std::string& root, const AnalyzerApi& api, bool folders = false) {
  xanalyzer_handle h = 0;
  ASSERT_EQ(api.create(&h), XANALYZE_OK);
  scan(cat, {root, true, true, folders}, api, h, {});
  api.destroy(h);
}

TEST(HostileScan, TreeOfTrapsListsEveryStreamWithRightTotals) {
  HostileTree tree;
  for (const ListedFile& f : tree.listed) ASSERT_GT(f.seconds, 0u) << f.name;
  Scanned s;
  scan_with(s.cat, tree.root, real_analyzer());
  EXPECT_EQ(rows_of(s.cat), rows_of(tree.listed));
  EXPECT_EQ(s.cat.totals.files, tree.listed.size());
  EXPECT_EQ(s.cat.totals.bytes, tree.total_bytes());
  EXPECT_EQ(s.cat.totals.seconds, tree.total_seconds());

  // Folder mode adds one row per folder with streams, same totals.
  Scanned f;
  scan_with(f.cat, tree.root, real_analyzer(), true);
  std::vector<std::string> folders;
  for (const ListedFile& file : tree.listed) folders.push_back(file.folder);
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  EXPECT_EQ(f.cat.table.row_count(), int(folders.size()));
  EXPECT_EQ(f.cat.totals.files, tree.listed.size());
  EXPECT_EQ(f.cat.totals.seconds, tree.total_seconds());
  EXPECT_EQ(f.cat.totals.bytes, tree.total_bytes());  // the empty file adds nothing
}

// A 2 GiB file is judged from its head and tail: the scan reads a few
// megabytes of it at most, whatever the head holds, and never holds it.
TEST(HostileScan, SparseGiantsAreJudgedWithoutReadingThemWhole) {
  const struct {
    test::SparseHead head;
    double seconds;  // 0: not listed
  } cases[] = {
      {test::SparseHead::nothing, 0},
      // A constant head whose middle shows no frames: the frames are walked,
      // and only the 40 at the head play.
      {test::SparseHead::constant, 40 * 1152 / 44100.0},
      {test::SparseHead::counted, ((test::kSparseBytes - 128) / 418 * 1152 - 576 - 1000) / 44100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.head));
    test::TempTree dir;
    test::write_sparse_file(dir.root() + "/sparse.mp3", c.head);
    Scanned s;
    const uint64_t before = bytes_read_so_far();
    scan_with(s.cat, dir.root(), real_analyzer());
    EXPECT_LT(bytes_read_so_far() - before, uint64_t{8} << 20);
    EXPECT_LT(peak_memory_bytes(), uint64_t{512} << 20);
    if (c.seconds == 0) {
      EXPECT_EQ(s.cat.table.row_count(), 0);
      continue;
    }
    ASSERT_EQ(s.cat.table.row_count(), 1);
    EXPECT_EQ(s.cat.table.cell(0, 1), std::to_string(test::kSparseBytes));
    EXPECT_EQ(s.cat.table.cell(0, 7), "Sparse");
    EXPECT_NEAR(double(s.cat.totals.seconds), c.seconds, 2.0);
  }
}

// Removes the file it is asked about before the real analyzer opens it, as
// another program might between the folder's listing and the analysis.
const AnalyzerApi& vanishing_analyzer() {
  static const AnalyzerApi api{
      real_analyzer().create,
      [](xanalyzer_handle h, const char* path, xanalyze_record* r, int32_t a, int32_t b, int32_t c) {
        if (std::string_view(path).ends_with("/gone.mp3")) unlink(path);
        return real_analyzer().process_file(h, path, r, a, b, c);
      },
      real_analyzer().destroy};
  return api;
}

TEST(HostileScan, FileDeletedBeforeItsAnalysisIsPassedOver) {
  test::TempTree dir;
  const test::Bytes stream = test::stream_file(200, "Stays");
  ASSERT_TRUE(test::write_file(dir.root() + "/a.mp3", stream));
  ASSERT_TRUE(test::write_file(dir.root() + "/gone.mp3", stream));
  ASSERT_TRUE(test::write_file(dir.root() + "/z.mp3", stream));
  Scanned s;
  scan_with(s.cat, dir.root(), vanishing_analyzer());
  EXPECT_EQ(rows_of(s.cat), (std::vector<std::string>{"|a.mp3", "|z.mp3"}));
  EXPECT_EQ(s.cat.totals.bytes, 2 * stream.size());
  EXPECT_EQ(s.cat.totals.seconds, 2 * test::analyzer_seconds(dir.root() + "/a.mp3"));
}

TEST(HostileScan, LockedFolderAndFileAreLeftOutTheRestListed) {
  test::TempTree dir;
  const test::Bytes stream = test::stream_file(200, "Open");
  std::filesystem::create_directories(dir.root() + "/locked");
  ASSERT_TRUE(test::write_file(dir.root() + "/locked/in.mp3", stream));
  ASSERT_TRUE(test::write_file(dir.root() + "/sealed.mp3", stream));
  ASSERT_TRUE(test::write_file(dir.root() + "/open.mp3", stream));
  ASSERT_EQ(chmod((dir.root() + "/locked").c_str(), 0), 0);
  ASSERT_EQ(chmod((dir.root() + "/sealed.mp3").c_str(), 0), 0);
  Scanned s;
  {
    test::WithoutPermissionOverride guard;
    if (test::can_open((dir.root() + "/sealed.mp3").c_str()))
      GTEST_SKIP() << "this user reads files without permission";
    scan_with(s.cat, dir.root(), real_analyzer());
  }
  chmod((dir.root() + "/locked").c_str(), 0755);
  EXPECT_EQ(rows_of(s.cat), (std::vector<std::string>{"|open.mp3"}));
  EXPECT_EQ(s.cat.totals.bytes, stream.size());
}

}  // namespace
}  // namespace kav
