#pragma once
// Cell texts taken from one analysis record; shared by file rows and folder rows.

#include <string>

#include "xanalyze/xanalyze.h"

namespace kav {

// "MPEG1 layer 3"; "MPEG2.5 layer 3" for version 25.
std::string mpeg_text(const xanalyze_record& record);
// Bits per second as kbit/s, nearest, halves up.
std::string kbps_text(const xanalyze_record& record);
std::string channel_text(const xanalyze_record& record);
// The genre's name or number; with genre 0 the text the number cannot carry;
// "" for none.
std::string genre_cell(const xanalyze_record& record);
// A tag text with control characters turned into spaces, so that a saved
// list keeps one line per row; "" for null.
std::string tag_cell(const char* text);

}  // namespace kav
