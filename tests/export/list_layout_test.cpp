#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export.h"

namespace kav {
namespace {

constexpr int B = -1;  // an empty field

// Entries as column indexes, B for an empty field.
std::vector<int> indexes(const std::vector<ListEntry>& entries) {
  std::vector<int> out;
  for (const ListEntry& e : entries) out.push_back(e ? index_of(*e) : B);
  return out;
}

std::string repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(ColumnList, RunsOfDigitsBecomeEntries) {
  const struct {
    std::string text;
    std::vector<int> entries;
  } cases[] = {
      {"1,2,3,5,6,8,9,10,11,15", {0, 1, 2, 4, 5, 7, 8, 9, 10, 14}},
      {"1,2,0,3", {0, 1, B, 2}},
      {"18 1", {0}},
      {"x15y;007-1", {14, 6, 0}},  // any non-digit separates; '-' is no sign here
      {"1,1,00", {0, 0, B}},
      {"99999999999999999999999,4294967297,2", {1}},  // never wrapped into a column
      {"", {}},
      {"no digits, at all", {}},
      {repeat("2,", 30) + "1", std::vector<int>(30, 1)},  // the 31st is passed over
      {repeat("18,", 40) + "3", {2}},                      // passed over: take no place
  };
  for (const auto& c : cases) {
    EXPECT_EQ(indexes(read_column_list(c.text)), c.entries) << c.text;
  }
}

TEST(Separator, FirstFifteenBytesOnACharacterBoundary) {
  const struct {
    std::string text;
    std::string cut;
  } cases[] = {
      {"", ""},
      {";", ";"},
      {"123456789012345", "123456789012345"},
      {"1234567890123456789", "123456789012345"},
      {repeat("\xc3\xa9", 8), repeat("\xc3\xa9", 7)},          // é × 8: the 8th would be split
      {"1234567890123\xe2\x82\xac", "1234567890123"},           // € at bytes 14..16
      {"123456789012\xe2\x82\xac!", "123456789012\xe2\x82\xac"},  // € ends at byte 15
  };
  for (const auto& c : cases) EXPECT_EQ(cut_separator(c.text), c.cut) << c.text;
}

}  // namespace
}  // namespace kav
