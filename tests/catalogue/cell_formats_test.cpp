#include "catalogue/cell_formats.h"

#include <gtest/gtest.h>

#include "common/number_reader.h"

namespace kav {
namespace {

enum class Format { Bytes, MBytes, Duration };

struct FormatCase {
  Format format;
  int option;
  uint64_t value;
  const char* text;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
  return os << "format " << static_cast<int>(c.format) << " option " << c.option << " value "
            << c.value;
}

constexpr uint64_t MiB = 1048576;

const FormatCase kFormatCases[] = {
    {Format::Duration, 0, 185, "3m05s"},
    {Format::Duration, 1, 185, "0h03m05s"},
    {Format::Duration, 2, 185, "3:05"},
    {Format::Duration, 3, 185, "0:03:05"},
    {Format::Duration, 4, 185, "185"},
    {Format::Duration, 0, 3725, "1h02m05s"},
    {Format::Duration, 1, 3725, "1h02m05s"},
    {Format::Duration, 2, 3725, "1:02:05"},
    {Format::Duration, 3, 3725, "1:02:05"},
    {Format::Duration, 0, 3599, "59m59s"},
    {Format::Duration, 0, 3600, "1h00m00s"},
    {Format::Duration, 2, 59, "0:59"},
    {Format::Duration, 2, 3600, "1:00:00"},
    {Format::Duration, 0, 0, "0m00s"},
    {Format::Duration, 4, 0, "0"},
    // Beyond 32 bits of seconds nothing wraps.
    {Format::Duration, 0, 360000000000ull, "100000000h00m00s"},
    {Format::Duration, 4, 4294967296ull, "4294967296"},

    {Format::Bytes, 0, 0, "0"},
    {Format::Bytes, 0, 999, "999"},
    {Format::Bytes, 0, 1000, "1.000"},
    {Format::Bytes, 0, 1500000, "1.500.000"},
    {Format::Bytes, 0, 1000000, "1.000.000"},
    {Format::Bytes, 0, 2147483648ull, "2.147.483.648"},
    {Format::Bytes, 0, 5000000000ull, "5.000.000.000"},
    {Format::Bytes, 0, UINT64_MAX, "18.446.744.073.709.551.615"},
    {Format::Bytes, 1, 0, "0"},
    {Format::Bytes, 1, 1500000, "1500000"},
    {Format::Bytes, 1, 5000000000ull, "5000000000"},

    {Format::MBytes, 0, 0, "0"},
    {Format::MBytes, 0, MiB / 2 - 1, "0"},
    {Format::MBytes, 0, MiB / 2, "1"},
    {Format::MBytes, 0, MiB, "1"},
    {Format::MBytes, 0, MiB + MiB / 2, "2"},
    {Format::MBytes, 0, 5000000000ull, "4768"},
    {Format::MBytes, 1, 0, "0,0"},
    {Format::MBytes, 2, 0, "0,00"},
    {Format::MBytes, 3, 0, "0,000"},
    {Format::MBytes, 1, MiB + MiB / 2, "1,5"},
    {Format::MBytes, 2, MiB + MiB / 2, "1,50"},
    {Format::MBytes, 3, MiB + MiB / 2, "1,500"},
    {Format::MBytes, 1, MiB, "1,0"},
    {Format::MBytes, 2, MiB, "1,00"},
    {Format::MBytes, 3, MiB, "1,000"},
    // Cut, not rounded: one byte short of a mebibyte.
    {Format::MBytes, 2, MiB - 1, "0,99"},
    {Format::MBytes, 3, 5000000000ull, "4768,371"},
};

class CellFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(CellFormats, Text) {
  const FormatCase& c = GetParam();
  DisplayOptions options;
  switch (c.format) {
    case Format::Bytes:
      options.bytes = c.option;
      EXPECT_EQ(bytes_text(c.value, options), c.text);
      break;
    case Format::MBytes:
      options.mbytes = c.option;
      EXPECT_EQ(megabytes_text(c.value, options), c.text);
      break;
    case Format::Duration:
      options.duration = c.option;
      EXPECT_EQ(duration_text(c.value, options), c.text);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(All, CellFormats, testing::ValuesIn(kFormatCases));

// Removal reads byte cells back with the dots taken out; that must give
// the very value at any size.
TEST(CellFormats, GroupedBytesReadBackExactly) {
  for (uint64_t value : {0ull, 999ull, 1000ull, 999999999ull, 5000000000ull, 18446744073709551615ull}) {
    std::string digits;
    for (char ch : bytes_text(value, DisplayOptions{}))
      if (ch != '.') digits.push_back(ch);
    EXPECT_EQ(read_number64(digits), value);
    EXPECT_EQ(read_number64(bytes_text(value, DisplayOptions{.bytes = 1})), value);
  }
}

TEST(CellFormats, FrequencyKeepsThreeDigitsOfHertz) {
  const std::pair<uint32_t, const char*> cases[] = {
      {44100, "44,100"}, {22050, "22,050"}, {48000, "48,000"}, {11025, "11,025"},
      {8000, "8,000"},   {0, "0,000"},      {999, "0,999"},    {4294967295u, "4294967,295"}};
  for (const auto& [hertz, text] : cases) EXPECT_EQ(frequency_text(hertz), text) << hertz;
}

}  // namespace
}  // namespace kav
