#pragma once
// Control characters (C0, DEL and, encoded as UTF-8, C1) as spaces, so that
// a text written into a line-based list stays on its line and cannot steer a
// terminal. Every other byte stays as it is, valid UTF-8 or not.

#include <string>
#include <string_view>

namespace kav {

// Appends text to out with each control character written as one space.
void append_without_controls(std::string& out, std::string_view text);

}  // namespace kav
