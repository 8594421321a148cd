#include <gtest/gtest.h>

#include "common/control_chars.h"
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
      {"2 ", 260},  // a space is digit 240 (0x20 - 0x30 in a byte): 2 x 10 + 240
      {"1a", 59},   // "a" is digit 49 (0x61 - 0x30): 1 x 10 + 49
      {"4294967295", -1},   // wraps at 32 bits
      {"4294967296", 0},
      {"2147483648", -2147483647 - 1},
      {"--1", -2531},  // the second "-" is digit 253 (0x2D - 0x30 in a byte): -(253 x 10 + 1)
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(read_number(text), value) << text;
  EXPECT_EQ(read_number64("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(read_number64("18446744073709551616"), 0u);
  EXPECT_EQ(read_number64("5000000000"), 5000000000u);
  EXPECT_EQ(read_number64("-1"), UINT64_MAX);
}

// Names are bytes: only control characters change, never a byte that is
// merely not UTF-8.
// Seconds as typed in the settings or on the command line; nothing
// half-read is taken.
TEST(NumberReader, SecondsAsTyped) {
  const struct {
    const char* text;
    std::optional<uint32_t> ms;
  } cases[] = {
      {"2", 2000},   {"1.5", 1500}, {"0,25", 250}, {"0", 0},        {"3.", 3000},
      {"1.2345", std::nullopt},    {"-1", std::nullopt},  {"", std::nullopt}, {".5", std::nullopt},
      {"2s", std::nullopt},        {"86400", 86400000},   {"86400.001", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_seconds_ms(c.text), c.ms) << c.text;
}

TEST(ControlChars, BecomeSpacesAndOtherBytesStay) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"forged\r\nrow", "forged  row"},
      {"\x1b[31mred\x7f", " [31mred "},
      {"latin\xe9ok\xff", "latin\xe9ok\xff"},
      {"a\xc2\x9b" "b", "a b"},  // CSI as UTF-8
      {"lone\xc2", "lone\xc2"},
      {std::string("nul\0x", 5), "nul x"},
      // Past sixteen bytes, where the bytes are looked at sixteen at a time.
      {"0123456789\tabcdefghij", "0123456789 abcdefghij"},
      {"abc\xc2\x85" "0123456789abcdef", "abc 0123456789abcdef"},
      {"01234\x7f" "0123456789abcdef\x7f", "01234 0123456789abcdef "},
      {"0123456789abcdefgh\x1bx", "0123456789abcdefgh x"},
      {"caf\xe9 caf\xe9 caf\xe9 caf\xe9 \xc3\xa9 ok", "caf\xe9 caf\xe9 caf\xe9 caf\xe9 \xc3\xa9 ok"},
  };
  for (const auto& [text, written] : cases) {
    std::string out = ">";
    append_without_controls(out, text);
    EXPECT_EQ(out, ">" + written) << text;
  }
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
    DirectoryFormat format;
    const char* shown;
  };
  const Case cases[] = {
      {"/music/Rock", "/music", DirectoryFormat::FullPath, "/music/Rock"},
      {"/music/Rock", "/music", DirectoryFormat::BelowRoot, "Rock"},
      {"/music", "/music", DirectoryFormat::BelowRoot, ""},
      {"/music/Rock", "/music/", DirectoryFormat::BelowRoot, "Rock"},
      {"/music/", "/music/", DirectoryFormat::BelowRoot, ""},
      {"/Rock", "/", DirectoryFormat::BelowRoot, "Rock"},
      {"/", "/", DirectoryFormat::BelowRoot, ""},
      {"sub", "", DirectoryFormat::BelowRoot, "sub"},  // the current folder: nothing to cut
      {"", "", DirectoryFormat::BelowRoot, ""},
      {"/other/x", "/music", DirectoryFormat::BelowRoot, "/other/x"},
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
