/*
 * Checks parse_settings line by line through a table of Case rows. Each row's text is parsed over
 * start_defaults(), and the result is compared, through settings_text, with those same defaults
 * plus the default Columns entry, changed by the row's effect. Two further tests check that
 * Columns entries are added to the list passed in. They also check that random mixes of keys,
 * numbers, line ends and odd bytes always leave every format and width in range and at least one
 * Columns entry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "settings/settings.h"
#include "tests/settings/settings_text.h"

namespace kav {
namespace {

using namespace std::string_literals;

// The defaults of a start in /start, as load_settings would give them.
Settings start_defaults() {
  // A starting folder other than the default makes rows that change it, and rows that must leave
  // it, visible in the comparison.
  Settings s;
  s.starting_folder = "/start";
  return s;
}

struct Case {
  const char* name;
  std::string text;
  // What the text changes, applied to the defaults with the default
  // Columns entry already in place (tests that set Columns clear it first).
  std::function<void(Settings&)> effect;
};

// With this, gtest names a failing parameter by its case name instead of dumping the struct's
// bytes, which include a std::function.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SettingsLines : public testing::TestWithParam<Case> {};

TEST_P(SettingsLines, HaveTheirEffect) {
  const Case& c = GetParam();
  Settings expected = start_defaults();
  // parse_settings adds kDefaultColumns only when the text has no Columns line. A row that sets
  // Columns replaces the whole list in its effect.
  expected.columns = {std::string(kDefaultColumns)};
  c.effect(expected);
  // start_defaults() is called again so the parse starts from fresh defaults, not from the changed
  // expected value.
  EXPECT_EQ(settings_text(parse_settings(c.text, start_defaults())), settings_text(expected));
}

// As the rows show, lines end at "\r", "\n" or "\r\n", and keys match ignoring case but otherwise
// exactly. The value is everything after the first "=", unknown keys and lines without "=" are
// passed over, and a zero byte ends the text.
const Case kCases[] = {
    {"Empty", "", [](Settings&) {}},
    {"UnknownKeyPassedOver", "Colour=red\rHeaderX=1", [](Settings&) {}},
    {"LineWithoutEqualsPassedOver", "Header\rTotals=1", [](Settings& s) { s.totals = true; }},
    {"ByteOrderMarkBeforeFirstKey", "\xEF\xBB\xBFHeader=1\rTotals=1",
     [](Settings& s) { s.header = s.totals = true; }},
    {"ByteOrderMarkOnlyAtTheStart", "Totals=1\r\xEF\xBB\xBFHeader=1", [](Settings& s) { s.totals = true; }},
    {"BoxesCheckedByOne",
     "Header=1\rTotals=1\rSubDirectories=0\rOnlyMp3=no\rOnlyDirectories=1",
     [](Settings& s) {
       // OnlyDirectories sets folder_mode. "0" and "no" both clear a switch, as any value other
       // than exactly "1" does.
       s.header = s.totals = s.folder_mode = true;
       s.subdirectories = s.only_mp3 = false;
     }},
    {"HeaderYesUnchecks", "Header=1\rHeader=yes", [](Settings&) {}},
    {"OneWithSpaceIsNotOne", "Totals=1 ", [](Settings&) {}},
    {"KeysIgnoreCase", "hEADER=1\rFORMATDURATION=4", [](Settings& s) {
       // Key names match in any case; FormatDuration=4 is the highest duration format, Seconds.
       s.header = true;
       s.display.duration = DurationFormat::Seconds;
     }},
    {"SpaceBeforeEqualsMatchesNoKey", "Columns =1,2\rHeader =1", [](Settings&) {}},
    {"ValuesUntrimmed", "StartingFolder= /music \rSeparator= ", [](Settings& s) {
       // Spaces at either end of a value are kept.
       s.starting_folder = " /music ";
       s.separator = " ";
     }},
    {"FirstEqualsSplits", "Separator==\rStartingFolder=/a=b", [](Settings& s) {
       // Only the first "=" splits a line; any later "=" belongs to the value.
       s.separator = "=";
       s.starting_folder = "/a=b";
     }},
    {"EmptySeparator", "Separator=", [](Settings& s) { s.separator = ""; }},
    {"LaterLineOverrides", "Separator=,\rSeparator=|", [](Settings& s) { s.separator = "|"; }},
    {"ColumnsAccumulateInFileOrder", "Columns=1,2\rSeparator=;\rColumns=15", [](Settings& s) {
       // Every Columns line adds one entry in file order, other keys between them change nothing,
       // and the default entry is then left out.
       s.columns = {"1,2", "15"};
     }},
    {"EmptyColumnsLineIsAnEntry", "Columns=", [](Settings& s) { s.columns = {""}; }},
    {"CrLfEndsLine", "Header=1\r\nTotals=1\r\n", [](Settings& s) { s.header = s.totals = true; }},
    {"CrCrLfHasEmptyLine", "Header=1\r\r\nTotals=1", [](Settings& s) { s.header = s.totals = true; }},
    {"LfEndsLine", "Separator=;\nHeader=1\nTotals=1\n", [](Settings& s) {
       // With lone "\n" endings the last line may also end in "\n". In the "\r\r\n" and "\r\n\n"
       // rows the empty line between does no harm.
       s.separator = ";";
       s.header = s.totals = true;
     }},
    {"CrLfLfHasEmptyLine", "Header=1\r\n\nTotals=1", [](Settings& s) { s.header = s.totals = true; }},
    {"LfCrIsTwoLineEnds", "Separator=;\n\rHeader=1", [](Settings& s) {
       // "\n\r" counts as two line ends with an empty line between them, not as one pair.
       s.separator = ";";
       s.header = true;
     }},
    {"ZeroByteEndsText", "Header=1\r\0Totals=1"s, [](Settings& s) { s.header = true; }},
    {"ZeroByteEndsValue", "Separator=ab\0cd"s, [](Settings& s) { s.separator = "ab"; }},
    {"FormatsInRange", "FormatDuration=3\rFormatBytes=1\rFormatMBytes=0\rFormatDirectory=1",
     [](Settings& s) {
       // Each format number maps in order onto its enum, for example FormatMBytes=0 is Whole and
       // FormatDirectory=1 is BelowRoot.
       s.display = {DurationFormat::ColonsWithHours, BytesFormat::Plain, MBytesFormat::Whole,
                    DirectoryFormat::BelowRoot};
     }},
    {"FormatsAtTopOfRange", "FormatDuration=4\rFormatMBytes=3", [](Settings& s) {
       // 4 and 3 are the highest accepted values. One above the top, a trailing space, -1 or a
       // number that wraps past the range leave the option as it was.
       s.display.duration = DurationFormat::Seconds;
       s.display.mbytes = MBytesFormat::ThreeDecimals;
     }},
    {"FormatsAboveRangeLeaveOption",
     "FormatDuration=5\rFormatBytes=2\rFormatMBytes=4\rFormatDirectory=2", [](Settings&) {}},
    {"TrailingSpaceIsADigit", "FormatDuration=2 ", [](Settings&) {}},
    {"MinusOneIsLargestUnsigned", "FormatBytes=-1", [](Settings&) {}},
    {"EmptyFormatIsZero", "FormatMBytes=", [](Settings& s) { s.display.mbytes = MBytesFormat::Whole; }},
    // The number reader wraps at 32 bits: 2^32 + 3 reads as 3.
    {"FormatNumberWraps", "FormatDuration=4294967299", [](Settings& s) { s.display.duration = DurationFormat::ColonsWithHours; }},
    {"WidthAbove1000UsesNoColumn", "ColumnsSize=50,2000,60", [](Settings& s) {
       // Numbers fill the columns in turn. A width above 1000 is passed over without using up a
       // column, so 60 goes to the second column.
       s.widths[0] = 50;
       s.widths[1] = 60;
     }},
    {"WidthsAnySeparatorZeroAllowed", "ColumnsSize= 0x1000;;7", [](Settings& s) {
       // Any non-digit run separates numbers: the leading space, the "x" and ";;" here. Zero and
       // exactly 1000 are both accepted.
       s.widths[0] = 0;
       s.widths[1] = 1000;
       s.widths[2] = 7;
     }},
    {"AtMostAWidthPerColumn", "ColumnsSize=1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", [](Settings& s) {
       // Numbers beyond the last column are dropped, so only the first kColumnCount widths are
       // used.
       for (int i = 0; i < kColumnCount; ++i) s.widths[i] = i + 1;
     }},
    {"LaterWidthLineKeepsUntouchedColumns", "ColumnsSize=1,2,3\rColumnsSize=9", [](Settings& s) {
       // A later ColumnsSize line overwrites only the columns it reaches; the others keep the
       // earlier line's widths.
       s.widths[0] = 9;
       s.widths[1] = 2;
       s.widths[2] = 3;
     }},
    // Long runs are taken at their true value: too large, so passed over,
    // even where a 32-bit reading would wrap round to a small width.
    {"LongDigitRunsPassedOver", "ColumnsSize=99999999999999999999999,4294967297,0000000000000000007",
     [](Settings& s) { s.widths[0] = 7; }},
    {"EnqueueCommandAsText", "EnqueueCommand=player --enqueue \"a b\"", [](Settings& s) {
       // Quotes and spaces stay as plain text in the command.
       s.enqueue_command = "player --enqueue \"a b\"";
     }},
    // Only "1" keeps the cache, as with the other switches; without the key it stays on.
    {"CacheOff", "Cache=0", [](Settings& s) { s.cache = false; }},
    {"CacheOn", "cache=1", [](Settings&) {}},
    {"CacheOtherValueIsOff", "Cache=yes", [](Settings& s) { s.cache = false; }},
    {"FollowChangesOff", "FollowChanges=0", [](Settings& s) { s.follow_changes = false; }},
    {"FollowChangesOn", "followchanges=1", [](Settings&) {}},
    {"FollowRecheck", "FollowRecheck=5", [](Settings& s) { s.recheck_seconds = 5; }},
    {"FollowRecheckNotPositiveKeepsDefault", "FollowRecheck=0", [](Settings&) {}},
    {"NoLengthLimits", "Separator=" + std::string(600, 'x') + "\rStartingFolder=/" + std::string(2000, 'd'),
     [](Settings& s) {
       // Values of 600 and 2001 characters are kept whole.
       s.separator = std::string(600, 'x');
       s.starting_folder = "/" + std::string(2000, 'd');
     }},
};

// Each row gets its case name as its test name, so the names in kCases must be unique and usable
// as gtest test names.
INSTANTIATE_TEST_SUITE_P(Table, SettingsLines, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseSettings, ColumnsAddToTheGivenList) {
  Settings defaults = start_defaults();
  defaults.columns = {"4"};
  // Parsed entries are appended after the list passed in. kDefaultColumns is appended only when
  // the text has no Columns line.
  EXPECT_EQ(parse_settings("Columns=5", defaults).columns, (std::vector<std::string>{"4", "5"}));
  EXPECT_EQ(parse_settings("", defaults).columns,
            (std::vector<std::string>{"4", std::string(kDefaultColumns)}));
}

// Whatever the bytes, the result stays within every key's range.
TEST(ParseSettings, ArbitraryBytesGiveValuesInRange) {
  // A fixed seed makes every round repeat the same texts on each run.
  std::mt19937 rng(12345);
  // The pieces mix keys, line ends, a minus sign, numbers on either side of the width limit and at
  // the 32-bit maximum, a zero byte and a 0xFF byte.
  const std::string pieces[] = {"Columns=", "ColumnsSize=", "FormatDuration=", "FormatBytes=",
                                "FormatMBytes=", "FormatDirectory=", "Header=", "=", "\r",
                                "\n", "\r\n", "-", "1", "999", "1001", "4294967295", " ",
                                std::string(1, '\0'), "\xff", "Separator="};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Each text joins 0 to 39 pieces.
    const int n = int(rng() % 40);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    const Settings s = parse_settings(text, start_defaults());
    ASSERT_FALSE(s.columns.empty());
    // Each text is printed on failure so the case can be repeated by hand.
    ASSERT_TRUE(s.display.duration >= DurationFormat::Letters && s.display.duration <= DurationFormat::Seconds) << text;
    ASSERT_TRUE(s.display.bytes >= BytesFormat::Grouped && s.display.bytes <= BytesFormat::Plain) << text;
    ASSERT_TRUE(s.display.mbytes >= MBytesFormat::Whole && s.display.mbytes <= MBytesFormat::ThreeDecimals) << text;
    ASSERT_TRUE(s.display.directory >= DirectoryFormat::FullPath && s.display.directory <= DirectoryFormat::BelowRoot) << text;
    for (int w : s.widths) ASSERT_TRUE(w >= 0 && w <= 1000) << text;
  }
}

}  // namespace
}  // namespace kav
