#include "catalogue/scan.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "cache/cache_session.h"
#include "catalogue/cell_formats.h"
#include "catalogue/check_cells.h"
#include "catalogue/folder_walk.h"
#include "catalogue/column_cells.h"
#include "catalogue/scan_pipeline.h"
#include "common/paths.h"
#include "platform/volume_label.h"

namespace kav {
namespace {

void ask_label(ScanState& scan) {
  scan.label = volume_label(scan.root);
  scan.label_asked = true;
}

// A folder of the walk as the assembly sees it.
struct Level {
  std::string name;
  std::optional<std::string> path;  // worked out when a row first needs it
  FolderSums sums;  // in folder mode; a subfolder's files never count here
  int row = -1;     // the row this folder added with its first accepted file
};

// Turns the walk's steps, in walk order, into rows and totals.
struct Assembly {
  Catalogue& catalogue;
  const ScanRequest& request;
  const ScanControl& control;
  ScanProgress counts;
  std::vector<Level> levels;
  int settled = 0;  // rows told as settled
  const CacheSession* cache = nullptr;  // what it knows of the search's length

  // Paths only for the folders that get rows: a tree thousands of levels
  // deep would otherwise hold a path per level.
  const std::string& path_of_top() {
    Level& top = levels.back();
    if (top.path) return *top.path;
    size_t from = levels.size() - 1;
    while (from > 0 && !levels[from].path) --from;
    std::string path = from == 0 ? levels[0].name : *levels[from].path;
    for (size_t i = from + 1; i < levels.size(); ++i) path = path_join(path, levels[i].name);
    top.path = std::move(path);
    return *top.path;
  }

  // A row whose cells cell_of(column) works out.
  template <class CellOf>
  int add_row_of(const CellOf& cell_of) {
    if (!catalogue.scan.label_asked && request.label == LabelAsk::for_first_row) ask_label(catalogue.scan);
    std::array<std::string, kColumnCount> texts;
    std::array<std::string_view, kColumnCount> cells;
    for (const Column column : kAllColumns) {
      const auto c = static_cast<size_t>(index_of(column));
      texts[c] = cell_of(column);
      cells[c] = texts[c];
    }
    return catalogue.table.add_row(cells);
  }

  void add_file_row(const std::string& name, const FileResult& file) {
    Catalogue& cat = catalogue;
    const Analysis& r = *file.analysis;
    const std::string& folder = path_of_top();
    const FileFacts facts{cat, r, folder, name, file.size, file.seconds(), file.check.get()};
    const int row = add_row_of([&](Column column) { return file_cell(column, facts); });
    cat.table.set_report(row, file.check);
    cat.table.set_duration_ms(row, r.duration_ms);
    cat.totals.files += 1;
    cat.totals.bytes += file.size;
    cat.totals.seconds += file.seconds();
    count_check(cat.totals, file.check.get());
  }

  int add_folder_row(const std::string& name, const FileResult& file) {
    Catalogue& cat = catalogue;
    const FileFacts facts{cat, *file.analysis, path_of_top(), name, file.size, file.seconds()};
    const int row = add_row_of([&](Column column) { return folder_cell(column, facts); });
    cat.totals.folders += 1;
    return row;
  }

  // Tells the rows that will not change any more: every row in file mode; in
  // folder mode those before the row of the outermost folder still open
  // (the rows come in walk order, so its row is the first that waits).
  void settle() {
    if (!control.rows_settled) return;
    int rows = catalogue.table.row_count();
    if (request.folder_mode) {
      for (const Level& level : levels) {
        if (level.row >= 0) {
          rows = level.row;
          break;
        }
      }
    }
    if (rows <= settled) return;
    settled = rows;
    control.rows_settled(catalogue.table, settled);
  }

  void complete_folder_row(const Level& level) {
    Catalogue& cat = catalogue;
    const FolderSums& sums = level.sums;
    if (level.row < 0 || sums.seconds == 0) return;
    for (const Column column : kAllColumns) {
      if (std::optional<std::string> cell = folder_sum_cell(column, sums, cat.options))
        cat.table.set_cell(level.row, column, *cell);
    }
    cat.totals.bytes += sums.bytes;
    cat.totals.seconds += sums.seconds;
  }

  void pass_over(std::string path, PassedOver::Reason reason, int error) {
    catalogue.passed_over.push_back({std::move(path), reason, error});
  }

