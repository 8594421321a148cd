#include "catalogue/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <vector>

#include "catalogue/cell_formats.h"
#include "catalogue/folder_entries.h"
#include "catalogue/record_cells.h"
#include "common/paths.h"
#include "platform/volume_label.h"

namespace kav {
namespace {

struct FolderId {
  dev_t device;
  ino_t inode;
};

// What one search carries through the walk.
struct Walk {
  Catalogue& catalogue;
  const ScanRequest& request;
  const AnalyzerApi& analyzer;
  xanalyzer_handle handle;
  const ProgressFn& progress;
  ScanProgress counts;
  xanalyze_record record{};
  // The folders from the root down to the one being walked: a folder met
  // again through a link is on this path and is not entered twice.
  std::vector<FolderId> path;
};

// Kept per folder in folder mode; a subfolder's files never count here.
struct FolderSums {
  uint64_t bytes = 0;
  uint64_t seconds = 0;
  uint64_t files = 0;
  int row = -1;  // the row this folder added with its first accepted file
};

// Seconds of an accepted file; 0 when the analyzer refuses it or it lasts
// one second or less.
uint64_t analyse(Walk& walk, const std::string& path) {
  const int32_t status =
      walk.analyzer.process_file(walk.handle, path.c_str(), &walk.record, 0, 0, 4);
  if (status != XANALYZE_OK || walk.record.valid == 0 || walk.record.duration_ms <= 1000) return 0;
  return walk.record.duration_ms / 1000;
}

// One cell of a file row. No default: a new column must be given its cell here.
std::string file_cell(Column column, const Catalogue& cat, const xanalyze_record& r,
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
std::string folder_cell(Column column, const Catalogue& cat, const xanalyze_record& r,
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

void add_file_row(Walk& walk, const std::string& folder, const std::string& name, uint64_t size,
                  uint64_t seconds) {
  Catalogue& cat = walk.catalogue;
  std::array<std::string, kColumnCount> texts;
  std::array<std::string_view, kColumnCount> cells;
  for (const Column column : kAllColumns) {
    const auto c = static_cast<size_t>(index_of(column));
    texts[c] = file_cell(column, cat, walk.record, folder, name, size, seconds);
    cells[c] = texts[c];
  }
  cat.table.add_row(static_cast<uint32_t>(cat.totals.files), cells);
  cat.totals.files += 1;
  cat.totals.bytes += size;
  cat.totals.seconds += seconds;
}

int add_folder_row(Walk& walk, const std::string& folder) {
  Catalogue& cat = walk.catalogue;
  std::array<std::string, kColumnCount> texts;
  std::array<std::string_view, kColumnCount> cells;
  for (const Column column : kAllColumns) {
    const auto c = static_cast<size_t>(index_of(column));
    texts[c] = folder_cell(column, cat, walk.record, folder);
    cells[c] = texts[c];
  }
  const int row = cat.table.add_row(static_cast<uint32_t>(cat.totals.folders), cells);
  cat.totals.folders += 1;
  return row;
}

void complete_folder_row(Catalogue& cat, const FolderSums& sums) {
  cat.table.set_cell(sums.row, Column::Bytes, bytes_text(sums.bytes, cat.options));
  cat.table.set_cell(sums.row, Column::Duration, duration_text(sums.seconds, cat.options));
  cat.table.set_cell(sums.row, kFolderFilesColumn, std::to_string(sums.files));
  cat.table.set_cell(sums.row, kFolderMBytesColumn, megabytes_text(sums.bytes, cat.options));
  cat.totals.bytes += sums.bytes;
  cat.totals.seconds += sums.seconds;
}

void offer_file(Walk& walk, int dirfd, const std::string& folder, const std::string& name,
                FolderSums& sums) {
  struct stat st;
  // Only regular files: a pipe or a device could block the analyzer.
  if (fstatat(dirfd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
  const auto size = static_cast<uint64_t>(st.st_size);
  const uint64_t seconds = [&] {
    const std::string path = path_join(folder, name);
    if (!walk.request.folder_mode) return analyse(walk, path);
    sums.bytes += size;  // refused files count toward the folder's bytes too
    const uint64_t s = analyse(walk, path);
    if (s > 0 && sums.row < 0) sums.row = add_folder_row(walk, folder);
    return s;
  }();
  if (seconds > 0) {
    if (walk.request.folder_mode) {
      sums.seconds += seconds;
      sums.files += 1;
      walk.catalogue.totals.files += 1;
    } else {
      add_file_row(walk, folder, name, size, seconds);
    }
  }
  walk.counts.looked_at += 1;
  walk.counts.listed = walk.catalogue.totals.files;
  if (walk.progress) walk.progress(walk.counts);
}

bool on_path(const Walk& walk, const struct stat& st) {
  for (const FolderId& id : walk.path)
    if (id.device == st.st_dev && id.inode == st.st_ino) return true;
  return false;
}

void walk_folder(Walk& walk, int dirfd, const std::string& folder);

void enter_folder(Walk& walk, int parent_fd, const std::string& folder, const std::string& name) {
  const int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // unreadable or gone: passed over in silence
  struct stat st;
  if (fstat(fd, &st) == 0 && !on_path(walk, st)) {
    walk.path.push_back({st.st_dev, st.st_ino});
    walk_folder(walk, fd, path_join(folder, name));
    walk.path.pop_back();
  }
  close(fd);
}

void walk_folder(Walk& walk, int dirfd, const std::string& folder) {
  FolderSums sums;
  for (const FolderEntry& entry : read_folder(dirfd)) {
    bool is_folder = entry.type == DT_DIR;
    if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd, entry.name.c_str(), &st, 0) != 0) continue;  // dangling link
      is_folder = S_ISDIR(st.st_mode);
    }
    if (is_folder) {
      if (walk.request.subfolders && entry.name.front() != '.')
        enter_folder(walk, dirfd, folder, entry.name);
      continue;
    }
    if (walk.request.only_mp3 && !ends_in_mp3(entry.name)) continue;
    offer_file(walk, dirfd, folder, entry.name, sums);
  }
  if (sums.row >= 0 && sums.seconds > 0) complete_folder_row(walk.catalogue, sums);
}

}  // namespace

void scan(Catalogue& catalogue, const ScanRequest& request, const AnalyzerApi& analyzer,
          xanalyzer_handle handle, const ProgressFn& progress) {
  catalogue.scan.root = request.folder;
  catalogue.scan.label = volume_label(request.folder);
  catalogue.scan.subfolders = request.subfolders;
  catalogue.scan.only_mp3 = request.only_mp3;
  catalogue.scan.folder_mode = request.folder_mode;
  catalogue.table.set_folder_mode(request.folder_mode);
  catalogue.totals = {};
  catalogue.table.remove_all();

  const char* root = request.folder.empty() ? "." : request.folder.c_str();
  const int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Walk walk{catalogue, request, analyzer, handle, progress, {}, {}, {}};
  struct stat st;
  if (fstat(fd, &st) == 0) walk.path.push_back({st.st_dev, st.st_ino});
  walk_folder(walk, fd, request.folder);
  close(fd);
}

std::string status_line(const Catalogue& catalogue) {
  const Totals& t = catalogue.totals;
  const std::string bytes = bytes_text(t.bytes, catalogue.options);
  const std::string mbytes = megabytes_text(t.bytes, catalogue.options);
  const std::string duration = duration_text(t.seconds, catalogue.options);
  char line[256];
  if (catalogue.scan.folder_mode)
    std::snprintf(line, sizeof line,
                  " %" PRIu64 " folders with %" PRIu64
                  " Mp3 files. Total: %s bytes (%s Mb)  Duration: %s",
                  t.folders, t.files, bytes.c_str(), mbytes.c_str(), duration.c_str());
  else
    std::snprintf(line, sizeof line,
                  " %" PRIu64 " Mp3 files detected. Total: %s bytes (%s Mb)  Duration: %s",
                  t.files, bytes.c_str(), mbytes.c_str(), duration.c_str());
  return line;
}

}  // namespace kav
