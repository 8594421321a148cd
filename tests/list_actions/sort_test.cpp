#include "list_actions/sort.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "table_rows.h"

namespace kav {
namespace {

// Each row carries the position it was added at in the Label column, which
// no case sorts by.
constexpr Column kAddedAt = Column::Label;

std::vector<uint32_t> added_order(const Catalogue& cat) {
  std::vector<uint32_t> order;
  for (int i = 0; i < cat.table.row_count(); ++i)
    order.push_back(static_cast<uint32_t>(std::stoul(std::string(cat.table.cell(i, kAddedAt)))));
  return order;
}

// The collations the tests run under, named rather than taken from the
// machine's LANG: C, and a real language's. A machine whose collation for
// that language is missing (no ICU data, no such locale) orders like C.
bool collation_present(const char* locale) {
  if (std::string(locale) == "C") return true;
  QCollator collator{QLocale(QString::fromLatin1(locale))};
  return collator.compare(QStringLiteral("a"), QStringLiteral("B")) < 0;
}

class InLocale {
 public:
  explicit InLocale(const char* locale) { QLocale::setDefault(QLocale(QString::fromLatin1(locale))); }
  ~InLocale() { QLocale::setDefault(QLocale::system()); }
};

constexpr const char* kLocales[] = {"C", "en_US"};

struct SortCase {
  const char* name;
  bool folder_mode;
  std::map<Column, std::vector<std::string>> columns;  // column -> text of each row
  std::vector<Column> clicks;
  std::vector<uint32_t> expected;  // the rows, by the position they were added at, after the clicks
};
// Failures and test lists name the case, not its bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

const SortCase kSortCases[] = {
    {"BytesAligned", false, {{Column::Bytes, {"1.000", "999", "10", "1.000.000", "5.000.000.000"}}}, {Column::Bytes}, {2, 1, 0, 3, 4}},
    {"DurationHourAfterMinutes", false, {{Column::Duration, {"1h00m00s", "59m59s", "0m05s", "10h00m00s"}}}, {Column::Duration}, {2, 1, 0, 3}},
    {"TitlePlainInFileMode", false, {{Column::Title, {"10", "9", "Abc", "abd", ""}}}, {Column::Title}, {4, 0, 1, 2, 3}},
    {"FilesAlignedInFolderMode", true, {{Column::Title, {"10", "9", "100"}}}, {Column::Title}, {1, 0, 2}},
    {"PathPlainInFileMode", false, {{Column::Path, {"/b", "/a/z", ""}}}, {Column::Path}, {2, 1, 0}},
    {"MBytesAlignedInFolderMode", true, {{Column::Path, {"10,50", "9,99", "100,00"}}}, {Column::Path}, {1, 0, 2}},
    {"GenreByLengthThenName", false, {{Column::Genre, {"Blues", "Soul", "Rap", "", "Acid Jazz", " ", "Rock"}}}, {Column::Genre},
     {5, 3, 2, 6, 1, 0, 4}},
    {"KHzNumeric", false, {{Column::KHz, {"48,000", "22,050", "8,000", "44,100"}}}, {Column::KHz}, {2, 1, 3, 0}},
    {"YearEmptyFirst", false, {{Column::Year, {"1999", "", "2001"}}}, {Column::Year}, {1, 0, 2}},
    {"CaseIgnoredAndStable", false, {{Column::FileName, {"b", "A", "a", "B", "A"}}}, {Column::FileName}, {1, 2, 4, 0, 3}},
    {"SecondClickDescendingStable", false, {{Column::Bytes, {"5", "7", "5", "10"}}}, {Column::Bytes, Column::Bytes}, {3, 1, 0, 2}},
    {"ThirdClickAscendingAgain", false, {{Column::Bytes, {"5", "7", "5", "10"}}}, {Column::Bytes, Column::Bytes, Column::Bytes}, {0, 2, 1, 3}},
    {"OtherColumnAscending", false, {{Column::Bytes, {"3", "1", "2"}}, {Column::Kbps, {"64", "320", "128"}}}, {Column::Bytes, Column::Kbps}, {0, 2, 1}},
    {"BackToColumnAfterOtherAscending", false, {{Column::Bytes, {"3", "1", "2"}}, {Column::Kbps, {"64", "320", "128"}}}, {Column::Bytes, Column::Kbps, Column::Bytes},
     {1, 2, 0}},
    // Few distinct texts: rows are placed by their text's rank.
    {"RepeatsCaseIgnoredStable", false, {{Column::FileName, {"b", "a", "b", "a", "B", "A", "b", "a"}}}, {Column::FileName}, {1, 3, 5, 7, 0, 2, 4, 6}},
    {"RepeatsDescendingStable", false, {{Column::FileName, {"b", "a", "b", "a", "B", "A", "b", "a"}}}, {Column::FileName, Column::FileName}, {0, 2, 4, 6, 1, 3, 5, 7}},
    {"RepeatsAligned", false, {{Column::Genre, {"Rock", "Rap", "Rock", "Rap", "Blues", "Rap"}}}, {Column::Genre}, {1, 3, 5, 0, 2, 4}},
    // Longer than fifteen characters: terabytes and more still sort as numbers.
    {"LongNumbersByValue", false, {{Column::Bytes, {"99.999.999.999.999", "100.000.000.000.000", "9"}}}, {Column::Bytes}, {2, 0, 1}},
    {"TerabytesAfterGigabytes", false,
     {{Column::Bytes, {"999.000.000.000", "1.100.000.000.000", "500.000.000.000", "18.446.744.073.709.551.615", "9"}}},
     {Column::Bytes}, {4, 2, 0, 1, 3}},
    {"TerabytesDescending", false,
     {{Column::Bytes, {"999.000.000.000", "1.100.000.000.000", "500.000.000.000", "18.446.744.073.709.551.615"}}},
     {Column::Bytes, Column::Bytes}, {3, 1, 0, 2}},
};

// The same table under the C locale, whose collator needs its keys case-folded,
// and under a real language's collation.
class SortTable : public ::testing::TestWithParam<std::tuple<SortCase, const char*>> {
 protected:
  void SetUp() override {
    if (!collation_present(std::get<1>(GetParam())))
      GTEST_SKIP() << "no " << std::get<1>(GetParam()) << " collation on this machine";
    locale_.emplace(std::get<1>(GetParam()));
  }
  std::optional<InLocale> locale_;
};

TEST_P(SortTable, OrdersRowsAsExpected) {
  const SortCase& c = std::get<0>(GetParam());
  Catalogue cat = test::catalogue(c.folder_mode);
  const size_t rows = c.columns.begin()->second.size();
  for (size_t r = 0; r < rows; ++r) {
    const int i = test::add_row(cat, {{kAddedAt, std::to_string(r)}});
    for (const auto& [column, texts] : c.columns) cat.table.set_cell(i, column, texts[r]);
  }
  SortState state;
  for (Column column : c.clicks) on_header_click(cat, state, column);

  EXPECT_EQ(added_order(cat), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortTable,
                         ::testing::Combine(::testing::ValuesIn(kSortCases), ::testing::ValuesIn(kLocales)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  (std::string(std::get<1>(info.param)) == "C" ? "C" : "en");
                         });

// Larger tables, with texts that repeat a lot and with texts that hardly
// repeat, against a plain stable sort that compares the texts pair by pair.
TEST(Sort, AgreesWithPairwiseCollation) {
  const char* const words[] = {"Rock", "rock", "Rap", "Blues", "", " ", "Acid Jazz", "ABBA", "abba", "Élan", "elan"};
  for (const char* locale : kLocales) {
    if (!collation_present(locale)) GTEST_SKIP() << "no " << locale << " collation on this machine";
    const InLocale in(locale);
    for (int spread : {3, 11, 100000})
      for (Column column : {Column::FileName, Column::Genre})
        for (bool ascending : {true, false}) {
          Catalogue cat = test::catalogue(false);
          uint32_t seed = 7;
          std::vector<std::string> texts;
          for (int i = 0; i < 2000; ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t pick = (seed >> 8) % static_cast<uint32_t>(spread);
            texts.push_back(std::string(words[pick % std::size(words)]) + (spread > 11 ? std::to_string(pick) : ""));
            test::add_row(cat, {{column, texts.back()}, {kAddedAt, std::to_string(i)}});
          }
          QCollator collator;
          collator.setCaseSensitivity(Qt::CaseInsensitive);
          const auto seen = [&](uint32_t row) {
            const std::string& t = texts[row];
            return QString::fromStdString(column_sorts_aligned(column, false) ? aligned_text(t) : t).toCaseFolded();
          };
          std::vector<uint32_t> expected(texts.size());
          std::iota(expected.begin(), expected.end(), 0u);
          std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
            const int r = collator.compare(seen(a), seen(b));
            return ascending ? r < 0 : r > 0;
          });
          sort_rows(cat, column, ascending);
          EXPECT_EQ(added_order(cat), expected) << locale << ", spread " << spread << ", column " << index_of(column) << (ascending ? " up" : " down");
        }
  }
}

// Tables far larger than the ones above take another road through the sort
// (their keys made in parts on several threads, then compared across the
// parts): checked row against next row, each pair in order and equal texts
// in their old order.
TEST(Sort, LargeTablesComeOutInOrderAndStable) {
  const char* const words[] = {"Rock", "rock", "Élan", "elan", "Zero", "abba", "ABBA"};
  constexpr int kRows = 100000;
  if (!collation_present("en_US")) GTEST_SKIP() << "no en_US collation on this machine";
  const InLocale in("en_US");
  for (Column column : {Column::FileName, Column::Bytes})
    for (bool ascending : {true, false}) {
      Catalogue cat = test::catalogue(false);
      std::vector<std::string> texts;
      uint32_t seed = 11;
      for (int i = 0; i < kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t pick = (seed >> 8) % 140000u;  // over 65 536 distinct: two parts or more
        texts.push_back(column == Column::FileName ? std::string(words[pick % std::size(words)]) + std::to_string(pick / 7)
                                    : std::to_string(pick));
        test::add_row(cat, {{column, texts.back()}, {kAddedAt, std::to_string(i)}});
      }
      sort_rows(cat, column, ascending);
      QCollator collator;
      collator.setCaseSensitivity(Qt::CaseInsensitive);
      const auto seen = [&](uint32_t row) {
        const std::string& t = texts[row];
        return QString::fromStdString(column_sorts_aligned(column, false) ? aligned_text(t) : t).toCaseFolded();
      };
      ASSERT_EQ(cat.table.row_count(), kRows);
      const std::vector<uint32_t> added = added_order(cat);
      for (int i = 1; i < kRows; ++i) {
        const uint32_t a = added[i - 1], b = added[i];
        const int r = collator.compare(seen(a), seen(b));
        ASSERT_TRUE(ascending ? r <= 0 : r >= 0) << "rows " << i - 1 << " and " << i;
        if (r == 0) {
          ASSERT_LT(a, b) << "equal texts out of their order at row " << i;
        }
      }
    }
}

TEST(Sort, StateFollowsClicksAndSurvivesAcrossTables) {
  SortState state;
  Catalogue first = test::catalogue(false);
  on_header_click(first, state, Column::Bytes);
  EXPECT_EQ(state.last_column, Column::Bytes);
  EXPECT_TRUE(state.ascending);
  // A new search keeps the state: the same column now sorts descending.
  Catalogue second = test::catalogue(false);
  on_header_click(second, state, Column::Bytes);
  EXPECT_FALSE(state.ascending);
  EXPECT_EQ(state.last_column, std::nullopt);
}

// The order is handed out before it is applied, so that the window can tell
// the view; a click that moves no row hands out none.
TEST(Sort, AClickThatMovesNoRowGivesNoOrder) {
  Catalogue cat = test::catalogue(false);
  for (const char* bytes : {"10", "20", "30"}) test::add_row(cat, {{Column::Bytes, bytes}});
  SortState state;
  EXPECT_TRUE(click_order(cat, state, Column::Bytes).empty()) << "already ascending";
  EXPECT_EQ(state.ordered_by, Column::Bytes);
  const RowOrder down = click_order(cat, state, Column::Bytes);
  EXPECT_EQ(down, (RowOrder{2, 1, 0}));
  EXPECT_EQ(cat.table.cell(0, Column::Bytes), "10") << "not applied";
  EXPECT_FALSE(state.ascending);
  Catalogue one = test::catalogue(false);
  test::add_row(one, {{Column::Bytes, "5"}});
  EXPECT_TRUE(on_header_click(one, state, Column::Bytes).empty());
}

TEST(Sort, AlignedTextPadsWithZerosToFifteenCharacters) {
  EXPECT_EQ(aligned_text(""), "000000000000000");
  EXPECT_EQ(aligned_text("1.000"), "00000000001.000");
  EXPECT_EQ(aligned_text("123456789012345"), "123456789012345");
  EXPECT_EQ(aligned_text("1234567890123456"), "1234567890123456");
  // Characters, not bytes: "Música" is six characters in seven bytes.
  EXPECT_EQ(aligned_text("Música"), "000000000Música");
  EXPECT_EQ(aligned_text("1.100.000.000.000", 20), "0001.100.000.000.000");
}

// A few rows changed or added among rows sorted already are placed where a
// whole sort puts them: ties in row order, texts the collation holds equal
// as ties, both directions; a wider padding, or many rows to place, sort
// all again.
TEST(MergeOrder, PlacesAFewRowsWhereAWholeSortDoes) {
  struct Column_ {
    Column column;
    std::vector<std::string> texts;  // the rows' texts, to draw from: repeats make ties
  };
  const Column_ columns[] = {
      {Column::Title, {"Rock", "rock", "Blues", "", "10", "9", "Äther", "Zed", "blues"}},
      {Column::Bytes, {"1.000", "999", "10", "1.000.000", "5.000.000.000", "999"}},
      {Column::Group, {"12 (3)", "9 (40)", "", "1 (2)", "12 (3)"}},
      {Column::Check, {"OK", "Damaged: sync lost", "Note: padding", "", "OK"}},
  };
  struct Change {
    const char* name;
    std::vector<std::pair<int, std::string>> changed;  // row, its new text
    std::vector<std::string> added;
  };
  const Change changes[] = {
      {"nothing", {}, {}},
      {"one added, a tie", {}, {"Rock"}},
      {"one added, a tie in other case", {}, {"ROCK"}},
      {"added before all and after all", {}, {"", "zzz"}},
      {"added, ties among themselves", {}, {"Blues", "Blues", "Blues"}},
      {"first row to the end", {{0, "zzzz"}}, {}},
      {"last row to the front", {{39, ""}}, {}},
      {"changed to a tie, and one added", {{5, "Rock"}, {20, "rock"}}, {"Rock"}},
      {"numbers", {{3, "1.000"}}, {"999", "10", "1.000"}},
      {"a wider padding", {}, {"1.100.000.000.000.000"}},
      {"many", {}, {"a", "b", "c", "d", "e", "f", "Rock", "1", "2", "3"}},
  };
  for (const char* locale : kLocales) {
    if (!collation_present(locale)) continue;
    InLocale in(locale);
    for (const Column_& col : columns) {
      for (const bool ascending : {true, false}) {
        for (const Change& change : changes) {
          SCOPED_TRACE(std::string(locale) + ", column " + std::to_string(index_of(col.column)) +
                       (ascending ? " up, " : " down, ") + change.name);
          Catalogue cat = test::catalogue(false);
          for (size_t i = 0; i < 40; ++i) test::add_row(cat, {{col.column, col.texts[(i * 7 + i / 3) % col.texts.size()]}});
          sort_rows(cat, col.column, ascending);
          const size_t width = sort_width(cat, col.column);
          std::vector<int> unsorted;
          for (const auto& [row, text] : change.changed) {
            cat.table.set_cell(row, col.column, text);
            unsorted.push_back(row);
          }
          std::sort(unsorted.begin(), unsorted.end());
          for (const std::string& text : change.added) unsorted.push_back(test::add_row(cat, {{col.column, text}}));
          EXPECT_EQ(merge_order(cat, col.column, ascending, unsorted, width), sort_order(cat, col.column, ascending));
        }
      }
    }
  }
}

}  // namespace
}  // namespace kav
