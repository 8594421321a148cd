#include "catalogue/scan.h"

#include <array>
#include <cstdlib>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "cache/cache_session.h"
#include "catalogue/cell_formats.h"
#include "catalogue/folder_walk.h"
#include "catalogue/record_cells.h"
#include "catalogue/scan_pipeline.h"
#include "common/paths.h"
#include "platform/volume_label.h"

namespace kav {
namespace {

// Kept per folder in folder mode; a subfolder's files never count here.
struct FolderSums {
  uint64_t bytes = 0;
  uint64_t seconds = 0;
  uint64_t files = 0;
  int row = -1;  // the row this folder added with its first accepted file
};

// One cell of a file row. No default: a new column must be given its cell here.
std::string file_cell(Column column, const Catalogue& cat, const Analysis& r,
                      const std::string& folder, const std::string& name, uint64_t size,
                      uint64_t seconds) {
  switch (column) {
    case Column::FileName: return name;
    case Column::Bytes: return bytes_text(size, cat.options);
    case Column::Duration: return duration_text(seconds, cat.options);
    case Column::MpegLayer: return mpeg_text(r);
    case Column::Kbps: return kbps_text(r);
    case Column::Mode: return channel_text(r);
    case Column::KHz: return frequency_text(r.sample_rate);
    case Column::Title: return tag_cell(r.title);
    case Column::Artist: return tag_cell(r.artist);
    case Column::Album: return tag_cell(r.album);
    case Column::Year: return tag_cell(r.year);
    case Column::Comment: return tag_cell(r.comment);
    case Column::Genre: return genre_cell(r);
    case Column::Path: return display_path(folder, cat.scan.root, cat.options.directory);
    case Column::Label: return cat.scan.label;
  }
  return {};
}

// One cell of a folder row as its first accepted file makes it. No default:
// a new column must be given its cell here.
std::string folder_cell(Column column, const Catalogue& cat, const Analysis& r,
                        const std::string& folder) {
  switch (column) {
    case kFolderPathColumn: return display_path(folder, cat.scan.root, cat.options.directory);
    // The sums, written once the folder is walked (complete_folder_row).
    case Column::Bytes:
    case Column::Duration:
    case kFolderFilesColumn:
    case kFolderMBytesColumn: return {};
    case Column::MpegLayer: return mpeg_text(r);
    case Column::Kbps: return kbps_text(r);
    case Column::Mode: return channel_text(r);
    case Column::KHz: return frequency_text(r.sample_rate);
    case Column::Artist: return tag_cell(r.artist);
    case Column::Album: return tag_cell(r.album);
    case Column::Year: return tag_cell(r.year);
    case Column::Comment: return tag_cell(r.comment);
    case Column::Genre: return genre_cell(r);
    case Column::Label: return cat.scan.label;
  }
  return {};
}

// A folder of the walk as the assembly sees it.
struct Level {
  std::string name;
  std::optional<std::string> path;  // worked out when a row first needs it
  FolderSums sums;
};

// Turns the walk's steps, in walk order, into rows and totals.
struct Assembly {
  Catalogue& catalogue;
  const ScanRequest& request;
  const ScanControl& control;
  ScanProgress counts;
  std::vector<Level> levels;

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
    add_row_of([&](Column column) {
      return file_cell(column, cat, r, folder, name, file.size, file.seconds());
    });
    cat.totals.files += 1;
    cat.totals.bytes += file.size;
    cat.totals.seconds += file.seconds();
  }

  int add_folder_row(const FileResult& file) {
    Catalogue& cat = catalogue;
    const Analysis& r = *file.analysis;
    const std::string& folder = path_of_top();
    const int row = add_row_of([&](Column column) { return folder_cell(column, cat, r, folder); });
    cat.totals.folders += 1;
    return row;
  }

