#pragma once
// What the catalogue keeps of one accepted file's analysis: every field that
// feeds a cell or a total, owning its texts. Made once from the analyzer's
// record, stored in and read back from the cache of analyses, turned into
// cells; nothing is turned back into the analyzer's record.

#include <cstdint>
#include <optional>
#include <string>

namespace kav {

struct Analysis {
  uint32_t mpeg_version = 0;  // 1, 2, or 25 for MPEG 2.5
  uint32_t layer = 0;
  uint32_t bitrate = 0;       // bits per second
  uint32_t sample_rate = 0;   // hertz
  uint32_t channel_mode = 0;  // the analyzer's channel mode values
  uint32_t mono = 0;
  uint32_t genre = 0;         // ID3v1 genre number; 0: none, or see genre_text
  uint32_t duration_ms = 0;   // more than one second: shorter files are refused
  // Null when the tags have no such field; bytes as the analyzer gave them.
  std::optional<std::string> title, artist, album, year, comment, genre_text;

  uint64_t seconds() const { return duration_ms / 1000; }
  bool operator==(const Analysis&) const = default;
};

}  // namespace kav
