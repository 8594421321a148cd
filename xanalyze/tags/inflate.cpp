#include "xanalyze/tags/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace xan {

size_t inflate_frame(const uint8_t* in, size_t n, uint8_t* out, size_t cap) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(std::min<size_t>(n, UINT_MAX));
  z.next_out = out;
  z.avail_out = static_cast<uInt>(std::min<size_t>(cap, UINT_MAX));
  const int status = inflate(&z, Z_SYNC_FLUSH);
  const size_t produced = static_cast<size_t>(z.total_out);
  inflateEnd(&z);
  // Z_BUF_ERROR: the input or the room ran out first; what came out is good.
  if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return 0;
  return produced;
}

}  // namespace xan
