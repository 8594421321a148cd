#include <gtest/gtest.h>

#include "common/number_reader.h"
#include "common/paths.h"

namespace kav {
namespace {

TEST(NumberReader, LenientAndWrapping) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"123", 123},
      {"-5", -5},
      {"", 0},
      {"-", 0},
      {"2 ", 2 * 10 + static_cast<uint8_t>(' ' - '0')},  // a space is digit 240
      {"1a", 10 + ('a' - '0')},
      {"4294967295", -1},   // wraps at 32 bits
      {"4294967296", 0},
      {"2147483648", INT32_MIN},
      {"--1", -static_cast<int32_t>(static_cast<uint8_t>('-' - '0') * 10 + 1)},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(read_number(text), value) << text;
  EXPECT_EQ(read_number64("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(read_number64("18446744073709551616"), 0u);
  EXPECT_EQ(read_number64("5000000000"), 5000000000u);
  EXPECT_EQ(read_number64("-1"), UINT64_MAX);
}

TEST(Paths, Join) {
  EXPECT_EQ(path_join("", "x"), "x");
  EXPECT_EQ(path_join("/", "x"), "/x");
  EXPECT_EQ(path_join("/mu", "x"), "/mu/x");
  EXPECT_EQ(path_join("/music/", "x"), "/music/x");
  EXPECT_EQ(path_join("a/b", "c d"), "a/b/c d");
}

TEST(Paths, DisplayPath) {
  struct Case {
    const char *folder, *root;
    int format;
    const char* shown;
  };
  const Case cases[] = {
      {"/music/Rock", "/music", 0, "/music/Rock"},
      {"/music/Rock", "/music", 1, "Rock"},
      {"/music", "/music", 1, ""},
      {"/music/Rock", "/music/", 1, "Rock"},
      {"/music/", "/music/", 1, ""},
      {"/Rock", "/", 1, "Rock"},
      {"/", "/", 1, ""},
      {"sub", "", 1, "sub"},  // the current folder: nothing to cut
      {"", "", 1, ""},
      {"/other/x", "/music", 1, "/other/x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(display_path(c.folder, c.root, c.format), c.shown) << c.folder << " " << c.root;
}

// The scan offers these to the analyzer and F12 hands them to the player by
// the same test.
TEST(Paths, EndsInMp3) {
  const std::pair<std::string_view, bool> cases[] = {
      {"a.mp3", true},   {"A.MP3", true},      {".Mp3", true},     {"mp3", false},
      {"a.mp4", false},  {"a.mp3.txt", false}, {"a_mp3", false},   {"", false},
      {"a.mP3", true},
  };
  for (const auto& [name, ends] : cases) EXPECT_EQ(ends_in_mp3(name), ends) << name;
}

}  // namespace
}  // namespace kav
