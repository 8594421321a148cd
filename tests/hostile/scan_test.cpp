// The scan with the real analyzer over hostile trees: it ends, lists every
// real stream it can reach, passes over what cannot be read or would block,
// and its totals are the sums of what it listed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/scan.h"
#include "tests/hostile/hostile_tree.h"
#include "tests/support/permission_guard.h"
#include "tests/support/search_outcome.h"

namespace kav {
namespace {

using test::HostileTree;
using test::ListedFile;

std::vector<std::string> rows_of(const Catalogue& cat) {
  std::vector<std::string> rows;
  for (int i = 0; i < cat.table.row_count(); ++i)
    rows.push_back(std::string(cat.table.cell(i, Column::Path)) + "|" + std::string(cat.table.cell(i, Column::FileName)));
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> rows_of(const std::vector<ListedFile>& files) {
  std::vector<std::string> rows;
  for (const ListedFile& f : files) rows.push_back(f.folder + "|" + f.name);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Bytes this process has asked the kernel to read so far; none where the
// kernel does not count them.
std::optional<uint64_t> bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return std::nullopt;
}

// The most memory this process has held at once.
uint64_t peak_memory_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

struct Scanned {
  Catalogue cat{{}, DisplayOptions{.bytes = BytesFormat::Plain, .directory = DirectoryFormat::BelowRoot}};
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
      {test::SparseHead::constant, 1.04},  // 40 frames x 1152 samples / 44 100 Hz
      // The header counts the 2 GiB, less the 128-byte tag at the end, as
      // frames of 418 bytes: 5 137 520 frames x 1152 samples, less the
      // encoder's 576 + 1000 samples, / 44 100 Hz.
      {test::SparseHead::counted, 134204.57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.head));
    test::TempTree dir;
    test::write_sparse_file(dir.root() + "/sparse.mp3", c.head);
    Scanned s;
    const std::optional<uint64_t> before = bytes_read_so_far();
    if (!before) GTEST_SKIP() << "/proc/self/io cannot be read here: the bytes read are not counted";
    scan_with(s.cat, dir.root(), real_analyzer());
    EXPECT_LT(bytes_read_so_far().value_or(UINT64_MAX) - *before, uint64_t{8} << 20);
    EXPECT_LT(peak_memory_bytes(), uint64_t{512} << 20);
    if (c.seconds == 0) {
      EXPECT_EQ(s.cat.table.row_count(), 0);
      continue;
    }
    ASSERT_EQ(s.cat.table.row_count(), 1);
    EXPECT_EQ(s.cat.table.cell(0, Column::Bytes), std::to_string(test::kSparseBytes));
    EXPECT_EQ(s.cat.table.cell(0, Column::Title), "Sparse");
    EXPECT_NEAR(double(s.cat.totals.seconds), c.seconds, 2.0);
  }
}

// Removes the file it is asked about before the real analyzer opens it, as
// another program might between the folder's listing and the analysis.
const AnalyzerApi& vanishing_analyzer() {
  static const AnalyzerApi api{
      real_analyzer().create,
      [](xanalyzer_handle h, int dirfd, const char* name, xanalyze_facts* facts) {
        if (std::string_view(name) == "gone.mp3") unlinkat(dirfd, name, 0);
        return real_analyzer().describe_file_at(h, dirfd, name, facts);
      },
      real_analyzer().destroy, real_analyzer().result_version};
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

// Folders made and removed by names relative to open folders, so that no
// path handed to the kernel is longer than one name, however deep the tree.
int make_folder_at(int parent, const std::string& name) {
  mkdirat(parent, name.c_str(), 0755);
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool write_at(int folder, const std::string& name, const test::Bytes& bytes) {
  const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  return ok;
}

// Removes a tree of any depth: every subfolder is first moved up to the top,
// so the removal never goes deeper than one level.
void remove_deep_tree(const std::string& top) {
  const int root = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return;
  std::vector<std::string> pending;
  int moved = 0;
  for (DIR* d = fdopendir(dup(root)); d; closedir(d), d = nullptr) {
    while (dirent* e = readdir(d))
      if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
        pending.emplace_back(e->d_name);
  }
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    struct stat st;
    if (fstatat(root, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      unlinkat(root, name.c_str(), 0);
      continue;
    }
    const int fd = openat(root, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> inner;
    if (DIR* d = fdopendir(fd)) {
      while (dirent* e = readdir(d))
        if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
          inner.emplace_back(e->d_name);
      for (const std::string& n : inner) {
        if (fstatat(dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
          const std::string up = "moved-" + std::to_string(moved++);
          renameat(dirfd(d), n.c_str(), root, up.c_str());
          pending.push_back(up);
        } else {
          unlinkat(dirfd(d), n.c_str(), 0);
        }
      }
      closedir(d);
    }
    unlinkat(root, name.c_str(), AT_REMOVEDIR);
  }
  close(root);
}

struct DeepDir {
  test::TempTree dir;
  ~DeepDir() { remove_deep_tree(dir.root()); }
};

// Searches with one worker and with many, in both modes, and checks that
// each pair is alike; returns the file-mode search with one worker.
std::string search_alike_for_any_workers(const std::string& root, Catalogue& one) {
  std::string first;
  for (const bool folders : {false, true}) {
    std::string single;
    for (const int workers : {1, 6}) {
      Catalogue cat{{}, DisplayOptions{.bytes = BytesFormat::Plain, .directory = DirectoryFormat::BelowRoot}};
      std::vector<xanalyzer_handle> handles(static_cast<size_t>(workers));
      for (xanalyzer_handle& h : handles) EXPECT_EQ(xanalyzer_new(&h), XANALYZE_OK);
      EXPECT_EQ(scan(cat, {root, true, true, folders}, real_analyzer(), handles), ScanEnd::complete);
      for (xanalyzer_handle h : handles) xanalyzer_delete(h);
      const std::string outcome = test::search_outcome(cat);
      if (workers == 1) single = outcome;
      EXPECT_EQ(outcome, single) << "folder mode " << folders;
      if (!folders && workers == 1) {
        first = outcome;
        one = std::move(cat);
      }
    }
  }
  return first;
}

TEST(HostileScan, TreeOfTrapsGivesTheSameOutcomeForAnyNumberOfWorkers) {
  HostileTree tree;
  Catalogue cat;
  search_alike_for_any_workers(tree.root, cat);
  EXPECT_EQ(rows_of(cat), rows_of(tree.listed));
}

// Each hostile shape, made at test time: every file is listed once, by the
// first way the walk meets it, and the search ends.
TEST(HostileScan, DeepLongAndDoublyLinkedTreesListEveryFileOnce) {
  const test::Bytes stream = test::stream_file(100, "Deep");
  const std::string long_name(250, 'n');
  const struct {
    const char* name;
    int levels;
    std::string folder_name;
    bool two_links_down;  // each level reaches the next through two links
  } shapes[] = {
      {"7300 levels deep", 7300, "d", false},
      {"paths over 4096 bytes", 30, long_name, false},
      {"two links to each next level", 24, "L", true},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    DeepDir deep;
    const int top = open(deep.dir.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    std::vector<std::string> expected;  // "folder|name", folders relative to the root
    std::string folder;
    if (!shape.two_links_down) {
      int at = dup(top);
      for (int level = 0; level < shape.levels; ++level) {
        const int next = make_folder_at(at, shape.folder_name);
        close(at);
        ASSERT_GE(next, 0) << level;
        at = next;
        folder += (level ? "/" : "") + shape.folder_name;
        if (level % 1000 == 999 || level == shape.levels - 1 || level == 0) {
          ASSERT_TRUE(write_at(at, "f.mp3", stream));
          expected.push_back(folder + "|f.mp3");
        }
      }
      close(at);
    } else {
      // L0 ... Ln side by side; Lk holds a file and links a and b to Lk+1.
      for (int level = 0; level < shape.levels; ++level) {
        const std::string name = shape.folder_name + std::to_string(level);
        const int at = make_folder_at(top, name);
        ASSERT_GE(at, 0);
        ASSERT_TRUE(write_at(at, "f" + std::to_string(level) + ".mp3", stream));
        if (level + 1 < shape.levels) {
          const std::string next = "../" + shape.folder_name + std::to_string(level + 1);
          ASSERT_EQ(symlinkat(next.c_str(), at, "a"), 0);
          ASSERT_EQ(symlinkat(next.c_str(), at, "b"), 0);
        }
        close(at);
        expected.push_back((level ? folder : name) + "|f" + std::to_string(level) + ".mp3");
        folder = level ? folder + "/a" : name + "/a";
      }
    }
    close(top);
    std::sort(expected.begin(), expected.end());
    Catalogue cat;
    search_alike_for_any_workers(deep.dir.root(), cat);
    EXPECT_EQ(rows_of(cat), expected);
    if (shape.levels == 30) {
      EXPECT_GT(folder.size(), 4096u + 3000u);
    }
  }
}

}  // namespace
}  // namespace kav
