/*
 * Builds the long texts of --help. list_description joins fixed paragraphs with two generated
 * parts. The first is the column numbers, taken from kAllColumns. The second is the jsonl keys,
 * from record_keys_text. The generated parts go through append_wrapped, which fills lines up to 79
 * with whole units. sort_option_help, sort_usage_error and format_names build their text from the
 * column and format tables.
 */
#include "tools/kavelmund-list/list_help.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/column_texts.h"
#include "export/list_format.h"

namespace kav {
namespace {

// The width --help's own paragraphs are wrapped to.
constexpr size_t kHelpWidth = 79;

// Appends units separated by spaces, starting a new line instead when a
// unit would end past kHelpWidth. A unit is never split.
void append_wrapped(std::string& out, const std::vector<std::string>& units) {
  // `line` counts the characters on the current output line. No newline is added after the last
  // unit.
  size_t line = 0;
  for (const std::string& unit : units) {
    // The first unit on a line never moves, so a unit longer than 79 stands alone and runs past
    // the width. For example, a 5-character unit after 75 characters needs 81 and starts a new
    // line.
    if (line > 0 && line + 1 + unit.size() > kHelpWidth) {
      out += '\n';
      line = 0;
    }
    if (line > 0) {
      out += ' ';
      ++line;
    }
    out += unit;
    line += unit.size();
  }
}

void append_words(std::vector<std::string>& units, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    // Words are split at single spaces. Runs of spaces give no empty words, and a newline stays
    // inside a word.
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) units.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
}

const char* const kBeforeColumns =
    "Catalogues the MP3 files of FOLDER and writes a custom list of them, as the\n"
    "window's \"Save Custom List...\" would (each line ended by CR LF), or the same\n"
    "rows as CSV, an M3U8 playlist or JSON Lines (--format).\n"
    "\n"
    "Reads Kavelmund.ini of the current folder (or --settings FILE) as the window\n"
    "does, without creating it, and takes from it the search options\n"
    "(SubDirectories, OnlyMp3, OnlyDirectories, StartingFolder), the display formats\n"
    "and the list's layout: the first Columns entry, Separator, Header and Totals.\n"
    "The options below override the settings. FOLDER defaults to StartingFolder,\n"
    "else the current folder.\n"
    "\n"
    "The list goes to standard output, or to FILE with -o (replaced only once it is\n"
    "written whole; when nothing was found, with its header and totals lines only).\n"
    "A link FILE is followed and kept; FILE keeps its mode; a FILE you may not write\n"
    "is refused; a device or FIFO is written into. In a folder that refuses new\n"
    "files, a writable FILE is written in place, which is told (not atomic).\n"
    "The search's status line, each file and folder that cannot be read (with the\n"
    "reason) and notes on the settings file go to standard error. On SIGINT,\n"
    "SIGTERM, SIGHUP or SIGQUIT the search, the sort or the writing stops and no\n"
    "list is written; a second signal ends the program at once, removing the\n"
    "unfinished file.\n"
    "\n"
    "Analyses are kept in a cache, shared with the window, so that a search of\n"
    "files unchanged since the last one reads none of them again:\n"
    "$XDG_CACHE_HOME/kavelmund/analyses.sqlite (~/.cache/kavelmund/ without the\n"
    "variable). A file is read again whenever its size, times, inode or device\n"
    "differ, so the list is the same with or without the cache. Cache=0 in the\n"
    "settings or --no-cache turns it off; deleting the file is always safe. A cache\n"
    "that cannot be used is said once on standard error and changes nothing else.\n"
    "\n";

// A column is one unit, so that a number stays with its caption; the first
// caption that changes in folder mode says so in full.
std::string column_numbers() {
  std::vector<std::string> units;
  // Only the first column whose Full legend differs from its Short legend is written in full.
  // Every later column then uses Short.
  FolderNote note = FolderNote::Full;
  for (const Column column : kAllColumns) {
    std::string legend = column_legend(column, note);
    if (legend != column_legend(column, FolderNote::Short)) note = FolderNote::Short;
    // A column numbered kColumnCount or more ends with ";" and the others end with ",".
    units.push_back(legend + (column_number(column) < kColumnCount ? "," : ";"));
  }
  // The heading is joined to the first unit so that it never ends a line alone.
  units.front().insert(0, "Column numbers: ");
  append_words(units, "0 is an empty field.");
  std::string text;
  append_wrapped(text, units);
  return text + "\n--sort takes the same numbers.\n\n";
}

const char* const kFormatsBeforeKeys =
    "Formats: text, the custom list (the default). csv: RFC 4180, commas, CR LF,\n"
    "the header with --header, no totals; numbers plain (bytes, seconds, kbit/s,\n"
    "kHz); a text starting with = + - @ gets a ' in front (not with --csv-raw).\n"
    "m3u8: #EXTINF:<seconds>,<Artist> - <Title> and the path of each file; file\n";

const char* const kFormatsAfterKeys =
    "its bytes in base64 beside it as <key>_b64. The name given to -o never\n"
    "decides the format. For example:\n"
    "  kavelmund-list /media/cdrom --format csv --columns 1,2,3,9,8 --header -o cd.csv\n"
    "  kavelmund-list ~/Music --files --format m3u8 --relative -o ~/Music/all.m3u8\n"
    "  kavelmund-list ~/Music --format jsonl --columns 1,5,14 | jq .kbps\n"
    "\n"
    "Exit status: 0 on success; 1 when FOLDER does not exist, is not a folder or\n"
    "cannot be read, when the analyzer cannot start or when the list cannot be\n"
    "written (no list is written then, and an earlier -o FILE stays as it was);\n"
    "2 on a usage error; 3 with --check when the list was written and a listed\n"
    "file is damaged; 130, 143, 129 or 131 when stopped by SIGINT, SIGTERM,\n"
    "SIGHUP or SIGQUIT. --help and --version exit 1 when their text cannot be\n"
    "written.";

std::string formats() {
  std::vector<std::string> words;
  // These words carry on kFormatsBeforeKeys' last word "file" and stop at "gets", which
  // kFormatsAfterKeys continues after a newline. Only this part depends on record_keys_text, so
  // only it is wrapped at run time.
  append_words(words, "mode only. jsonl: one JSON object per row, keys " + record_keys_text() +
                          "; a text that is not UTF-8 gets");
  std::string text = kFormatsBeforeKeys;
  append_wrapped(text, words);
  return text + '\n' + kFormatsAfterKeys;
}

}  // namespace

