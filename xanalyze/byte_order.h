#pragma once
// Numbers as the formats the analyzer reads store them: big-endian (MPEG
// information headers, ID3v2), little-endian (APE) and the ID3v2 "syncsafe"
// form with seven bits a byte.

#include <cstdint>

namespace xan {

inline uint32_t read_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline uint32_t read_le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint32_t read_syncsafe32(const uint8_t* p) {
  return uint32_t{p[0]} << 21 | uint32_t{p[1]} << 14 | uint32_t{p[2]} << 7 | p[3];
}

// Whether four bytes can be a syncsafe number: no byte has its top bit set.
inline bool is_syncsafe(const uint8_t* p) { return ((p[0] | p[1] | p[2] | p[3]) & 0x80) == 0; }

}  // namespace xan
