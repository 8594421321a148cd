/*
 * Checks that read_duration and read_bytes undo duration_text and bytes_text under each display
 * form, that fixed texts read to known values, and that malformed texts are read without going
 * outside their bounds. Every test builds its DisplayOptions through the helper below, which sets
 * only the duration and byte forms.
 */
#include "list_actions/read_back.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/cell_formats.h"

namespace kav {
namespace {

// Sets only the two format fields from plain ints, so the tests can loop over form numbers; every
// other option keeps its default.
DisplayOptions with(int duration, int bytes) {
  DisplayOptions o;
  o.duration = duration;
  o.bytes = bytes;
  return o;
}

TEST(ReadBack, BytesRoundTripUnderEveryOption) {
  // The values sit on either side of the 32-bit signed and unsigned limits and of digit-group
  // changes, and reach the largest uint64, so a parse that narrows or drops a group fails here.
  const uint64_t values[] = {0,           999,         1000,           1500000,          2147483647,
                             2147483648u, 4294967295u, 4294967296ull,  1000000000ull,    5000000000ull,
                             999999999999999ull,       UINT64_MAX};
  for (int form : {0, 1})
    for (uint64_t v : values) {
      const DisplayOptions o = with(0, form);
      const std::string text = bytes_text(v, o);
      EXPECT_EQ(read_bytes(text, o), v) << "FormatBytes " << form << ": " << text;
    }
}

TEST(ReadBack, DurationsRoundTripUnderEveryOption) {
  // The values sit on either side of the minute, ten-minute, hour, ten-hour and day boundaries,
  // where the written width of a duration changes.
  const uint64_t values[] = {0,    1,    59,     60,      185,         599,         600,
                             3599, 3600, 3725,   35999,   36000,       86399,       360000,
                             1000000000ull,      4294967295ull,        UINT64_MAX};
  for (int form = 0; form <= 4; ++form)
    for (uint64_t v : values) {
      const DisplayOptions o = with(form, 0);
      const std::string text = duration_text(v, o);
      EXPECT_EQ(read_duration(text, o), v) << "FormatDuration " << form << ": " << text;
    }
}

TEST(ReadBack, KnownTexts) {
  struct Case { const char* text; int duration; uint64_t seconds; };
  // 185 seconds is 3 minutes 5 seconds and 3725 is 1 hour 2 minutes 5 seconds, so each form's text
  // of the same time must read to the same count; the empty text reads as 0 in each form tried.
  for (const Case& c : {Case{"185", 4, 185}, Case{"3m05s", 0, 185}, Case{"0h03m05s", 1, 185},
                        Case{"3:05", 2, 185}, Case{"0:03:05", 3, 185}, Case{"1h02m05s", 0, 3725},
                        Case{"1:02:05", 2, 3725}, Case{"", 0, 0}, Case{"", 2, 0}, Case{"", 4, 0}})
    EXPECT_EQ(read_duration(c.text, with(c.duration, 0)), c.seconds) << c.text;

  struct Bytes { const char* text; int form; uint64_t value; };
  for (const Bytes& c : {Bytes{"1.500.000", 0, 1500000}, Bytes{"1.000.000.000", 0, 1000000000},
                         Bytes{"5.000.000.000", 0, 5000000000ull}, Bytes{"5000000000", 1, 5000000000ull},
                         Bytes{"", 0, 0}, Bytes{"", 1, 0}})
    EXPECT_EQ(read_bytes(c.text, with(0, c.form)), c.value) << c.text;
}

// Each text sits in a buffer of exactly its size, so that the address
// sanitizer sees any read past its end.
TEST(ReadBack, HostileTextsGiveANumberWithinTheirBounds) {
  // The ten thousand nines overflow any 64-bit value, and the other texts are separators, signs or
  // units with missing digits.
  std::vector<std::string> texts = {"",  "h",  "1h",  ":",   "::",  "m0s",    "1m5s",  "::::::", "h:m:s:x",
                                    "-", "--", "-5",  ".",   "...", "1.2.3", "\xff\xfe\x80", "\n\t",
                                    std::string(10000, '9'), std::string(7, 'x'), std::string(8, ':')};
  for (const std::string& t : texts) {
    // A heap buffer of exactly the text's size, even zero bytes for the empty text, leaves no
    // terminator to stop a reader that runs past the end.
    const auto buffer = std::make_unique<char[]>(t.size());
    std::memcpy(buffer.get(), t.data(), t.size());
    const std::string_view exact(buffer.get(), t.size());
    // Duration form 5 is one past the forms used above, and the results are discarded: the test
    // only needs each read to return without leaving the buffer.
    for (int duration = 0; duration <= 5; ++duration)
      for (int bytes = 0; bytes <= 1; ++bytes) {
        const DisplayOptions o = with(duration, bytes);
        (void)read_duration(exact, o);
        (void)read_bytes(exact, o);
      }
  }
  EXPECT_EQ(read_duration("12", with(0, 0)), 0u);  // too short to be written in this form
}

}  // namespace
}  // namespace kav
