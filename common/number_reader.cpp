/*
 * Reads numbers from text in two ways: three wrapping readers of 32, 64 and 128 bits, which share
 * one template, and a strict reader of seconds that refuses what it cannot read.
 */
#include "common/number_reader.h"

namespace kav {
namespace {

// Every character counts as a digit, without a check, and the value wraps:
// the settings file and the read-back depend on exactly this leniency.
template <typename Unsigned>
Unsigned read_lenient(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  Unsigned value = 0;
  for (char c : text) {
    // A non-digit still counts, wrapped as a byte: a space gives 0x20 - 0x30 = 240, so "2 " reads
    // as 2 * 10 + 240 = 260.
    const auto digit = static_cast<unsigned char>(static_cast<unsigned char>(c) - '0');
    value = static_cast<Unsigned>(value * 10u + digit);
  }
  // A minus is a negation modulo the width, so after the int32 cast "-5" reads as -5.
  return negative ? static_cast<Unsigned>(0u - value) : value;
}

}  // namespace

int32_t read_number(std::string_view text) {
  return static_cast<int32_t>(read_lenient<uint32_t>(text));
}

uint64_t read_number64(std::string_view text) { return read_lenient<uint64_t>(text); }

unsigned __int128 read_number128(std::string_view text) { return read_lenient<unsigned __int128>(text); }

std::optional<uint32_t> read_seconds_ms(std::string_view text) {
  constexpr uint64_t kDayMs = 86'400'000;
  uint64_t ms = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    ms = ms * 10 + static_cast<uint64_t>(text[i] - '0');
    // Capping the whole seconds at kDayMs keeps ms * 1000 far below 2^64.
    if (ms > kDayMs) return std::nullopt;
  }
  // Text with no leading digit, such as "" or ".5", is refused.
  if (i == 0) return std::nullopt;
  ms *= 1000;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    // Scale runs 100, 10, 1: "1.5" gives 1000 + 500 = 1500; a fourth decimal ends the loop and
    // fails the next check.
    uint64_t scale = 100;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && scale > 0; ++i, scale /= 10)
      ms += static_cast<uint64_t>(text[i] - '0') * scale;
  }
  if (i != text.size() || ms > kDayMs) return std::nullopt;
  return static_cast<uint32_t>(ms);
}

}  // namespace kav
