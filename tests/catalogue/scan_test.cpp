// The folder scan over real trees with the fake analyzer.
#include "catalogue/scan.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_analyzer.h"
#include "tests/support/permission_guard.h"
#include "tests/support/search_outcome.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

using test::fake_analyzer;
using test::fake_log;
using test::TempTree;

// A row as "cell|cell|...": name, bytes, duration, title, path in file
// mode; path, bytes, duration, files, megabytes in folder mode.
std::vector<std::string> rows_of(const Catalogue& cat) {
  std::vector<std::string> rows;
  for (int i = 0; i < cat.table.row_count(); ++i) {
    std::string row(cat.table.cell(i, Column::FileName));
    for (Column c : {Column::Bytes, Column::Duration, Column::Title, Column::Path})
      (row += '|') += cat.table.cell(i, c);
    rows.push_back(row);
  }
  return rows;
}

struct Tree {
  std::vector<std::pair<std::string, std::string>> files;
};

struct ScanCase {
  const char* name;
  Tree tree;
  std::string root_suffix;  // appended to the tree's root
  bool subfolders, only_mp3, folder_mode;
  std::vector<std::string> rows;
  std::string status;
};
// Failures and test lists name the case, not its bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// "ms=2000" is 7 bytes, "status=4" 8, "ms=12000" 8.
const ScanCase kCases[] = {
    {"NothingAccepted",
     {{{"a.mp3", "ms=1000"}, {"b.mp3", "valid=0\nms=9000"}, {"c.txt", "ms=5000"}}},
     "", true, true, false, {},
     " 0 Mp3 files detected. Total: 0 bytes (0,00 Mb)  Duration: 0m00s"},
    {"OneSecondMoreThanLimit",
     {{{"a.mp3", "ms=1000"}, {"b.mp3", "ms=1001"}, {"c.mp3", "ms=2999"}}},
     "", true, true, false, {"b.mp3|7|0m01s||", "c.mp3|7|0m02s||"},
     " 2 Mp3 files detected. Total: 14 bytes (0,00 Mb)  Duration: 0m03s"},
    {"RefusedBesideAcceptedInFolderMode",
     {{{"f/a.mp3", "ms=2000"}, {"f/b.mp3", "status=4"}, {"g/c.mp3", "status=4"}}},
     "", true, true, true, {"f|15|0m02s|1|0,00"},
     " 1 folders with 1 Mp3 files. Total: 15 bytes (0,00 Mb)  Duration: 0m02s"},
    {"OnlyMp3MatchesLastFourIgnoringCase",
     {{{"a.MP3", "ms=2000"}, {"b.mp3.txt", "ms=2000"}, {"mp3", "ms=2000"}, {".mp3", "ms=2000"}}},
     "", true, true, false, {".mp3|7|0m02s||", "a.MP3|7|0m02s||"},
     " 2 Mp3 files detected. Total: 14 bytes (0,00 Mb)  Duration: 0m04s"},
    {"EveryFileWithoutOnlyMp3",
     {{{"a.MP3", "ms=2000"}, {"b.txt", "ms=2000"}, {"mp3", "ms=2000"}}},
     "", true, false, false, {"a.MP3|7|0m02s||", "b.txt|7|0m02s||", "mp3|7|0m02s||"},
     " 3 Mp3 files detected. Total: 21 bytes (0,00 Mb)  Duration: 0m06s"},
    {"EveryFileWithoutOnlyMp3InFolderMode",
     {{{"a.MP3", "ms=2000"}, {"b.txt", "ms=2000"}}},
     "", true, false, true, {"|14|0m04s|2|0,00"},
     " 1 folders with 2 Mp3 files. Total: 14 bytes (0,00 Mb)  Duration: 0m04s"},
    {"SubfoldersOff",
     {{{"a.mp3", "ms=2000"}, {"sub/b.mp3", "ms=2000"}}},
     "", false, true, false, {"a.mp3|7|0m02s||"},
     " 1 Mp3 files detected. Total: 7 bytes (0,00 Mb)  Duration: 0m02s"},
    {"DotFoldersNeverEntered",
     {{{".hidden/a.mp3", "ms=2000"}, {"b.mp3", "ms=2000"}}},
     "", true, true, false, {"b.mp3|7|0m02s||"},
     " 1 Mp3 files detected. Total: 7 bytes (0,00 Mb)  Duration: 0m02s"},
    {"SubfolderListedAboveParentMetLater",
     {{{"a/x.mp3", "ms=2000"}, {"b.mp3", "ms=3000"}, {"c/y.mp3", "ms=4000"}}},
     "", true, true, true, {"a|7|0m02s|1|0,00", "|7|0m03s|1|0,00", "c|7|0m04s|1|0,00"},
     " 3 folders with 3 Mp3 files. Total: 21 bytes (0,00 Mb)  Duration: 0m09s"},
    {"FoldersDifferingInCaseKeepTheirOwnTotals",
     {{{"Rock/a.mp3", "ms=2000"}, {"rock/b.mp3", "ms=3000"}, {"rock/c.mp3", "ms=12000"}}},
     "", true, true, true, {"Rock|7|0m02s|1|0,00", "rock|15|0m15s|2|0,00"},
     " 2 folders with 3 Mp3 files. Total: 22 bytes (0,00 Mb)  Duration: 0m17s"},
    {"NameOrderIgnoresCaseThenBytes",
     {{{"b.mp3", "ms=2000"}, {"B.mp3", "ms=2000"}, {"a.mp3", "ms=2000"}, {"C.mp3", "ms=2000"}}},
     "", true, true, false,
     {"a.mp3|7|0m02s||", "B.mp3|7|0m02s||", "b.mp3|7|0m02s||", "C.mp3|7|0m02s||"},
     " 4 Mp3 files detected. Total: 28 bytes (0,00 Mb)  Duration: 0m08s"},
    {"RootEndingInSlashCutsLikeWithout",
     {{{"a.mp3", "ms=2000"}, {"sub/b.mp3", "ms=2000"}}},
     "/", true, true, false, {"a.mp3|7|0m02s||", "b.mp3|7|0m02s||sub"},
     " 2 Mp3 files detected. Total: 14 bytes (0,00 Mb)  Duration: 0m04s"},
};

