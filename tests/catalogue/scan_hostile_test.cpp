// Trees that try to break the walk: it must finish, list what it can and
// keep right totals.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/scan.h"
#include "tests/support/fake_analyzer.h"
#include "tests/support/temp_tree.h"
#include "tests/support/permission_guard.h"

namespace kav {
namespace {

using test::fake_analyzer;
using test::fake_log;
using test::TempTree;

std::vector<std::string> names_and_paths(const Catalogue& cat) {
  std::vector<std::string> rows;
  for (int i = 0; i < cat.table.row_count(); ++i)
    rows.push_back(std::string(cat.table.cell(i, Column::FileName)) + "|" + std::string(cat.table.cell(i, Column::Path)));
  return rows;
}

// Each folder is entered once per search, however many links lead to it:
// the first way in, in walk order, is the one listed.
TEST(ScanHostile, LinksAreFollowedButEachFolderEnteredOnce) {
  TempTree tree;
  tree.file("a/x.mp3", "ms=2000");
  tree.link("a/self", ".");
  tree.link("a/up", "..");
  tree.link("b/to_c", "../c");
  tree.file("c/y.mp3", "ms=2000");
  tree.link("dangling", "nowhere");
  tree.link("dangling.mp3", "nowhere.mp3");
  tree.link("l.mp3", "c/y.mp3");
  Catalogue cat({}, DisplayOptions{.directory = DirectoryFormat::BelowRoot});
  scan(cat, {tree.root(), true, true, false}, fake_analyzer(), 7, {});
  EXPECT_EQ(names_and_paths(cat),
            (std::vector<std::string>{"x.mp3|a", "y.mp3|b/to_c", "l.mp3|"}));
  EXPECT_EQ(cat.totals.files, 3u);
  EXPECT_EQ(cat.totals.bytes, 21u);
}

TEST(ScanHostile, PipesAreNotOffered) {
  TempTree tree;
  ASSERT_EQ(mkfifo(tree.path("pipe.mp3").c_str(), 0644), 0);
  tree.file("z.mp3", "ms=2000");
  Catalogue cat;
  scan(cat, {tree.root(), true, false, false}, fake_analyzer(), 7, {});
  EXPECT_EQ(fake_log().offered, (std::vector<std::string>{tree.path("z.mp3")}));
  EXPECT_EQ(cat.totals.files, 1u);
}

TEST(ScanHostile, UnreadableFolderAndFileArePassedOver) {
  TempTree tree;
  tree.file("a.mp3", "ms=2000");
  tree.file("locked/b.mp3", "ms=2000");
  tree.file("sealed.mp3", "ms=2000");
  tree.file("z/c.mp3", "ms=3000");
  ASSERT_EQ(chmod(tree.path("locked").c_str(), 0), 0);
  ASSERT_EQ(chmod(tree.path("sealed.mp3").c_str(), 0), 0);
  test::WithoutPermissionOverride guard;
  if (DIR* d = opendir(tree.path("locked").c_str())) {
    closedir(d);
    GTEST_SKIP() << "this user reads folders without permission";
  }
  Catalogue cat({}, DisplayOptions{.directory = DirectoryFormat::BelowRoot});
  std::vector<std::string> unreadable;
  ScanControl control;
  control.unreadable = [&](const std::string& path, int error) {
    unreadable.push_back(path + ": " + std::strerror(error));
  };
  const xanalyzer_handle workers[] = {7, 8};
  scan(cat, {tree.root(), true, true, true}, fake_analyzer(), workers, control);
  // Both told, with their reasons.
  EXPECT_EQ(unreadable, (std::vector<std::string>{tree.path("locked") + ": Permission denied",
                                                  tree.path("sealed.mp3") + ": Permission denied"}));
  // The sealed file's size counts toward its folder, as any refused file's.
  EXPECT_EQ(names_and_paths(cat), (std::vector<std::string>{"|0,00", "z|0,00"}));
  EXPECT_EQ(cat.table.cell(0, Column::Bytes), "14");
  EXPECT_EQ(status_line(cat),
            " 2 folders with 2 Mp3 files. Total: 21 bytes (0,00 Mb)  Duration: 0m05s");
}

// What a search passes over is gathered in walk order with its reason, in
// either mode; a file not named ".mp3" is no refusal worth naming, and the
// next search starts the list again.
TEST(ScanHostile, PassedOverEntriesAreGathered) {
  TempTree tree;
  tree.file("a.mp3", "ms=2000");
  tree.file("cover.jpg", "ms=0");
  tree.file("junk.MP3", "status=4");
  tree.file("locked/b.mp3", "ms=2000");
  tree.file("sealed.mp3", "ms=2000");
  tree.file("short.mp3", "ms=1000");
  tree.file("sub/._c.mp3", "valid=0\nms=5000");
  ASSERT_EQ(chmod(tree.path("locked").c_str(), 0), 0);
  ASSERT_EQ(chmod(tree.path("sealed.mp3").c_str(), 0), 0);
  test::WithoutPermissionOverride guard;
  if (DIR* d = opendir(tree.path("locked").c_str())) {
    closedir(d);
    GTEST_SKIP() << "this user reads folders without permission";
  }
  using R = PassedOver::Reason;
  const std::vector<std::string> expected = {
      tree.path("junk.MP3") + " not_mpeg 0",
      tree.path("locked") + " unreadable " + std::to_string(EACCES),
      tree.path("sealed.mp3") + " unreadable " + std::to_string(EACCES),
      tree.path("short.mp3") + " not_mpeg 0",
      tree.path("sub/._c.mp3") + " not_mpeg 0",
  };
  for (const bool folder_mode : {false, true}) {
    SCOPED_TRACE(folder_mode);
    Catalogue cat;
    const xanalyzer_handle workers[] = {7, 8};
    scan(cat, {tree.root(), true, false, folder_mode}, fake_analyzer(), workers, {});
    std::vector<std::string> passed;
    for (const PassedOver& p : cat.passed_over)
      passed.push_back(p.path + (p.reason == R::not_mpeg ? " not_mpeg " : " unreadable ") +
                       std::to_string(p.error));
    EXPECT_EQ(passed, expected);
    const PassedCounts counts = passed_counts(cat.passed_over);
    EXPECT_EQ(counts.unreadable, 2u);
    EXPECT_EQ(counts.not_mpeg, 3u);
    EXPECT_EQ(cat.totals.files, 1u);

    ASSERT_EQ(chmod(tree.path("locked").c_str(), 0755), 0);
    scan(cat, {tree.root(), false, true, folder_mode}, fake_analyzer(), workers, {});
    EXPECT_EQ(cat.passed_over.size(), 3u);  // junk, sealed, short: no subfolders this time
    ASSERT_EQ(chmod(tree.path("locked").c_str(), 0), 0);
  }
}

TEST(ScanHostile, FilesVanishingMidScan) {
  TempTree tree;
  tree.file("a.mp3", "ms=2000");
  tree.file("b.mp3", "ms=2000");
  tree.file("gone.mp3", "ms=3000");
  tree.file("z.mp3", "ms=4000");
  const AnalyzerApi& api = fake_analyzer();
  // b goes before it is looked at; gone after its size was taken.
  fake_log().before_open = [&](const std::string& path) {
    if (path == tree.path("a.mp3")) unlink(tree.path("b.mp3").c_str());
    if (path == tree.path("gone.mp3")) unlink(path.c_str());
  };
  Catalogue cat({}, DisplayOptions{.directory = DirectoryFormat::BelowRoot});
  scan(cat, {tree.root(), true, true, true}, api, 7, {});
  EXPECT_EQ(fake_log().offered, (std::vector<std::string>{tree.path("a.mp3"), tree.path("gone.mp3"),
                                                          tree.path("z.mp3")}));
  EXPECT_EQ(status_line(cat),
            " 1 folders with 2 Mp3 files. Total: 21 bytes (0,00 Mb)  Duration: 0m06s");
}

TEST(ScanHostile, NamesThatAreNotUtf8AreKeptAsBytes) {
  TempTree tree;
  const std::string folder = "d\xff";
  const std::string file = "caf\xe9.mp3";
  tree.file(folder + "/" + file, "ms=2000");
  Catalogue cat({}, DisplayOptions{.directory = DirectoryFormat::BelowRoot});
  scan(cat, {tree.root(), true, true, false}, fake_analyzer(), 7, {});
  EXPECT_EQ(names_and_paths(cat), (std::vector<std::string>{file + "|" + folder}));
  EXPECT_EQ(fake_log().offered, (std::vector<std::string>{tree.path(folder + "/" + file)}));
}

TEST(ScanHostile, PathsLongerThan511Bytes) {
  TempTree tree;
  const std::string part(200, 'x');
  const std::string folder = part + "/" + part + "/" + part;
  tree.file(folder + "/long.mp3", "ms=2000");
  Catalogue cat;
  scan(cat, {tree.root(), true, true, false}, fake_analyzer(), 7, {});
  ASSERT_EQ(cat.table.row_count(), 1);
  EXPECT_EQ(cat.table.cell(0, Column::Path), tree.path(folder));
  ASSERT_EQ(fake_log().offered.size(), 1u);
  EXPECT_GT(fake_log().offered[0].size(), 600u);
}

}  // namespace
}  // namespace kav
