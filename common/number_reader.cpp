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
    const auto digit = static_cast<unsigned char>(static_cast<unsigned char>(c) - '0');
    value = static_cast<Unsigned>(value * 10u + digit);
  }
  return negative ? static_cast<Unsigned>(0u - value) : value;
}

}  // namespace

int32_t read_number(std::string_view text) {
  return static_cast<int32_t>(read_lenient<uint32_t>(text));
}

uint64_t read_number64(std::string_view text) { return read_lenient<uint64_t>(text); }

unsigned __int128 read_number128(std::string_view text) { return read_lenient<unsigned __int128>(text); }

}  // namespace kav
