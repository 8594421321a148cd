#pragma once
// The columns of the result table, named once. Everything the
// program knows about a column that does not depend on a row is its line in
// kColumns below: captions, alignment, how a sort compares it, its width,
// its key in a record and whether its cells are numbers. The help texts are
// made from these lines (common/column_texts.h) and the cells of a row from
// the line of each column in catalogue/column_cells.cpp; code elsewhere
// names a column, never its number.
//
// To add a column: its name at the end of Column, its line in kColumns and
// its cells in catalogue/column_cells.cpp (a static_assert there asks for
// them); if it counts toward the totals, the totals line
// (export/write_list.cpp). The column lists of the man page and the help
// file are compared with this table by a test, which says what to write.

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
  Check,  // the check of every frame; empty until the file is checked
  Group,  // "3 (2)": the group of duplicates and its size; empty outside a search for them
};

inline constexpr int kColumnCount = 17;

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
// that numbers order as numbers; CheckRank: by the check's status first
// (damage, then notes, then sound files; catalogue/check_cells.h);
// LeadingNumber: by the number the text starts with, then the rest.
enum class SortAlign { Never, Always, InFolderMode, CheckRank, LeadingNumber };

// How a column's cells are written as plain numbers in CSV and JSON Lines
// (export/cell_values.h reads them back).
enum class NumberForm {
  None,     // a text
  Bytes,    // "13.595.822.109" -> 13595822109
  Seconds,  // "3m05s" -> 185, the seconds the totals count
  Whole,    // "128" -> 128
  Decimal,  // "44,100" -> 44.1, "12,50" -> 12.5
};

// What a column is in one mode: file mode (a row per file) or folder mode
// (a row per folder).
struct ColumnFace {
  std::string_view caption;  // the header's text, the CSV header's too
  Alignment alignment;
  std::string_view key;      // in a JSON Lines record
  NumberForm number;
};

struct ColumnInfo {
  Column column;
  ColumnFace file;
  ColumnFace folder;
  SortAlign sort_align;
  int default_width;  // pixels, when the settings give none
};

inline constexpr std::array<ColumnInfo, kColumnCount> kColumns = [] {
  using enum Alignment;
  using enum NumberForm;
  using enum SortAlign;
  return std::array<ColumnInfo, kColumnCount>{{
      // clang-format off
      // column           file mode: caption, alignment, record key, number    folder mode: the same                         sort           width
      {Column::FileName,  {"File Name",  Left,  "file_name",  None},    {"Path",       Left,  "path",       None},    Never,        120},
      {Column::Bytes,     {"Bytes",      Right, "bytes",      Bytes},   {"Bytes",      Right, "bytes",      Bytes},   Always,        74},
      {Column::Duration,  {"Duration",   Right, "duration_s", Seconds}, {"Duration",   Right, "duration_s", Seconds}, Always,        62},
      {Column::MpegLayer, {"MPEG Layer", Left,  "mpeg_layer", None},    {"MPEG Layer", Left,  "mpeg_layer", None},    Never,         85},
      {Column::Kbps,      {"Kbps",       Right, "kbps",       Whole},   {"Kbps",       Right, "kbps",       Whole},   Always,        36},
      {Column::Mode,      {"Mode",       Left,  "mode",       None},    {"Mode",       Left,  "mode",       None},    Never,         72},
      {Column::KHz,       {"KHz",        Right, "khz",        Decimal}, {"KHz",        Right, "khz",        Decimal}, Always,        46},
      {Column::Title,     {"Title",      Left,  "title",      None},    {"Files",      Right, "files",      Whole},   InFolderMode, 100},
      {Column::Artist,    {"Artist",     Left,  "artist",     None},    {"Artist",     Left,  "artist",     None},    Never,        100},
      {Column::Album,     {"Album",      Left,  "album",      None},    {"Album",      Left,  "album",      None},    Never,        100},
      {Column::Year,      {"Year",       Left,  "year",       None},    {"Year",       Left,  "year",       None},    Always,        40},
      {Column::Comment,   {"Comment",    Left,  "comment",    None},    {"Comment",    Left,  "comment",    None},    Never,         80},
      {Column::Genre,     {"Genre",      Left,  "genre",      None},    {"Genre",      Left,  "genre",      None},    Always,        80},
      {Column::Path,      {"Path",       Left,  "path",       None},    {"MBytes",     Right, "mbytes",     Decimal}, InFolderMode, 100},
      {Column::Label,     {"Label",      Left,  "label",      None},    {"Label",      Left,  "label",      None},    Never,         80},
      {Column::Check,     {"Check",      Left,  "check",      None},    {"Check",      Left,  "check",      None},    CheckRank,    160},
      {Column::Group,     {"Group",      Right, "group",      None},    {"Group",      Right, "group",      None},    LeadingNumber, 60},
      // clang-format on
  }};
}();

// Every column in table order, for loops that name them.
inline constexpr std::array<Column, kColumnCount> kAllColumns = [] {
  std::array<Column, kColumnCount> all{};
  for (int i = 0; i < kColumnCount; ++i) all[static_cast<size_t>(i)] = static_cast<Column>(i);
  return all;
}();

constexpr const ColumnInfo& column_info(Column column) {
  return kColumns[static_cast<size_t>(index_of(column))];
}

constexpr const ColumnFace& column_face(Column column, bool folder_mode) {
  const ColumnInfo& info = column_info(column);
  return folder_mode ? info.folder : info.file;
}

constexpr std::string_view column_caption(Column column, bool folder_mode) {
  return column_face(column, folder_mode).caption;
}

constexpr Alignment column_alignment(Column column, bool folder_mode) {
  return column_face(column, folder_mode).alignment;
}

// The number users give the column by (--columns, --sort, the Columns box).
constexpr int column_number(Column column) { return index_of(column) + 1; }

constexpr bool column_sorts_aligned(Column column, bool folder_mode) {
  switch (column_info(column).sort_align) {
    case SortAlign::Never: return false;
    case SortAlign::Always: return true;
    case SortAlign::InFolderMode: return folder_mode;
    case SortAlign::CheckRank:
    case SortAlign::LeadingNumber: return false;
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
static_assert(index_of(Column::Group) + 1 == kColumnCount);

}  // namespace kav
