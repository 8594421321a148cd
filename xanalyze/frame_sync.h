#pragma once
// Finding frames: a header only counts when the next header stands where the
// first one's length says, so that tag data or garbage never passes for audio.

#include <cstdint>

#include "xanalyze/frame_header.h"
#include "xanalyze/stream_reader.h"

namespace xan {

struct SyncedFrame {
  uint64_t offset = 0;
  FrameHeader header;
  uint32_t free_base = 0;  // free format: frame length without the padding slot
};

// Length of a frame of a stream whose free-format frames measure free_base.
inline uint32_t frame_size(const FrameHeader& h, uint32_t free_base) {
  if (!h.free_format()) return h.length;
  return free_base + (h.padding ? (h.layer == 1 ? 4 : 1) : 0);
}

// Searches [from, limit) for the first confirmed frame. With `like`, only
// frames of that stream count (a resync inside a known stream).
bool find_frame(StreamReader& r, uint64_t from, uint64_t limit, const FrameHeader* like,
                uint32_t free_base, SyncedFrame& out);

// The header at offset, if it is valid and belongs to the stream of `like`.
bool header_at(StreamReader& r, uint64_t offset, const FrameHeader& like, FrameHeader& out);

}  // namespace xan