class ScanCases : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanCases, RowsAndStatusWithOneWorkerOrMany) {
  const ScanCase& c = GetParam();
  TempTree tree;
  for (const auto& [path, content] : c.tree.files) tree.file(path, content);
  const ScanRequest request{tree.root() + c.root_suffix, c.subfolders, c.only_mp3, c.folder_mode};
  for (const std::vector<xanalyzer_handle>& workers :
       {std::vector<xanalyzer_handle>{7}, std::vector<xanalyzer_handle>{7, 8, 9, 10}}) {
    SCOPED_TRACE(workers.size());
    Catalogue cat({}, DisplayOptions{.directory = DirectoryFormat::BelowRoot});
    EXPECT_EQ(scan(cat, request, fake_analyzer(), workers), ScanEnd::complete);
    EXPECT_EQ(rows_of(cat), c.rows);
    EXPECT_EQ(status_line(cat), c.status);
    EXPECT_EQ(cat.table.caption(Column::Title), c.folder_mode ? "Files" : "Title");
  }
}

INSTANTIATE_TEST_SUITE_P(Scan, ScanCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scan, FileRowCellsAndRowNumbers) {
  TempTree tree;
  tree.file("Disc/one.mp3",
            "ms=185999\nversion=25\nlayer=3\nbitrate=128500\nrate=22050\nmode=2\n"
            "title=Line\\none\\ttab\nartist=A\nalbum=B\nyear=1999\ncomment=C\ngenre=17");
  tree.file("Disc/two.mp3", "ms=5000\nmono=1\nmode=0\ngenre=0\ngtext=Synthwave\nbitrate=127499");
  tree.file("Disc/three.mp3", "ms=5000\nmode=7\ngenre=200");
  Catalogue cat;
  scan(cat, {tree.root(), true, true, false}, fake_analyzer(), 7, {});
  ASSERT_EQ(cat.table.row_count(), 3);
  const std::vector<std::string_view> first = {
      "one.mp3", "", "3m05s", "MPEG2.5 layer 3", "129", "Dual Channel", "22,050",
      "Line one tab", "A", "B", "1999", "C", "Rock", "", "", "", ""};
  for (Column col : kAllColumns) {
    if (col == Column::Bytes || col == Column::Path || col == Column::Label) continue;
    EXPECT_EQ(cat.table.cell(0, col), first[index_of(col)]) << "column " << index_of(col);
  }
  EXPECT_EQ(cat.table.cell(0, Column::Path), tree.path("Disc"));
  EXPECT_EQ(cat.table.cell(0, Column::Label), cat.scan.label);
  // Name order: three before two.
  EXPECT_EQ(cat.table.cell(1, Column::Mode), "Single Channel");
  EXPECT_EQ(cat.table.cell(1, Column::Genre), "200");
  EXPECT_EQ(cat.table.cell(2, Column::Mode), "Mono");
  EXPECT_EQ(cat.table.cell(2, Column::Kbps), "127");
  EXPECT_EQ(cat.table.cell(2, Column::Genre), "Synthwave");
  EXPECT_EQ(cat.table.cell(2, Column::Title), "");
  EXPECT_EQ(fake_log().offered.front(), tree.path("Disc/one.mp3"));
}

