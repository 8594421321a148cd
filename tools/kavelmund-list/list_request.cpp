/*
 * Turns kavelmund-list's arguments into a ListRequest. parse_arguments gives argv and the option
 * table to parse_command_line, prints --help or --version and exits when either is set, and then
 * runs the read_* steps in a fixed order, each filling its own part of the request. A usage error
 * does not stop the steps: it is stored in ParsedArguments::error, so a later step's message
 * replaces an earlier one. The option table is built once, on the first call of list_options, and
 * is indexed by opt::Option, so the enum and make_options must list the options in the same order.
 */
#include "tools/kavelmund-list/list_request.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "catalogue/default_workers.h"
#include "common/columns.h"
#include "common/number_reader.h"
#include "common/version.h"
#include "export/save_file.h"
#include "tools/kavelmund-list/list_help.h"

namespace kav {
namespace {

// More files at once than this only adds threads waiting on the same disk.
constexpr int kMaxJobs = 64;

// The options by their place in list_options(), which is --help's order.
namespace opt {
// Each value is an index into list_options(), and count sizes that vector. A new option needs a
// name here and a slot in make_options, or is_set and value would look up the wrong entry.
enum Option : size_t {
  help, help_all, version, output, settings, subdirs, no_subdirs, only_mp3, all_files, folders,
  files, columns, separator, header, no_header, totals, no_totals, sort, jobs, format, bom,
  csv_raw, relative, no_cache, cache, check, problems_only, duplicates, duplicate_seconds,
  passed_over, follow, count
};
}  // namespace opt

// What --help and --version print. A script must hear when the text
// cannot be written (a full disk, a closed pipe).
[[noreturn]] void print_and_exit(std::string_view text) {
  ::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, a reader that closed the pipe shows up as a failed write with an errno
  // rather than killing the process, so the status check below sees it.
  const SaveOutcome outcome =
      write_to_descriptor(STDOUT_FILENO, [&](const ByteSink& sink) { return sink(text); });
  // Exit 0 only when every byte was taken; any other outcome prints the system's reason and exits
  // 1.
  if (outcome.status == SaveStatus::saved) std::exit(0);
  std::fprintf(stderr, "kavelmund-list: cannot write to standard output: %s\n",
               std::strerror(outcome.error));
  std::exit(1);
}

// Each step below reads its options into the request and, on a usage error,
// replaces parsed.error: when several options are wrong, the last step's
// error is the one told.

// Pairs of opposite flags: the one given, or an error when both are.
void read_flag_pairs(const FoundOptions& found, ParsedArguments& parsed) {
  const std::vector<OptionSpec>& options = list_options();
  const auto pick = [&](opt::Option on, opt::Option off, std::optional<bool>& into) {
    if (found.is_set(on) && found.is_set(off)) {
      // names.back() is the long name, so with both given the text reads "--subdirs and
      // --no-subdirs contradict each other".
      parsed.error = "--" + options[on].names.back() + " and --" + options[off].names.back() +
                     " contradict each other";
    } else if (found.is_set(on) || found.is_set(off)) {
      // True when the "on" flag was given, false for its opposite. With neither flag the optional
      // stays unset, and the settings file decides.
      into = found.is_set(on);
    }
  };
  ListRequest& r = parsed.request;
  pick(opt::subdirs, opt::no_subdirs, r.subdirectories);
  pick(opt::only_mp3, opt::all_files, r.only_mp3);
  pick(opt::folders, opt::files, r.folder_mode);
  pick(opt::header, opt::no_header, r.header);
  pick(opt::totals, opt::no_totals, r.totals);
}

// The folder, files and texts, kept as the bytes given.
void read_texts(const FoundOptions& found, ParsedArguments& parsed) {
  ListRequest& r = parsed.request;
  // With two or more folders the error is set and r.folder stays unset.
  if (found.positional.size() > 1) parsed.error = "give at most one FOLDER";
  if (found.positional.size() == 1) r.folder = found.positional.front();
  if (found.is_set(opt::output)) r.output = found.value(opt::output);
  if (found.is_set(opt::settings)) r.settings_file = found.value(opt::settings);
  if (found.is_set(opt::columns)) r.columns = found.value(opt::columns);
  if (found.is_set(opt::separator)) r.separator = found.value(opt::separator);
}

// Blanks around a part of --sort: the bytes that Latin-1 takes for white
// space, as they always were.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    // Space, the bytes 9 to 13 (tab through carriage return), and the single bytes 0x85 and 0xa0.
    return b == ' ' || (b >= '\t' && b <= '\r') || b == 0x85 || b == 0xa0;
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "3,-3" to header clicks: N is one click on column N (numbered as in
// --columns), -N two clicks, which sort descending. Empty when any part is
// not such a number.
std::optional<std::vector<Column>> read_sort_clicks(std::string_view text) {
  std::vector<Column> clicks;
  for (size_t at = 0;;) {
    // find gives npos when no comma is left, and min clamps that to the end, so the last part runs
    // to the end of the text and ends the loop below.
    const size_t comma = std::min(text.find(',', at), text.size());
    int number = 0;
    const bool ok = read_int(trimmed(text.substr(at, comma - at)), number);
    // Numbers count from 1, so column_at takes the number's absolute value less one. "3,-3" gives
    // three clicks on the third column: one for "3", then two for "-3".
    const std::optional<Column> column = column_at(std::abs(number) - 1);
    // A 0 is refused even though it parses, and so is a number that names no column. One bad part
    // throws away the whole list.
    if (!ok || number == 0 || !column) return std::nullopt;
    clicks.push_back(*column);
    if (number < 0) clicks.push_back(*column);
    if (comma == text.size()) return clicks;
    at = comma + 1;
  }
}

void read_sort(const FoundOptions& found, ParsedArguments& parsed) {
  if (!found.is_set(opt::sort)) return;
  const auto clicks = read_sort_clicks(found.value(opt::sort));
  if (!clicks) {
    parsed.error = sort_usage_error();
  } else {
    parsed.request.sort_clicks = *clicks;
  }
}

void read_jobs(const FoundOptions& found, ParsedArguments& parsed) {
  if (!found.is_set(opt::jobs)) return;
  int n = 0;
  // Refuses text that is not a number, and numbers outside 1 to kMaxJobs. For example, 0 and 65
  // are refused, while 1 and 64 are taken.
  if (!read_int(found.value(opt::jobs), n) || n < 1 || n > kMaxJobs) {
    parsed.error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs);
  } else {
    parsed.request.jobs = n;
  }
}

// The format, and the options that belong to one format only.
void read_format(const FoundOptions& found, ParsedArguments& parsed) {
  ListRequest& r = parsed.request;
  if (found.is_set(opt::format)) {
    const std::string name = found.value(opt::format);
    // An exact, case-sensitive match against the name column of kFormats.
    const auto known = std::find_if(std::begin(kFormats), std::end(kFormats),
                                    [&](const FormatInfo& info) { return info.name == name; });
    if (known == std::end(kFormats)) {
      parsed.error = "--format takes " + format_names();
      // Returning here leaves --bom, --csv-raw and --relative unread, so their own errors are not
      // reported alongside this one.
      return;
    }
    r.format = known->format;
  }
  r.bom = found.is_set(opt::bom);
  r.csv_raw = found.is_set(opt::csv_raw);
  r.relative = found.is_set(opt::relative);
  // Checked against the final format, which is Text when --format is absent, so --bom alone is an
  // error. When both checks fail, the --relative message is the one kept.
  if ((r.bom || r.csv_raw) && r.format != ListFormat::Csv)
    parsed.error = "--bom and --csv-raw go with --format csv";
  if (r.relative && !format_info(r.format).playlist)
    parsed.error = "--relative goes with --format m3u8";
}

void read_cache(const FoundOptions& found, ParsedArguments& parsed) {
  if (found.is_set(opt::no_cache) && found.is_set(opt::cache))
    parsed.error = "--no-cache and --cache contradict each other";
  // Set even when the two options contradict each other. The error still makes main stop before
  // the request is used.
  parsed.request.no_cache = found.is_set(opt::no_cache);
  if (found.is_set(opt::cache)) parsed.request.cache_file = found.value(opt::cache);
  parsed.request.passed_over = found.is_set(opt::passed_over);
  parsed.request.follow = found.is_set(opt::follow);
}

std::vector<OptionSpec> make_options() {
  // One default slot per enum value, each filled by its index, so the help lists the options in
  // enum order.
  std::vector<OptionSpec> o(opt::count);
  o[opt::help] = {{"h", "help"}, "", "Displays help on commandline options."};
  o[opt::help_all] = {{"help-all"}, "", "Displays help including Qt specific options."};
  o[opt::version] = {{"v", "version"}, "", "Displays version information."};
  o[opt::output] = {{"o", "output"}, "FILE", "Write the list to FILE (\"-\": standard output)."};
  o[opt::settings] = {{"settings"}, "FILE", "Read the settings from FILE instead."};
  o[opt::subdirs] = {{"subdirs"}, "", "Search the subfolders too."};
  o[opt::no_subdirs] = {{"no-subdirs"}, "", "Search the folder alone."};
  o[opt::only_mp3] = {{"only-mp3"}, "", "Offer only files ending in .mp3 to the analyzer."};
  o[opt::all_files] = {{"all-files"}, "", "Offer every file to the analyzer."};
  o[opt::folders] = {{"folders"}, "", "Folder mode: one row per folder."};
  o[opt::files] = {{"files"}, "", "File mode: one row per file."};
  o[opt::columns] = {{"columns"}, "LIST", "The column list, e.g. 1,2,0,3 (see above)."};
  o[opt::separator] = {{"separator"}, "TEXT", "The text between fields (its first 15 bytes)."};
  o[opt::header] = {{"header"}, "", "Add a header line of column captions."};
  o[opt::no_header] = {{"no-header"}, "", "No header line."};
  o[opt::totals] = {{"totals"}, "", "Add a totals line."};
  o[opt::no_totals] = {{"no-totals"}, "", "No totals line."};
  // The help text for --sort is built from the column table when this vector is first made.
  o[opt::sort] = {{"sort"}, "N[,N...]", sort_option_help()};
  o[opt::jobs] = {{"jobs"}, "N",
              "Analyse N files at once, 1 to " + std::to_string(kMaxJobs) + " (default: " +
                  std::to_string(kDefaultWorkers) + ")."};
  o[opt::format] = {{"format"}, "FORMAT", "What to write: text (the custom list), csv, m3u8 or jsonl."};
  o[opt::bom] = {{"bom"}, "", "CSV: begin with a UTF-8 byte-order mark."};
  o[opt::csv_raw] = {{"csv-raw"}, "", "CSV: texts as they are, no ' before = + - @."};
  o[opt::relative] = {{"relative"}, "",
                  "M3U8: paths from the playlist's folder (FILE's, or the current folder) "
                  "instead of absolute ones."};
  o[opt::no_cache] = {{"no-cache"}, "", "Neither read nor write the cache of analyses."};
  o[opt::cache] = {{"cache"}, "FILE", "Use FILE as the cache of analyses."};
  o[opt::check] = {{"check"}, "",
               "Check every frame of every listed file (the Check column, 16); "
               "exit status 3 when one is damaged."};
  o[opt::problems_only] = {{"problems-only"}, "", "List only the files whose check found damage or a note."};
  o[opt::duplicates] = {{"duplicates"}, "audio|song",
                    "List only the files that are the same recording twice, grouped, the copy to "
                    "keep first: by the same audio (its frames' fingerprint; files not yet checked "
                    "are checked) or the same song (artist and title, durations within "
                    "--duplicate-seconds). The group is column 17."};
  o[opt::duplicate_seconds] = {{"duplicate-seconds"}, "S",
                          "How far apart the durations of one song may be (default: 2)."};
  o[opt::passed_over] = {{"passed-over"}, "",
                    "Instead of the list, write what the search passed over: one line each, the "
                    "path, a tab and the reason."};
  o[opt::follow] = {{"follow"}, "",
                "After the list, watch the folders and print each change as a JSON line "
                "({\"event\":\"added\"|\"removed\"|\"changed\",\"path\":...,\"row\":{...}}, the "
                "row as --format jsonl writes it) until interrupted."};
  return o;
}

}  // namespace

const std::vector<OptionSpec>& list_options() {
  // Built on the first call; the static initialisation runs once, and the reference stays valid
  // for the rest of the run.
  static const std::vector<OptionSpec> options = make_options();
  return options;
}

const std::vector<ArgumentSpec>& list_arguments() {
  static const std::vector<ArgumentSpec> arguments = {{"FOLDER", "The folder to search.", "[FOLDER]"}};
  return arguments;
}

ParsedArguments parse_arguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  // Without argv[0] there is no program name for the help text, which takes argv[0].
  if (argc < 1) {
    parsed.error = "the argument list is empty, without even the program's name";
    return parsed;
  }
  // Errors from the generic parser come first, so an unknown option fails even when --help is also
  // given.
  const FoundOptions found = parse_command_line(list_options(), argc, argv);
  if (!found.error.empty()) {
    parsed.error = found.error;
    return parsed;
  }
  // The tool no longer runs on Qt, so there are no options of Qt's to add:
  // --help-all, which scripts may still pass, prints the same help.
  if (found.is_set(opt::help) || found.is_set(opt::help_all)) {
    // Help is checked before version, so with both set only the help is printed.
    print_and_exit(help_text({argv[0], list_description(), list_options(),
                              list_arguments()}));
  }
  if (found.is_set(opt::version)) print_and_exit(std::string("kavelmund-list ") + kVersion + '\n');

  // The order of these steps decides which usage error is reported when several options are wrong.
  read_flag_pairs(found, parsed);
  read_texts(found, parsed);
  read_sort(found, parsed);
  read_jobs(found, parsed);
  read_format(found, parsed);
  read_cache(found, parsed);
  parsed.request.check = found.is_set(opt::check);
  parsed.request.problems_only = found.is_set(opt::problems_only);
  if (found.is_set(opt::duplicates)) {
    // duplicate_way_named gives an empty optional for any word it does not know, and that empty
    // optional is what triggers the error below.
    parsed.request.duplicates = duplicate_way_named(found.value(opt::duplicates));
    if (!parsed.request.duplicates) parsed.error = "--duplicates takes audio or song";
  }
  if (found.is_set(opt::duplicate_seconds)) {
    parsed.request.duplicate_ms = read_seconds_ms(found.value(opt::duplicate_seconds));
    // read_seconds_ms turns the text into milliseconds, as an optional; when it is empty the text
    // was refused.
    if (!parsed.request.duplicate_ms) parsed.error = "--duplicate-seconds takes a number of seconds, such as 2 or 1.5";
  }
  // Returned even when error is set; the caller must check error before using the request.
  return parsed;
}

}  // namespace kav
