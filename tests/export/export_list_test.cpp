/*
 * Tests export_list, which writes a catalogue's list to a named target and returns a ListOutcome
 * with saved, error and check. The cases cover replacing an earlier file whole, refusing before
 * any file is made when there is nothing to write, and creation failures reported with the
 * system's errno. They also cover a full disk that leaves the earlier file as it was, and
 * character devices and a FIFO that are written into rather than replaced. Each ExportFile test
 * works in its own TempTree; where mounting is allowed, a 64 KiB tmpfs is made there and detached
 * in TearDown. Directory listings after each export show that no stray file was left beside the
 * target.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "export/export.h"
#include "tests/export/sample_catalogues.h"
#include "tests/support/empty_row.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

namespace fs = std::filesystem;

// Sorted, so comparisons do not depend on directory order; directory_iterator skips only "." and
// "..", so any temporary file left behind would show up here.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The options kFileModeList and kFolderModeList were written with.
const ListOptions kOptions{"1,2,3", ";", true, true};

// Thousands of rows: far more than a 64 KiB file system holds.
Catalogue big_catalogue() {
  // Starts from the two sample rows and adds 4000 more. Each carries a file name of about 38
  // bytes, so the list of columns 1,2,3 runs past 150,000 bytes, more than twice the small tmpfs.
  Catalogue c = file_mode_catalogue();
  for (int i = 0; i < 4000; ++i) {
    c.table.set_cell(test::add_empty_row(c.table), Column::FileName,
                     "a rather long file name number " + std::to_string(i) + ".mp3");
  }
  return c;
}

class ExportFile : public testing::Test {
 protected:
  void TearDown() override {
    // TearDown runs before the tree_ member is destroyed, so the mount is gone before the tree is
    // removed; MNT_DETACH lets the unmount go through even while the mount is still busy.
    if (mounted_) umount2(mount_point().c_str(), MNT_DETACH);
  }
  fs::path mount_point() const { return dir_ / "small"; }
  // A 64 KiB file system to fill; false where mounting is not allowed.
  bool mount_small_fs() {
    fs::create_directory(mount_point());
    // Mounting needs privilege; a failure only leaves mounted_ false, and the full-disk test then
    // skips.
    mounted_ = ::mount("tmpfs", mount_point().c_str(), "tmpfs", 0, "size=64k") == 0;
    return mounted_;
  }
  test::TempTree tree_;
  // This relies on tree_ being declared before dir_, so the tree exists when its root is taken.
  fs::path dir_ = tree_.root();
  bool mounted_ = false;
};

TEST_F(ExportFile, ReplacesAnEarlierFileWithTheWholeList) {
  // The name holds UTF-8 bytes (two é), so a non-ASCII target is both replaced and listed
  // correctly.
  const fs::path target = dir_ / "Liste \xc3\xa9t\xc3\xa9.txt";
  std::ofstream(target) << "earlier";
  const Catalogue c = folder_mode_catalogue();
  const ListOutcome r = export_list(c, kOptions, target.string());
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(test::read_file(target), kFolderModeList);
  // Only the target remains: the replacement left no temporary file in the folder.
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{target.filename().string()});
}

TEST_F(ExportFile, NothingToWriteMakesNoFile) {
  const fs::path target = dir_ / "list.txt";
  // An empty catalogue gives EmptyTable. "x" has no digits, so it gives no column entries and
  // NoEntries. Neither is an error with an errno, and neither creates the target.
  const ListOutcome no_rows = export_list(Catalogue{}, kOptions, target.string());
  EXPECT_EQ(no_rows.check, ListCheck::EmptyTable);
  const ListOutcome no_entries = export_list(file_mode_catalogue(), {"x", ";", true, true},
                                             target.string());
  EXPECT_EQ(no_entries.check, ListCheck::NoEntries);
  for (const ListOutcome& r : {no_rows, no_entries}) {
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.error, 0);
  }
  EXPECT_FALSE(fs::exists(target));
}

// The failure comes back with the system's reason, for the front ends to tell.
void expect_told(const ListOutcome& r, int error) {
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.error, error) << std::strerror(r.error);
}

TEST_F(ExportFile, TargetThatCannotBeCreatedIsTold) {
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {(dir_ / "missing" / "list.txt").string(), ENOENT},
      {"/dev/full/list.txt", ENOTDIR},
      {dir_.string(), EISDIR},
  };
  for (const auto& c : cases) expect_told(export_list(file_mode_catalogue(), kOptions, c.path), c.error);
  // None of the failed attempts left anything in the tree; in particular, the missing folder was
  // not created.
  EXPECT_TRUE(names_in(dir_).empty());
}

TEST_F(ExportFile, FullDiskIsToldAndLeavesTheEarlierFile) {
  if (!mount_small_fs()) GTEST_SKIP() << "cannot mount a small tmpfs here";
  const fs::path target = mount_point() / "list.txt";
  std::ofstream(target) << "earlier\r\n";

  // The big list cannot fit. ENOSPC comes back, and the earlier content and the lone file name
  // show that it was not touched on the way.
  expect_told(export_list(big_catalogue(), kOptions, target.string()), ENOSPC);
  EXPECT_EQ(test::read_file(target), "earlier\r\n");
  EXPECT_EQ(names_in(mount_point()), std::vector<std::string>{"list.txt"});

  // Room enough for a small list: it replaces the earlier file.
  EXPECT_TRUE(export_list(file_mode_catalogue(), kOptions, target.string()).saved);
  EXPECT_EQ(test::read_file(target), kFileModeList);
}

// A device or FIFO is written into, never replaced by a file.
TEST_F(ExportFile, SpecialFilesAreWrittenIntoNotReplaced) {
  const fs::path full = dir_ / "full";  // like /dev/full: every write fails
  // Major 1, minor 7 and minor 3 are the Linux numbers of /dev/full and /dev/null; mknod of a
  // character device needs privilege, hence the skip.
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "no mknod";
  const fs::path null = dir_ / "null";
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const fs::path fifo = dir_ / "fifo";  // nobody reads it: told, not waited for
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_TRUE(export_list(big_catalogue(), kOptions, null.string()).saved);
  expect_told(export_list(big_catalogue(), kOptions, full.string()), ENOSPC);
  // Without a reader, the FIFO gives ENXIO at once instead of blocking the export.
  expect_told(export_list(big_catalogue(), kOptions, fifo.string()), ENXIO);
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_TRUE(fs::is_character_file(null));
  EXPECT_TRUE(fs::is_fifo(fifo));
  // All three special files are still of their kind, and nothing was created beside them.
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"fifo", "full", "null"}));
}

}  // namespace
}  // namespace kav
