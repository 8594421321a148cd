#include "common/control_chars.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kav {
namespace {

bool c1_second(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

bool may_start_control(char c) { return kMayStartControl[static_cast<unsigned char>(c)]; }

// Where the first byte that may start a control character is (the size if
// none), sixteen bytes at a time: a list of a million rows looks at every
// byte of every cell here, and a byte at a time this was a tenth of a
// second search through the cache (callgrind, 99 900 files).
size_t first_may_start_control(std::string_view text) {
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i below_space = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i c1_lead = _mm_set1_epi8(static_cast<char>(kC1Lead));
  const auto first_in = [&](size_t from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const __m128i c0 = _mm_cmpeq_epi8(_mm_min_epu8(bytes, below_space), bytes);
    const __m128i hits = _mm_or_si128(c0, _mm_or_si128(_mm_cmpeq_epi8(bytes, del), _mm_cmpeq_epi8(bytes, c1_lead)));
    const int mask = _mm_movemask_epi8(hits);
    return mask == 0 ? text.size() : from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  };
  for (; at + 16 <= text.size(); at += 16)
    if (const size_t found = first_in(at); found != text.size()) return found;
  // The last bytes: the sixteen that end the text, looked at again in part.
  if (at < text.size() && text.size() >= 16) return first_in(text.size() - 16);
#endif
  for (; at < text.size(); ++at)
    if (may_start_control(text[at])) return at;
  return text.size();
}

}  // namespace

void append_without_controls(std::string& out, std::string_view text) {
  // Most texts hold none: those are appended in one piece, and the others
  // up to their first.
  const size_t first = first_may_start_control(text);
  out.append(text.substr(0, first));
  for (size_t i = first; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c0_or_del(c)) {
      out.push_back(' ');
    } else if (c == kC1Lead && i + 1 < text.size() && c1_second(static_cast<unsigned char>(text[i + 1]))) {
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
}

}  // namespace kav
