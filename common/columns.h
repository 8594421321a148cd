#pragma once
// The fifteen columns of the result table, named once. Everything the
// program knows about a column that does not depend on a row is in
// kColumns below; code elsewhere names a column, never its number.
//
// To add or move a column: add its name to Column and its line to kColumns
// (the compiler then points at every switch over Column that lacks it: such
// switches have no default on purpose), then the cell it gets in a file row
// and a folder row (catalogue/scan.cpp) and, if it counts toward the totals,
// the totals line (export/write_list.cpp).

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kav {

// In the order the table shows them; a column's index is its position.
enum class Column {
  FileName,  // the folder's path in folder mode
  Bytes,
  Duration,
  MpegLayer,
  Kbps,
  Mode,
  KHz,
  Title,  // the number of files in folder mode
  Artist,
  Album,
  Year,
  Comment,
  Genre,
  Path,  // megabytes in folder mode
  Label,
};

inline constexpr int kColumnCount = 15;

// Three columns carry something else in folder mode (one row per folder).
inline constexpr Column kFolderPathColumn = Column::FileName;
inline constexpr Column kFolderFilesColumn = Column::Title;
inline constexpr Column kFolderMBytesColumn = Column::Path;

constexpr int index_of(Column column) { return static_cast<int>(column); }
// The column at a position (0 ..kColumnCount-1), none for any other number.
// A number becomes a Column only here, where it is read (the settings, the
// command line, the view's sections); past that point a Column is always one.
constexpr std::optional<Column> column_at(int index) {
  if (index < 0 || index >= kColumnCount) return std::nullopt;
  return static_cast<Column>(index);
}

enum class Alignment { Left, Right };

// Whether a sort right-aligns the column's texts before comparing them, so
// that numbers order as numbers.
enum class SortAlign { Never, Always, InFolderMode };

struct ColumnInfo {
  Column column;
  std::string_view file_caption;
  std::string_view folder_caption;
  Alignment file_alignment;
  Alignment folder_alignment;
  SortAlign sort_align;
  int default_width;  // pixels, when the settings give none
};

inline constexpr std::array<ColumnInfo, kColumnCount> kColumns = {{
    // clang-format off
    //  column               file caption   folder caption  file alignment    folder alignment  sort aligned            width
    {Column::FileName,   "File Name",  "Path",     Alignment::Left,  Alignment::Left,  SortAlign::Never,        120},
    {Column::Bytes,      "Bytes",      "Bytes",    Alignment::Right, Alignment::Right, SortAlign::Always,        74},
    {Column::Duration,   "Duration",   "Duration", Alignment::Right, Alignment::Right, SortAlign::Always,        62},
    {Column::MpegLayer,  "MPEG Layer", "MPEG Layer", Alignment::Left, Alignment::Left, SortAlign::Never,          85},
    {Column::Kbps,       "Kbps",       "Kbps",     Alignment::Right, Alignment::Right, SortAlign::Always,        36},
    {Column::Mode,       "Mode",       "Mode",     Alignment::Left,  Alignment::Left,  SortAlign::Never,         72},
    {Column::KHz,        "KHz",        "KHz",      Alignment::Right, Alignment::Right, SortAlign::Always,        46},
    {Column::Title,      "Title",      "Files",    Alignment::Left,  Alignment::Right, SortAlign::InFolderMode, 100},
    {Column::Artist,     "Artist",     "Artist",   Alignment::Left,  Alignment::Left,  SortAlign::Never,        100},
    {Column::Album,      "Album",      "Album",    Alignment::Left,  Alignment::Left,  SortAlign::Never,        100},
    {Column::Year,       "Year",       "Year",     Alignment::Left,  Alignment::Left,  SortAlign::Always,        40},
    {Column::Comment,    "Comment",    "Comment",  Alignment::Left,  Alignment::Left,  SortAlign::Never,         80},
    {Column::Genre,      "Genre",      "Genre",    Alignment::Left,  Alignment::Left,  SortAlign::Always,        80},
    {Column::Path,       "Path",       "MBytes",   Alignment::Left,  Alignment::Right, SortAlign::InFolderMode, 100},
    {Column::Label,      "Label",      "Label",    Alignment::Left,  Alignment::Left,  SortAlign::Never,         80},
    // clang-format on
}};

// Every column in table order, for loops that name them.
inline constexpr std::array<Column, kColumnCount> kAllColumns = [] {
  std::array<Column, kColumnCount> all{};
  for (int i = 0; i < kColumnCount; ++i) all[static_cast<size_t>(i)] = static_cast<Column>(i);
  return all;
}();

constexpr const ColumnInfo& column_info(Column column) {
  return kColumns[static_cast<size_t>(index_of(column))];
}

constexpr std::string_view column_caption(Column column, bool folder_mode) {
  const ColumnInfo& info = column_info(column);
  return folder_mode ? info.folder_caption : info.file_caption;
}

constexpr Alignment column_alignment(Column column, bool folder_mode) {
  const ColumnInfo& info = column_info(column);
  return folder_mode ? info.folder_alignment : info.file_alignment;
}

constexpr bool column_sorts_aligned(Column column, bool folder_mode) {
  switch (column_info(column).sort_align) {
    case SortAlign::Never: return false;
    case SortAlign::Always: return true;
    case SortAlign::InFolderMode: return folder_mode;
  }
  return false;
}

// Column widths in pixels, used once when the table is created.
using WidthList = std::array<int, kColumnCount>;

inline constexpr WidthList kDefaultWidths = [] {
  WidthList widths{};
  for (const ColumnInfo& info : kColumns) widths[static_cast<size_t>(index_of(info.column))] = info.default_width;
  return widths;
}();

// The table lists each column once, at its own index.
static_assert([] {
  for (int i = 0; i < kColumnCount; ++i)
    if (index_of(kColumns[static_cast<size_t>(i)].column) != i) return false;
  return true;
}());
static_assert(index_of(Column::Label) + 1 == kColumnCount);

}  // namespace kav