std::string list_description() { return kBeforeColumns + column_numbers() + formats(); }

std::string sort_option_help() {
  const Column first = kAllColumns.front();
  const Column last = kAllColumns.back();
  // The first and last numbers and captions come from kAllColumns rather than being written out.
  return "Sort as clicks on the headers of these columns would, in order, the columns "
         "numbered as in --columns (" +
         std::to_string(column_number(first)) + ' ' + std::string(column_caption(first, false)) +
         " ... " + std::to_string(column_number(last)) + ' ' +
         std::string(column_caption(last, false)) +
         "). N is one click (ascending), -N two clicks on N (descending). E.g. -3: longest "
         "first; 10,9: by artist, and each artist's rows by album (the last click decides "
         "first).";
}

std::string sort_usage_error() {
  // The range runs from 1 to kColumnCount, and from -kColumnCount to -1 for descending.
  const std::string last = std::to_string(kColumnCount);
  return "--sort takes column numbers from 1 to " + last + ", or -" + last +
         " to -1, separated by commas";
}

std::string format_names() {
  std::string names;
  for (auto info = std::begin(kFormats); info != std::end(kFormats); ++info) {
    // ", " goes between names and " or " goes before the last, so three formats read "a, b or c"
    // and a single format stands alone.
    if (info != std::begin(kFormats)) names += std::next(info) == std::end(kFormats) ? " or " : ", ";
    names += info->name;
  }
  return names;
}

}  // namespace kav
