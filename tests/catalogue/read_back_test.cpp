// Reading cells back: every text the formats write, and hostile texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/cell_formats.h"
#include "tests/support/display_formats.h"

namespace kav {
namespace {

using test::kBytesFormats;
using test::kDurationFormats;

// Builds options fixing a duration format and a bytes format. The bytes format defaults to
// Grouped, so a duration test names only what it varies.
DisplayOptions with(DurationFormat duration, BytesFormat bytes = BytesFormat::Grouped) {
  return {.duration = duration, .bytes = bytes};
}
// Overload for bytes tests, which leaves the duration field at its default.
DisplayOptions with(BytesFormat bytes) { return {.bytes = bytes}; }

TEST(ReadBack, BytesRoundTripUnderEveryOption) {
  // Values sit on both sides of the signed and unsigned 32-bit limits, beyond 32 bits, and at the
  // top of uint64_t.
  const uint64_t values[] = {0,           999,         1000,           1500000,          2147483647,
                             2147483648u, 4294967295u, 4294967296ull,  1000000000ull,    5000000000ull,
                             999999999999999ull,       UINT64_MAX};
  for (BytesFormat form : kBytesFormats)
    for (uint64_t v : values) {
      const DisplayOptions o = with(form);
      // Each value is written with bytes_text and must read back unchanged under the same options.
      // The message gives the format's number and the text that was written.
      const std::string text = bytes_text(v, o);
      EXPECT_EQ(read_bytes(text, o), v) << "FormatBytes " << static_cast<int>(form) << ": " << text;
    }
}

TEST(ReadBack, DurationsRoundTripUnderEveryOption) {
  // Values sit on either side of one minute, ten minutes, one hour, ten hours and one day, and
  // reach past 32 bits up to UINT64_MAX.
  const uint64_t values[] = {0,    1,    59,     60,      185,         599,         600,
                             3599, 3600, 3725,   35999,   36000,       86399,       360000,
                             1000000000ull,      4294967295ull,        UINT64_MAX};
  for (DurationFormat form : kDurationFormats)
    for (uint64_t v : values) {
      const DisplayOptions o = with(form);
      const std::string text = duration_text(v, o);
      EXPECT_EQ(read_duration(text, o), v) << "FormatDuration " << static_cast<int>(form) << ": " << text;
    }
}

TEST(ReadBack, KnownTexts) {
  using D = DurationFormat;
  struct Case { const char* text; DurationFormat duration; uint64_t seconds; };
  // 185 seconds is 3 min 5 s and 3725 is 1 h 2 min 5 s. Each form must read its own spelling, and
  // an empty text reads as 0.
  for (const Case& c : {Case{"185", D::Seconds, 185}, Case{"3m05s", D::Letters, 185},
                        Case{"0h03m05s", D::LettersWithHours, 185}, Case{"3:05", D::Colons, 185},
                        Case{"0:03:05", D::ColonsWithHours, 185}, Case{"1h02m05s", D::Letters, 3725},
                        Case{"1:02:05", D::Colons, 3725}, Case{"", D::Letters, 0}, Case{"", D::Colons, 0},
                        Case{"", D::Seconds, 0}})
    EXPECT_EQ(read_duration(c.text, with(c.duration)), c.seconds) << c.text;

  using B = BytesFormat;
  struct Bytes { const char* text; BytesFormat form; uint64_t value; };
  // In Grouped form dots separate thousands. 5000000000 is above 2^32, so the value read must hold
  // more than 32 bits.
  for (const Bytes& c : {Bytes{"1.500.000", B::Grouped, 1500000}, Bytes{"1.000.000.000", B::Grouped, 1000000000},
                         Bytes{"5.000.000.000", B::Grouped, 5000000000ull}, Bytes{"5000000000", B::Plain, 5000000000ull},
                         Bytes{"", B::Grouped, 0}, Bytes{"", B::Plain, 0}})
    EXPECT_EQ(read_bytes(c.text, with(c.form)), c.value) << c.text;
}

// Each text sits in a buffer of exactly its size, so that the address
// sanitizer sees any read past its end.
TEST(ReadBack, HostileTextsGiveANumberWithinTheirBounds) {
  // These texts include lone separators, signs, bytes that are not valid UTF-8, tabs and newlines,
  // ten thousand nines that no uint64_t can hold, and repeated letters or colons.
  std::vector<std::string> texts = {"",  "h",  "1h",  ":",   "::",  "m0s",    "1m5s",  "::::::", "h:m:s:x",
                                    "-", "--", "-5",  ".",   "...", "1.2.3", "\xff\xfe\x80", "\n\t",
                                    std::string(10000, '9'), std::string(7, 'x'), std::string(8, ':')};
  for (const std::string& t : texts) {
    // The buffer holds no terminating zero, and for the empty text it has size 0. A reader that
    // looks for an end marker therefore reads past the buffer.
    const auto buffer = std::make_unique<char[]>(t.size());
    std::memcpy(buffer.get(), t.data(), t.size());
    const std::string_view exact(buffer.get(), t.size());
    // Only the absence of a crash or an out-of-bounds read is checked here, under every pairing of
    // formats. The results are discarded.
    for (DurationFormat duration : kDurationFormats)
      for (BytesFormat bytes : kBytesFormats) {
        const DisplayOptions o = with(duration, bytes);
        (void)read_duration(exact, o);
        (void)read_bytes(exact, o);
      }
  }
  EXPECT_EQ(read_duration("12", with(DurationFormat::Letters)), 0u);  // too short to be written in this form
}

}  // namespace
}  // namespace kav
