#pragma once
// Which list is written, named once for the window, kavelmund-list and the
// writers.

#include <string_view>

namespace kav {

// The four kinds of list. Text is the custom list and stays the default.
enum class ListFormat { Text, Csv, M3u8, JsonLines };

// What a format is made of. Whether a list can be made, and how, is asked
// of these lines alone (check_list in export/export.h, make_plan in
// export/formats.h).
struct FormatInfo {
  ListFormat format;
  std::string_view name;       // as kavelmund-list's --format takes it
  std::string_view extension;  // of the file name the window proposes
  bool columns;     // writes the column list's columns, so it needs one
  bool header;      // writes the header line when asked
  bool totals;      // writes the totals line when asked
  bool files_only;  // lists files: a folder-mode search has none to give it
  bool playlist;    // its paths start from the folder it is saved in
};

inline constexpr FormatInfo kFormats[] = {
    // clang-format off
    // format               name     extension  columns header totals files_only playlist
    {ListFormat::Text,      "text",  ".txt",    true,   true,  true,  false,     false},
    {ListFormat::Csv,       "csv",   ".csv",    true,   true,  false, false,     false},
    {ListFormat::M3u8,      "m3u8",  ".m3u8",   false,  false, false, true,      true},
    {ListFormat::JsonLines, "jsonl", ".jsonl",  true,   false, false, false,     false},
    // clang-format on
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