  void take_file(const std::string& name, const FileResult& file) {
    if (!file.regular) return;
    if (!file.analysis && file.error == 0 && ends_in_mp3(name))
      pass_over(path_join(path_of_top(), name), PassedOver::Reason::not_mpeg, 0);
    if (!request.folder_mode) {
      if (file.analysis) {
        add_file_row(name, file);
        settle();
      }
    } else {
      Level& level = levels.back();
      FolderSums& sums = level.sums;
      sums.bytes += file.size;  // refused files count toward the folder's bytes too
      if (file.analysis) {
        if (level.row < 0) level.row = add_folder_row(name, file);
        sums.seconds += file.seconds();
        sums.files += 1;
        catalogue.totals.files += 1;
      }
    }
    counts.looked_at += 1;
    counts.listed = catalogue.totals.files;
    if (file.checked_now) {
      counts.checked += 1;
      counts.checked_bytes += file.size;
    }
    if (cache) counts.expected = cache->known();
    if (control.progress) control.progress(counts);
  }

  void take(const ScanItem& item) {
    switch (item.step.kind) {
      case WalkStep::Kind::enter:
        levels.push_back({item.step.name, {}, {}, -1});
        return;
      case WalkStep::Kind::leave:
        complete_folder_row(levels.back());
        levels.pop_back();
        if (request.folder_mode) settle();
        return;
      case WalkStep::Kind::unreadable:
        pass_over(item.step.name, PassedOver::Reason::unreadable, item.step.error);
        if (control.unreadable) control.unreadable(item.step.name, item.step.error);
        return;
      case WalkStep::Kind::file:
        if (item.result.error != 0) {
          std::string path = path_join(path_of_top(), item.step.name);
          if (control.unreadable) control.unreadable(path, item.result.error);
          pass_over(std::move(path), PassedOver::Reason::unreadable, item.result.error);
        }
        take_file(item.step.name, item.result);
        return;
    }
  }

