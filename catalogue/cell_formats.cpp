#include "catalogue/cell_formats.h"

#include <cinttypes>
#include <cstdio>

namespace kav {
namespace {

constexpr uint64_t kMebibyte = 1048576;

std::string printed(const char* format, auto... values) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string grouped(uint64_t value) {
  const std::string digits = printed("%" PRIu64, value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back('.');
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace

std::string bytes_text(uint64_t bytes, const DisplayOptions& options) {
  if (options.bytes == 1) return printed("%" PRIu64, bytes);
  return grouped(bytes);
}

std::string megabytes_text(uint64_t bytes, const DisplayOptions& options) {
  const uint64_t whole = bytes / kMebibyte;
  const uint64_t rest = bytes % kMebibyte;
  switch (options.mbytes) {
    case 0:
      return printed("%" PRIu64, whole + (rest >= kMebibyte / 2 ? 1 : 0));
    case 1:
      return printed("%" PRIu64 ",%" PRIu64, whole, rest * 10 / kMebibyte);
    case 3:
      return printed("%" PRIu64 ",%03" PRIu64, whole, rest * 1000 / kMebibyte);
    default:
      return printed("%" PRIu64 ",%02" PRIu64, whole, rest * 100 / kMebibyte);
  }
}

std::string duration_text(uint64_t seconds, const DisplayOptions& options) {
  const int form = options.duration;
  if (form == 4) return printed("%" PRIu64, seconds);
  const uint64_t minutes = seconds / 60;
  const uint64_t rest = seconds % 60;
  const bool colons = form == 2 || form == 3;
  if (minutes < 60 && form == 0) return printed("%" PRIu64 "m%02" PRIu64 "s", minutes, rest);
  if (minutes < 60 && form == 2) return printed("%" PRIu64 ":%02" PRIu64, minutes, rest);
  const uint64_t hours = minutes / 60;
  if (colons)
    return printed("%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, hours, minutes % 60, rest);
  return printed("%" PRIu64 "h%02" PRIu64 "m%02" PRIu64 "s", hours, minutes % 60, rest);
}

std::string frequency_text(uint32_t hertz) {
  return printed("%" PRIu32 ",%03" PRIu32, hertz / 1000, hertz % 1000);
}

}  // namespace kav