TEST(Scan, FolderRowTakesFirstAcceptedFile) {
  TempTree tree;
  tree.file("A/1.mp3", "status=3");
  tree.file("A/2.mp3", "ms=61000\ntitle=T2\nartist=Art\nalbum=Alb\nyear=2001\ncomment=Com\ngenre=9");
  tree.file("A/3.mp3", std::string("ms=3600000\nartist=Other\n") + std::string(1572864, ' '));
  tree.file("B/1.mp3", "ms=2000");
  Catalogue cat({}, DisplayOptions{.duration = DurationFormat::Colons, .bytes = BytesFormat::Plain, .mbytes = MBytesFormat::Whole, .directory = DirectoryFormat::BelowRoot});
  scan(cat, {tree.root(), true, true, true}, fake_analyzer(), 7, {});
  ASSERT_EQ(cat.table.row_count(), 2);
  const uint64_t bytes = 8 + 68 + 24 + 1572864;
  const std::vector<std::string> first = {
      "A", std::to_string(bytes), "1:01:01", "MPEG1 layer 3", "128", "Joint Stereo", "44,100",
      "2", "Art", "Alb", "2001", "Com", "Metal", "2", "", "", ""};
  for (Column col : kAllColumns) {
    if (col == Column::Label) continue;
    EXPECT_EQ(cat.table.cell(0, col), first[index_of(col)]) << "column " << index_of(col);
  }
  EXPECT_EQ(cat.table.cell(1, Column::FileName), "B");
  EXPECT_EQ(cat.totals.folders, 2u);
  EXPECT_EQ(cat.totals.files, 3u);
  EXPECT_EQ(cat.totals.bytes, bytes + 7);
  EXPECT_EQ(cat.totals.seconds, 3661u + 2u);
  EXPECT_EQ(status_line(cat),
            " 2 folders with 3 Mp3 files. Total: " + std::to_string(bytes + 7) +
                " bytes (2 Mb)  Duration: 1:01:03");
}

TEST(Scan, SecondSearchReplacesEverything) {
  TempTree one, two;
  one.file("a.mp3", "ms=2000");
  one.file("b.mp3", "ms=2000");
  two.file("c.mp3", "ms=9000");
  Catalogue cat;
  scan(cat, {one.root(), true, true, true}, fake_analyzer(), 7, {});
  scan(cat, {two.root(), false, false, false}, fake_analyzer(), 7, {});
  ASSERT_EQ(cat.table.row_count(), 1);
  EXPECT_EQ(cat.table.cell(0, Column::FileName), "c.mp3");
  EXPECT_EQ(cat.totals.folders, 0u);
  EXPECT_EQ(cat.totals.files, 1u);
  EXPECT_EQ(cat.totals.seconds, 9u);
  EXPECT_EQ(cat.table.caption(Column::FileName), "File Name");
  EXPECT_EQ(cat.scan.root, two.root());
  EXPECT_FALSE(cat.scan.subfolders);
  EXPECT_FALSE(cat.scan.only_mp3);
  EXPECT_FALSE(cat.scan.folder_mode);
}

