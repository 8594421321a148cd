#pragma once
// Numbers become cell texts only here. Every text these write is read back
// exactly by the removal's read-back (list_actions/read_back.h).

#include <cstdint>
#include <string>

#include "common/types.h"

namespace kav {

// FormatBytes 0: grouped with "." (1.500.000); 1: plain digits.
std::string bytes_text(uint64_t bytes, const DisplayOptions& options);
// FormatMBytes 0: nearest whole MiB, halves up; 1..3: MiB with that many
// decimals after ",", cut, not rounded.
std::string megabytes_text(uint64_t bytes, const DisplayOptions& options);
// FormatDuration 0: 3m05s / 1h02m05s; 1: 0h03m05s; 2: 3:05 / 1:02:05;
// 3: 0:03:05; 4: plain seconds.
std::string duration_text(uint64_t seconds, const DisplayOptions& options);
// "%d,%03d" of kHz and the rest: 44,100 / 22,050 / 48,000.
std::string frequency_text(uint32_t hertz);

}  // namespace kav
