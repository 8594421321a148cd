/*
 * Checks how fields of an Analysis record become table cell texts. Tag texts lose control
 * characters, a numeric genre is preferred over genre text, and stream fields are spelled as
 * version, layer, kilobits and channel names. Each test builds one record or input and compares
 * the text produced.
 */
#include "catalogue/record_cells.h"

#include <gtest/gtest.h>

#include <optional>

namespace kav {
namespace {

TEST(RecordCells, TagTextsLoseControlCharacters) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, ""},
      {"plain", "plain"},
      {"two\r\nlines\tand\x7f", "two  lines and "},
      {"caf\xc3\xa9", "caf\xc3\xa9"},          // letters beyond ASCII stay
      {"a\xc2\x85" "b", "a b"},                  // U+0085, a line break
      {"\xc2\xa0", "\xc2\xa0"},                  // U+00A0 is no control
  };
  // Each control character becomes one space, so "\r\n" gives two spaces and the two-byte U+0085
  // gives one. An absent tag gives an empty cell.
  for (const auto& [text, cell] : cases) EXPECT_EQ(tag_cell(text), cell);
}

TEST(RecordCells, GenreCell) {
  Analysis r;
  EXPECT_EQ(genre_cell(r), "");
  r.genre_text = "Blues";
  EXPECT_EQ(genre_cell(r), "Blues");
  r.genre = 17;  // a number wins over the text
  EXPECT_EQ(genre_cell(r), "Rock");
  // Genre 255 reads as a single space, and 80 reads as its own digits.
  r.genre = 255;
  EXPECT_EQ(genre_cell(r), " ");
  r.genre = 80;
  EXPECT_EQ(genre_cell(r), "80");
}

TEST(RecordCells, StreamCells) {
  Analysis r;
  r.mpeg_version = 25;
  r.layer = 3;
  EXPECT_EQ(mpeg_text(r), "MPEG2.5 layer 3");
  r.mpeg_version = 2;
  r.layer = 2;
  EXPECT_EQ(mpeg_text(r), "MPEG2 layer 2");
  r.bitrate = 4294967295u;  // no overflow in the rounding
  EXPECT_EQ(kbps_text(r), "4294967");
  // 500 is exactly half a kilobit and rounds up to 1, while 4294967295 (4294967.295) rounds down.
  r.bitrate = 500;
  EXPECT_EQ(kbps_text(r), "1");
  // Mode 3 and any higher value, such as 9, read as Single Channel.
  const std::pair<uint32_t, const char*> modes[] = {
      {0, "Stereo"}, {1, "Joint Stereo"}, {2, "Dual Channel"}, {3, "Single Channel"}, {9, "Single Channel"}};
  for (const auto& [mode, text] : modes) {
    r.channel_mode = mode;
    EXPECT_EQ(channel_text(r), text);
  }
  // With the mono flag set, the cell reads Mono even though channel_mode 0 alone reads Stereo.
  r.mono = 1;
  r.channel_mode = 0;
  EXPECT_EQ(channel_text(r), "Mono");
}

}  // namespace
}  // namespace kav
