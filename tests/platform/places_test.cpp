// Where a start keeps its settings file and finds its help file: the current
// folder from a shell, the configuration folder from the desktop menu.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/places.h"
#include "settings/settings.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

namespace fs = std::filesystem;

// argv holds the words as main receives them, with the program name first. The cases show that
// only an exact "--from-menu" after argv[0] means the menu, even after another option. It does not
// count as argv[0], with "=value", or as a prefix.
struct ArgumentsCase {
  const char* name;
  std::vector<const char*> argv;
  StartedFrom expected;
};
// Failures and test lists name the case, not its bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

class StartedFromTest : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(StartedFromTest, OnlyTheMenuArgumentMeansTheMenu) {
  const ArgumentsCase& c = GetParam();
  // The vector's size stands in for argc, and its data() for the pointer array.
  EXPECT_EQ(started_from(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, StartedFromTest,
    testing::Values(ArgumentsCase{"none", {"kavelmund"}, StartedFrom::Shell},
                    ArgumentsCase{"menu", {"kavelmund", "--from-menu"}, StartedFrom::Menu},
                    ArgumentsCase{"after_qt_option", {"kavelmund", "-x", "--from-menu"},
                                  StartedFrom::Menu},
                    ArgumentsCase{"program_named_so", {"--from-menu"}, StartedFrom::Shell},
                    ArgumentsCase{"with_value", {"kavelmund", "--from-menu=1"}, StartedFrom::Shell},
                    ArgumentsCase{"prefix", {"kavelmund", "--from-men"}, StartedFrom::Shell}),
    [](const auto& info) { return std::string(info.param.name); });

// Either environment value may be null. An expected "" means no folder can be named.
struct ConfigCase {
  const char* name;
  const char* xdg_config_home;
  const char* home;
  const char* expected;
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigFolderTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFolderTest, XdgConfigHomeWhenAbsoluteElseHomeDotConfig) {
  const ConfigCase& c = GetParam();
  EXPECT_EQ(config_folder(c.xdg_config_home, c.home), c.expected);
}

// XDG_CONFIG_HOME counts only when it is absolute, with a trailing slash dropped. If it is unset,
// empty or relative, the folder falls back to HOME plus ".config". A root home gives "/.config"
// with no doubled slash, and a missing or relative HOME gives "".
INSTANTIATE_TEST_SUITE_P(
    Environment, ConfigFolderTest,
    testing::Values(ConfigCase{"xdg", "/x/cfg", "/home/u", "/x/cfg/kavelmund"},
                    ConfigCase{"xdg_with_slash", "/x/cfg/", "/home/u", "/x/cfg/kavelmund"},
                    ConfigCase{"unset", nullptr, "/home/u", "/home/u/.config/kavelmund"},
                    ConfigCase{"empty", "", "/home/u", "/home/u/.config/kavelmund"},
                    ConfigCase{"relative_is_ignored", "cfg", "/home/u", "/home/u/.config/kavelmund"},
                    ConfigCase{"root_home", nullptr, "/", "/.config/kavelmund"},
                    ConfigCase{"no_home", nullptr, nullptr, ""},
                    ConfigCase{"relative_home", nullptr, "home", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The same rule holds for the state file: a relative XDG_STATE_HOME is ignored, and no usable
// folder gives "".
TEST(WindowStateFileTest, XdgStateHomeWhenAbsoluteElseHomeDotLocalState) {
  EXPECT_EQ(window_state_file("/x/state", "/home/u"), "/x/state/kavelmund/window.ini");
  EXPECT_EQ(window_state_file(nullptr, "/home/u"), "/home/u/.local/state/kavelmund/window.ini");
  EXPECT_EQ(window_state_file("state", "/home/u"), "/home/u/.local/state/kavelmund/window.ini");
  EXPECT_EQ(window_state_file("", nullptr), "");
}

// A scratch home with the process's current folder in it, as a menu start
// finds itself in the home folder.
class PlacesTest : public testing::Test {
 protected:
  // Moves the process into the scratch home, so an empty work folder resolves there, as it does
  // for a menu start.
  void SetUp() override {
    root_ = tree_.root();
    home_ = root_ / "home";
    fs::create_directory(home_);
    old_cwd_ = fs::current_path();
    fs::current_path(home_);
  }
  void TearDown() override {
    // Puts the old current folder back before the fixture and its tree are destroyed, so later
    // tests in the process start where they did.
    fs::current_path(old_cwd_);
  }
  static void write(const fs::path& path, const std::string& text) {
    // Binary mode, so "\r\n" is written exactly as given.
    std::ofstream(path, std::ios::binary) << text;
  }
  bool home_is_empty() const { return fs::is_empty(home_); }

  test::TempTree tree_;
  fs::path root_, home_, old_cwd_;
};

TEST_F(PlacesTest, ShellStartWorksInTheCurrentFolder) {
  // A shell start works in the current folder, given as "". The settings file lands in home, and
  // the configuration folder passed in is never created.
  const Places places = find_places(StartedFrom::Shell, (root_ / "cfg").c_str(), home_.c_str(), "");
  EXPECT_TRUE(places.has_work_folder);
  EXPECT_EQ(places.work_folder, "");
  load_settings(places.work_folder);
  EXPECT_TRUE(fs::is_regular_file(home_ / "Kavelmund.ini"));
  EXPECT_FALSE(fs::exists(root_ / "cfg"));
}

TEST_F(PlacesTest, MenuStartMakesTheConfigFolderAndKeepsTheHomeFolderClean) {
  const fs::path xdg = root_ / "deep" / "config";
  // The configuration folder and its missing parents are made, the last one with mode 0700.
  // Loading settings then writes an empty Kavelmund.ini there and nothing in home.
  const Places places = find_places(StartedFrom::Menu, xdg.c_str(), home_.c_str(), "");
  ASSERT_TRUE(places.has_work_folder) << places.problem;
  EXPECT_EQ(places.work_folder, (xdg / "kavelmund").string());
  struct stat st {};
  ASSERT_EQ(::stat(places.work_folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  load_settings(places.work_folder);
  EXPECT_EQ(fs::file_size(xdg / "kavelmund" / "Kavelmund.ini"), 0u);
  EXPECT_TRUE(home_is_empty());
}

TEST_F(PlacesTest, MenuStartReadsTheSettingsOfTheConfigFolder) {
  fs::create_directories(home_ / ".config" / "kavelmund");
  write(home_ / ".config" / "kavelmund" / "Kavelmund.ini", "Separator=|\r\n");
  // A decoy with another separator: reading "|" proves that the configuration folder's file was
  // the one read.
  write(home_ / "Kavelmund.ini", "Separator=home\r\n");
  const Places places = find_places(StartedFrom::Menu, nullptr, home_.c_str(), "");
  EXPECT_EQ(load_settings(places.work_folder).separator, "|");
}

TEST_F(PlacesTest, MenuStartWithoutAFolderToWorkInCreatesNothing) {
  write(root_ / "file", "");  // a file where the configuration folder would go
  // A regular file stands either as the folder itself or as its parent. Both give no work folder
  // and a problem that names the path.
  for (const fs::path& xdg : {root_ / "file", root_ / "file" / "below"}) {
    const Places places = find_places(StartedFrom::Menu, xdg.c_str(), home_.c_str(), "");
    EXPECT_FALSE(places.has_work_folder) << xdg;
    EXPECT_NE(places.problem.find(root_.string()), std::string::npos) << places.problem;
  }
  // With neither XDG_CONFIG_HOME nor HOME there is still a problem to report. The empty home shows
  // that nothing was made there as a fallback.
  const Places homeless = find_places(StartedFrom::Menu, nullptr, nullptr, "");
  EXPECT_FALSE(homeless.has_work_folder);
  EXPECT_FALSE(homeless.problem.empty());
  EXPECT_TRUE(home_is_empty());
}

TEST_F(PlacesTest, HelpIsTheWorkFolderFileElseTheInstalledOne) {
  const fs::path work = root_ / "work";
  const fs::path installed = root_ / "share" / "Kavelmund.txt";
  fs::create_directories(work);
  fs::create_directories(installed.parent_path());

  // The order checked: the work folder's Kavelmund.txt if it is a regular file, else the installed
  // one if it exists, else the work folder's path anyway.
  Places places;
  places.work_folder = work.string();
  places.installed_help = installed.string();
  const std::string own = (work / "Kavelmund.txt").string();

  // Neither exists: the work folder's, whose opening fails in silence.
  EXPECT_EQ(help_file(places), own);
  write(installed, "installed");
  EXPECT_EQ(help_file(places), installed.string());
  fs::create_directory(work / "Kavelmund.txt");  // a folder of that name is no help file
  EXPECT_EQ(help_file(places), installed.string());
  fs::remove(work / "Kavelmund.txt");
  write(work / "Kavelmund.txt", "own");
  EXPECT_EQ(help_file(places), own);

  // The current folder, as an absolute path.
  places.work_folder.clear();
  // An empty work folder means the current folder, and its help file is returned as an absolute
  // path.
  EXPECT_EQ(help_file(places), installed.string());
  write(home_ / "Kavelmund.txt", "here");
  EXPECT_EQ(help_file(places), (home_ / "Kavelmund.txt").string());

  // Without a work folder only the installed file counts.
  places.has_work_folder = false;
  // The current folder's file is ignored here, even though it exists.
  EXPECT_EQ(help_file(places), installed.string());
}

}  // namespace
}  // namespace kav
