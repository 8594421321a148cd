#pragma once
// Control characters (C0, DEL and, encoded as UTF-8, C1) as spaces, so that
// a text written into a line-based list stays on its line and cannot steer a
// terminal. Every other byte stays as it is, valid UTF-8 or not.

#include <array>
#include <string>
#include <string_view>

namespace kav {

// C0 and DEL are control characters on their own; C1 (U+0080..U+009F) is
// this lead byte in UTF-8 and a second byte of 0x80..0x9F.
constexpr bool c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }
inline constexpr unsigned char kC1Lead = 0xC2;

// The bytes that are a control character or may begin one. One look-up a
// byte, since writers run this over every byte of every list.
inline constexpr std::array<bool, 256> kMayStartControl = [] {
  std::array<bool, 256> table{};
  for (size_t c = 0; c < table.size(); ++c)
    table[c] = c0_or_del(static_cast<unsigned char>(c)) || c == kC1Lead;
  return table;
}();

// Appends text to out with each control character written as one space.
void append_without_controls(std::string& out, std::string_view text);

}  // namespace kav
