#include "tools/kavelmund-list/run_list.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cache/cache_location.h"
#include "catalogue/folder_watch.h"
#include "catalogue/search.h"
#include "common/control_chars.h"
#include "export/export.h"
#include "export/formats.h"
#include "export/save_file.h"
#include "catalogue/cell_formats.h"
#include "list_actions/duplicates.h"
#include "list_actions/remove.h"
#include "list_actions/sort.h"
#include "platform/qt_library.h"
#include "settings/settings.h"
#include "tools/kavelmund-list/follow_list.h"

namespace kav {
namespace {

void tell(std::string_view text) {
  // A message may hold a path, whose control characters must not reach the
  // terminal.
  std::string line = "kavelmund-list: ";
  append_without_controls(line, text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Set by SIGINT, SIGTERM, SIGHUP (the terminal closed) or SIGQUIT: the
// search, the sort and the writing stop, and no list is written.
std::atomic<bool> g_stop{false};
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
volatile std::sig_atomic_t g_signal = 0;

// A second signal ends the process at once, but not before the temporary
// file of a list being saved is removed.
void on_stop_signal(int signal) {
  if (g_signal != 0) {
    remove_unfinished_save();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  g_signal = signal;
  g_stop.store(true);
}

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
  // A reader that went away is told as a failed write, with its reason.
  ::signal(SIGPIPE, SIG_IGN);
}

const char* stop_word(int signal) {
  switch (signal) {
    case SIGINT: return "interrupted";
    case SIGHUP: return "hung up";
    case SIGQUIT: return "quit";
    default: return "terminated";
  }
}

int stopped_exit() {
  tell(std::string(stop_word(g_signal)) + ": no list written");
  return kExitSignalBase + g_signal;
}

// The same file the window reads, but never created by a tool run.
std::optional<Settings> settings_for(const ListRequest& request) {
  const std::string path = request.settings_file.value_or(std::string(kSettingsFileName));
  SettingsRead read = read_settings_file(path, default_settings(), false);
  if (!read.read && request.settings_file) {
    tell("cannot read the settings: " + read.problem);
    return std::nullopt;
  }
  // The window passes over these in silence; a script's author should know
  // why a setting did not take.
  if (read.looks_utf16) {
    tell("the settings file " + path + " looks like UTF-16, whose lines are not understood: "
         "save it as UTF-8");
  }
  if (read.cut) {
    tell("the settings file " + path + " is longer than " +
         std::to_string(kSettingsReadLimit >> 20) + " MiB: the rest of it is not read");
  }
  return std::move(read.settings);
}

// Why a search listed nothing, in this tool's words.
std::string search_failure(const SearchResult& result, const std::string& folder) {
  if (result.analyzer_error != XANALYZE_OK)
    return "Error " + std::to_string(result.analyzer_error) + " calling xAnalyzer";
  const std::string shown = folder.empty() ? "." : folder;
  switch (result.end) {
    case ScanEnd::root_missing: return "Folder not found: " + shown;
    case ScanEnd::root_not_folder: return "Not a folder: " + shown;
    case ScanEnd::root_unreadable: return "Folder cannot be read: " + shown;
    case ScanEnd::complete:
    case ScanEnd::stopped: break;
  }
  return "the search did not run";
}

// The cache file to use, "" for none. A default location that cannot be
// made is told as a cache that cannot be used.
std::string cache_file_for(const ListRequest& request, const Settings& settings) {
  if (request.no_cache) return {};
  if (request.cache_file) return *request.cache_file;
  if (!settings.cache) return {};
  const CacheLocation where = default_cache_location();
  if (where.file.empty()) tell("Cache not used: " + where.problem);
  return where.file;
}

// What to search: the command line over the settings file.
ScanRequest scan_of(const ListRequest& request, const Settings& settings) {
  ScanRequest scan;
  scan.folder = request.folder.value_or(settings.starting_folder);
  scan.subfolders = request.subdirectories.value_or(settings.subdirectories);
  scan.only_mp3 = request.only_mp3.value_or(settings.only_mp3);
  scan.folder_mode = request.folder_mode.value_or(settings.folder_mode);
  // The same audio is known by the check's fingerprint: files without a
  // check kept in the cache are checked.
  scan.check = request.check || request.duplicates == DuplicateWay::audio;
  return scan;
}

// The volume label is asked of the system, which loads Qt, only for a list
// that shows it: in its totals line whatever the search finds, in its rows
// once there is one.
LabelAsk label_ask_for(const ListRequest& request, const ListOptions& list) {
  if (request.passed_over || !format_info(list.format).columns) return LabelAsk::never;
  const ListLayout layout = make_layout(list);
  if (std::find(layout.entries.begin(), layout.entries.end(), ListEntry(Column::Label)) == layout.entries.end())
    return LabelAsk::never;
  return layout.totals ? LabelAsk::at_start : LabelAsk::for_first_row;
}

// A step that needed libkavelmund-qt.so and could not load it went on with
// neutral answers (platform/qt_library.h): nothing is written from them.
bool qt_library_failed() {
  const std::string problem = qt_library_problem();
  if (problem.empty()) return false;
  tell("cannot load what sorting, same songs and volume labels need: " + problem);
  return true;
}

// What to write: the command line over the settings file.
ListOptions list_of(const ListRequest& request, const Settings& settings) {
  ListOptions list;
  list.columns = request.columns.value_or(settings.columns.front());
  list.separator = request.separator.value_or(settings.separator);
  list.header = request.header.value_or(settings.header);
  list.totals = request.totals.value_or(settings.totals);
  list.format = request.format;
  list.bom = request.bom;
  list.csv_raw = request.csv_raw;
  list.playlist_paths = request.relative ? PlaylistPaths::Relative : PlaylistPaths::Absolute;
  return list;
}

// A list that cannot be made is told before the search, which would
// otherwise run for nothing. False when it was told.
bool list_can_be_made(const ListOptions& list, const ScanRequest& scan) {
  switch (check_list(list.format, make_layout(list), scan.folder_mode)) {
    case ListCheck::NoEntries:
      tell("the column list \"" + list.columns + "\" names no column");
      return false;
    // Its rows would be folders, which cannot be played.
    case ListCheck::FolderRows:
      tell("an M3U8 playlist lists files: --format m3u8 cannot be used in folder mode "
           "(--folders, or OnlyDirectories=1 in the settings; --files overrides it)");
      return false;
    case ListCheck::Ready:
    case ListCheck::EmptyTable: return true;
  }
  return true;
}

// A terminal watching a check sees how far it is: a line rewritten at most
// a few times a second, erased when the search ends.
class CheckProgress {
 public:
  void show(const ScanProgress& p) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double mb = static_cast<double>(p.checked_bytes) / 1e6;
    std::fprintf(stderr, "\rkavelmund-list: %llu of %llu files checked, %.0f MB, %.0f MB/s\33[K",
                 static_cast<unsigned long long>(p.checked),
                 static_cast<unsigned long long>(p.listed), mb, seconds > 0 ? mb / seconds : 0.0);
    shown_ = true;
  }
  void erase() {
    if (shown_) std::fputs("\r\33[K", stderr);
    shown_ = false;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_ = start_;
  bool shown_ = false;
};

SearchOptions search_options(const ListRequest& request, const Settings& settings,
                             CheckProgress& progress) {
  SearchOptions options;
  if (request.check && isatty(STDERR_FILENO))
    options.control.progress = [&progress](const ScanProgress& p) { progress.show(p); };
  options.workers = request.jobs.value_or(0);
  options.control.stop = &g_stop;
  options.control.unreadable = [&progress](const std::string& path, int error) {
    progress.erase();
    tell("cannot read " + path + ": " + std::strerror(error));
  };
  options.control.cache_file = cache_file_for(request, settings);
  options.control.cache_problem = [](const std::string& problem) {
    tell("Cache not used: " + problem);
  };
  return options;
}

// Writes the list to output ("-": standard output) and returns the exit
// status. An empty list is written too, so that a stale list never
// outlives a search that found nothing.
// A playlist entry that could not stand as plain text on its line is said,
// so that a script's author knows why the line looks as it does.
void tell_uri_entries(const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    tell("entry written as a file:// URI (its path is not plain UTF-8 text): " + path);
}

int write_list(const Catalogue& catalogue, const ListOptions& list, const std::string& output) {
  if (output != "-") {
    const ListOutcome saved = export_list(catalogue, list, output, true, &g_stop);
    if (saved.stopped) return stopped_exit();
    if (saved.saved) tell_uri_entries(saved.as_uri);
    if (saved.in_place)
      tell("List saved in place, not atomically (its folder refused a new file: " +
           std::string(std::strerror(saved.error)) + "): " + output);
    else if (!saved.saved)
      tell("List not saved: " + output + ": " + std::strerror(saved.error));
    return saved.saved ? kExitOk : kExitFailed;
  }
  const ListPlan plan = make_plan(catalogue, list, output);
  const std::vector<int> rows = table_order(catalogue.table);
  std::vector<std::string> as_uri;
  const SaveOutcome written = write_to_descriptor(
      STDOUT_FILENO,
      [&](const ByteSink& sink) { return write_plan_chunks(catalogue, plan, rows, sink, &as_uri); },
      &g_stop);
  if (written.status == SaveStatus::stopped) return stopped_exit();
  tell_uri_entries(as_uri);
  if (written.status != SaveStatus::saved) {
    tell(std::string("List not written to standard output: ") + std::strerror(written.error));
    return kExitFailed;
  }
  return kExitOk;
}

// Only the rows whose check found damage or a note.
void keep_problems(Catalogue& catalogue) {
  std::vector<int> sound_or_unchecked;
  for (int row = 0; row < catalogue.table.row_count(); ++row) {
    const CheckReport* report = catalogue.table.report(row).get();
    if (!report || report->status == CheckStatus::sound) sound_or_unchecked.push_back(row);
  }
  remove_rows(catalogue, sound_or_unchecked);
}

// A check made now or kept in the cache shows in its column, and a group
// of duplicates in its own, unless the command line named the columns.
ListOptions with_shown_columns(ListOptions list, const ListRequest& request, const Catalogue& catalogue) {
  if (request.columns) return list;
  const ListLayout layout = make_layout(list);
  const auto add = [&](Column column) {
    for (const ListEntry entry : layout.entries)
      if (entry == column) return;
    // Appended in two steps rather than `"," + text`, of which GCC 12 at -O3
    // warns wrongly (-Wrestrict) with the fortified headers.
    list.columns += ',';
    list.columns += std::to_string(column_number(column));
  };
  if (catalogue.table.has_reports()) add(Column::Check);
  if (request.duplicates) add(Column::Group);
  return list;
}

// Only the rows that are the same recording twice, grouped; said on
// standard error beside the totals. False when the groups could not be found.
bool keep_duplicates(Catalogue& catalogue, const ListRequest& request, const Settings& settings) {
  std::vector<int> rows(static_cast<size_t>(catalogue.table.row_count()));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  const DuplicateGroups groups = find_duplicates(catalogue, rows, *request.duplicates,
                                                 request.duplicate_ms.value_or(settings.duplicate_ms));
  if (qt_library_failed()) return false;
  keep_only_groups(catalogue, groups);
  tell(std::to_string(groups.sizes.size()) + " groups of duplicates, " + std::to_string(groups.rows.size()) +
       " files; the copies after the first of each group take " +
       bytes_text(groups.extra_bytes, catalogue.options) + " bytes");
  return true;
}

// One line for each entry the search passed over: its path, a tab and the
// reason ("not readable: " and the system's words, or "not MPEG audio"),
// with control characters as spaces, so that a line is an entry and its
// last tab begins the reason.
std::string passed_over_lines(const Catalogue& catalogue) {
  std::string lines;
  for (const PassedOver& entry : catalogue.passed_over) {
    append_without_controls(lines, entry.path);
    lines += '\t';
    if (entry.reason == PassedOver::Reason::not_mpeg)
      lines += "not MPEG audio";
    else
      lines += std::string("not readable: ") + std::strerror(entry.error);
    lines += '\n';
  }
  return lines;
}

int write_passed_over(const Catalogue& catalogue, const std::string& output) {
  const std::string lines = passed_over_lines(catalogue);
  const ByteWriter writer = [&](const ByteSink& sink) { return sink(lines); };
  const SaveOutcome written = output == "-" ? write_to_descriptor(STDOUT_FILENO, writer, &g_stop)
                                            : save_file(output, writer, &g_stop);
  if (written.status == SaveStatus::stopped) return stopped_exit();
  if (written.status == SaveStatus::saved_in_place)
    tell("List saved in place, not atomically (its folder refused a new file: " +
         std::string(std::strerror(written.error)) + "): " + output);
  else if (written.status != SaveStatus::saved) {
    tell((output == "-" ? std::string("List not written to standard output")
                        : "List not saved: " + output) +
         ": " + std::strerror(written.error));
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int run_list(const ListRequest& request) {
  const std::optional<Settings> settings = settings_for(request);
  if (!settings) return kExitUsage;
  ScanRequest scan = scan_of(request, *settings);
  const ListOptions list = list_of(request, *settings);
  if (!list_can_be_made(list, scan)) return kExitUsage;
  scan.label = label_ask_for(request, list);
  // Following may need the library at any change, when the list is long
  // written: it is loaded now.
  if (request.follow && (!request.sort_clicks.empty() || scan.label != LabelAsk::never) && !qt_functions()) {
    qt_library_failed();
    return kExitFailed;
  }

  Catalogue catalogue(settings->widths, settings->display);
  CheckProgress progress;
  const SearchOptions options = search_options(request, *settings, progress);
  catch_stop_signals();
  const int64_t searched_from = changes_seen_from();
  const SearchResult search = run_search(catalogue, scan, real_analyzer(), options);
  progress.erase();
  if (g_signal != 0) return stopped_exit();
  if (!search.ok) {
    tell(search_failure(search, scan.folder));
    return kExitFailed;
  }
  if (qt_library_failed()) return kExitFailed;
  if (request.problems_only) keep_problems(catalogue);
  if (request.duplicates && !keep_duplicates(catalogue, request, *settings)) return kExitFailed;
  tell(totals_text(catalogue));
  if (request.passed_over) return write_passed_over(catalogue, request.output.value_or("-"));

  SortState sort;
  for (Column column : request.sort_clicks) {
    on_header_click(catalogue, sort, column);
    if (g_signal != 0) return stopped_exit();
  }
  if (qt_library_failed()) return kExitFailed;
  const int written = write_list(catalogue, with_shown_columns(list, request, catalogue),
                                 request.output.value_or("-"));
  if (written != kExitOk) return written;
  if (!request.follow) return request.check && catalogue.totals.damaged > 0 ? kExitDamaged : written;
  std::fflush(stdout);
  FollowRun follow{scan, options, list, settings->recheck_seconds, searched_from,
                   [](std::string_view text) { tell(text); }};
  // Its changes are the catalogue's as jsonl would write them.
  follow.list.format = ListFormat::JsonLines;
  return follow_list(catalogue, sort, follow) ? kExitOk : kExitFailed;
}

}  // namespace kav
