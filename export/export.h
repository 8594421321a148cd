#pragma once
// The custom list: chosen columns of every row, one line each, with an
// optional header line of captions and an optional totals line; or the same
// rows as CSV, an M3U8 playlist or JSON Lines (export/formats.h).

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "export/list_format.h"

namespace kav {

// An entry of a column list: the column whose field it writes, or none for
// an empty field.
using ListEntry = std::optional<Column>;
inline constexpr int kMaxListEntries = 30;
inline constexpr size_t kMaxSeparatorBytes = 15;

// Column list text ("1,2,0,3") to entries: every run of digits is a number;
// 1..15 name the column at index n-1, 0 an empty field, larger numbers are
// passed over. At most kMaxListEntries entries; later numbers are ignored.
std::vector<ListEntry> read_column_list(std::string_view text);

// The separator's first kMaxSeparatorBytes bytes, cut back to the start of a
// UTF-8 character so that no partial character is written.
std::string cut_separator(std::string_view text);

// The list asked for, as the window's boxes say it (or kavelmund-list's
// settings and flags): texts as typed. make_plan (export/formats.h) works
// out from them what is written.
struct ListOptions {
  std::string columns;    // the Columns box's text
  std::string separator;  // the Separator box's text, as typed (cut here)
  bool header = false;    // "Add Header"
  bool totals = false;    // "Add Totals"
  ListFormat format = ListFormat::Text;
  bool bom = false;      // CSV: a byte-order mark first
  bool csv_raw = false;  // CSV: no apostrophe before a formula-like text
  PlaylistPaths playlist_paths = PlaylistPaths::Absolute;
};

// The list's layout, ready to write; the header and totals lines only where
// the format writes them.
struct ListLayout {
  std::vector<ListEntry> entries;
  std::string separator;     // already cut
  bool header = false;
  bool totals = false;
};
ListLayout make_layout(const ListOptions& options);

enum class ListCheck {
  Ready,       // something to write
  EmptyTable,  // the table has no rows: no list
  NoEntries,   // the column list has no entry: no list
  FolderRows,  // a playlist of a folder-mode search: folders cannot be played
};
// Whether a list of `format` can be made with this layout of `rows` rows of
// this mode, from what the format needs (kFormats): the one answer both
// front ends ask, before the search or the save dialog (rows unknown yet:
// none) as after it.
ListCheck check_list(ListFormat format, const ListLayout& layout, bool folder_mode,
                     std::optional<size_t> rows = std::nullopt);
// The same of a catalogue's rows.
ListCheck check_list(const Catalogue& catalogue, const ListLayout& layout,
                     ListFormat format = ListFormat::Text);

// The list's bytes: header line, rows in the table's current order, totals
// line, each line ended by CR LF. Writes whatever it is given, even an empty
// table; check_list says whether a list should be made at all.
void write_list(const Catalogue& catalogue, const ListLayout& layout, std::string& out);
// Same bytes to a stream; false when the stream reports a failure.
bool write_list(const Catalogue& catalogue, const ListLayout& layout, std::ostream& out);

// What became of a list asked for: whether there was one to make (check),
// then how its file's save ended (save_file's SaveOutcome, as flags).
struct ListOutcome {
  ListCheck check = ListCheck::Ready;
  bool saved = false;     // the file at path now holds the whole list
  bool in_place = false;  // saved, but into the earlier file itself (error says
                          // why its folder refused a new file)
  bool stopped = false;   // the stop flag ended the save: nothing was written
  int error = 0;          // errno: why not saved, when there was a list to write
  // A playlist's entries written as file:// URIs, their paths not being
  // plain UTF-8 text (see write_playlist_chunks), as the table has them.
  std::vector<std::string> as_uri;
};

// Writes the list to path through save_file (export/save_file.h): a
// temporary file beside it replaces path only once every byte is written; on
// any failure or stop an earlier file of that name is left as it was. No file
// is made when check_list is not Ready, unless even_empty asks for the list
// of an empty table (header and totals lines only, when asked for).
ListOutcome export_list(const Catalogue& catalogue, const ListOptions& options,
                        const std::string& path, bool even_empty = false,
                        const std::atomic<bool>* stop = nullptr);

}  // namespace kav
