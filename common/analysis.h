#pragma once
// What the catalogue keeps of one accepted file's analysis: every field that
// feeds a cell or a total, owning its texts. Made once from the analyzer's
// facts, stored in and read back from the cache of analyses, turned into
// cells; nothing is turned back into the analyzer's record.

#include <cstddef>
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

// Every field of Analysis, each beside where the analyzer's facts
// (xanalyze_facts) hold it, in the order the cache's entries hold them:
// the one list that the copy from the analyzer and the cache's bytes walk.
// A new fact is a member above and its line here (at the end, as a new
// layout of the cache). visit(member, source) gets a pointer to the member
// and a function that reads it from the facts: a number of the member's
// type, or a text as the analyzer hands it (null for none).
template <class Visit>
constexpr void for_each_analysis_field(Visit&& visit) {
  visit(&Analysis::mpeg_version, [](const auto& f) { return f.record.mpeg_version; });
  visit(&Analysis::layer, [](const auto& f) { return f.record.layer; });
  visit(&Analysis::bitrate, [](const auto& f) { return f.record.bitrate; });
  visit(&Analysis::sample_rate, [](const auto& f) { return f.record.sample_rate; });
  visit(&Analysis::channel_mode, [](const auto& f) { return f.record.channel_mode; });
  visit(&Analysis::mono, [](const auto& f) { return f.record.mono; });
  visit(&Analysis::genre, [](const auto& f) { return f.record.genre; });
  visit(&Analysis::duration_ms, [](const auto& f) { return f.record.duration_ms; });
  visit(&Analysis::title, [](const auto& f) { return f.record.title; });
  visit(&Analysis::artist, [](const auto& f) { return f.record.artist; });
  visit(&Analysis::album, [](const auto& f) { return f.record.album; });
  visit(&Analysis::year, [](const auto& f) { return f.record.year; });
  visit(&Analysis::comment, [](const auto& f) { return f.record.comment; });
  visit(&Analysis::genre_text, [](const auto& f) { return f.record.genre_text; });
}

inline constexpr size_t kAnalysisFields = [] {
  size_t count = 0;
  for_each_analysis_field([&](auto, auto) { ++count; });
  return count;
}();

}  // namespace kav
