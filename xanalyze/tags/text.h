#pragma once
// Tag texts to UTF-8: the four ID3v2 encodings, and the cut to the longest
// text the analysis record may carry.

#include <cstddef>
#include <cstdint>
#include <string>

namespace xan {

enum class TextEncoding : uint8_t { latin1 = 0, utf16_bom = 1, utf16be = 2, utf8 = 3 };

// Length in bytes of the first value at p (up to its NUL terminator, which is
// one byte wide, or two on a two-byte boundary for UTF-16), and how many bytes
// the value and its terminator take together.
struct TextSpan {
  size_t length = 0;
  size_t consumed = 0;
};
TextSpan first_value(const uint8_t* p, size_t n, TextEncoding enc);

// Replaces out with the decoded value (up to the first NUL), as valid UTF-8
// of at most max_bytes, cut on a character boundary. Text declared UTF-8
// that is not valid UTF-8 is taken as Latin-1, as the writers that produce it
// mean. Unpaired UTF-16 surrogates become U+FFFD.
void decode_text(const uint8_t* p, size_t n, TextEncoding enc, std::string& out,
                 size_t max_bytes);

// Cuts s to at most max_bytes without splitting a UTF-8 sequence.
void cut_utf8(std::string& s, size_t max_bytes);

}  // namespace xan
