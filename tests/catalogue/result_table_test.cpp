#include "catalogue/result_table.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/empty_row.h"

namespace kav {
namespace {

// A table whose row i has cell c "r<i>c<c>".
ResultTable table_of(int rows) {
  ResultTable t;
  for (int i = 0; i < rows; ++i) {
    std::array<std::string, kColumnCount> texts;
    std::array<std::string_view, kColumnCount> cells;
    for (int c = 0; c < kColumnCount; ++c) {
      texts[c] = "r" + std::to_string(i) + "c" + std::to_string(c);
      cells[c] = texts[c];
    }
    t.add_row(cells);
  }
  return t;
}

// Rows from, from + step, ... below end.
std::vector<int> every(int from, int step, int end) {
  std::vector<int> rows;
  for (int i = from; i < end; i += step) rows.push_back(i);
  return rows;
}

// Which row of table_of each row was, read from its first cell.
std::vector<uint32_t> numbers(const ResultTable& t) {
  std::vector<uint32_t> out;
  for (int i = 0; i < t.row_count(); ++i) out.push_back(static_cast<uint32_t>(std::stoul(std::string(t.cell(i, Column::FileName).substr(1)))));
  return out;
}

TEST(ResultTable, CaptionsFollowTheMode) {
  WidthList widths = kDefaultWidths;
  widths[7] = 333;
  ResultTable t(widths);
  const auto captions = [&] {
    return std::string(t.caption(Column::FileName)) + "," + std::string(t.caption(Column::Title)) + "," +
           std::string(t.caption(Column::Path));
  };
  EXPECT_EQ(captions(), "File Name,Title,Path");
  EXPECT_EQ(t.alignment(Column::Title), Alignment::Left);
  t.set_folder_mode(true);
  EXPECT_EQ(captions(), "Path,Files,MBytes");
  EXPECT_EQ(t.alignment(Column::FileName), Alignment::Left);
  EXPECT_EQ(t.alignment(Column::Title), Alignment::Right);
  EXPECT_EQ(t.alignment(Column::Path), Alignment::Right);
  EXPECT_EQ(t.caption(Column::Genre), "Genre");
  t.set_folder_mode(false);
  EXPECT_EQ(captions(), "File Name,Title,Path");
  EXPECT_EQ(t.alignment(Column::Path), Alignment::Left);
  EXPECT_EQ(t.alignment(Column::Bytes), Alignment::Right);
  EXPECT_EQ(t.width(Column::Title), 333);
  EXPECT_EQ(t.width(Column::Label), 80);
}

TEST(ResultTable, CellsOfEveryLength) {
  ResultTable t;
  const int row = test::add_empty_row(t);
  for (Column c : kAllColumns) EXPECT_EQ(t.cell(row, c), "");
  // One cell per length class of the block's length table.
  const std::string mid(300, 'm'), big(70000, 'b');
  t.set_cell(row, Column::MpegLayer, "short");
  t.set_cell(row, Column::Title, mid);
  EXPECT_EQ(t.cell(row, Column::MpegLayer), "short");
  EXPECT_EQ(t.cell(row, Column::Title), mid);
  t.set_cell(row, Column::Label, big);
  EXPECT_EQ(t.cell(row, Column::Label), big);
  EXPECT_EQ(t.cell(row, Column::Title), mid);
  t.set_cell(row, Column::Label, "");
  EXPECT_EQ(t.cell(row, Column::Label), "");
  EXPECT_EQ(t.cell(row, Column::MpegLayer), "short");
  // A cell copied from the table itself.
  t.set_cell(row, Column::FileName, t.cell(row, Column::Title));
  EXPECT_EQ(t.cell(row, Column::FileName), mid);
  // A row out of range reads empty and is not written.
  t.set_cell(5, Column::FileName, "x");
  EXPECT_EQ(t.cell(5, Column::FileName), "");
  EXPECT_EQ(t.cell(-1, Column::FileName), "");
  EXPECT_EQ(t.row_count(), 1);
}

TEST(ResultTable, RemovingRows) {
  ResultTable t = table_of(6);
  const std::vector<int> some = {1, 2, 4};
  t.remove_rows(some);
  EXPECT_EQ(numbers(t), (std::vector<uint32_t>{0, 3, 5}));
  EXPECT_EQ(t.cell(1, Column::Album), "r3c9");
  // Rows not in ascending order, repeated or outside the table are passed over.
  const std::vector<int> odd = {-1, 0, 0, 2, 1, 3, 99};
  t.remove_rows(odd);
  EXPECT_EQ(numbers(t), (std::vector<uint32_t>{3}));
  t.remove_rows({});
  EXPECT_EQ(numbers(t), (std::vector<uint32_t>{3}));
  t.remove_all();
  EXPECT_EQ(t.row_count(), 0);
  EXPECT_EQ(test::add_empty_row(t), 0);
}

TEST(ResultTable, ReorderMovesRowsWithTheirCells) {
  ResultTable t = table_of(4);
  const std::vector<int> order = {3, 0, 2, 1};
  t.reorder(order);
  EXPECT_EQ(numbers(t), (std::vector<uint32_t>{3, 0, 2, 1}));
  EXPECT_EQ(t.cell(0, Column::Label), "r3c14");
  // Anything but a permutation leaves the order as it was.
  for (const std::vector<int>& bad : {std::vector<int>{0, 0, 1, 2}, std::vector<int>{0, 1, 2},
                                      std::vector<int>{0, 1, 2, 4}, std::vector<int>{-1, 0, 1, 2}}) {
    t.reorder(bad);
    EXPECT_EQ(numbers(t), (std::vector<uint32_t>{3, 0, 2, 1}));
  }
}

// The Group cell is kept beside the row's other texts: it must move with
// its row, outlive edits of the other cells and compaction, and go with a
// removed row.
TEST(ResultTable, TheGroupCellMovesWithItsRow) {
  ResultTable t = table_of(4);
  EXPECT_EQ(t.cell(2, Column::Group), "r2c" + std::to_string(index_of(Column::Group)));
  t.set_cell(0, Column::Group, "1 (2)");
  t.set_cell(3, Column::Group, "1 (2)");
  t.set_cell(1, Column::Group, "");
  t.set_report(3, std::make_shared<const CheckReport>());
  const std::vector<int> order = {3, 2, 1, 0};
  t.reorder(order);
  for (int i = 0; i < 3000; ++i) t.set_cell(i % 4, Column::Title, std::string(i % 50, 'x'));  // compactions
  EXPECT_EQ(t.cell(0, Column::Group), "1 (2)");
  EXPECT_TRUE(t.report(0));
  EXPECT_EQ(t.cell(2, Column::Group), "");
  EXPECT_EQ(t.cell(3, Column::Group), "1 (2)");
  EXPECT_EQ(t.cell(3, Column::Album), "r0c9");
  const std::vector<int> first = {0};
  t.remove_rows(first);
  EXPECT_EQ(numbers(t), (std::vector<uint32_t>{2, 1, 0}));
  EXPECT_EQ(t.cell(2, Column::Group), "1 (2)");
  EXPECT_FALSE(t.has_reports());
}

// Many edits and removals make garbage; compaction must keep every live
// cell and bound the arena.
TEST(ResultTable, ArenaStaysBoundedUnderEdits) {
  ResultTable t = table_of(2000);
  const std::string filler(200, 'f');
  for (int round = 0; round < 20; ++round)
    for (int i = 0; i < t.row_count(); ++i) t.set_cell(i, Column::Comment, filler + std::to_string(round));
  EXPECT_LT(t.text_capacity(), 3u * 2000u * (filler.size() + 200u));
  t.remove_rows(every(0, 2, t.row_count()));
  ASSERT_EQ(t.row_count(), 1000);
  for (int i = 0; i < t.row_count(); ++i) {
    const int old = 2 * i + 1;
    ASSERT_EQ(t.cell(i, Column::FileName), "r" + std::to_string(old) + "c0");
    ASSERT_EQ(t.cell(i, Column::Comment), filler + "19");
  }
}

// Rows of one folder repeat texts (folder, label, album); the table keeps a
// repeat once. Every length must read back as written, the ones next to the
// limits of the length widths included, through edits, removal, reordering,
// compaction and a new search.
TEST(ResultTable, RepeatedTextsReadBackAtEveryLength) {
  const size_t lengths[] = {0, 4, 5, 200, 254, 255, 256, 65534, 65535, 65536};
  ResultTable t;
  std::vector<std::array<std::string, kColumnCount>> expected;
  // Each row's first cell is its own and is never edited: the row's key in
  // expected.
  std::map<std::string, size_t, std::less<>> row_of;
  const auto add = [&](const std::array<std::string, kColumnCount>& texts) {
    std::array<std::string_view, kColumnCount> cells;
    for (int c = 0; c < kColumnCount; ++c) cells[c] = texts[c];
    t.add_row(cells);
    row_of[texts[0]] = expected.size();
    expected.push_back(texts);
  };
  const auto expected_of = [&](int row) -> std::array<std::string, kColumnCount>& {
    return expected[row_of.find(t.cell(row, Column::FileName))->second];
  };
  for (size_t length : lengths) {
    std::array<std::string, kColumnCount> texts;
    for (int c = 0; c < kColumnCount; ++c) texts[c] = std::string(length, char('a' + c));
    for (int copy = 0; copy < 3; ++copy) {
      texts[0] = "file " + std::to_string(length) + "/" + std::to_string(copy);
      add(texts);
    }
  }
  const auto check = [&](const char* when) {
    for (int i = 0; i < t.row_count(); ++i)
      for (Column c : kAllColumns)
        ASSERT_EQ(t.cell(i, c), expected_of(i)[static_cast<size_t>(index_of(c))])
            << when << " row " << i << " col " << index_of(c);
  };
  ASSERT_EQ(t.row_count(), 30);
  check("filled");

  // A cell set to the text the row before holds, and back.
  t.set_cell(4, Column::Album, t.cell(3, Column::Album));
  expected[4][9] = expected[3][9];
  t.set_cell(5, Column::Album, "own text");
  expected[5][9] = "own text";
  check("edited");
  std::vector<int> order(static_cast<size_t>(t.row_count()));
  std::iota(order.rbegin(), order.rend(), 0);
  t.reorder(order);
  check("reversed");
  t.remove_rows(every(0, 3, t.row_count()));
  t.remove_rows(every(0, 2, t.row_count()));
  // Enough edits to compact the arena more than once.
  ASSERT_GT(t.row_count(), 0);
  for (int round = 0; round < 40; ++round) {
    const int row = round % t.row_count();
    const std::string text = std::string(100000, 'z') + std::to_string(round);
    t.set_cell(row, Column::Comment, text);
    expected_of(row)[11] = text;
  }
  check("compacted");

  t.remove_all();
  expected.clear();
  row_of.clear();
  std::array<std::string, kColumnCount> texts;
  texts.fill("after a new search");
  add(texts);
  add(texts);
  ASSERT_EQ(t.row_count(), 2);
  check("new search");
}

// A thousand rows of one folder hold its long texts about once.
TEST(ResultTable, RepeatsCostLittle) {
  ResultTable t;
  std::array<std::string, kColumnCount> texts;
  texts.fill(std::string(200, 'r'));
  for (int i = 0; i < 1000; ++i) {
    texts[0] = "track " + std::to_string(i);
    std::array<std::string_view, kColumnCount> cells;
    for (int c = 0; c < kColumnCount; ++c) cells[c] = texts[c];
    t.add_row(cells);
  }
  EXPECT_EQ(t.cell(999, Column::Label), texts[14]);
  EXPECT_LT(t.text_capacity(), 1000u * 14u * 200u / 4u);
}

}  // namespace
}  // namespace kav
