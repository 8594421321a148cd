#pragma once
// Which list is written, named once for the window, kavelmund-list and the
// writers.

#include <string_view>

namespace kav {

// The four kinds of list. Text is the custom list and stays the default.
enum class ListFormat { Text, Csv, M3u8, JsonLines };

struct FormatInfo {
  ListFormat format;
  std::string_view name;       // as kavelmund-list's --format takes it
  std::string_view extension;  // of the file name the window proposes
};

inline constexpr FormatInfo kFormats[] = {
    {ListFormat::Text, "text", ".txt"},
    {ListFormat::Csv, "csv", ".csv"},
    {ListFormat::M3u8, "m3u8", ".m3u8"},
    {ListFormat::JsonLines, "jsonl", ".jsonl"},
};

constexpr const FormatInfo& format_info(ListFormat format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return info;
  return kFormats[0];
}

enum class PlaylistPaths {
  Absolute,
  Relative,           // from the playlist's folder, with "../" where needed
  RelativeWhenBelow,  // relative when every file lies in or below the playlist's folder
};

}  // namespace kav
