#pragma once
// Finding frames: a header only counts when the next header stands where the
// first one's length says, so that tag data or garbage never passes for audio.

#include <cstdint>

#include "xanalyze/frame_header.h"
#include "xanalyze/stream_reader.h"

namespace xan {

// The frame size of a free-format stream, as measured where its headers
// stand: the length without padding, and the padding slot. A Layer I slot
// is four bytes, yet some writers pad free-format Layer I frames by one, as
// decoders expect of every free-format frame; both kinds play whole.
struct FreeSize {
  uint32_t base = 0;  // 0: not measured (or no free format)
  uint32_t pad = 0;
  bool operator==(const FreeSize&) const = default;
};

struct SyncedFrame {
  uint64_t offset = 0;
  FrameHeader header;
  FreeSize free;
};

// Length of a frame of a stream whose free-format frames measure `free`.
inline uint32_t frame_size(const FrameHeader& h, FreeSize free) {
  if (!h.free_format()) return h.length;
  return free.base + (h.padding ? free.pad : 0);
}

// Recognises the frames of one known stream fast, for walking whole files:
// the header bits that stay the same, and each bit rate's frame length
// worked out once.
class StreamFrames {
 public:
  StreamFrames(const FrameHeader& like, FreeSize free);
  // Length of the frame whose header starts at p (4 bytes), 0 when p holds
  // no header of this stream.
  uint32_t length_at(const uint8_t* p, uint8_t& bitrate_index) const {
    if (p[0] != 0xFF || (p[1] & 0xFE) != fixed_bits_ || ((p[2] >> 2) & 3) != rate_index_) return 0;
    bitrate_index = p[2] >> 4;
    return lengths_[bitrate_index][(p[2] >> 1) & 1];
  }

 private:
  uint8_t fixed_bits_ = 0;
  uint8_t rate_index_ = 0;
  uint32_t lengths_[16][2] = {};
};

// Searches [from, limit) for the first confirmed frame. With `like`, only
// frames of that stream count (a resync inside a known stream).
bool find_frame(StreamReader& r, uint64_t from, uint64_t limit, const FrameHeader* like,
                FreeSize free, SyncedFrame& out);

// The header at offset, if it is valid and belongs to the stream of `like`.
bool header_at(StreamReader& r, uint64_t offset, const FrameHeader& like, FrameHeader& out);

}  // namespace xan
