#pragma once
// Numbers become cell texts only here, and cell texts become numbers again
// only here: each format's writing and its reading back sit side by side.
// The table keeps only texts, so a removal learns a row's bytes and seconds
// by reading its cells back.
//
// Every text these write reads back to the value written, at any size
// (bytes of 2 GiB and far beyond 2^64, durations of many hours). Any other text
// still gives some number and is never read outside its bounds; an empty
// cell gives 0.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/types.h"

namespace kav {

// Grouped: with "." every three digits (1.500.000); Plain: the digits alone.
// A file's size or a sum of sizes (128 bits, which no sum fills).
std::string bytes_text(ByteCount bytes, const DisplayOptions& options);
ByteCount read_bytes(std::string_view text, const DisplayOptions& options);

// Whole: nearest whole MiB, halves up; the others: MiB with that many
// decimals after ",", cut, not rounded. Never read back.
std::string megabytes_text(ByteCount bytes, const DisplayOptions& options);

// Letters: 3m05s / 1h02m05s; LettersWithHours: 0h03m05s; Colons: 3:05 /
// 1:02:05; ColonsWithHours: 0:03:05; Seconds: 185.
std::string duration_text(uint64_t seconds, const DisplayOptions& options);
uint64_t read_duration(std::string_view text, const DisplayOptions& options);

// "%d,%03d" of kHz and the rest: 44,100 / 22,050 / 48,000.
std::string frequency_text(uint32_t hertz);

}  // namespace kav
