#pragma once
// The settings file "Kavelmund.ini": read once at start, never written.
//
// The module hands back plain values; the window (and kavelmund-list) apply
// them. Reading never fails: whatever cannot be read leaves the defaults.

#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"

namespace kav {

inline constexpr std::string_view kSettingsFileName = "Kavelmund.ini";
// The Columns box's one entry when the file has no Columns line.
inline constexpr std::string_view kDefaultColumns = "1,2,3,5,6,8,9,10,11,15";

struct Settings {
  // Entries of the Columns box in file order; the first is the selected one
  // (and the box's text). After parse_settings it is never empty: without a
  // Columns line it holds kDefaultColumns alone.
  std::vector<std::string> columns;
  std::string separator = ";";
  bool header = false;            // "Add Header"
  bool totals = false;            // "Add Totals"
  bool subdirectories = true;     // "Search &subdirectories"
  bool only_mp3 = true;           // "Search &only .mp3 files"
  bool folder_mode = false;  // OnlyDirectories: the "Show only &directories" box
  std::string starting_folder;    // the folder box; default_settings() puts the current folder here
  DisplayOptions display;
  WidthList widths = kDefaultWidths;
  std::string enqueue_command;    // "" when the key is absent: look for a player
  bool cache = true;              // Cache: keep analyses between searches
  bool check_on_search = false;   // CheckOnSearch: every frame of every file checked while searched
  uint32_t duplicate_ms = 2000;   // DuplicateSeconds: how far apart the durations of one song may be
  bool follow_changes = true;     // FollowChanges: the table follows the searched folders
  int recheck_seconds = 60;       // FollowRecheck: how often unwatched folders are looked at
};

// The defaults of a start, with the process's current folder as starting folder.
Settings default_settings();

// Applies the text of a settings file on top of defaults. Pure: no files, no
// environment. Columns lines are added to defaults.columns (normally empty);
// kDefaultColumns is added only when the text has no Columns line at all.
Settings parse_settings(std::string_view text, const Settings& defaults);

// What reading a settings file gave.
struct SettingsRead {
  Settings settings;
  bool read = false;    // the file was opened and read (an empty file counts)
  std::string problem;  // why not, when read is false: "<path>: <reason>"
  // Read, but not all of it is understood: the window says nothing, as the
  // original did; kavelmund-list tells.
  bool looks_utf16 = false;  // saved as UTF-16, whose keys never match
  bool cut = false;          // longer than kSettingsReadLimit: the rest is not read
};

// Reads one settings file on top of defaults. With create_if_missing an absent
// file is created empty (never written otherwise). A directory, a device, a
// file that cannot be opened or read leaves the defaults; a file larger than
// kSettingsReadLimit is read up to that limit. A UTF-8 byte-order mark at the
// start is passed over.
SettingsRead read_settings_file(const std::string& path, const Settings& defaults,
                                bool create_if_missing);
inline constexpr size_t kSettingsReadLimit = 16u << 20;

// The window's start: default_settings(), then "Kavelmund.ini" of folder
// ("" is the current folder), created empty when absent. Never throws, never
// crashes.
Settings load_settings(const std::string& folder = {});

}  // namespace kav
