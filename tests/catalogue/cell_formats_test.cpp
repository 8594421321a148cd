/*
 * Tests the text that the catalogue's cells show for durations, byte counts, mebibyte counts and
 * frequencies. A table of cases drives one parameterized test, which picks the writer by the
 * case's format. For bytes and durations it also checks that reading the text back with the same
 * options gives the value again. Further tests cover grouped byte texts read back by the plain
 * number reader, byte sums wider than 64 bits, and frequencies shown as kilohertz with three
 * digits of hertz after a comma.
 */
#include "catalogue/cell_formats.h"

#include <gtest/gtest.h>

#include "common/number_reader.h"

namespace kav {
namespace {

// Chooses which writer and reader the parameterized test calls; DisplayOptions itself carries no
// such choice.
enum class Format { Bytes, MBytes, Duration };

struct FormatCase {
  Format format;
  DisplayOptions options;  // the one option the format reads is set
  // Seconds for Duration cases, bytes for Bytes and MBytes cases.
  uint64_t value;
  const char* text;
};

// Lets gtest name a failing case by its fields rather than dumping its raw bytes.
std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
  return os << "format " << static_cast<int>(c.format) << " value " << c.value << " text "
            << c.text;
}

// Each overload sets only the field of its enum's type through a designated initializer, leaving
// the other fields at their defaults.
constexpr DisplayOptions with(DurationFormat f) { return {.duration = f}; }
constexpr DisplayOptions with(BytesFormat f) { return {.bytes = f}; }
constexpr DisplayOptions with(MBytesFormat f) { return {.mbytes = f}; }

// 2^20: MBytes texts divide by this, not by 10^6. For example, 5000000000 / 1048576 is 4768.37…,
// so Whole gives "4768" and ThreeDecimals gives "4768,371".
constexpr uint64_t MiB = 1048576;

// Grouped bytes put a dot every three digits, and MBytes decimals follow a comma. Whole MBytes
// round half up (MiB/2 gives "1", one byte less gives "0"), while the decimal formats cut. Letters
// and Colons drop the hours below one hour, and the WithHours variants keep a 0 there.
const FormatCase kFormatCases[] = {
    {Format::Duration, with(DurationFormat::Letters), 185, "3m05s"},
    {Format::Duration, with(DurationFormat::LettersWithHours), 185, "0h03m05s"},
    {Format::Duration, with(DurationFormat::Colons), 185, "3:05"},
    {Format::Duration, with(DurationFormat::ColonsWithHours), 185, "0:03:05"},
    {Format::Duration, with(DurationFormat::Seconds), 185, "185"},
    {Format::Duration, with(DurationFormat::Letters), 3725, "1h02m05s"},
    {Format::Duration, with(DurationFormat::LettersWithHours), 3725, "1h02m05s"},
    {Format::Duration, with(DurationFormat::Colons), 3725, "1:02:05"},
    {Format::Duration, with(DurationFormat::ColonsWithHours), 3725, "1:02:05"},
    {Format::Duration, with(DurationFormat::Letters), 3599, "59m59s"},
    {Format::Duration, with(DurationFormat::Letters), 3600, "1h00m00s"},
    {Format::Duration, with(DurationFormat::Colons), 59, "0:59"},
    {Format::Duration, with(DurationFormat::Colons), 3600, "1:00:00"},
    {Format::Duration, with(DurationFormat::Letters), 0, "0m00s"},
    {Format::Duration, with(DurationFormat::Seconds), 0, "0"},
    // Beyond 32 bits of seconds nothing wraps.
    {Format::Duration, with(DurationFormat::Letters), 360000000000ull, "100000000h00m00s"},
    {Format::Duration, with(DurationFormat::Seconds), 4294967296ull, "4294967296"},

    {Format::Bytes, with(BytesFormat::Grouped), 0, "0"},
    {Format::Bytes, with(BytesFormat::Grouped), 999, "999"},
    {Format::Bytes, with(BytesFormat::Grouped), 1000, "1.000"},
    {Format::Bytes, with(BytesFormat::Grouped), 1500000, "1.500.000"},
    {Format::Bytes, with(BytesFormat::Grouped), 1000000, "1.000.000"},
    {Format::Bytes, with(BytesFormat::Grouped), 2147483648ull, "2.147.483.648"},
    {Format::Bytes, with(BytesFormat::Grouped), 5000000000ull, "5.000.000.000"},
    {Format::Bytes, with(BytesFormat::Grouped), UINT64_MAX, "18.446.744.073.709.551.615"},
    {Format::Bytes, with(BytesFormat::Plain), 0, "0"},
    {Format::Bytes, with(BytesFormat::Plain), 1500000, "1500000"},
    {Format::Bytes, with(BytesFormat::Plain), 5000000000ull, "5000000000"},

    {Format::MBytes, with(MBytesFormat::Whole), 0, "0"},
    {Format::MBytes, with(MBytesFormat::Whole), MiB / 2 - 1, "0"},
    {Format::MBytes, with(MBytesFormat::Whole), MiB / 2, "1"},
    {Format::MBytes, with(MBytesFormat::Whole), MiB, "1"},
    {Format::MBytes, with(MBytesFormat::Whole), MiB + MiB / 2, "2"},
    {Format::MBytes, with(MBytesFormat::Whole), 5000000000ull, "4768"},
    {Format::MBytes, with(MBytesFormat::OneDecimal), 0, "0,0"},
    {Format::MBytes, with(MBytesFormat::TwoDecimals), 0, "0,00"},
    {Format::MBytes, with(MBytesFormat::ThreeDecimals), 0, "0,000"},
    {Format::MBytes, with(MBytesFormat::OneDecimal), MiB + MiB / 2, "1,5"},
    {Format::MBytes, with(MBytesFormat::TwoDecimals), MiB + MiB / 2, "1,50"},
    {Format::MBytes, with(MBytesFormat::ThreeDecimals), MiB + MiB / 2, "1,500"},
    {Format::MBytes, with(MBytesFormat::OneDecimal), MiB, "1,0"},
    {Format::MBytes, with(MBytesFormat::TwoDecimals), MiB, "1,00"},
    {Format::MBytes, with(MBytesFormat::ThreeDecimals), MiB, "1,000"},
    // Cut, not rounded: one byte short of a mebibyte.
    {Format::MBytes, with(MBytesFormat::TwoDecimals), MiB - 1, "0,99"},
    {Format::MBytes, with(MBytesFormat::ThreeDecimals), 5000000000ull, "4768,371"},
};

class CellFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(CellFormats, Text) {
  const FormatCase& c = GetParam();
  switch (c.format) {
    case Format::Bytes:
      EXPECT_EQ(bytes_text(c.value, c.options), c.text);
      // The text must parse back to the exact value, so grouping dots must be accepted by
      // read_bytes.
      EXPECT_EQ(read_bytes(c.text, c.options), c.value);
      break;
    case Format::MBytes:
      // There is no read back here: the text drops the bytes below its precision, so MiB - 1 shows
      // "0,99".
      EXPECT_EQ(megabytes_text(c.value, c.options), c.text);
      break;
    case Format::Duration:
      EXPECT_EQ(duration_text(c.value, c.options), c.text);
      // Durations round-trip, including values past 32 bits of seconds.
      EXPECT_EQ(read_duration(c.text, c.options), c.value);
      break;
  }
}

// One test instance per table entry.
INSTANTIATE_TEST_SUITE_P(All, CellFormats, testing::ValuesIn(kFormatCases));

// Removal reads byte cells back with the dots taken out; that must give
// the very value at any size.
TEST(CellFormats, GroupedBytesReadBackExactly) {
  // Covers the boundaries where a dot is first added, plus values past 32 bits and the largest
  // uint64_t.
  for (uint64_t value : {0ull, 999ull, 1000ull, 999999999ull, 5000000000ull, 18446744073709551615ull}) {
    std::string digits;
    // Default options give the grouped text, so stripping the dots must leave exactly the plain
    // digits.
    for (char ch : bytes_text(value, DisplayOptions{}))
      if (ch != '.') digits.push_back(ch);
    EXPECT_EQ(read_number64(digits), value);
    EXPECT_EQ(read_number64(bytes_text(value, DisplayOptions{.bytes = BytesFormat::Plain})), value);
  }
}

// Sums of bytes pass 64 bits (three sparse files of 8 EiB): their texts are
// exact, and read back to the sum, past every boundary of the writing.
TEST(CellFormats, ByteSumsPast64BitsAreExact) {
  // ByteCount is wider than 64 bits: the shift is well defined, and the last case shows
  // ~ByteCount{0} as 2^128 - 1.
  const ByteCount two64 = ByteCount{1} << 64;
  // 10^19 squared is 10^38, which is still below 2^128 (about 3.4 × 10^38).
  const ByteCount ten19 = 10'000'000'000'000'000'000u;
  const struct {
    ByteCount value;
    const char* plain;
    const char* grouped;
    const char* mbytes;  // two decimals
  } cases[] = {
      {two64 - 1, "18446744073709551615", "18.446.744.073.709.551.615", "17592186044415,99"},
      {two64, "18446744073709551616", "18.446.744.073.709.551.616", "17592186044416,00"},
      {3 * (two64 / 2 - 1), "27670116110564327421", "27.670.116.110.564.327.421", "26388279066623,99"},
      {ten19 * ten19, "100000000000000000000000000000000000000",
       "100.000.000.000.000.000.000.000.000.000.000.000.000", "95367431640625000000000000000000,00"},
      {ten19 * ten19 + 7, "100000000000000000000000000000000000007",
       "100.000.000.000.000.000.000.000.000.000.000.000.007", "95367431640625000000000000000000,00"},
      {~ByteCount{0}, "340282366920938463463374607431768211455",
       "340.282.366.920.938.463.463.374.607.431.768.211.455", "324518553658426726783156020576255,99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const DisplayOptions plain{.bytes = BytesFormat::Plain};
    EXPECT_EQ(bytes_text(c.value, plain), c.plain);
    EXPECT_EQ(bytes_text(c.value, DisplayOptions{}), c.grouped);
    EXPECT_TRUE(read_bytes(c.plain, plain) == c.value);
    EXPECT_TRUE(read_bytes(c.grouped, DisplayOptions{}) == c.value);
    // Default options give two decimals. The 7 extra bytes in 10^38 + 7 fall far below that
    // precision, so both of those cases show the same text.
    EXPECT_EQ(megabytes_text(c.value, DisplayOptions{}), c.mbytes);
  }
}

TEST(CellFormats, FrequencyKeepsThreeDigitsOfHertz) {
  const std::pair<uint32_t, const char*> cases[] = {
      {44100, "44,100"}, {22050, "22,050"}, {48000, "48,000"}, {11025, "11,025"},
      {8000, "8,000"},   {0, "0,000"},      {999, "0,999"},    {4294967295u, "4294967,295"}};
  // Hertz 999 becomes "0,999" and 0 becomes "0,000": the thousands part always shows, even when it
  // is zero.
  for (const auto& [hertz, text] : cases) EXPECT_EQ(frequency_text(hertz), text) << hertz;
}

}  // namespace
}  // namespace kav
