#include "common/control_chars.h"

#include <algorithm>

namespace kav {
namespace {

bool c1_second(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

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
