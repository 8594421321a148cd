/*
 * Tests how rows become file paths and how those paths are sent to a player program, using a
 * temporary music tree built by the fixture. File rows carry a name and a Path cell, and folder
 * rows carry the folder in the FileName cell; under FullPath both hold absolute paths, otherwise
 * paths below scan.root. SetUp saves PATH and TearDown restores it, because several tests point
 * PATH at the fixture's bin or empty folders to control which player is found. The player tests
 * rely on a recording player that logs each call's arguments.
 */
#include "list_actions/send.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "table_rows.h"
#include "tests/support/display_formats.h"
#include "tests/support/recording_player.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// Writes one byte, so the file exists and is not empty.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// A music folder with a root file, a folder of mixed entries and names that a
// shell would mangle, and a player script that records what it is handed.
class Send : public ::testing::Test {
 protected:
  // Rock mixes letter cases in mp3 names, adds a non-mp3 file, a file named just mp3, a subfolder,
  // a directory named folder.mp3 and a symlink to b.mp3, so the tests can check which entries
  // count as mp3 files.
  void SetUp() override {
    root_ = (base_ / "music").string();
    fs::create_directories(fs::path(root_) / "Rock" / "deeper");
    fs::create_directories(fs::path(root_) / "Odd");
    fs::create_directories(base_ / "bin");
    fs::create_directories(base_ / "empty");
    touch(fs::path(root_) / "top.mp3");
    for (const char* n : {"b.mp3", "a.MP3", "C.mp3", "c.mp3", "notes.txt", "mp3", "deeper/inner.mp3"})
      touch(fs::path(root_) / "Rock" / n);
    fs::create_directory(fs::path(root_) / "Rock" / "folder.mp3");
    fs::create_symlink("b.mp3", fs::path(root_) / "Rock" / "link.mp3");
    for (const std::string& n : hostile()) touch(fs::path(root_) / "Odd" / n);
    // An unset PATH is saved as the empty string, so TearDown leaves PATH set even then.
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
  }

  static Paths hostile() {
    // In the order the folder lists them: "$" < "-" < letters.
    return {"$HOME.mp3", "-lead.mp3", "a;b.mp3", "line\nbreak.mp3", "quote'\"s.mp3", "with space.mp3"};
  }

  std::string in_root(const std::string& rest) const { return root_ + "/" + rest; }

  // Rows as a search of root_ shows them under the given FormatDirectory.
  Catalogue file_rows(DirectoryFormat directory) const {
    // Rows 0 to 2 are top.mp3, Rock/b.mp3 and Rock/deeper/inner.mp3, and the hostile names follow
    // from row 3.
    DisplayOptions o;
    o.directory = directory;
    Catalogue c = test::catalogue(false, o);
    c.scan.root = root_;
    // Under FullPath an empty sub gives root_ itself; under the other format the root row's Path
    // is the empty string.
    const auto folder = [&](const std::string& sub) {
      return directory == DirectoryFormat::FullPath ? (sub.empty() ? root_ : in_root(sub)) : sub;
    };
    test::add_row(c, {{Column::FileName, "top.mp3"}, {Column::Path, folder("")}});
    test::add_row(c, {{Column::FileName, "b.mp3"}, {Column::Path, folder("Rock")}});
    test::add_row(c, {{Column::FileName, "inner.mp3"}, {Column::Path, folder("Rock/deeper")}});
    for (const std::string& n : hostile()) test::add_row(c, {{Column::FileName, n}, {Column::Path, folder("Odd")}});
    return c;
  }

  Catalogue folder_rows(DirectoryFormat directory) const {
    // Rows are the root, Rock, Rock/deeper, Odd, and Gone, which does not exist on disk.
    DisplayOptions o;
    o.directory = directory;
    Catalogue c = test::catalogue(true, o);
    c.scan.root = root_;
    for (const char* sub : {"", "Rock", "Rock/deeper", "Odd", "Gone"})
      test::add_row(c, {{Column::FileName, directory == DirectoryFormat::FullPath ? (*sub ? in_root(sub) : root_) : std::string(sub)}});
    return c;
  }

  test::TempTree tree_;
  // Declared after tree_, so tree_ is built first and its root is ready when base_ is initialised.
  fs::path base_ = tree_.root();
  std::string root_;
  std::string saved_path_;
};

TEST_F(Send, FileRowsBuildTheSamePathsUnderBothDirectoryFormats) {
  // The expected list skips inner.mp3 because row 2 is left out of the selection below.
  Paths expected = {in_root("top.mp3"), in_root("Rock/b.mp3")};
  for (const std::string& n : hostile()) expected.push_back(in_root("Odd/" + n));
  for (DirectoryFormat directory : test::kDirectoryFormats) {
    Catalogue c = file_rows(directory);
    EXPECT_TRUE(send_files(c, {}).empty()) << "no rows, nothing sent";
    std::vector<int> rows;
    for (int i = 0; i < c.table.row_count(); ++i)
      if (i != 2) rows.push_back(i);
    EXPECT_EQ(paths_to_send(c, rows), expected) << "FormatDirectory " << static_cast<int>(directory);
  }
}

