/*
 * Turns byte counts, mebibytes, durations and frequencies into cell texts in the format the
 * display options choose, and reads byte and duration texts back into numbers. All digits come
 * from append_decimal, and joined builds the texts with separators. The duration readers take
 * fields at fixed places from the end of the text, so they can only read back the layouts that
 * letters_text and colons_text write. Grouped byte texts lose their dots before they are read.
 */
#include "catalogue/cell_formats.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

#include "common/number_reader.h"

namespace kav {
namespace {

constexpr uint64_t kMebibyte = 1048576;

// The decimal digits of value, at least `width` of them (zeros in front),
// as printf's "%0*" PRIu64 writes them; by hand because every row of a
// search formats several numbers. Sums of bytes may pass 64 bits: those are
// written 19 digits at a time.
void append_decimal(std::string& out, ByteCount value, size_t width = 1) {
  // 10^19 is the largest power of ten below UINT64_MAX, so each remainder fits in uint64_t and
  // gives exactly 19 digits.
  constexpr uint64_t kNineteenDigits = 10'000'000'000'000'000'000u;
  char digits[40];
  char* end = digits + sizeof digits;
  char* start = end;
  // Example: 2^64 leaves the low group 8446744073709551616 and the head 1. The inner groups are
  // written with their zeros, since digits after the head must keep their places.
  while (value > UINT64_MAX) {
    auto low = static_cast<uint64_t>(value % kNineteenDigits);
    value /= kNineteenDigits;
    for (int i = 0; i < 19; ++i, low /= 10) *--start = static_cast<char>('0' + low % 10);
  }
  char head[20];
  const size_t n = static_cast<size_t>(
      std::to_chars(head, head + sizeof head, static_cast<uint64_t>(value)).ptr - head);
  // The head goes in front of the groups already written, which fill the buffer from its end.
  start -= n;
  std::copy(head, head + n, start);
  const auto count = static_cast<size_t>(end - start);
  // The padding only fills up to width: a longer number is never cut.
  if (count < width) out.append(width - count, '0');
  out.append(start, count);
}

std::string decimal(ByteCount value) {
  std::string text;
  append_decimal(text, value);
  return text;
}

// whole, then `separator`, then each part at its width: "3m05s", "44,100".
std::string joined(ByteCount whole, std::initializer_list<std::pair<char, uint64_t>> parts,
                   size_t width, char end = '\0') {
  std::string text;
  append_decimal(text, whole);
  for (const auto& [separator, value] : parts) {
    text.push_back(separator);
    append_decimal(text, value, width);
  }
  if (end != '\0') text.push_back(end);
  return text;
}

std::string grouped(ByteCount value) {
  const std::string digits = decimal(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A dot goes wherever a multiple of three digits remains to the right, so 1234567 becomes
    // "1.234.567".
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back('.');
    text.push_back(digits[i]);
  }
  return text;
}

// The characters [from, from + count) of text, cut to what the text holds.
std::string_view slice(std::string_view text, size_t from, size_t count) {
  // substr throws when from passes the end, and cut-short input must read as an empty field
  // instead.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

uint64_t number(std::string_view text) { return read_number64(text); }

uint64_t hms(uint64_t hours, uint64_t minutes, uint64_t seconds) {
  return hours * 3600 + minutes * 60 + seconds;  // wraps, never traps
}

// 3m05s, 1h02m05s, 0h03m05s: the fields sit at fixed places from the end.
std::string letters_text(uint64_t seconds, bool always_hours) {
  const uint64_t minutes = seconds / 60;
  // 185 seconds is 3 minutes, so this writes "3m05s", or "0h03m05s" when always_hours is set.
  if (minutes < 60 && !always_hours) return joined(minutes, {{'m', seconds % 60}}, 2, 's');
  return joined(minutes / 60, {{'h', minutes % 60}, {'m', seconds % 60}}, 2, 's');
}

uint64_t read_letters(std::string_view t) {
  const size_t n = t.size();
  // In "1h02m05s" (n = 8) the hours are everything before the last seven characters, the minutes
  // sit at n-6 and the seconds at n-3. "3m05s" (n = 5) has only minutes and seconds.
  if (n > 7) return hms(number(t.substr(0, n - 7)), number(slice(t, n - 6, 2)), number(slice(t, n - 3, 2)));
  if (n > 4) return hms(0, number(t.substr(0, n - 4)), number(slice(t, n - 3, 2)));
  return 0;  // empty, or shorter than any text written in this form
}

// 3:05, 1:02:05, 0:03:05.
std::string colons_text(uint64_t seconds, bool always_hours) {
  const uint64_t minutes = seconds / 60;
  if (minutes < 60 && !always_hours) return joined(minutes, {{':', seconds % 60}}, 2);
  return joined(minutes / 60, {{':', minutes % 60}, {':', seconds % 60}}, 2);
}

uint64_t read_colons(std::string_view t) {
  const size_t n = t.size();
  // In "1:02:05" (n = 7) the hours come before the last six characters, and the seconds are always
  // the last two.
  if (n > 6) return hms(number(t.substr(0, n - 6)), number(slice(t, n - 5, 2)), number(t.substr(n - 2)));
  if (n > 3) return hms(0, number(t.substr(0, n - 3)), number(t.substr(n - 2)));
  return 0;
}

}  // namespace

std::string bytes_text(ByteCount bytes, const DisplayOptions& options) {
  switch (options.bytes) {
    case BytesFormat::Grouped: return grouped(bytes);
    case BytesFormat::Plain: return decimal(bytes);
  }
  return grouped(bytes);
}

ByteCount read_bytes(std::string_view text, const DisplayOptions& options) {
  switch (options.bytes) {
    case BytesFormat::Plain: return read_number128(text);
    case BytesFormat::Grouped: break;
  }
  // Grouped text only drops its dots before the digits are read.
  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != '.') digits.push_back(c);
  return read_number128(digits);
}

std::string megabytes_text(ByteCount bytes, const DisplayOptions& options) {
  const ByteCount whole = bytes / kMebibyte;
  const auto rest = static_cast<uint64_t>(bytes % kMebibyte);
  switch (options.mbytes) {
    // Whole rounds half up, while the decimal forms truncate. Example: 1572864 bytes is 1 MiB with
    // a rest of 524288, so it shows as "2" or as "1,50". rest is below 2^20, so rest * 1000 cannot
    // overflow.
    case MBytesFormat::Whole: return decimal(whole + (rest >= kMebibyte / 2 ? 1 : 0));
    case MBytesFormat::OneDecimal: return joined(whole, {{',', rest * 10 / kMebibyte}}, 1);
    case MBytesFormat::TwoDecimals: return joined(whole, {{',', rest * 100 / kMebibyte}}, 2);
    case MBytesFormat::ThreeDecimals: return joined(whole, {{',', rest * 1000 / kMebibyte}}, 3);
  }
  return joined(whole, {{',', rest * 100 / kMebibyte}}, 2);
}

std::string duration_text(uint64_t seconds, const DisplayOptions& options) {
  switch (options.duration) {
    case DurationFormat::Letters: return letters_text(seconds, false);
    case DurationFormat::LettersWithHours: return letters_text(seconds, true);
    case DurationFormat::Colons: return colons_text(seconds, false);
    case DurationFormat::ColonsWithHours: return colons_text(seconds, true);
    case DurationFormat::Seconds: return decimal(seconds);
  }
  return letters_text(seconds, false);
}

uint64_t read_duration(std::string_view text, const DisplayOptions& options) {
  switch (options.duration) {
    case DurationFormat::Letters:
    case DurationFormat::LettersWithHours: return read_letters(text);
    case DurationFormat::Colons:
    case DurationFormat::ColonsWithHours: return read_colons(text);
    case DurationFormat::Seconds: return number(text);
  }
  return number(text);
}

std::string frequency_text(uint32_t hertz) {
  // 44100 Hz is written "44,100"; 500 Hz is written "0,500".
  return joined(hertz / 1000, {{',', hertz % 1000}}, 3);
}

}  // namespace kav
