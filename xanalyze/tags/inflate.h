#pragma once
// Inflating the zlib data of a compressed ID3v2 frame, no further than the
// caller's buffer: only the start of a frame's text is ever needed.

#include <cstddef>
#include <cstdint>

namespace xan {

// Inflates in[0, n) into out[0, cap); returns how many bytes came out, the
// start of the text where the data goes on past cap or stops early (a frame
// read only partly), 0 where the data is no zlib stream.
size_t inflate_frame(const uint8_t* in, size_t n, uint8_t* out, size_t cap);

}  // namespace xan
