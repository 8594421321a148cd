#pragma once
// Reading a number back from the cell text that catalogue/cell_formats.h
// wrote, under the same display options. The table keeps only texts, so a
// removal learns a row's bytes and seconds from these.
//
// Every text the formats write reads back to the value written, at any size
// (bytes of 2 GiB and far beyond, durations of many hours). Any other text
// still gives some number and is never read outside its bounds; an empty
// cell gives 0.

#include <cstdint>
#include <string_view>

#include "common/types.h"

namespace kav {

uint64_t read_bytes(std::string_view text, const DisplayOptions& options);
uint64_t read_duration(std::string_view text, const DisplayOptions& options);

}  // namespace kav
