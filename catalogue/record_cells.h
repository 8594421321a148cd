#pragma once
// Cell texts taken from one analysis; shared by file rows and folder rows.

#include <optional>
#include <string>

#include "common/analysis.h"

namespace kav {

// "MPEG1 layer 3"; "MPEG2.5 layer 3" for version 25.
std::string mpeg_text(const Analysis& analysis);
// Bits per second as kbit/s, nearest, halves up.
std::string kbps_text(const Analysis& analysis);
std::string channel_text(const Analysis& analysis);
// The genre's name or number; with genre 0 the text the number cannot carry;
// "" for none.
std::string genre_cell(const Analysis& analysis);
// A tag text with control characters turned into spaces, so that a saved
// list keeps one line per row; "" for none.
std::string tag_cell(const std::optional<std::string>& text);

}  // namespace kav
