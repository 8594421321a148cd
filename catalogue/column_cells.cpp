/*
 * Maps each column to the functions that fill its cells: one for a file row, and for a folder row
 * either one taking the folder's first accepted file or one taking the folder's sums. file_cell,
 * folder_cell and folder_sum_cell find a column's line in kCells by its index and call the chosen
 * function. A compile-time check keeps each line at its column's index and gives every folder cell
 * exactly one source. A folder row is filled in two passes: the first-file cells when its first
 * file is accepted, the sum cells once the folder is walked.
 */
#include "catalogue/column_cells.h"

#include <array>

#include "catalogue/cell_formats.h"
#include "catalogue/check_cells.h"
#include "catalogue/record_cells.h"
#include "common/paths.h"

namespace kav {
namespace {

using FileCell = std::string (*)(const FileFacts&);
using SumCell = std::string (*)(const FolderSums&, const DisplayOptions&);

// A column's cells. A folder row's cell comes either from the folder's
// first accepted file (folder) or from its sums (sum), never both.
struct ColumnCells {
  Column column;
  FileCell file;
  // Null exactly when sum is set; the static_assert below holds this for every line.
  FileCell folder;
  SumCell sum;
};

// The folder's path as display_path shows it under the search's root and the directory option; it
// fills both the file-name cell of a folder row and the path cell of a file row.
std::string shown_folder(const FileFacts& f) {
  return display_path(f.folder, f.catalogue.scan.root, f.catalogue.options.directory);
}
std::string file_name(const FileFacts& f) { return f.name; }
std::string file_bytes(const FileFacts& f) { return bytes_text(f.size, f.catalogue.options); }
std::string file_duration(const FileFacts& f) { return duration_text(f.seconds, f.catalogue.options); }
std::string mpeg(const FileFacts& f) { return mpeg_text(f.analysis); }
std::string kbps(const FileFacts& f) { return kbps_text(f.analysis); }
std::string channels(const FileFacts& f) { return channel_text(f.analysis); }
std::string frequency(const FileFacts& f) { return frequency_text(f.analysis.sample_rate); }
std::string title(const FileFacts& f) { return tag_cell(f.analysis.title); }
std::string artist(const FileFacts& f) { return tag_cell(f.analysis.artist); }
std::string album(const FileFacts& f) { return tag_cell(f.analysis.album); }
std::string year(const FileFacts& f) { return tag_cell(f.analysis.year); }
std::string comment(const FileFacts& f) { return tag_cell(f.analysis.comment); }
std::string genre(const FileFacts& f) { return genre_cell(f.analysis); }
std::string label(const FileFacts& f) { return f.catalogue.scan.label; }
std::string check(const FileFacts& f) { return check_cell(f.check); }
// A folder's files are not checked one by one in its row; a row's group
// of duplicates is given only by a search for them.
std::string none(const FileFacts&) { return {}; }

std::string sum_bytes(const FolderSums& s, const DisplayOptions& o) { return bytes_text(s.bytes, o); }
std::string sum_duration(const FolderSums& s, const DisplayOptions& o) {
  return duration_text(s.seconds, o);
}
std::string sum_files(const FolderSums& s, const DisplayOptions&) { return std::to_string(s.files); }
std::string sum_mbytes(const FolderSums& s, const DisplayOptions& o) {
  return megabytes_text(s.bytes, o);
}

// Sums fill four folder cells: Bytes, Duration, Title (the count of files) and Path (the size in
// MiB).
constexpr std::array<ColumnCells, kColumnCount> kCells = {{
    // clang-format off
    // column           file row        folder row      folder sums
    {Column::FileName,  file_name,      shown_folder,   nullptr},
    {Column::Bytes,     file_bytes,     nullptr,        sum_bytes},
    {Column::Duration,  file_duration,  nullptr,        sum_duration},
    {Column::MpegLayer, mpeg,           mpeg,           nullptr},
    {Column::Kbps,      kbps,           kbps,           nullptr},
    {Column::Mode,      channels,       channels,       nullptr},
    {Column::KHz,       frequency,      frequency,      nullptr},
    {Column::Title,     title,          nullptr,        sum_files},
    {Column::Artist,    artist,         artist,         nullptr},
    {Column::Album,     album,          album,          nullptr},
    {Column::Year,      year,           year,           nullptr},
    {Column::Comment,   comment,        comment,        nullptr},
    {Column::Genre,     genre,          genre,          nullptr},
    {Column::Path,      shown_folder,   nullptr,        sum_mbytes},
    {Column::Label,     label,          label,          nullptr},
    {Column::Check,     check,          none,           nullptr},
    {Column::Group,     none,           none,           nullptr},
    // clang-format on
}};

// Every column of kColumns has its line here, at its own index, and a cell
// in each kind of row.
static_assert([] {
  for (int i = 0; i < kColumnCount; ++i) {
    const ColumnCells& cells = kCells[static_cast<size_t>(i)];
    // !cells.folder == !cells.sum holds when both are null or both set, and either fails the
    // table; Check and Group pass with no sum because none gives "" rather than being null.
    if (index_of(cells.column) != i || !cells.file || !cells.folder == !cells.sum) return false;
  }
  return true;
}());

// index_of must give a value in 0..kColumnCount-1; the static_assert ties each line's column to
// that index.
const ColumnCells& cells_of(Column column) { return kCells[static_cast<size_t>(index_of(column))]; }

}  // namespace

std::string file_cell(Column column, const FileFacts& file) { return cells_of(column).file(file); }

std::string folder_cell(Column column, const FileFacts& first) {
  const FileCell cell = cells_of(column).folder;
  // A column filled from the sums has no first-file function, so its cell stays "" until
  // folder_sum_cell fills it.
  return cell ? cell(first) : std::string();
}

std::optional<std::string> folder_sum_cell(Column column, const FolderSums& sums,
                                           const DisplayOptions& options) {
  const SumCell cell = cells_of(column).sum;
  // nullopt, rather than "", tells the caller to keep the cell the first file made.
  if (!cell) return std::nullopt;
  return cell(sums, options);
}

}  // namespace kav