  void complete_folder_row(const FolderSums& sums) {
    Catalogue& cat = catalogue;
    if (sums.row < 0 || sums.seconds == 0) return;
    cat.table.set_cell(sums.row, Column::Bytes, bytes_text(sums.bytes, cat.options));
    cat.table.set_cell(sums.row, Column::Duration, duration_text(sums.seconds, cat.options));
    cat.table.set_cell(sums.row, kFolderFilesColumn, std::to_string(sums.files));
    cat.table.set_cell(sums.row, kFolderMBytesColumn, megabytes_text(sums.bytes, cat.options));
    cat.totals.bytes += sums.bytes;
    cat.totals.seconds += sums.seconds;
  }

  void take_file(const std::string& name, const FileResult& file) {
    if (!file.regular) return;
    if (!request.folder_mode) {
      if (file.analysis) add_file_row(name, file);
    } else {
      FolderSums& sums = levels.back().sums;
      sums.bytes += file.size;  // refused files count toward the folder's bytes too
      if (file.analysis) {
        if (sums.row < 0) sums.row = add_folder_row(file);
        sums.seconds += file.seconds();
        sums.files += 1;
        catalogue.totals.files += 1;
      }
    }
    counts.looked_at += 1;
    counts.listed = catalogue.totals.files;
    if (control.progress) control.progress(counts);
  }

  void take(const ScanItem& item) {
    switch (item.step.kind) {
      case WalkStep::Kind::enter:
        levels.push_back({item.step.name, {}, {}});
        return;
      case WalkStep::Kind::leave:
        complete_folder_row(levels.back().sums);
        levels.pop_back();
        return;
      case WalkStep::Kind::unreadable:
        if (control.unreadable) control.unreadable(item.step.name, item.step.error);
        return;
      case WalkStep::Kind::file:
        if (item.result.error != 0 && control.unreadable) {
          control.unreadable(path_join(path_of_top(), item.step.name), item.result.error);
        }
        take_file(item.step.name, item.result);
        return;
    }
  }

  // After a stop, the folders still open keep rows for the files they gave.
  void close_open_folders() {
    while (!levels.empty()) {
      complete_folder_row(levels.back().sums);
      levels.pop_back();
    }
  }
};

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
  return CacheSession::start(control.cache_file, root, analyzer.result_version(), problem);
}

// The files a search of this request meets, by the walk's own rules.
SearchReach reach_of(const ScanRequest& request) {
  const WalkOptions options{request.subfolders, request.only_mp3};
  return {[options](std::string_view relative) { return reaches_folder(relative, options); },
          [options](std::string_view name) { return offers_file(name, options); }};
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

}  // namespace

ScanEnd scan(Catalogue& catalogue, const ScanRequest& request, const AnalyzerApi& analyzer,
             std::span<const xanalyzer_handle> workers, const ScanControl& control) {
  FolderWalk walk(request.folder, {request.subfolders, request.only_mp3});
  if (walk.root_problem() != RootProblem::none) return end_for(walk.root_problem());

  catalogue.scan.root = request.folder;
  catalogue.scan.label = volume_label(request.folder);
  catalogue.scan.subfolders = request.subfolders;
  catalogue.scan.only_mp3 = request.only_mp3;
  catalogue.scan.folder_mode = request.folder_mode;
  catalogue.table.set_folder_mode(request.folder_mode);
  catalogue.totals = {};
  catalogue.table.remove_all();

  std::string cache_problem;
  std::unique_ptr<CacheSession> cache = start_cache(request, analyzer, control, cache_problem);
  Assembly assembly{catalogue, request, control, {}, {}};
  bool stopped = false;
  {
    ScanPipeline pipeline(walk, analyzer, workers, control.stop, cache.get());
    ScanItem item;
    while (pipeline.next(item)) assembly.take(item);
    stopped = control.stop && control.stop->load();
  }
  if (cache) {
    const SearchReach reach = reach_of(request);
    cache->finish(!stopped, reach);
    cache_problem = cache->problem();
  }
  if (!cache_problem.empty() && control.cache_problem) control.cache_problem(cache_problem);
  if (!stopped) return ScanEnd::complete;
  assembly.close_open_folders();
  return ScanEnd::stopped;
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
  return line;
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
