#pragma once
// The lists that travel: CSV for spreadsheets, an M3U8 playlist for
// players, JSON Lines for scripts. Each is written over the given rows, in
// the order given (every row in the table's order, or the rows a view
// shows), and handed out in chunks as the custom list is.

#include <span>
#include <string>
#include <vector>

#include "export/list_format.h"
#include "export/list_writer.h"

namespace kav {

// Every row of the table, in its current order.
std::vector<int> table_order(const ResultTable& table);

struct CsvOptions {
  bool bom = false;  // a UTF-8 byte-order mark first, for spreadsheets that need one
  bool raw = false;  // texts as they are: no apostrophe before a leading = + - @
};

// RFC 4180: the layout's columns (a blank entry is an empty field), the
// header line of captions when the layout asks for one, CR LF line ends.
// Numbers are plain (bytes, seconds, kbit/s, kHz); texts keep their bytes,
// with control characters as spaces so that a row is one record. A text
// that a spreadsheet would run as a formula gets a leading apostrophe
// unless raw. No totals line: it would read as one more record.
bool write_csv_chunks(const Catalogue& catalogue, const ListLayout& layout,
                      const CsvOptions& options, std::span<const int> rows, const ListSink& sink);

// One JSON object per row (and "\n"): the layout's columns under their
// record keys, each once; numbers as numbers, an empty number cell as null.
// A text that is not UTF-8 gets its exact bytes beside it as <key>_b64.
bool write_json_lines_chunks(const Catalogue& catalogue, const ListLayout& layout,
                             std::span<const int> rows, const ListSink& sink);


// Where the files and the playlist are: worked out from the file system by
// playlist_places, given directly by tests.
struct PlaylistPlaces {
  std::string root;       // the search's root as an absolute path, links kept as named
  std::string real_root;  // the same with links resolved, for relative paths
  std::string folder;     // the playlist's folder, links resolved
  PlaylistPaths paths = PlaylistPaths::Absolute;
};

// root and folder for a playlist written to target ("" or "-": standard
// output, read from the current folder).
PlaylistPlaces playlist_places(const Catalogue& catalogue, const std::string& target,
                               PlaylistPaths paths);

// Only rows of files can be played: no playlist in folder mode.
bool playlist_possible(const Catalogue& catalogue);

// #EXTM3U, then per row #EXTINF:<seconds>,<Artist> - <Title> (the file name
// when the tags are empty; control characters as spaces) and the file's
// path, each line ended by "\n". A path that is not plain UTF-8 text (a
// control character, or bytes that are no UTF-8) is written as a file://
// URI with its bytes percent-encoded, as players read it, so that the entry
// names that very file; each such path, as the table has it, is added to
// as_uri when given.
bool write_playlist_chunks(const Catalogue& catalogue, const PlaylistPlaces& places,
                           std::span<const int> rows, const ListSink& sink,
                           std::vector<std::string>* as_uri = nullptr);

// A list worked out from its ListOptions, ready to write: the column list
// read, the separator cut, a playlist's folders found.
struct ListPlan {
  ListFormat format = ListFormat::Text;
  ListLayout layout;
  CsvOptions csv;
  PlaylistPlaces places;
};

// The plan of the list options ask for, written to target ("-": standard
// output), whose folder a playlist's relative paths start from.
ListPlan make_plan(const Catalogue& catalogue, const ListOptions& options,
                   const std::string& target);

// The planned list's bytes over rows, in chunks; false as soon as the sink
// refuses one.
// A playlist's entries written as URIs are added to as_uri (see
// write_playlist_chunks).
bool write_plan_chunks(const Catalogue& catalogue, const ListPlan& plan,
                       std::span<const int> rows, const ListSink& sink,
                       std::vector<std::string>* as_uri = nullptr);

}  // namespace kav
