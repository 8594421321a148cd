#include "xanalyze/frame_sync.h"

#include <algorithm>
#include <cstring>

namespace xan {
namespace {

// Free-format streams run at up to 640 kbit/s, in every layer and version;
// their frames are at most as long as that rate's.
constexpr uint32_t kMaxFreeBitrate = 640000;
constexpr uint32_t kMinFrame = 21;
// Measuring a free-format candidate may look at some thousand bytes; garbage
// full of such candidates must not make the search quadratic.
constexpr int kMaxFreeFormatTries = 16;

uint32_t longest_free_frame(const FrameHeader& h) {
  FrameHeader padded = h;
  padded.padding = true;
  return frame_length(padded, kMaxFreeBitrate);
}

bool valid_at(StreamReader& r, uint64_t offset, FrameHeader& out) {
  const uint8_t* p = r.at(offset, 4);
  return p && parse_frame_header(p, out);
}

// Free format: the frame length is where the next matching header stands,
// the first such place after which the frame after that also stands where
// the length says. Audio data can hold a header's bit pattern; a length
// taken from one would lose the stream.
bool measure_free_format(StreamReader& r, const SyncedFrame& f, uint32_t& base) {
  const uint32_t unit = f.header.layer == 1 ? 4 : 1;
  const uint32_t pad = f.header.padding ? unit : 0;
  const uint32_t longest = longest_free_frame(f.header);
  for (uint32_t d = kMinFrame; d <= longest; ++d) {
    FrameHeader next;
    if (!valid_at(r, f.offset + d, next)) {
      if (f.offset + d + 4 > r.end()) return false;
      continue;
    }
    if (!same_stream(f.header, next) || next.mode != f.header.mode || d <= pad) continue;
    const uint64_t after = f.offset + d + (d - pad) + (next.padding ? unit : 0);
    FrameHeader third;
    // A stream of two frames ends where the second one does.
    if (after + 4 > r.end() ? after != r.end()
                            : !(valid_at(r, after, third) && same_stream(f.header, third)))
      continue;
    base = d - pad;
    return true;
  }
  return false;
}

// Whether the frame at f.offset is followed by one more (and a third where
// the stream is long enough) of the same stream, or ends the stream exactly.
bool confirm(StreamReader& r, SyncedFrame& f, int& free_tries) {
  if (f.header.free_format() && !f.free_base &&
      (++free_tries > kMaxFreeFormatTries || !measure_free_format(r, f, f.free_base)))
    return false;
  uint64_t at = f.offset;
  FrameHeader h = f.header;
  for (int step = 0; step < 2; ++step) {
    const uint64_t next = at + frame_size(h, f.free_base);
    if (next == r.end()) return true;
    if (next + 4 > r.end()) return step > 0;  // the first frame itself must be whole
    FrameHeader n;
    if (!valid_at(r, next, n) || !same_stream(f.header, n)) return false;
    at = next;
    h = n;
  }
  return true;
}

}  // namespace

StreamFrames::StreamFrames(const FrameHeader& like, uint32_t free_base) {
  const uint32_t version_bits = like.version == 1 ? 3 : like.version == 2 ? 2 : 0;
  fixed_bits_ = static_cast<uint8_t>(0xE0 | version_bits << 3 | (4 - like.layer) << 1);
  rate_index_ = like.rate_index;
  for (int pad = 0; pad < 2; ++pad) {
    FrameHeader h = like;
    h.padding = pad != 0;
    if (like.free_format()) {
      lengths_[0][pad] = frame_size(h, free_base);
      continue;
    }
    for (uint32_t i = 1; i < 15; ++i) lengths_[i][pad] = frame_length(h, bitrate_of(like.version, like.layer, i));
  }
}

bool header_at(StreamReader& r, uint64_t offset, const FrameHeader& like, FrameHeader& out) {
  return valid_at(r, offset, out) && same_stream(like, out);
}

bool find_frame(StreamReader& r, uint64_t from, uint64_t limit, const FrameHeader* like,
                uint32_t free_base, SyncedFrame& out) {
  if (limit > r.end()) limit = r.end();
  uint64_t pos = from;
  int free_tries = 0;
  while (pos + 4 <= limit) {
    size_t avail = 0;
    const uint8_t* p = r.at(pos, 4, &avail);
    if (!p) return false;
    const size_t span = static_cast<size_t>(std::min<uint64_t>(avail, limit - pos)) - 3;
    const void* ff = std::memchr(p, 0xFF, span);
    if (!ff) {
      pos += span;
      continue;
    }
    pos += static_cast<const uint8_t*>(ff) - p;
    SyncedFrame f;
    f.offset = pos;
    f.free_base = free_base;
    if (valid_at(r, pos, f.header) && (!like || same_stream(*like, f.header)) && confirm(r, f, free_tries)) {
      out = f;
      return true;
    }
    ++pos;
  }
  return false;
}

}  // namespace xan
