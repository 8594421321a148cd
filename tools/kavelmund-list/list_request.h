#pragma once
// What one run of kavelmund-list is asked to do, read from its arguments.

#include <optional>
#include <string>
#include <vector>

#include "common/columns.h"
#include "export/list_format.h"
#include "list_actions/duplicates.h"
#include "tools/kavelmund-list/command_line.h"

namespace kav {

// Values given on the command line; unset ones come from the settings.
struct ListRequest {
  std::optional<std::string> folder;
  std::optional<std::string> output;  // unset or "-": standard output
  std::optional<std::string> settings_file;
  std::optional<bool> subdirectories;
  std::optional<bool> only_mp3;
  std::optional<bool> folder_mode;
  std::optional<std::string> columns;
  std::optional<std::string> separator;
  std::optional<bool> header;
  std::optional<bool> totals;
  std::vector<Column> sort_clicks;  // header clicks, in click order
  std::optional<int> jobs;       // files analysed at once; unset: the search's default
  ListFormat format = ListFormat::Text;
  bool bom = false;       // CSV only
  bool csv_raw = false;   // CSV only
  bool relative = false;  // M3U8 only
  bool no_cache = false;         // --no-cache: neither read nor write the cache
  bool check = false;            // --check: every frame of every listed file
  bool problems_only = false;    // --problems-only: the files with a note or damage
  std::optional<DuplicateWay> duplicates;   // --duplicates audio|song: only the rows in groups
  std::optional<uint32_t> duplicate_ms;     // --duplicate-seconds S
  std::optional<std::string> cache_file;  // --cache FILE
  bool passed_over = false;      // --passed-over: what the search passed over, not the list
  bool follow = false;  // --follow: after the list, print each change until stopped
};

struct ParsedArguments {
  ListRequest request;
  std::string error;  // a usage error, "" when the arguments are good
};

// Reads the arguments as the bytes given; --help and --version print and
// exit here (status 0, or 1 when standard output cannot take the text).
ParsedArguments parse_arguments(int argc, const char* const* argv);

// The options in --help's order, and the one argument.
const std::vector<OptionSpec>& list_options();
const std::vector<ArgumentSpec>& list_arguments();

}  // namespace kav
