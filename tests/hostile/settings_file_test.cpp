// Settings files that are not what the program wrote: it starts with the
// defaults, or with what it could read, and never fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings.h"
#include "tests/settings/settings_text.h"
#include "tests/support/permission_guard.h"
#include "tests/support/mpeg_writer.h"
#include "tests/support/temp_tree.h"

namespace kav {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Bytes 0x80..0xFF with '=' and CR among them, never a NUL or a letter, so
// no key can match and nothing ends the text early.
std::string garbage(size_t n) {
  std::string out;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    const uint8_t b = uint8_t(x >> 16);
    out.push_back(b % 7 == 0 ? '=' : b % 11 == 0 ? '\r' : char(0x80 | b));
  }
  return out;
}

Settings defaults() {
  Settings s;
  s.starting_folder = "/start";
  return s;
}

std::string with(void (*change)(Settings&)) {
  Settings s = parse_settings("", defaults());
  change(s);
  return settings_text(s);
}

TEST(HostileSettings, ReadsWhatItCanOfStrangeFiles) {
  const std::string plain = settings_text(parse_settings("", defaults()));
  const auto header = with([](Settings& s) { s.header = true; });
  const auto header_totals = with([](Settings& s) { s.header = s.totals = true; });
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"empty", "", plain},
      {"garbage", garbage(64 * 1024), plain},
      {"garbage, then a line", garbage(4096) + "\rHeader=1\r", header},
      {"a NUL ends the text", "Header=1\r\0Totals=1\r"s + garbage(100), header},
      {"last line without an end", "Totals=1\rHeader=1", header_totals},
      {"one line, no end", "Header=1", header},
  };
  test::TempTree dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.root() + "/Kavelmund.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    const SettingsRead r = read_settings_file(path, defaults(), false);
    EXPECT_TRUE(r.read) << r.problem;
    EXPECT_EQ(settings_text(r.settings), c.expected);
  }
}

// The window's start in a folder where Kavelmund.ini is a directory, or a
// file nobody may read: defaults, and the file is left as it is.
TEST(HostileSettings, StartWithAFolderOrALockedFileInThePlaceOfTheSettings) {
  test::TempTree dir;
  const fs::path old_cwd = fs::current_path();
  Settings expected = default_settings();
  expected.columns = {std::string(kDefaultColumns)};

  fs::create_directory(dir.root() + "/as_dir");
  fs::create_directory(dir.root() + "/as_dir/Kavelmund.ini");
  fs::current_path(dir.root() + "/as_dir");
  expected.starting_folder = fs::current_path().string();
  EXPECT_EQ(settings_text(load_settings()), settings_text(expected));
  EXPECT_TRUE(fs::is_directory("Kavelmund.ini"));

  fs::create_directory(dir.root() + "/locked");
  fs::current_path(dir.root() + "/locked");
  std::ofstream("Kavelmund.ini", std::ios::binary) << "Header=1\r";
  ASSERT_EQ(chmod("Kavelmund.ini", 0), 0);
  expected.starting_folder = fs::current_path().string();
  {
    test::WithoutPermissionOverride guard;
    if (test::can_open("Kavelmund.ini")) {
      fs::current_path(old_cwd);
      GTEST_SKIP() << "this user reads files without permission";
    }
    EXPECT_EQ(settings_text(load_settings()), settings_text(expected));
  }
  EXPECT_EQ(fs::file_size("Kavelmund.ini"), 9u);
  fs::current_path(old_cwd);
}

}  // namespace
}  // namespace kav