TEST(Scan, EmptyFolderTextSearchesCurrentFolderWithRelativePaths) {
  TempTree tree;
  tree.file("a.mp3", "ms=2000");
  tree.file("sub/b.mp3", "ms=2000");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(tree.root().c_str()), 0);
  Catalogue cat({}, DisplayOptions{.directory = DirectoryFormat::BelowRoot});
  scan(cat, {"", true, true, false}, fake_analyzer(), 7, {});
  const std::vector<std::string> offered = fake_log().offered;
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(offered, (std::vector<std::string>{tree.path("a.mp3"), tree.path("sub/b.mp3")}));
  EXPECT_EQ(rows_of(cat), (std::vector<std::string>{"a.mp3|7|0m02s||", "b.mp3|7|0m02s||sub"}));
}

TEST(Scan, ProgressAfterEachCandidate) {
  TempTree tree;
  tree.file("a.mp3", "ms=2000");
  tree.file("b.mp3", "status=4");
  tree.file("c.txt", "ms=2000");
  tree.file("d.mp3", "ms=2000");
  std::vector<std::pair<uint64_t, uint64_t>> seen;
  Catalogue cat;
  scan(cat, {tree.root(), true, true, false}, fake_analyzer(), 7,
       [&](const ScanProgress& p) { seen.emplace_back(p.looked_at, p.listed); });
  EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint64_t>>{{1, 1}, {2, 1}, {3, 2}}));
}

// A folder text that names no folder, or one that cannot be read, is told
// and leaves the earlier search's rows, totals and scan state alone.
TEST(Scan, RootThatCannotBeWalkedChangesNothing) {
  TempTree tree;
  tree.file("a.mp3", "ms=2000");
  tree.file("locked/b.mp3", "ms=2000");
  ASSERT_EQ(chmod(tree.path("locked").c_str(), 0), 0);
  // Root reads any folder: its override is lowered for the scans below.
  test::WithoutPermissionOverride guard;
  if (DIR* d = opendir(tree.path("locked").c_str())) {
    closedir(d);
    GTEST_SKIP() << "this user reads folders without permission";
  }
  const struct {
    std::string folder;
    ScanEnd end;
  } cases[] = {
      {tree.path("nothing"), ScanEnd::root_missing},
      {tree.path("a.mp3"), ScanEnd::root_not_folder},
      {tree.path("locked"), ScanEnd::root_unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    Catalogue cat;
    scan(cat, {tree.root(), false, true, false}, fake_analyzer(), 7, {});
    ASSERT_EQ(cat.table.row_count(), 1);
    EXPECT_EQ(scan(cat, {c.folder, true, true, true}, fake_analyzer(), 7, {}), c.end);
    EXPECT_EQ(cat.table.row_count(), 1);
    EXPECT_EQ(cat.totals.files, 1u);
    EXPECT_EQ(cat.scan.root, tree.root());
    EXPECT_FALSE(cat.scan.folder_mode);
  }
  chmod(tree.path("locked").c_str(), 0755);
}

// Many folders and files of every kind: the table, its row numbers, the
// totals and the status line are the same for any number of workers.
TEST(Scan, SameOutcomeForAnyNumberOfWorkers) {
  TempTree tree;
  unsigned seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int f = 0; f < 40; ++f) {
    const std::string folder = "f" + std::to_string(f % 7) + (f % 3 ? "/s" + std::to_string(f % 5) : "");
    for (int i = 0; i < 12; ++i) {
      const unsigned kind = next() % 10;
      std::string content = kind == 0   ? "status=4"
                            : kind == 1 ? "ms=900"
                                        : "ms=" + std::to_string(1500 + next() % 400000) +
                                              "\ntitle=T" + std::to_string(next() % 50) +
                                              "\nbitrate=" + std::to_string(32000 + next() % 9 * 16000);
      content += std::string(next() % 300, ' ');
      tree.file(folder + "/" + std::to_string(next() % 1000) + (kind == 2 ? ".txt" : ".mp3"), content);
    }
  }
  for (const bool folder_mode : {false, true}) {
    for (const bool only_mp3 : {true, false}) {
      std::string one;
      for (const size_t n : {1u, 2u, 5u, 16u}) {
        std::vector<xanalyzer_handle> workers;
        for (size_t i = 0; i < n; ++i) workers.push_back(static_cast<xanalyzer_handle>(100 + i));
        Catalogue cat;
        scan(cat, {tree.root(), true, only_mp3, folder_mode}, fake_analyzer(), workers);
        const std::string outcome = test::search_outcome(cat);
        if (n == 1) {
          one = outcome;
          EXPECT_GT(cat.table.row_count(), 6);
        }
        EXPECT_EQ(outcome, one) << n << " workers, folder mode " << folder_mode;
      }
    }
  }
}

