#pragma once
// The lenient number reader of cells and settings: an optional leading "-",
// then every character taken as a digit (its code minus '0', modulo 256)
// with no check that it is one; the value wraps. So "2 " is not 2.
#include <cstdint>
#include <string_view>

namespace kav {

int32_t read_number(std::string_view text);   // wraps at 32 bits
uint64_t read_number64(std::string_view text);  // wraps at 64 bits; for byte cells

}  // namespace kav
