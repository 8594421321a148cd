#include "common/control_chars.h"

#include <algorithm>
#include <array>

namespace kav {
namespace {

constexpr bool c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The lead byte of U+0080..U+009F in UTF-8; a byte that is a control
// character or starts one.
constexpr unsigned char kC1Lead = 0xC2;
constexpr bool c1_second(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

// One look-up a byte: the check runs over every byte of every list.
constexpr auto kMayStartControl = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c0_or_del(static_cast<unsigned char>(c)) || c == kC1Lead;
  return table;
}();

bool may_start_control(char c) { return kMayStartControl[static_cast<unsigned char>(c)]; }

}  // namespace

void append_without_controls(std::string& out, std::string_view text) {
  // Most texts hold none: those are appended in one piece.
  if (std::none_of(text.begin(), text.end(), may_start_control)) {
    out.append(text);
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c0_or_del(c)) {
      out.push_back(' ');
    } else if (c == kC1Lead && i + 1 < text.size() && c1_second(static_cast<unsigned char>(text[i + 1]))) {
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
}

}  // namespace kav
