/*
 * Exercises remove_rows and restore_rows on catalogues shaped like the result of a search,
 * checking which rows go, how the totals fall, that sums beyond 64 bits stay exact, that totals
 * stop at zero, and that undo puts rows and totals back. The listed helper writes the byte and
 * duration cells with the same cell formats the display uses and adds each row into the totals, so
 * before any removal the totals equal the sum of the rows under whatever options are chosen. The
 * status line is used as a compact check of all totals at once.
 */
#include "list_actions/remove.h"

#include <gtest/gtest.h>

#include "catalogue/cell_formats.h"
#include "catalogue/scan.h"
#include "list_actions/row_totals.h"
#include "list_actions/sort.h"
#include "table_rows.h"
#include "tests/support/display_formats.h"

namespace kav {
namespace {

// One row's values; files goes into the Title cell and counts only in folder mode, where a row is
// a folder of that many files.
struct Item {
  uint64_t files;  // folder mode only
  ByteCount bytes;
  uint64_t seconds;
};

// Rows as a search would leave them: cells written by the cell formats, the
// totals the sum of the rows.
Catalogue listed(bool folder_mode, const std::vector<Item>& items, DisplayOptions options = {}) {
  // Names come out as name0, name1 and so on from the row count before each add; in file mode each
  // row adds one file and no folder, in folder mode one folder and item.files files.
  Catalogue c = test::catalogue(folder_mode, options);
  for (const Item& item : items) {
    const int i = test::add_row(c, {{Column::FileName, "name" + std::to_string(c.table.row_count())},
                                    {Column::Bytes, bytes_text(item.bytes, options)},
                                    {Column::Duration, duration_text(item.seconds, options)}});
    if (folder_mode) c.table.set_cell(i, Column::Title, std::to_string(item.files));
    c.totals.files += folder_mode ? item.files : 1;
    c.totals.folders += folder_mode ? 1 : 0;
    c.totals.bytes += item.bytes;
    c.totals.seconds += item.seconds;
  }
  return c;
}

// The indices 0 to row_count - 1 in ascending order.
std::vector<int> all_rows(const Catalogue& c) {
  std::vector<int> rows;
  for (int i = 0; i < c.table.row_count(); ++i) rows.push_back(i);
  return rows;
}

TEST(Remove, EveryRowOfASearchLeavesZeroTotalsUnderEveryOption) {
  // The items include a byte count past 32 bits, 999 just below a digit group, and an all-zero
  // row.
  const std::vector<Item> items = {{0, 5000000000ull, 3725}, {0, 1000000000, 59}, {0, 999, 3600},
                                   {0, 0, 0},                {0, 1500000, 185}};
  for (DurationFormat duration : test::kDurationFormats)
    for (BytesFormat bytes : test::kBytesFormats) {
      const DisplayOptions o{.duration = duration, .bytes = bytes};
      Catalogue c = listed(false, items, o);
      remove_rows(c, all_rows(c));
      EXPECT_EQ(c.table.row_count(), 0);
      EXPECT_EQ(c.totals.files, 0u);
      EXPECT_EQ(c.totals.bytes, 0u) << static_cast<int>(duration) << "/" << static_cast<int>(bytes);
      EXPECT_EQ(c.totals.seconds, 0u) << static_cast<int>(duration) << "/" << static_cast<int>(bytes);
      // After every row is gone the status line must match a fresh empty catalogue's under the
      // same options, so no remainder is left in any total.
      EXPECT_EQ(status_line(c), status_line(test::catalogue(false, o)));
    }
}

TEST(Remove, FolderRowTakesItsShare) {
  // Removing row 1 (12 files, 5000000000 bytes, 7200 s) leaves 3 + 1 = 4 files, 3000 + 10 = 3010
  // bytes, 300 + 1 = 301 seconds and two folders, with the remaining rows in their old order.
  Catalogue c = listed(true, {{3, 3000, 300}, {12, 5000000000ull, 7200}, {1, 10, 1}});
  remove_rows(c, std::vector<int>{1});
  EXPECT_EQ(c.table.row_count(), 2);
  EXPECT_EQ(c.totals.folders, 2u);
  EXPECT_EQ(c.totals.files, 4u);
  EXPECT_EQ(c.totals.bytes, 3010u);
  EXPECT_EQ(c.totals.seconds, 301u);
  EXPECT_EQ(c.table.cell(0, Column::FileName), "name0");
  EXPECT_EQ(c.table.cell(1, Column::FileName), "name2");
}

TEST(Remove, TotalsDoNotDependOnTheOrderOfRows) {
  const std::vector<Item> items = {{0, 1000, 60}, {0, 999, 3599}, {0, 1234567, 3600}, {0, 10, 1}, {0, 77, 77}};
  Catalogue plain = listed(false, items);
  Catalogue sorted = listed(false, items);
  SortState state;
  // Sorting by the Bytes column moves the rows, so the same indices point at different items in
  // the two catalogues.
  on_header_click(sorted, state, Column::Bytes);
  for (Catalogue* c : {&plain, &sorted}) {
    std::vector<int> even;  // the rows "name<i>" of even i (i < 10)
    // Picking rows by the digit in their name removes name0, name2 and name4 in both catalogues
    // wherever they sit, leaving name1 (999 bytes, 3599 s) and name3 (10 bytes, 1 s).
    for (int i = 0; i < c->table.row_count(); ++i)
      if ((c->table.cell(i, Column::FileName).back() - '0') % 2 == 0) even.push_back(i);
    remove_rows(*c, even);
  }
  EXPECT_EQ(plain.totals.files, 2u);
  EXPECT_EQ(plain.totals.bytes, 999u + 10u);
  EXPECT_EQ(plain.totals.seconds, 3599u + 1u);
  EXPECT_EQ(sorted.totals.files, plain.totals.files);
  EXPECT_EQ(sorted.totals.bytes, plain.totals.bytes);
  EXPECT_EQ(sorted.totals.seconds, plain.totals.seconds);
}

// Files of 8 EiB (sparse) add up past 2^64, and a folder's cell holds such a
// sum: the totals, a selection's sums and what a removal leaves stay exact.
TEST(Remove, SumsPast64BitsStayExact) {
  // 2^63 - 1 bytes; three such files come to 3 * (2^63 - 1), which is past 2^64, and the folder
  // case holds sums of such values in single cells.
  const ByteCount giant = (ByteCount{1} << 63) - 1;
  const struct {
    const char* name;
    bool folder_mode;
    std::vector<Item> items;
    const char* all;          // the status line of every row
    const char* first_taken;  // after the first row is removed
  } cases[] = {
      {"ThreeGiantFiles", false, {{0, giant, 1}, {0, giant, 2}, {0, giant, 3}},
       " 3 Mp3 files detected. Total: 27.670.116.110.564.327.421 bytes (26388279066623,99 Mb)  Duration: 0m06s",
       " 2 Mp3 files detected. Total: 18.446.744.073.709.551.614 bytes (17592186044415,99 Mb)  Duration: 0m05s"},
      {"FoldersOfGiants", true, {{3, 3 * giant, 6}, {2, 2 * giant + 5, 60}},
       " 2 folders with 5 Mp3 files. Total: 46.116.860.184.273.879.040 bytes (43980465111040,00 Mb)  Duration: 1m06s",
       " 1 folders with 2 Mp3 files. Total: 18.446.744.073.709.551.619 bytes (17592186044416,00 Mb)  Duration: 1m00s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Catalogue cat = listed(c.folder_mode, c.items);
    EXPECT_EQ(status_line(cat), c.all);
    // Summing every row through totals_of_rows must give the same status line as the stored
    // totals, so both paths read the wide cells alike.
    EXPECT_EQ(status_line(totals_of_rows(cat, all_rows(cat)), c.folder_mode, cat.options), c.all);
    const int first[] = {0};
    remove_rows(cat, first);
    EXPECT_EQ(status_line(cat), c.first_taken);
    remove_rows(cat, all_rows(cat));
    EXPECT_TRUE(cat.totals.bytes == 0);
  }
}

TEST(Remove, NoRowsChangeNothing) {
  Catalogue c = listed(false, {{0, 100, 10}, {0, 200, 20}});
  // An empty index list removes nothing and leaves the totals as they were.
  remove_rows(c, {});
  EXPECT_EQ(c.table.row_count(), 2);
  EXPECT_EQ(c.totals.files, 2u);
  EXPECT_EQ(c.totals.bytes, 300u);
}

// Cells worth more than the totals (hand-edited, or hostile) stop the totals
// at 0 instead of wrapping them to huge numbers.
TEST(Remove, TotalsStopAtZero) {
  Catalogue c = listed(true, {{2, 100, 10}});
  // With the totals cleared, a row whose cells read as large values (a 4000000000 file count,
  // 99h99m99s) would take the totals below zero if subtracted as is.
  c.totals = {};
  test::add_row(c, {{Column::Bytes, "-5"}, {Column::Duration, "99h99m99s"}, {Column::Title, "4000000000"}});
  remove_rows(c, all_rows(c));
  EXPECT_EQ(c.totals.files, 0u);
  EXPECT_EQ(c.totals.folders, 0u);
  EXPECT_EQ(c.totals.bytes, 0u);
  EXPECT_EQ(c.totals.seconds, 0u);
}


std::vector<std::string> names(const Catalogue& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.table.row_count(); ++i) out.emplace_back(c.table.cell(i, Column::FileName));
  return out;
}

// Undo: whichever rows went (first, last, runs, every one), they come back
// at their places with every cell, and the totals as they were.
TEST(Remove, RestorePutsRowsBackAtTheirPlaces) {
  // Removed index sets: the first row, the last, a run, every other row, all rows, and a single
  // middle row.
  const std::vector<std::vector<int>> cases = {{0}, {4}, {1, 2}, {0, 2, 4}, {0, 1, 2, 3, 4}, {3}};
  for (const bool folder_mode : {false, true}) {
    // A separate catalogue built from the same items serves as the reference, since c itself is
    // changed by the removal.
    const Catalogue before = listed(folder_mode, {{3, 5000000000ull, 3725}, {1, 10, 1}, {2, 999, 60},
                                                  {4, 0, 0}, {5, 1500000, 185}});
    for (const std::vector<int>& rows : cases) {
      Catalogue c = listed(folder_mode, {{3, 5000000000ull, 3725}, {1, 10, 1}, {2, 999, 60},
                                         {4, 0, 0}, {5, 1500000, 185}});
      const Removal removal = remove_rows(c, rows);
      // The Removal records the indices it was given.
      EXPECT_EQ(removal.rows, rows);
      ASSERT_TRUE(restore_rows(c, removal));
      ASSERT_EQ(c.table.row_count(), before.table.row_count());
      for (int i = 0; i < c.table.row_count(); ++i)
        for (const Column column : kAllColumns)
          EXPECT_EQ(c.table.cell(i, column), before.table.cell(i, column)) << i;
      EXPECT_EQ(status_line(c), status_line(before)) << rows.size();
    }
  }
}

// Totals that stopped at 0 come back as they were, not as 0 plus the share.
TEST(Remove, RestoreGivesTheTotalsBeforeExactly) {
  Catalogue c = listed(false, {{0, 100, 10}});
  test::add_row(c, {{Column::FileName, "odd"}, {Column::Bytes, "-5"}, {Column::Duration, "99h99m99s"}});
  // The real sum is 100 bytes plus whatever the odd row reads as, but the totals are set to 50, so
  // the removal clamps bytes to 0; restoring must give back 50, not 0 plus the removed share.
  c.totals.bytes = 50;
  const Totals before = c.totals;
  const Removal removal = remove_rows(c, std::vector<int>{0, 1});
  EXPECT_EQ(c.totals.bytes, 0u);
  ASSERT_TRUE(restore_rows(c, removal));
  EXPECT_EQ(c.totals.bytes, before.bytes);
  EXPECT_EQ(c.totals.seconds, before.seconds);
  EXPECT_EQ(names(c), (std::vector<std::string>{"name0", "odd"}));
}

// Nothing to put back, or places the table can no longer hold (it was
// emptied since): nothing changes.
TEST(Remove, RestoreRefusesWhatDoesNotFit) {
  Catalogue c = listed(false, {{0, 100, 10}, {0, 200, 20}, {0, 300, 30}});
  // Restoring an empty removal returns false and adds no rows.
  EXPECT_FALSE(restore_rows(c, remove_rows(c, {})));
  EXPECT_EQ(c.table.row_count(), 3);
  const Removal last = remove_rows(c, std::vector<int>{2});
  // Once the table is emptied, index 2 of the saved removal no longer fits, so restore must refuse
  // and leave both the table and the totals empty.
  c.table.remove_all();
  c.totals = {};
  EXPECT_FALSE(restore_rows(c, last));
  EXPECT_EQ(c.table.row_count(), 0);
  EXPECT_EQ(c.totals.bytes, 0u);
}

}  // namespace
}  // namespace kav
