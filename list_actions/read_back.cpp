#include "list_actions/read_back.h"

#include <string>

#include "common/number_reader.h"

namespace kav {

namespace {

// The characters [from, from + count) of text, cut to what the text holds.
std::string_view slice(std::string_view text, size_t from, size_t count) {
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

uint64_t number(std::string_view text) { return read_number64(text); }

uint64_t hms(uint64_t hours, uint64_t minutes, uint64_t seconds) {
  return hours * 3600 + minutes * 60 + seconds;  // wraps, never traps
}

// 3m05s, 1h02m05s, 0h03m05s: the fields sit at fixed places from the end.
uint64_t read_letters(std::string_view t) {
  const size_t n = t.size();
  if (n > 7) return hms(number(t.substr(0, n - 7)), number(slice(t, n - 6, 2)), number(slice(t, n - 3, 2)));
  if (n > 4) return hms(0, number(t.substr(0, n - 4)), number(slice(t, n - 3, 2)));
  return 0;  // empty, or shorter than any text written in this form
}

// 3:05, 1:02:05, 0:03:05.
uint64_t read_colons(std::string_view t) {
  const size_t n = t.size();
  if (n > 6) return hms(number(t.substr(0, n - 6)), number(slice(t, n - 5, 2)), number(t.substr(n - 2)));
  if (n > 3) return hms(0, number(t.substr(0, n - 3)), number(t.substr(n - 2)));
  return 0;
}

}  // namespace

uint64_t read_bytes(std::string_view text, const DisplayOptions& options) {
  if (options.bytes == 1) return number(text);
  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != '.') digits.push_back(c);
  return number(digits);
}

uint64_t read_duration(std::string_view text, const DisplayOptions& options) {
  switch (options.duration) {
    case 0:
    case 1:
      return read_letters(text);
    case 2:
    case 3:
      return read_colons(text);
    default:
      return number(text);
  }
}

}  // namespace kav
