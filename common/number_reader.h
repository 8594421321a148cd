#pragma once
// The lenient number reader of cells and settings: an optional leading "-",
// then every character taken as a digit (its code minus '0', modulo 256)
// with no check that it is one; the value wraps. So "2 " is not 2.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kav {

int32_t read_number(std::string_view text);   // wraps at 32 bits
uint64_t read_number64(std::string_view text);  // wraps at 64 bits
unsigned __int128 read_number128(std::string_view text);  // wraps at 128 bits; for byte cells

// A length of time in seconds as a person types it ("2", "1.5", "0,25"),
// in milliseconds: digits, then at most three decimals after "." or ",";
// none for anything else or for more than a day.
std::optional<uint32_t> read_seconds_ms(std::string_view text);

// Calls take(value) for each run of the digits 0-9 in text, in order; any
// other character separates runs. Lists of widths and of columns are read
// this way. A run's value is exact however long, except that any value
// above limit comes out as more than limit: a huge run is passed over like
// any other too-large number instead of wrapping round into a small one.
// take returns false to stop.
template <class Take>
void for_each_digit_run(std::string_view text, uint64_t limit, Take take) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      if (value <= limit) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (!take(value)) return;
  }
}

}  // namespace kav
