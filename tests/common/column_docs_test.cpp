// The man pages and the help file list the columns by hand; these tests hold
// those lists to the column table, and say the lines they expect.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/column_texts.h"
#include "common/columns.h"

namespace kav {
namespace {

// Reads the whole file in binary, so "\r\n" stays as it is. A file that cannot be opened gives an
// empty string, so the searches below find nothing and fail instead of throwing.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// getline drops each '\n'. A last line without one still counts, and a trailing newline adds no
// empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of text from the one after `first` up to the one before `last`,
// both found from `from` on; empty when either is missing.
std::vector<std::string> lines_between(const std::string& text, const std::string& first,
                                       const std::string& last, const std::string& from = {}) {
  // With `from` empty, find returns 0 and the search starts at the beginning. The record keys test
  // passes ".B jsonl\n" so that "under the keys\n" is looked for only after that heading.
  const size_t start = text.find(from);
  const size_t begin = start == std::string::npos ? start : text.find(first, start);
  if (begin == std::string::npos) return {};
  // The text starts just past `first`. Each `first` used ends in "\n", so the marker line itself
  // is never among the lines returned.
  const size_t body = begin + first.size();
  const size_t end = text.find(last, body);
  if (end == std::string::npos) return {};
  // A last line cut off by `last` on the same line still counts. The record keys list ends "for
  // columns …" with ");" right after it.
  return lines_of(text.substr(body, end - body));
}

// Columns 1 .. half down the left, the rest down the right, as both lists
// are laid out.
struct ColumnPair {
  Column left;
  // The right slot is empty only in the last row when the count is odd.
  std::optional<Column> right;
};
std::vector<ColumnPair> column_pairs() {
  // The row count rounds up. With 15 columns there are 8 rows: row 0 pairs indexes 0 and 8, and
  // row 7 pairs 7 with 15, one past the last index.
  const int rows = (kColumnCount + 1) / 2;
  std::vector<ColumnPair> pairs;
  for (int i = 0; i < rows; ++i) pairs.push_back({*column_at(i), column_at(i + rows)});
  return pairs;
}

void expect_lines(const std::vector<std::string>& expected, const std::vector<std::string>& found,
                  const std::string& where) {
  // The count is checked on its own, because the loop below visits only the expected lines: extra
  // lines found are caught here alone.
  EXPECT_EQ(found.size(), expected.size()) << where << ": the number of lines";
  for (size_t i = 0; i < expected.size(); ++i) {
    // A short list shows "(missing)" for each absent line instead of reading past its end.
    EXPECT_EQ(i < found.size() ? found[i] : std::string("(missing)"), expected[i])
        << where << ", line " << i + 1 << " of the list";
  }
}

// KAV_SOURCE_DIR is joined as a string literal; the tests read the pages and help text from the
// source tree itself.
const std::string kListPage = KAV_SOURCE_DIR "/packaging/man/kavelmund-list.1";
const std::string kHelpFile = KAV_SOURCE_DIR "/app/resources/Kavelmund.txt.in";
const std::string kWindowPage = KAV_SOURCE_DIR "/packaging/man/kavelmund.1";

TEST(ColumnDocs, ManPageColumnsSectionIsTheTable) {
  std::vector<std::string> expected;
  for (const ColumnPair& pair : column_pairs()) {
    // Each line is number, captions, and optionally the right pair, all joined by tabs, filling
    // the four columns of the tbl format "l l l l.".
    std::string line = std::to_string(column_number(pair.left)) + '\t' +
                       column_captions(pair.left, FolderNote::Full);
    if (pair.right)
      line += '\t' + std::to_string(column_number(*pair.right)) + '\t' +
              column_captions(*pair.right, FolderNote::Full);
    expected.push_back(line);
  }
  // The block runs from after the format line of the COLUMNS table up to ".TE".
  expect_lines(expected, lines_between(read_text(kListPage), ".SH COLUMNS\n.TS\nl l l l.\n", ".TE\n"),
               kListPage + ", section COLUMNS");
}

TEST(ColumnDocs, HelpFileColumnsListIsTheTable) {
  constexpr size_t kIndent = 15;
  constexpr size_t kLeftWidth = 35;
  std::vector<std::string> expected;
  for (const ColumnPair& pair : column_pairs()) {
    std::string line = std::string(kIndent, ' ') + column_legend(pair.left, FolderNote::Full);
    if (pair.right) {
      const std::string number = std::to_string(column_number(*pair.right));
      // resize pads (or cuts) the left part so that the right number ends at byte 52 whatever its
      // width. "9" starts at byte 51 and "12" at 50. A single space then separates the number from
      // the captions.
      line.resize(kIndent + kLeftWidth + 2 - number.size(), ' ');
      line += number + ' ' + column_captions(*pair.right, FolderNote::Full);
    }
    expected.push_back(line);
  }
  // The box runs from after "e.g. 1,2,3:" up to the line starting with the indented "0 writes".
  expect_lines(expected, lines_between(read_text(kHelpFile), "e.g. 1,2,3:\n", "             0 writes"),
               kHelpFile + ", the Columns box");
}

// .BR key , for each but the last, which is .B key; with `last_joined`
// "and" on a line of its own before the last.
std::vector<std::string> roff_list(const std::vector<std::string_view>& keys, bool last_joined) {
  // For keys a, b and c with last_joined, this gives ".BR a ,", ".B b", "and", ".B c"; without it,
  // ".BR a ,", ".BR b ,", ".B c". A single key gives only ".B a", and no keys give no lines.
  std::vector<std::string> lines;
  for (size_t i = 0; i < keys.size(); ++i) {
    const bool last = i + 1 == keys.size();
    const bool before_last = i + 2 == keys.size();
    if (last) {
      if (last_joined && keys.size() > 1) lines.push_back("and");
      lines.push_back(".B " + std::string(keys[i]));
    } else if (before_last && last_joined) {
      lines.push_back(".B " + std::string(keys[i]));
    } else {
      lines.push_back(".BR " + std::string(keys[i]) + " ,");
    }
  }
  return lines;
}

TEST(ColumnDocs, ManPageRecordKeysAreTheTable) {
  std::vector<std::string_view> keys;
  std::vector<std::string_view> folder_keys;
  std::string numbers;
  std::vector<int> changing;
  for (const ColumnInfo& info : kColumns) {
    keys.push_back(info.file.key);
    // A column with the same key in both modes is named only once, in the file-mode list.
    if (info.folder.key == info.file.key) continue;
    folder_keys.push_back(info.folder.key);
    changing.push_back(column_number(info.column));
  }
  for (size_t i = 0; i < changing.size(); ++i) {
    // The numbers are joined as prose: {1, 8, 14} gives "1, 8 and 14", two give "1 and 8", and one
    // is just the number.
    if (i > 0) numbers += i + 1 == changing.size() ? " and " : ", ";
    numbers += std::to_string(changing[i]);
  }
  std::vector<std::string> expected = roff_list(keys, false);
  expected.push_back("(in folder mode");
  for (const std::string& line : roff_list(folder_keys, true)) expected.push_back(line);
  expected.push_back("for columns " + numbers);
  expect_lines(expected, lines_between(read_text(kListPage), "under the keys\n", ");", ".B jsonl\n"),
               kListPage + ", the record keys of jsonl");
}

TEST(ColumnDocs, ManPageSortNamesTheFirstAndLastColumn) {
  const Column first = kAllColumns.front();
  const Column last = kAllColumns.back();
  const std::string range = "(" + std::to_string(column_number(first)) + ' ' +
                            std::string(column_caption(first, false)) + " ... " +
                            std::to_string(column_number(last)) + ' ' +
                            std::string(column_caption(last, false)) + "; see COLUMNS)";
  // The range may stand anywhere in the page, but only as this exact text.
  EXPECT_NE(read_text(kListPage).find(range), std::string::npos) << kListPage << " lacks " << range;
}

// Where the texts name the highest column number.
TEST(ColumnDocs, TextsNameTheLastColumnNumber) {
  const std::string last = std::to_string(kColumnCount);
  const struct {
    std::string file;
    std::string words;
  } places[] = {
      {kWindowPage, "(1 to " + last + ", 0 for an empty field)"},
      {kHelpFile, "numbers above " + last + " are skipped"},
  };
  // Each sentence must appear word for word with the current column count.
  for (const auto& place : places)
    EXPECT_NE(read_text(place.file).find(place.words), std::string::npos)
        << place.file << " lacks \"" << place.words << '"';
}

// A record names each column once in either mode.
TEST(ColumnTable, RecordKeysAreDistinctInEachMode) {
  for (const bool folder_mode : {false, true}) {
    // Every ordered pair is compared, so one clash is reported twice, once from each side, in the
    // mode where it occurs.
    for (const ColumnInfo& a : kColumns) {
      for (const ColumnInfo& b : kColumns) {
        if (a.column == b.column) continue;
        EXPECT_NE(column_face(a.column, folder_mode).key, column_face(b.column, folder_mode).key)
            << "columns " << column_number(a.column) << " and " << column_number(b.column)
            << (folder_mode ? " in folder mode" : " in file mode");
      }
    }
  }
}

}  // namespace
}  // namespace kav