  // After a stop, the folders still open keep rows for the files they gave.
  void close_open_folders() {
    while (!levels.empty()) {
      complete_folder_row(levels.back());
      levels.pop_back();
    }
  }
};

// How long a search runs before the cache counts what it knows below the
// root (about 30 ms for 100 000 entries, which a search of an unchanged
// library of that size would feel).
constexpr std::chrono::milliseconds kCountKnownAfter{1000};

// The cache of the search, when it has one and the file can be used.
std::unique_ptr<CacheSession> start_cache(const ScanRequest& request, const AnalyzerApi& analyzer,
                                          const ScanControl& control, std::string& problem) {
  if (control.cache_file.empty() || !analyzer.result_version) return nullptr;
  // Entries are kept under absolute paths, so that every way of naming the
  // root finds them.
  char* real = realpath(request.folder.empty() ? "." : request.folder.c_str(), nullptr);
  if (!real) return nullptr;
  const std::string root = real;
  std::free(real);
  std::unique_ptr<CacheSession> cache =
      CacheSession::start(control.cache_file, root, analyzer.result_version(), problem, control.medium_of);
  // Under a low limit on open files the cache's own could leave none for the
  // files themselves, each of which would then wait in vain: the search goes
  // on without the cache, as fast as it would without one.
  if (cache && free_descriptors() < kSearchDescriptors) {
    cache.reset();
    problem = control.cache_file + ": too few files may be open (ulimit -n) for the cache and the search";
  }
  return cache;
}

// The files a search of this request meets, by the walk's own rules.
SearchReach reach_of(const ScanRequest& request) {
  const WalkOptions options{request.subfolders, request.only_mp3};
  return {[options](std::string_view relative) { return reaches_folder(relative, options); },
          [options](std::string_view name) { return offers_file(name, options); }, std::nullopt};
}

ScanEnd end_for(RootProblem problem) {
  switch (problem) {
    case RootProblem::missing: return ScanEnd::root_missing;
    case RootProblem::not_folder: return ScanEnd::root_not_folder;
    case RootProblem::unreadable: return ScanEnd::root_unreadable;
    case RootProblem::none: break;
  }
  return ScanEnd::complete;
}

// Walks an opened tree into the catalogue, through the cache session when
// there is one (cache_top: the tree as the cache names it, "" for the
// session's root); true when stopped.
bool walk_through(Catalogue& catalogue, const ScanRequest& request, FolderWalk& walk,
                  const AnalyzerApi& analyzer, std::span<const xanalyzer_handle> workers,
                  const ScanControl& control, CacheSession* cache, const std::string& cache_top = {}) {
  Assembly assembly{catalogue, request, control, {}, {}};
  // The share done is news only to whoever shows progress, and only in a
  // search long enough to want it.
  if (cache && control.progress) {
    cache->count_known_after(kCountKnownAfter, request.subfolders, request.only_mp3);
    assembly.cache = cache;
  }
  bool stopped = false;
  {
    // A folder's row shows no check of its files.
    const bool check = request.check && !request.folder_mode;
    ScanPipeline pipeline(walk, analyzer, workers, control.stop, cache, check, cache_top);
    ScanItem item;
    while (pipeline.next(item)) assembly.take(item);
    stopped = control.stop && control.stop->load();
  }
  if (stopped) assembly.close_open_folders();
  return stopped;
}

// Writes what is left and, for a complete search, prunes what it would
// have met and did not; says a problem the cache had.
void finish_cache(std::unique_ptr<CacheSession> cache, bool complete, const SearchReach& reach,
                  std::string problem, const ScanControl& control) {
  if (cache) {
    cache->finish(complete, reach);
    problem = cache->problem();
  }
  if (!problem.empty() && control.cache_problem) control.cache_problem(problem);
}

bool walk_into(Catalogue& catalogue, const ScanRequest& request, FolderWalk& walk,
               const AnalyzerApi& analyzer, std::span<const xanalyzer_handle> workers,
               const ScanControl& control) {
  std::string cache_problem;
  std::unique_ptr<CacheSession> cache = start_cache(request, analyzer, control, cache_problem);
  const bool stopped = walk_through(catalogue, request, walk, analyzer, workers, control, cache.get());
  finish_cache(std::move(cache), !stopped, reach_of(request), cache_problem, control);
  return stopped;
}

// The folder's path below the root ("" for the root itself); none when the
// walk of that root would not name it.
std::optional<std::string_view> below_root(std::string_view folder, std::string_view root) {
  if (root.empty()) return folder;
  if (folder == root) return std::string_view();
  if (folder.substr(0, root.size()) != root) return std::nullopt;
  folder.remove_prefix(root.size());
  if (root.back() == '/') return folder;
  if (folder.empty() || folder.front() != '/') return std::nullopt;
  return folder.substr(1);
}

}  // namespace

ScanEnd scan(Catalogue& catalogue, const ScanRequest& request, const AnalyzerApi& analyzer,
             std::span<const xanalyzer_handle> workers, const ScanControl& control) {
  FolderWalk walk(request.folder, {request.subfolders, request.only_mp3});
  if (walk.root_problem() != RootProblem::none) return end_for(walk.root_problem());

  catalogue.scan.root = request.folder;
  catalogue.scan.label.clear();
  catalogue.scan.label_asked = false;
  if (request.label == LabelAsk::at_start) ask_label(catalogue.scan);
  catalogue.scan.subfolders = request.subfolders;
  catalogue.scan.only_mp3 = request.only_mp3;
  catalogue.scan.folder_mode = request.folder_mode;
  catalogue.table.set_folder_mode(request.folder_mode);
  catalogue.totals = {};
  catalogue.table.remove_all();
  catalogue.passed_over.clear();
  return walk_into(catalogue, request, walk, analyzer, workers, control) ? ScanEnd::stopped
                                                                         : ScanEnd::complete;
}

bool scope_covers(const FolderScope& scope, std::string_view folder) {
  if (folder == scope.folder) return true;
  if (!scope.tree) return false;
  const std::optional<std::string_view> below = below_root(folder, scope.folder);
  return below && !below->empty();
}

ScanEnd rescan_folders(Catalogue& into, const ScanRequest& request,
                       std::span<const FolderScope> scopes, const AnalyzerApi& analyzer,
                       std::span<const xanalyzer_handle> workers, const ScanControl& control) {
  {
    // Only the root's own absence is news: a subfolder that went simply
    // has no rows.
    FolderWalk root(request.folder, {false, request.only_mp3});
    if (root.root_problem() != RootProblem::none) return end_for(root.root_problem());
  }
  // One session of the cache for all the scopes, named below the root as
  // the whole search names them: a storm's thousands of folders do not
  // each open the cache and start a writer.
  std::string cache_problem;
  std::unique_ptr<CacheSession> cache = start_cache(request, analyzer, control, cache_problem);
  std::vector<FolderScope> walked;  // below the root
  bool stopped = false;
  for (const FolderScope& scope : scopes) {
    const std::optional<std::string_view> below = below_root(scope.folder, request.folder);
    if (!below || (!request.subfolders && !below->empty()) ||
        !reaches_folder(*below, {request.subfolders, request.only_mp3}))
      continue;
    ScanRequest part = request;
    part.folder = scope.folder;
    part.subfolders = request.subfolders && scope.tree;
    FolderWalk walk(part.folder, {part.subfolders, part.only_mp3});
    // A folder that can no longer be read is passed over, as the whole
    // search would pass it over; one that went simply has no rows.
    if (walk.root_problem() == RootProblem::unreadable && !below->empty())
      into.passed_over.push_back({scope.folder, PassedOver::Reason::unreadable, walk.root_error()});
    if (walk.root_problem() != RootProblem::none) continue;
    // The folders above it were entered on the way down: a link to one of
    // them is a loop the whole search would not follow.
    std::string_view rest = *below;
    std::string above = request.folder;
    walk.count_as_entered(above);
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      if (slash == std::string_view::npos) break;
      above = path_join(above, rest.substr(0, slash));
      walk.count_as_entered(above);
      rest.remove_prefix(slash + 1);
    }
    const std::string cache_top = cache && !below->empty() ? path_join(cache->root(), *below) : std::string();
    walked.push_back({std::string(*below), part.subfolders});
    if (walk_through(into, part, walk, analyzer, workers, control, cache.get(), cache_top)) {
      stopped = true;
      break;
    }
  }
  // What was pruned is what the scopes walked would have met: the rest of
  // the cache's root was not looked at.
  const SearchReach whole = reach_of(request);
  // A folder of its own, walked, is entered: only a tree's folders can be gone.
  std::vector<std::string> trees;
  for (const FolderScope& scope : walked)
    if (scope.tree) trees.push_back(scope.folder);
  const SearchReach reach{[&](std::string_view relative) {
                            return whole.folder(relative) &&
                                   std::any_of(walked.begin(), walked.end(), [&](const FolderScope& scope) {
                                     return scope_covers(scope, relative);
                                   });
                          },
                          whole.file, std::move(trees)};
  finish_cache(std::move(cache), !stopped, reach, cache_problem, control);
  return stopped ? ScanEnd::stopped : ScanEnd::complete;
}

