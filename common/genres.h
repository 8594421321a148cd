#pragma once
#include <cstdint>

namespace kav {

// Names 0..79 of the ID3v1 list as that list spells them, " " for 255,
// nullptr for any other number.
const char* genre_name(uint32_t number);

}  // namespace kav
