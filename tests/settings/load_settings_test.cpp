/*
 * Checks how the settings file Kavelmund.ini in the working folder is created, read and limited.
 * Each test runs with a fresh temporary tree as its current directory, so load_settings, which
 * these tests show works in that folder, touches no other file. load_settings is checked end to
 * end. read_settings_file is driven directly with a path, defaults and a flag, and the fields of
 * its SettingsRead result (read, problem, cut, looks_utf16, settings) are checked one by one or
 * compared whole through settings_text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "settings/settings.h"
#include "tests/settings/settings_text.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public testing::Test {
 protected:
  // The working folder is switched only after tree_ and dir_ exist, so load_settings finds and
  // creates its file inside the temporary tree.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  // Runs before the members are destroyed, so the tree is no longer the current directory when
  // tree_ removes it.
  void TearDown() override {
    fs::current_path(old_cwd_);
  }
  test::TempTree tree_;
  // Members are set up in the order they are declared, so tree_ has to come before dir_ for root()
  // to be ready here.
  fs::path dir_ = tree_.root();
  fs::path old_cwd_;
};

TEST_F(SettingsFile, AbsentFileIsCreatedEmptyAndDefaultsHold) {
  // An absent file is created with zero bytes, and the defaults then hold: the starting folder is
  // the current directory and Columns holds only kDefaultColumns.
  const Settings s = load_settings();
  ASSERT_TRUE(fs::is_regular_file(dir_ / "Kavelmund.ini"));
  EXPECT_EQ(fs::file_size(dir_ / "Kavelmund.ini"), 0u);
  Settings expected;
  expected.starting_folder = fs::current_path().string();
  expected.columns = {std::string(kDefaultColumns)};
  EXPECT_EQ(settings_text(s), settings_text(expected));
}

TEST_F(SettingsFile, ExistingFileIsAppliedAndLeftAsItWas) {
  // The value "1,2" stays one Columns entry, and the file is compared byte for byte afterwards to
  // show that loading rewrote nothing.
  const std::string text = "Header=1\r\nStartingFolder=/music\r\nColumns=1,2";
  // Binary mode writes the "\r\n" pairs exactly as given.
  std::ofstream(dir_ / "Kavelmund.ini", std::ios::binary) << text;
  const Settings s = load_settings();
  EXPECT_TRUE(s.header);
  EXPECT_EQ(s.starting_folder, "/music");
  EXPECT_EQ(s.columns, std::vector<std::string>{"1,2"});
  EXPECT_EQ(test::read_file(dir_ / "Kavelmund.ini"), text);
}

// Things in the file's place that cannot be read as a file: the defaults
// hold, the reason is told, and nothing hangs or is created.
TEST_F(SettingsFile, UnreadablePlacesLeaveDefaults) {
  fs::create_directory(dir_ / "a-directory");
  // Opening a FIFO for reading can block until a writer appears, so this entry checks that a read
  // does not hang.
  ASSERT_EQ(mkfifo((dir_ / "a-fifo").c_str(), 0600), 0);
  Settings defaults;
  defaults.starting_folder = "/start";
  // The expected result is what parsing empty text over these defaults gives, which includes the
  // default Columns entry.
  const std::string expected = settings_text(parse_settings("", defaults));
  for (const char* name : {"a-directory", "a-fifo", "missing", "missing-folder/x.ini"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir_ / name).string();
    // The last argument is true for the two places that exist and false for the two that do not.
    const SettingsRead r = read_settings_file(path, defaults, name == std::string("a-directory") ||
                                                                  name == std::string("a-fifo"));
    EXPECT_FALSE(r.read);
    // Whatever the reason, the problem text has to name the full path.
    EXPECT_NE(r.problem.find(path), std::string::npos) << r.problem;
    EXPECT_EQ(settings_text(r.settings), expected);
  }
  // A failed read does not create the file, unlike load_settings with an absent file.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(SettingsFile, HugeFileIsReadUpToTheLimit) {
  const fs::path p = dir_ / "huge.ini";
  {
    std::ofstream out(p, std::ios::binary);
    // A lone "\r" ends a line here.
    out << "Totals=1\rSeparator=";
    out << std::string(kSettingsReadLimit, 'x');
    out << "\rHeader=1";
  }
  const SettingsRead r = read_settings_file(p.string(), Settings{}, false);
  EXPECT_TRUE(r.read);
  EXPECT_TRUE(r.settings.totals);
  EXPECT_FALSE(r.settings.header);  // beyond the limit
  EXPECT_TRUE(r.cut);
  // "Totals=1\rSeparator=" is 19 bytes, so the bytes read stop exactly at the limit; the separator
  // keeps the rest, and Header=1 lies wholly past the cut.
  EXPECT_EQ(r.settings.separator.size(), kSettingsReadLimit - std::string("Totals=1\rSeparator=").size());
}

// What kavelmund-list tells of a file read but not understood whole.
TEST_F(SettingsFile, UnderstoodOrToldWhyNot) {
  const struct {
    const char* name;
    std::string bytes;
    bool utf16, cut;
  } cases[] = {
      {"utf8-mark", "\xEF\xBB\xBFHeader=1", false, false},
      {"utf16le-mark", std::string("\xFF\xFEH\0=\0" "1\0", 8), true, false},
      {"utf16be-no-mark", std::string("\0H\0=\0" "1", 6), true, false},
      {"exactly-the-limit", "Header=1\r" + std::string(kSettingsReadLimit - 9, 'x'), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / c.name, std::ios::binary) << c.bytes;
    const SettingsRead r = read_settings_file((dir_ / c.name).string(), Settings{}, false);
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.looks_utf16, c.utf16);
    EXPECT_EQ(r.cut, c.cut);
    // For UTF-16 text only the flags are checked, not what was parsed.
    if (!c.utf16) {
      EXPECT_TRUE(r.settings.header);
    }
  }
}

}  // namespace
}  // namespace kav
