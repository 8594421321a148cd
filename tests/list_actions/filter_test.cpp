#include "list_actions/filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "catalogue/cell_formats.h"
#include "list_actions/row_totals.h"
#include "platform/qt_library.h"
#include "table_rows.h"

namespace kav {
namespace {

struct ContainsCase {
  const char* name;
  const char* text;
  const char* needle;
  bool expected;
};

class ContainsTest : public testing::TestWithParam<ContainsCase> {};

TEST_P(ContainsTest, AsTheWindowShowsTheText) {
  const ContainsCase& c = GetParam();
  EXPECT_EQ(contains_ignoring_case(c.text, c.needle), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ContainsTest,
    testing::Values(
        ContainsCase{"ascii_any_case", "Red Sun", "rED s", true},
        ContainsCase{"at_the_end", "Blue Moon", "MOON", true},
        ContainsCase{"longer_than_text", "Moo", "Moon", false},
        ContainsCase{"overlapping_start", "aaab", "aab", true},
        ContainsCase{"empty_needle", "x", "", true},
        ContainsCase{"non_ascii_letters", "\xc3\xbc" "ber alles", "\xc3\x9c" "BER", true},
        // A sign that folds to an ASCII letter: the ASCII needle still finds it.
        ContainsCase{"kelvin_sign", "5 \xe2\x84\xaa" "elvin", "kelvin", true},
        // A byte that is not UTF-8 shows as U+FFFD, and is found as that.
        ContainsCase{"bad_byte_as_shown", "caf\xe9.mp3", "caf\xef\xbf\xbd", true},
        ContainsCase{"bad_byte_is_no_e", "caf\xe9.mp3", "cafe", false},
        // Texts of sixteen bytes and more are looked through sixteen at a time.
        ContainsCase{"long_at_the_end", "The Quiet Lonelys - Cedar Wave (Live)", "(LIVE)", true},
        ContainsCase{"long_across_sixteen", "xxxxxxxxxxxxxxWinter", "winter", true},
        ContainsCase{"long_no_room_at_the_end", "xxxxxxxxxxxxxxxxxxxxwi", "win", false},
        ContainsCase{"long_sign_past_sixteen", "0123456789abcdef 5 \xe2\x84\xaa" "elvin, cold and more", "kelvin", true},
        ContainsCase{"long_found_before_a_sign", "Winter in Malm\xc3\xb6", "WINTER", true},
        ContainsCase{"long_sign_no_match", "abcdefghijklmnopqrstuvwx \xc3\xbc", "zz", false},
        // Bytes past ASCII never match an ASCII needle, wherever they are.
        ContainsCase{"after_letters_past_ascii", "Sm\xc3\xb6rg\xc3\xa5s Winter", "winter", true},
        ContainsCase{"across_a_letter_past_ascii", "wi\xc3\xb6nter", "winter", false},
        ContainsCase{"after_a_broken_byte", "\xc3winter", "WINTER", true},
        ContainsCase{"a_dash_is_no_kelvin", "Song \xe2\x80\x93 x", "k", false},
        ContainsCase{"long_s_folds_to_s", "Mi\xc5\xbfsa", "MISSA", true},
        // Bit 5 set makes "@" look like "`": only a candidate, turned down.
        ContainsCase{"long_folded_sign_is_no_match", "@@@@@@@@@@@@@@@@@@@@", "`", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts of ASCII letters mixed with letters past ASCII, pieces of broken
// UTF-8 and the signs that fold to ASCII: an ASCII needle is found in
// their bytes exactly where Qt finds it in the texts as shown.
TEST(ContainsIgnoringCase, AsQtFindsItInTheShownText) {
  const char* const pieces[] = {"a", "b", "K", "s", "S", "k", "\xc3\xb6", "\xc3", "\xe2\x84\xaa", "\xe2\x80\x93",
                                "\xc5\xbf", "\xc5", "\xbf", "\xff", "\xf0\x9f\x8e\xb5", "\xed\xa0\x80", " "};
  const char* const needles[] = {"a", "k", "s", "ks", "Ab", "sk", "kSa", "b a"};
  std::mt19937 rng(7);
  for (int i = 0; i < 50000; ++i) {
    std::string text;
    const int count = static_cast<int>(rng() % 24);
    for (int k = 0; k < count; ++k) text += pieces[rng() % std::size(pieces)];
    const char* needle = needles[rng() % std::size(needles)];
    ASSERT_EQ(contains_ignoring_case(text, needle), CaseBlindNeedle(needle).in(text)) << text << " / " << needle;
  }
}

Catalogue songs() {
  Catalogue c = test::catalogue(false);
  const std::pair<const char*, const char*> rows[] = {
      {"red.mp3", "Red Sun"}, {"blue.mp3", "Blue Moon"}, {"rain.mp3", "red rain"}, {"x.mp3", "Green"}};
  for (const auto& [name, title] : rows)
    test::add_row(c, {{Column::FileName, name}, {Column::Title, title}, {Column::Bytes, "1.000"},
                      {Column::Duration, "1m00s"}});
  return c;
}

TEST(MatchingRows, AnyColumnOrTheChosenOneAndAmongTheRowsGiven) {
  const Catalogue c = songs();
  EXPECT_EQ(matching_rows(c.table, {"RED", std::nullopt}), (std::vector<int>{0, 2}));
  EXPECT_EQ(matching_rows(c.table, {"red", Column::FileName}), (std::vector<int>{0}));
  EXPECT_EQ(matching_rows(c.table, {"", Column::FileName}), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(matching_rows(c.table, {"zzz", std::nullopt}), std::vector<int>{});
  // Among given rows: those rows only, in their order.
  const std::vector<int> among = {1, 2, 3};
  EXPECT_EQ(matching_rows(c.table, {"re", std::nullopt}, among), (std::vector<int>{2, 3}));
}

// The filter looks through a row's own texts as one run of bytes: what it
// finds must lie inside one cell, before any byte past ASCII, and a run
// shorter than sixteen bytes is read as far as its own end.
TEST(MatchingRows, AMatchLiesInsideOneCellOfTheRow) {
  struct Row {
    const char* name;
    std::initializer_list<std::pair<Column, const char*>> cells;
    const char* needle;
    bool kept;
  };
  const Row rows[] = {
      {"across_two_cells", {{Column::FileName, "a win"}, {Column::Bytes, "ter"}}, "winter", false},
      {"short_run_at_its_end", {{Column::Label, "winter"}}, "winter", true},
      {"short_run_one_short", {{Column::Label, "winte"}}, "winter", false},
      {"long_run_past_sixteen", {{Column::FileName, "0123456789abcdef-0123"}, {Column::Title, "xx Winter"}},
       "WINTER", true},
      {"long_run_across_cells", {{Column::Title, "0123456789abcdefWIN"}, {Column::Artist, "TER and more"}},
       "winter", false},
      {"after_a_sign", {{Column::Title, "Malm\xc3\xb6 winter"}}, "winter", true},
      {"sign_folding_to_ascii", {{Column::Title, "5 \xe2\x84\xaa" "elvin"}}, "kelvin", true},
      {"needle_past_ascii", {{Column::FileName, "x.mp3"}, {Column::Title, "Malm\xc3\xb6"}}, "MALM\xc3\x96", true},
      // The same folder as the row before: kept once, as a shared text.
      {"shared_path_first", {{Column::Path, "/music/Winter songs"}}, "winter", true},
      {"shared_path_again", {{Column::Path, "/music/Winter songs"}, {Column::Title, "x"}}, "winter", true},
      {"shared_path_no_match", {{Column::Path, "/music/Winter songs"}, {Column::Title, "x"}}, "summer", false},
      {"shared_path_own_cell_after", {{Column::Path, "/music/Winter songs"}, {Column::Label, "summer"}}, "summer",
       true},
  };
  Catalogue c = test::catalogue(false);
  std::array<std::string_view, kColumnCount> cells;
  for (const Row& row : rows) {
    cells.fill({});
    for (const auto& [column, text] : row.cells) cells[static_cast<size_t>(index_of(column))] = text;
    c.table.add_row(cells);
  }
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::vector<int> one = {static_cast<int>(i)};
    EXPECT_EQ(matching_rows(c.table, {rows[i].needle, std::nullopt}, one).size(), rows[i].kept ? 1u : 0u)
        << rows[i].name;
  }
}

// A table large enough to be looked through in parts, its rows shuffled so
// that their texts lie out of row order, with texts that repeat from row to
// row as a folder's do: the rows kept are those a cell by cell look keeps.
TEST(MatchingRows, ALargeShuffledTableAsCellByCell) {
  Catalogue c = test::catalogue(false);
  const char* const titles[] = {"Winter Song", "Cedar", "Wave of Winter", "Malm\xc3\xb6 Lights",
                                "5 \xe2\x84\xaa" "elvin", "Ocean"};
  std::array<std::string, kColumnCount> texts;
  std::array<std::string_view, kColumnCount> cells;
  constexpr int kRows = 150000;
  for (int row = 0; row < kRows; ++row) {
    texts[index_of(Column::FileName)] = std::string("track ").append(std::to_string(row)).append(".mp3");
    texts[index_of(Column::Path)] =
        std::string("artist ").append(std::to_string(row / 7)).append(row % 3 ? "/winter" : "/cedar");
    texts[index_of(Column::Title)] = titles[(row * 7) % 6];
    texts[index_of(Column::Album)] = row % 11 == 0 ? "Kelvin" : "Album of the folder";
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = texts[i];
    c.table.add_row(cells);
  }
  std::vector<int> order(kRows);
  for (int i = 0; i < kRows; ++i) order[static_cast<size_t>(i)] = static_cast<int>((int64_t{i} * 7919) % kRows);
  c.table.reorder(order);
  std::vector<int> among;
  for (int row = 0; row < kRows; row += 2) among.push_back(row);
  for (const RowFilter& filter : {RowFilter{"winter", std::nullopt}, RowFilter{"KELVIN", std::nullopt},
                                  RowFilter{"malm\xc3\x96", std::nullopt}, RowFilter{"winter", Column::Path},
                                  RowFilter{"zzz", std::nullopt}}) {
    std::vector<int> expected;
    std::vector<int> expected_among;
    for (int row = 0; row < kRows; ++row) {
      bool found = false;
      for (const Column column : kAllColumns) {
        if (filter.column && column != *filter.column) continue;
        found = found || contains_ignoring_case(c.table.cell(row, column), filter.text);
      }
      if (!found) continue;
      expected.push_back(row);
      if (row % 2 == 0) expected_among.push_back(row);
    }
    EXPECT_EQ(matching_rows(c.table, filter), expected) << filter.text;
    EXPECT_EQ(matching_rows(c.table, filter, among), expected_among) << filter.text;
  }
}

// Past 131 072 rows the totals are summed in parts, in the order
// the texts lie in memory: the same sums as a row at a time, and rows out
// of order passed over as before.
TEST(TotalsOfRows, ALargeShuffledTableAsRowByRow) {
  Catalogue c = test::catalogue(false);
  std::array<std::string, kColumnCount> texts;
  std::array<std::string_view, kColumnCount> cells;
  constexpr int kRows = 200000;
  for (int row = 0; row < kRows; ++row) {
    texts[index_of(Column::FileName)] = std::to_string(row) + ".mp3";
    texts[index_of(Column::Bytes)] = std::to_string(row % 997 + 1) + ".000";
    char duration[16];
    std::snprintf(duration, sizeof duration, "%dm%02ds", row % 7, row % 60);
    texts[index_of(Column::Duration)] = duration;
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = texts[i];
    c.table.add_row(cells);
  }
  std::vector<int> order(kRows);
  for (int i = 0; i < kRows; ++i) order[static_cast<size_t>(i)] = static_cast<int>((int64_t{i} * 7919) % kRows);
  c.table.reorder(order);
  std::vector<int> rows;
  for (int row = 0; row < kRows; ++row)
    if (row % 5 != 0) rows.push_back(row);
  rows.insert(rows.begin() + 1000, 3);  // out of order: passed over
  Totals by_row;
  for (size_t from = 0; from < rows.size(); from += 1000) {
    // Small spans are summed a row at a time; each starts past the last.
    std::vector<int> span(rows.begin() + static_cast<std::ptrdiff_t>(from),
                          rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), from + 1000)));
    if (from == 1000) span.erase(span.begin());  // the out of order row, alone at its start
    add_share(by_row, totals_of_rows(c, span));
  }
  const Totals whole = totals_of_rows(c, rows);
  EXPECT_EQ(whole.files, by_row.files);
  EXPECT_EQ(whole.files, static_cast<uint64_t>(rows.size() - 1));
  EXPECT_EQ(whole.bytes, by_row.bytes);
  EXPECT_EQ(whole.seconds, by_row.seconds);
}

// The shown rows' totals, kept as every row's less the hidden ones, follow
// each change of the table: a cell rewritten, a check set, rows removed, a
// new table in the same place.
TEST(ShownTotals, FollowTheTableAsSummedAgain) {
  Catalogue c = test::catalogue(false);
  for (int row = 0; row < 40; ++row)
    test::add_row(c, {{Column::Bytes, std::to_string(row + 1) + ".000"}, {Column::Duration, "1m00s"}});
  std::vector<int> most;  // more than half: summed as every row less the rest
  for (int row = 0; row < 40; ++row)
    if (row % 4 != 0) most.push_back(row);
  std::vector<int> every(40);
  for (int row = 0; row < 40; ++row) every[static_cast<size_t>(row)] = row;
  ShownTotals shown;
  const auto same = [&](const char* step) {
    for (const std::vector<int>* rows : {&most, &every}) {
      const Totals kept = shown.of(c, *rows);
      const Totals summed = totals_of_rows(c, *rows);
      EXPECT_EQ(kept.files, summed.files) << step;
      EXPECT_EQ(kept.bytes, summed.bytes) << step;
      EXPECT_EQ(kept.seconds, summed.seconds) << step;
      EXPECT_EQ(kept.checked, summed.checked) << step;
    }
  };
  same("first");
  c.table.set_cell(5, Column::Bytes, "9.999.000");
  same("cell rewritten");
  c.table.set_report(6, std::make_shared<CheckReport>());
  same("check set");
  c.table.remove_rows(std::vector<int>{1, 2});
  most.pop_back();
  most.pop_back();
  every.resize(38);
  same("rows removed");
  Catalogue other = test::catalogue(false);
  for (int row = 0; row < 40; ++row) test::add_row(other, {{Column::Bytes, "1.000"}, {Column::Duration, "2m00s"}});
  c = std::move(other);
  every.push_back(38);
  every.push_back(39);
  same("another table");
}

TEST(CatalogueOfRows, KeepsTheRowsTheirOrderTheModeAndTheirTotals) {
  Catalogue c = songs();
  c.scan.label = "DISC";
  const std::vector<int> rows = {1, 3};
  const Catalogue part = catalogue_of_rows(c, rows);
  ASSERT_EQ(part.table.row_count(), 2);
  EXPECT_EQ(part.table.cell(0, Column::FileName), "blue.mp3");
  EXPECT_EQ(part.table.cell(1, Column::Title), "Green");
  EXPECT_EQ(part.scan.label, "DISC");
  EXPECT_EQ(part.totals.files, 2u);
  EXPECT_EQ(part.totals.bytes, 2000u);
  EXPECT_EQ(part.totals.seconds, 120u);

  Catalogue folders = test::catalogue(true);
  test::add_row(folders, {{Column::FileName, "/a"}, {Column::Title, "12"}, {Column::Bytes, "5"}});
  test::add_row(folders, {{Column::FileName, "/b"}, {Column::Title, "3"}, {Column::Bytes, "7"}});
  const Totals both = totals_of_rows(folders, std::vector<int>{0, 1});
  EXPECT_EQ(both.folders, 2u);
  EXPECT_EQ(both.files, 15u);
  EXPECT_EQ(both.bytes, 12u);
  EXPECT_EQ(catalogue_of_rows(folders, std::vector<int>{1}).table.caption(Column::Title), "Files");
}

}  // namespace
}  // namespace kav