// A stop ends the scan at a file boundary: the rows added so far stay, with
// totals that are their sums, and an open folder's row is completed with
// the files it gave.
TEST(Scan, StopKeepsRowsFoundSoFarWithTheirTotals) {
  TempTree tree;
  for (int i = 0; i < 9; ++i) tree.file("a/" + std::to_string(i) + ".mp3", "ms=2000");
  for (int i = 0; i < 9; ++i) tree.file("b/" + std::to_string(i) + ".mp3", "ms=3000");
  for (const bool folder_mode : {false, true}) {
    SCOPED_TRACE(folder_mode);
    std::atomic<bool> stop{false};
    ScanControl control;
    control.stop = &stop;
    control.progress = [&](const ScanProgress& p) {
      if (p.looked_at == 12) stop = true;
    };
    Catalogue cat({}, DisplayOptions{.directory = DirectoryFormat::BelowRoot});
    const std::vector<xanalyzer_handle> workers{7, 8, 9};
    EXPECT_EQ(scan(cat, {tree.root(), true, true, folder_mode}, fake_analyzer(), workers, control),
              ScanEnd::stopped);
    EXPECT_EQ(cat.totals.files, 12u);
    EXPECT_EQ(cat.totals.seconds, 9u * 2 + 3u * 3);
    if (folder_mode) {
      EXPECT_EQ(rows_of(cat), (std::vector<std::string>{"a|63|0m18s|9|0,00", "b|21|0m09s|3|0,00"}));
    } else {
      EXPECT_EQ(cat.table.row_count(), 12);
      EXPECT_EQ(cat.table.cell(11, Column::Path), "b");
    }
    const std::string line = totals_text(cat);
    EXPECT_EQ(line.rfind(folder_mode ? "2 folders with 12 Mp3 files" : "12 Mp3 files", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// The rows told as settled while a scan runs, each read when it was told,
// are the scan's rows in the end, in either mode, for any number of
// workers: a folder's row is told only once its sums are in.
TEST(ScanSettledRows, AreTheFinalRowsInWalkOrder) {
  TempTree tree;
  tree.file("a.mp3", "ms=2000");
  tree.file("m/b.mp3", "ms=3000");
  tree.file("m/deep/c.mp3", "ms=4000");
  tree.file("m/deep/d.mp3", "ms=5000");
  tree.file("m/e.mp3", "ms=6000");
  tree.file("z/f.mp3", "ms=7000");
  tree.file("z/g.mp3", "status=4");
  for (const bool folder_mode : {false, true}) {
    for (const int workers : {1, 3}) {
      SCOPED_TRACE(std::to_string(folder_mode) + " " + std::to_string(workers));
      std::vector<std::string> seen;
      std::vector<int> counts;
      ScanControl control;
      control.rows_settled = [&](const ResultTable& table, int settled) {
        counts.push_back(settled);
        for (int row = static_cast<int>(seen.size()); row < settled; ++row) {
          std::string line;
          for (Column c : kAllColumns) line += std::string(table.cell(row, c)) + "|";
          seen.push_back(line);
        }
      };
      Catalogue cat;
      std::vector<xanalyzer_handle> handles;
      for (int i = 0; i < workers; ++i) handles.push_back(7 + i);
      scan(cat, {tree.root(), true, true, folder_mode}, fake_analyzer(), handles, control);
      std::vector<std::string> final_rows;
      for (int row = 0; row < cat.table.row_count(); ++row) {
        std::string line;
        for (Column c : kAllColumns) line += std::string(cat.table.cell(row, c)) + "|";
        final_rows.push_back(line);
      }
      EXPECT_EQ(seen, final_rows);
      EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
      EXPECT_EQ(std::adjacent_find(counts.begin(), counts.end()), counts.end());  // each told once
      if (!folder_mode) {
        EXPECT_EQ(counts.size(), 6u);  // each file as it is listed
      }
    }
  }
}

}  // namespace
}  // namespace kav
