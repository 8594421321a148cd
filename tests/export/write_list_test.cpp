/*
 * Checks the semicolon-style list writer against two sample catalogues, one in file mode and one
 * in folder mode. A table of cases pairs each set of list options with the exact text expected, so
 * every row, header and totals line is compared byte for byte, with CRLF line ends. Separate tests
 * cover totals beyond 64 bits, rows following the table's current order, the three answers of
 * check_list, a stream sink that fails, and a list of 20000 rows.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "export/export.h"
#include "tests/export/sample_catalogues.h"
#include "tests/support/empty_row.h"

namespace kav {
namespace {

// Builds the layout from the options and writes the whole list into one string, so each test
// compares a single value.
std::string list_of(const Catalogue& c, const ListOptions& o) {
  std::string out;
  write_list(c, make_layout(o), out);
  return out;
}

struct Case {
  const char* name;
  bool folder_mode;
  ListOptions options;
  std::string expected;
};

// Makes gtest print only the case's name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ListLines : public testing::TestWithParam<Case> {};

TEST_P(ListLines, AreWrittenAsChosen) {
  const Case& c = GetParam();
  const Catalogue catalogue = c.folder_mode ? folder_mode_catalogue() : file_mode_catalogue();
  EXPECT_EQ(list_of(catalogue, c.options), c.expected);
}

// Thirty fields of one text, as a line.
std::string thirty_of(const std::string& field) {
  std::string line;
  // Joins thirty copies with ";" between them and none before the first.
  for (int i = 0; i < 30; ++i) line += (i ? ";" : "") + field;
  return line + "\r\n";
}

// Gives 31 column numbers: thirty Bytes columns, then the file name. The expected text has only
// thirty Bytes fields, so the 31st number is dropped.
std::string thirty_bytes_then_name() {
  std::string s;
  for (int i = 0; i < 30; ++i) s += "2,";
  return s + "1";
}

// Going by the cases, the options are the column numbers, the separator, a header flag and a
// totals flag. Column 0 writes an empty field. Numbers may be split by commas or spaces. A
// separator longer than 15 bytes keeps only its first 15.
const Case kCases[] = {
    {"BlankEntryIsEmptyField", false, {"1,2,0,3", ";", false, false},
     "b.mp3;1.234;;3m05s\r\na.mp3;999;;0m59s\r\n"},
    {"NumberPastTheLastColumnTakesNoPlace", false, {"18,1", ";", false, false}, "b.mp3\r\na.mp3\r\n"},
    {"RepeatedColumns", false, {"3 1 3", ",", false, false},
     "3m05s,b.mp3,3m05s\r\n0m59s,a.mp3,0m59s\r\n"},
    {"EmptySeparatorRunsFieldsTogether", false, {"1,2", "", false, false},
     "b.mp31.234\r\na.mp3999\r\n"},
    {"LongSeparatorCut", false, {"1,2", "<--15-bytes--->tail", false, false},
     "b.mp3<--15-bytes--->1.234\r\na.mp3<--15-bytes--->999\r\n"},
    {"LastFieldBlank", false, {"1,0", ";", false, false}, "b.mp3;\r\na.mp3;\r\n"},
    {"FileModeHeaderAndTotals", false, {"1,2,3,8,14,15,0", "\t", true, true},
     "File Name\tBytes\tDuration\tTitle\tPath\tLabel\t\r\n"
     "b.mp3\t1.234\t3m05s\tTitel B\t/music/x\tCD1\t\r\n"
     "a.mp3\t999\t0m59s\t\t/music\tCD1\t\r\n"
     // No field holds the number of files in file mode.
     "\t2.233\t4m04s\t\t\tCD1\t\r\n"},
    {"FolderModeHeaderAndTotals", true, {"1,8,14,2,3,15,4", ";", true, true},
     "Path;Files;MBytes;Bytes;Duration;Label;MPEG Layer\r\n"
     "/music/x;2;2,00;2.097.152;1h00m00s;CD1;\r\n"
     "/music;1;1,00;1.048.576;2m05s;CD1;\r\n"
     ";3;3,00;3.145.728;1h02m05s;CD1;\r\n"},
    {"TotalsOnly", true, {"8", ";", false, true}, "2\r\n1\r\n3\r\n"},
    {"ThirtyOneNumbersGiveThirtyFields", false, {thirty_bytes_then_name(), ";", false, false},
     thirty_of("1.234") + thirty_of("999")},
};

INSTANTIATE_TEST_SUITE_P(Table, ListLines, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sparse files of 8 EiB add up past 2^64: the totals line says the exact sum.
TEST(WriteList, TotalsPast64BitsAreExact) {
  Catalogue c = folder_mode_catalogue();
  // 3 × (2^63 − 1) = 27 670 116 110 564 327 421, which is past 2^64, so ByteCount must hold more
  // than 64 bits. The MBytes field 26388279066623,99 shows that 26388279066623.99999… is cut to
  // two decimals, not rounded up.
  c.totals.bytes = 3 * ((ByteCount{1} << 63) - 1);
  EXPECT_EQ(list_of(c, {"8,14,2", ";", false, true}),
            "2;2,00;2.097.152\r\n1;1,00;1.048.576\r\n3;26388279066623,99;27.670.116.110.564.327.421\r\n");
}

TEST(WriteList, RowsInTheTablesCurrentOrder) {
  Catalogue c = file_mode_catalogue();
  const int order[] = {1, 0};
  // Swaps the two rows, so a.mp3 now comes first.
  c.table.reorder(order);
  EXPECT_EQ(list_of(c, {"1", ";", false, false}), "a.mp3\r\nb.mp3\r\n");
}

TEST(WriteList, NothingToWriteIsToldApart) {
  const ListLayout some = make_layout({"1", ";", true, true});
  // "a,b" holds no column number, so this layout has no entries.
  const ListLayout none = make_layout({"a,b", ";", true, true});
  EXPECT_EQ(check_list(file_mode_catalogue(), some), ListCheck::Ready);
  EXPECT_EQ(check_list(file_mode_catalogue(), none), ListCheck::NoEntries);
  EXPECT_EQ(check_list(Catalogue{}, some), ListCheck::EmptyTable);
}

TEST(WriteList, StreamGetsTheListAndItsFailureIsTold) {
  const Catalogue c = folder_mode_catalogue();
  const ListLayout layout = make_layout({"1,2,3", ";", true, true});
  std::ostringstream good;
  EXPECT_TRUE(write_list(c, layout, good));
  EXPECT_EQ(good.str(), kFolderModeList);
  std::ostringstream broken;
  // The stream is already failed before anything is written, so write_list must report false.
  broken.setstate(std::ios::badbit);
  EXPECT_FALSE(write_list(c, layout, broken));
}

// A list far larger than one buffer's worth comes out whole and in order.
TEST(WriteList, LargeListIsWhole) {
  Catalogue c;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string name = "file" + std::to_string(i) + ".mp3";
    c.table.set_cell(test::add_empty_row(c.table), Column::FileName, name);
    expected += name + "\r\n";
  }
  EXPECT_EQ(list_of(c, {"1", ";", false, false}), expected);
}

}  // namespace
}  // namespace kav