TEST_F(Send, FolderRowsSendTheirOwnMp3FilesInNameOrder) {
  // Both cases of a.MP3, C.mp3 and c.mp3 are kept, and the symlink is included; notes.txt, the
  // bare mp3 file and the folder.mp3 directory are not.
  const Paths rock = {in_root("Rock/a.MP3"), in_root("Rock/b.mp3"), in_root("Rock/C.mp3"),
                      in_root("Rock/c.mp3"), in_root("Rock/link.mp3")};
  for (DirectoryFormat directory : test::kDirectoryFormats) {
    Catalogue c = folder_rows(directory);
    // The root: its own file only; Rock: not deeper/, not the folder named
    // folder.mp3; row 4: a folder gone since the search adds nothing.
    const std::vector<int> rows = {0, 1, 4};
    Paths expected = {in_root("top.mp3")};
    expected.insert(expected.end(), rock.begin(), rock.end());
    EXPECT_EQ(paths_to_send(c, rows), expected) << "FormatDirectory " << static_cast<int>(directory);
  }
}

// The row menu's "Open containing folder" and "Copy path": the same folder
// and path whichever way the folders are shown.
TEST_F(Send, RowFolderAndPathsUnderBothModesAndDirectoryFormats) {
  for (DirectoryFormat directory : test::kDirectoryFormats) {
    const Catalogue files = file_rows(directory);
    EXPECT_EQ(row_folder(files, 2), in_root("Rock/deeper")) << int(directory);
    EXPECT_EQ(row_paths(files, std::vector<int>{1, 2}), (Paths{in_root("Rock/b.mp3"), in_root("Rock/deeper/inner.mp3")}));
    const Catalogue folders = folder_rows(directory);
    EXPECT_EQ(row_folder(folders, 1), in_root("Rock")) << int(directory);
    EXPECT_EQ(row_paths(folders, std::vector<int>{1, 4}), (Paths{in_root("Rock"), in_root("Gone")}));
    EXPECT_EQ(row_folder(folders, 5), "");
    EXPECT_EQ(row_folder(folders, -1), "");
  }
}

TEST_F(Send, FakePlayerOnPathReceivesHostileNamesIntactAndInOrder) {
  // With PATH reduced to the bin folder, an empty command can only find this recorded program.
  test::RecordingPlayer player((base_ / "bin").string(), "audacious");
  setenv("PATH", (base_ / "bin").c_str(), 1);
  Catalogue c = folder_rows(DirectoryFormat::BelowRoot);
  EXPECT_EQ(send_rows(c, std::vector<int>{3}, "").outcome, EnqueueResult::Outcome::started);  // Odd
  Paths expected = {"-e"};
  for (const std::string& n : hostile()) expected.push_back(in_root("Odd/" + n));
  // One call is expected: -e followed by every hostile name in Odd, each as its own argument and
  // unchanged.
  EXPECT_EQ(player.calls(expected.size()), std::vector<test::Call>{expected});
}

TEST_F(Send, EnqueueCommandIsSplitLikeAShellButNeverRunThroughOne) {
  const fs::path spaced = base_ / "bin" / "my player";
  test::RecordingPlayer player((base_ / "bin").string(), "x");
  // A program name with a space can only be reached if the command's quoting is honoured, and the
  // empty PATH rules out any lookup.
  fs::rename(player.program(), spaced);
  setenv("PATH", (base_ / "empty").c_str(), 1);
  Catalogue c = file_rows(DirectoryFormat::FullPath);
  const std::string command = "'" + spaced.string() + "' --add \"$HOME\" ';' x\\ y";
  EXPECT_EQ(send_rows(c, std::vector<int>{0}, command).outcome, EnqueueResult::Outcome::started);
  const Paths expected = {"--add", "$HOME", ";", "x y", in_root("top.mp3")};
  EXPECT_EQ(player.calls(expected.size()), std::vector<test::Call>{expected});
}

TEST_F(Send, NoPlayerIsToldInTheStatusField) {
  setenv("PATH", (base_ / "empty").c_str(), 1);
  Catalogue c = file_rows(DirectoryFormat::FullPath);
  // With no rows the outcome is nothing, whatever the command; with a row, no command and nothing
  // on PATH it is no_player.
  EXPECT_EQ(send_rows(c, {}, "").outcome, EnqueueResult::Outcome::nothing);
  const std::vector<int> first = {0};
  EXPECT_EQ(send_rows(c, first, "").outcome, EnqueueResult::Outcome::no_player);
  const std::string missing = (base_ / "bin" / "missing").string();
  // A command naming a program that does not exist gives not_started and reports that program's
  // path.
  const EnqueueResult not_started = send_rows(c, first, missing);
  EXPECT_EQ(not_started.outcome, EnqueueResult::Outcome::not_started);
  EXPECT_EQ(not_started.program, missing);
}

}  // namespace
}  // namespace kav