PassedCounts passed_counts(const std::vector<PassedOver>& passed) {
  PassedCounts counts;
  for (const PassedOver& entry : passed)
    (entry.reason == PassedOver::Reason::not_mpeg ? counts.not_mpeg : counts.unreadable) += 1;
  return counts;
}

std::string totals_text(const Totals& t, bool folder_mode, const DisplayOptions& options) {
  const std::string bytes = bytes_text(t.bytes, options);
  const std::string mbytes = megabytes_text(t.bytes, options);
  const std::string duration = duration_text(t.seconds, options);
  char line[256];
  if (folder_mode)
    std::snprintf(line, sizeof line,
                  "%" PRIu64 " folders with %" PRIu64
                  " Mp3 files. Total: %s bytes (%s Mb)  Duration: %s",
                  t.folders, t.files, bytes.c_str(), mbytes.c_str(), duration.c_str());
  else
    std::snprintf(line, sizeof line,
                  "%" PRIu64 " Mp3 files detected. Total: %s bytes (%s Mb)  Duration: %s",
                  t.files, bytes.c_str(), mbytes.c_str(), duration.c_str());
  std::string text = line;
  // Said only once files were checked: an unchecked library is not sound.
  if (t.checked > 0) {
    std::snprintf(line, sizeof line, "  %" PRIu64 " damaged, %" PRIu64 " with notes", t.damaged, t.noted);
    text += line;
  }
  return text;
}

std::string totals_text(const Catalogue& catalogue) {
  return totals_text(catalogue.totals, catalogue.scan.folder_mode, catalogue.options);
}

std::string status_line(const Catalogue& catalogue) {
  return status_line(catalogue.totals, catalogue.scan.folder_mode, catalogue.options);
}

// Appended rather than `" " + text`, of which GCC 12 at -O3 warns wrongly
// (-Wrestrict) with the fortified headers.
std::string status_line(const Totals& totals, bool folder_mode, const DisplayOptions& options) {
  std::string line(1, ' ');
  line += totals_text(totals, folder_mode, options);
  return line;
}

}  // namespace kav
