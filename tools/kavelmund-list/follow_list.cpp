/*
 * Runs --follow once the list is written. It watches the searched folder, keeps the events in
 * QuietTime until they are due, then searches the due scopes again into a fresh Catalogue.
 * apply_rescan applies the differences to the listed catalogue and prints one JSON line per
 * changed row. Folders the watch reports as over its limits or remote are kept in `polled` and
 * searched again every recheck interval. The stop signals are blocked between the check of the
 * stop flag and the wait, and ppoll unblocks them only while it waits; during a search they are
 * unblocked.
 */
#include "tools/kavelmund-list/follow_list.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "catalogue/folder_watch.h"
#include "catalogue/quiet_time.h"
#include "common/paths.h"
#include "export/formats.h"
#include "export/json_text.h"
#include "list_actions/follow_update.h"

namespace kav {
namespace {

// These signals are blocked and unblocked as one set around the wait.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Passed to QuietTime::take_due. It returns -1 when the file is missing or is not a regular file.
int64_t size_now(const std::string& folder, const std::string& name) {
  struct stat st;
  if (stat(path_join(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Scopes count as the same only when both folder and tree match, so one folder can appear once as
// a tree and once as a non-tree scope.
void add_scope(std::vector<FolderScope>& scopes, const FolderScope& scope) {
  for (const FolderScope& had : scopes)
    if (had.folder == scope.folder && had.tree == scope.tree) return;
  scopes.push_back(scope);
}

// When append_json_string returns false, a second field "<key>_b64" follows with the text's bytes
// in base64, e.g. "path_b64".
void append_text(std::string& out, std::string_view key, std::string_view text) {
  out += '"';
  out += key;
  out += "\":";
  if (!append_json_string(out, text)) {
    out += ",\"";
    out += key;
    out += "_b64\":\"";
    append_base64(out, text);
    out += '"';
  }
}

// {"event":"added","path":"/m/a.mp3","row":{...}}: the row as --format
// jsonl writes it.
std::string change_line(RowEvent event, const Catalogue& source, int row, const ListLayout& layout) {
  // When the place's second part is empty, the path is its first part alone.
  const RowPlace place = row_place(source, row);
  std::string line = "{\"event\":\"";
  line += event == RowEvent::added ? "added" : event == RowEvent::removed ? "removed" : "changed";
  line += "\",";
  append_text(line, "path", place.second.empty() ? place.first : path_join(place.first, place.second));
  line += ",\"row\":";
  std::string object;
  const int rows[] = {row};
  // The one-row jsonl writer is reused so that the row's fields match --format jsonl. Its trailing
  // newline is stripped so the object fits inside this line.
  write_json_lines_chunks(source, layout, rows, [&](std::string_view chunk) {
    object.append(chunk);
    return true;
  });
  while (!object.empty() && object.back() == '\n') object.pop_back();
  line += object;
  line += "}\n";
  return line;
}

// State kept across the whole loop. root_gone_told and unreadable_told keep each of those messages
// from being told again.
struct Follower {
  Catalogue& catalogue;
  const SortState& sort;
  const FollowRun& run;
  ListLayout layout;
  FolderWatch watch;
  QuietTime quiet;
  ListedPlaces listed;
  std::vector<FolderScope> polled;
  bool root_gone_told = false;
  std::set<std::string> unreadable_told;

  WatchOptions options() const {
    WatchOptions o;
    o.walk = {run.scan.subfolders, run.scan.only_mp3};
    return o;
  }

  void tell_limits(const WatchReport& report) {
    for (const std::string& text : watch_limit_texts(report, run.recheck_seconds)) run.tell(text);
  }

  // Returns the folders changed since `since_ns`, when asked.
  std::vector<std::string> watch_tree(const std::string& folder, int64_t since_ns = 0) {
    WatchOptions o = options();
    o.changed_since_ns = since_ns;
    const WatchReport report = watch.add_tree(folder, o);
    // Limits are told only when `polled` grew, so watching the same tree again does not repeat the
    // message.
    const size_t before = polled.size();
    for (const std::string& f : report.over) add_scope(polled, {f, false});
    for (const std::string& top : report.remote) add_scope(polled, {top, true});
    if (polled.size() > before) tell_limits(report);
    return report.changed;
  }

  void take(const std::vector<FolderEvent>& events) {
    const auto now = FollowClock::now();
    for (const FolderEvent& event : events) {
      switch (event.kind) {
        // A file event carries its size. Every other kind marks a whole tree, and overflow and
        // root changes mark the searched root.
        case FolderEvent::Kind::file: quiet.note(event.folder, event.name, event.size, now); break;
        case FolderEvent::Kind::tree: quiet.note_tree(event.folder, now); break;
        case FolderEvent::Kind::overflow:
          run.tell("events were lost: the whole tree is searched again");
          quiet.note_tree(run.scan.folder, now);
          break;
        case FolderEvent::Kind::root_gone: quiet.note_tree(run.scan.folder, now); break;
        case FolderEvent::Kind::root_back:
          // Resetting the flag lets a later disappearance of the root be told again.
          root_gone_told = false;
          quiet.note_tree(run.scan.folder, now);
          break;
      }
    }
  }

  void search_again(const std::vector<FolderScope>& scopes) {
    if (scopes.empty()) return;
    Catalogue fresh(kDefaultWidths, catalogue.options);
    fresh.scan = catalogue.scan;
    fresh.table.set_folder_mode(catalogue.scan.folder_mode);
    const SearchResult result = run_rescan(fresh, run.scan, scopes, real_analyzer(), run.search);
    // A stopped search or an analyzer error leaves the catalogue as it was and prints nothing.
    if (result.end == ScanEnd::stopped || result.analyzer_error != XANALYZE_OK) return;
    // An unmounted root leaves the empty folder it was mounted on.
    const bool root_gone = root_failed(result.end) || watch.root_waited_for();
    // When the root is gone, the differences cover the whole root rather than only the scopes
    // searched.
    const std::vector<FolderScope> all{{run.scan.folder, true}};
    apply_rescan(catalogue, sort, fresh, root_gone ? all : scopes, listed,
                 [&](RowEvent event, const Catalogue& source, int row) {
                   const std::string line = change_line(event, source, row, layout);
                   std::fwrite(line.data(), 1, line.size(), stdout);
                 });
    // Flushed once per search so that a reader on a pipe gets each batch at once.
    std::fflush(stdout);
    if (root_gone && !root_gone_told) run.tell((run.scan.folder.empty() ? "." : run.scan.folder) + " is gone");
    root_gone_told = root_gone_told || root_gone;
    if (!root_gone)
      for (const PassedOver& entry : newly_unreadable(fresh, scopes, unreadable_told))
        run.tell(unreadable_folder_text(entry.path, entry.error));
  }
};

}  // namespace

bool follow_list(Catalogue& catalogue, const SortState& sort, const FollowRun& run) {
  // The aggregate's order must match Follower's fields. The folders already listed seed `listed`.
  Follower f{catalogue, sort, run, make_layout(run.list), {}, QuietTime(kQuietTime), listed_places(catalogue), {}, false, {}};
  // fd() below 0 means the watch could not be set up, and error() is shown through strerror.
  if (f.watch.fd() < 0) {
    run.tell(std::string("changes cannot be followed: ") + std::strerror(f.watch.error()));
    return false;
  }
  // The stop signals reach only the wait, so that none falls between the
  // look at the flag and the wait.
  sigset_t stops;
  sigset_t before;
  sigemptyset(&stops);
  for (const int signal : kStopSignals) sigaddset(&stops, signal);
  // `before` keeps the mask the program had, and ppoll waits with it.
  sigprocmask(SIG_BLOCK, &stops, &before);
  // What changed between the search and the watch, by the folders' times.
  std::vector<FolderScope> since_search;
  // Folders whose times changed since the search began are searched once, as non-tree scopes,
  // before the loop.
  for (const std::string& folder : f.watch_tree(run.scan.folder, run.since_ns)) since_search.push_back({folder, false});
  f.search_again(since_search);
  const std::atomic<bool>& stop = *run.search.control.stop;
  // A recheck interval of 0 or below acts as one second.
  const auto recheck = std::chrono::seconds(std::max(1, run.recheck_seconds));
  auto next_recheck = FollowClock::now() + recheck;
  while (!stop.load()) {
    const auto now = FollowClock::now();
    std::optional<FollowClock::time_point> wake = f.quiet.next_due(now);
    // The wait is the earlier of QuietTime's next due time and the recheck. The recheck counts
    // only when folders are polled, and with neither there is no timeout.
    if (!f.polled.empty() && (!wake || next_recheck < *wake)) wake = next_recheck;
    timespec timeout{};
    if (wake) {
      // A wake time already past waits 0. For example, 1.5 s splits into tv_sec 1 and tv_nsec
      // 500000000.
      const auto wait = std::max(std::chrono::nanoseconds(0), *wake - now);
      timeout.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
      timeout.tv_nsec = static_cast<long>((wait % std::chrono::seconds(1)).count());
    }
    pollfd p{f.watch.fd(), POLLIN, 0};
    // ppoll puts `before` in place only for the wait, so a stop signal can end it with EINTR.
    const int ready = ppoll(&p, 1, wake ? &timeout : nullptr, &before);
    // Any other ppoll error ends the loop, and the function still returns true.
    if (ready < 0 && errno != EINTR) break;
    if (stop.load()) break;
    if (ready > 0) f.take(f.watch.read_events());
    sigprocmask(SIG_SETMASK, &before, nullptr);  // a stop may come during a search
    std::vector<FolderScope> due;
    for (const FolderScope& scope : f.quiet.take_due(FollowClock::now(), size_now)) {
      // Tree scopes are added to the watch again so that new subfolders under them are watched.
      // Their changed list is not used.
      if (scope.tree) f.watch_tree(scope.folder);
      add_scope(due, scope);
    }
    if (!f.polled.empty() && FollowClock::now() >= next_recheck) {
      for (const FolderScope& scope : f.polled) add_scope(due, scope);
      next_recheck = FollowClock::now() + recheck;
    }
    f.search_again(due);
    // Blocked again before the stop flag is checked at the top of the loop.
    sigprocmask(SIG_BLOCK, &stops, nullptr);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return true;
}

}  // namespace kav
