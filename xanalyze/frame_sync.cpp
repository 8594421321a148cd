#include "xanalyze/frame_sync.h"

#include <algorithm>
#include <cstring>

namespace xan {
namespace {

// The standard's highest rate is 640 kbit/s, but free format is where
// encoders go past it (some write 800 or 960 kbit/s): frames up to twice
// that rate's length are looked for. The budgets below keep the search
// as cheap in garbage as before.
constexpr uint32_t kMaxFreeBitrate = 1280000;
constexpr uint32_t kMinFrame = 21;
// Measuring a free-format candidate may look at some thousand bytes; garbage
// full of such candidates must not make the search quadratic.
constexpr int kMaxFreeFormatTries = 16;
// How many frames after the first a free-format length must place on
// headers of the stream before it is believed (fewer where the stream ends
// sooner). Audio data holds a header's bit pattern now and then; a length
// taken from one half-way into a frame still reaches the next true header,
// but not the ones after it.
constexpr int kFreeChain = 6;
// Layer I: how far the chain goes on looking for a padded frame, which
// shows how long the stream's padding slot is.
constexpr int kFreePadChain = 48;
// How many chain steps one measuring may take in all: a real stream needs
// one chain or a few, while bytes full of header patterns could make every
// candidate length chain on for a while.
constexpr int kFreeChainBudget = 256;

uint32_t longest_free_frame(const FrameHeader& h) {
  FrameHeader padded = h;
  padded.padding = true;
  return frame_length(padded, kMaxFreeBitrate);
}

// A Layer III frame holds at least its header and side info; mono frames
// of MPEG 2 and 2.5 can be that short.
uint32_t shortest_free_frame(const FrameHeader& h) {
  return h.layer == 3 ? side_info_end(h) + (h.crc ? 2 : 0) : kMinFrame;
}

bool valid_at(StreamReader& r, uint64_t offset, FrameHeader& out) {
  const uint8_t* p = r.at(offset, 4);
  return p && parse_frame_header(p, out);
}

struct FreeChain {
  int frames = 0;      // frames after f found where the size puts them
  bool whole = false;  // as many as asked, or on to the stream's end
};

// How frames of size `free` follow f on headers of its stream. Where the
// stream ends sooner, the chain is whole only if it ends where a frame does;
// a file cut short inside a frame leaves it as long as it got.
FreeChain free_chain(StreamReader& r, const SyncedFrame& f, FreeSize free, int& budget) {
  const bool pad_unknown = f.header.layer == 1;
  bool stepped_over_padding = false;
  uint64_t at = f.offset;
  FrameHeader h = f.header;
  int i = 0;
  for (; i < kFreeChain || (pad_unknown && !stepped_over_padding && i < kFreePadChain); ++i) {
    if (--budget < 0) return {i, false};
    const uint64_t next = at + frame_size(h, free);
    if (next + 4 > r.end()) return {i, next == r.end()};
    FrameHeader n;
    if (!valid_at(r, next, n) || !same_stream(f.header, n)) return {i, false};
    stepped_over_padding = stepped_over_padding || h.padding;
    at = next;
    h = n;
  }
  return {i, true};
}

// Free format: the frame length is where the next header of the stream
// stands, the first such place from which the frames after it stand where
// that length says. Where none holds for the whole chain (a short stream
// cut short or followed by other bytes), the one that holds longest, if the
// frame after the next at least stands where it says. Headers that audio
// data holds in the first frame, at half its length or at a third and two
// thirds, make such a chain that breaks; the search goes on for the true
// length up to four times as far, and no farther, so that bytes full of
// header patterns stay cheap.
bool measure_free_format(StreamReader& r, const SyncedFrame& f, FreeSize& out) {
  // Layer I: the standard's four-byte slot first.
  const uint32_t slots[2] = {f.header.layer == 1 ? 4u : 1u, 1u};
  const int kinds = f.header.layer == 1 ? 2 : 1;
  const uint32_t longest = longest_free_frame(f.header);
  FreeSize best;
  int best_frames = 1;
  uint32_t best_d = 0;
  int budget = kFreeChainBudget;
  for (uint32_t d = shortest_free_frame(f.header); d <= longest && budget > 0; ++d) {
    if (best_d && d > 4 * best_d + 4) break;
    FrameHeader next;
    if (!valid_at(r, f.offset + d, next)) {
      if (f.offset + d + 4 > r.end()) break;
      continue;
    }
    if (!same_stream(f.header, next) || next.mode != f.header.mode) continue;
    for (int k = 0; k < kinds; ++k) {
      const uint32_t own = f.header.padding ? slots[k] : 0;
      if (d <= own) continue;
      const FreeSize size{d - own, slots[k]};
      const FreeChain chain = free_chain(r, f, size, budget);
      if (chain.whole) {
        out = size;
        return true;
      }
      if (chain.frames > best_frames) {
        best = size;
        best_frames = chain.frames;
        if (!best_d) best_d = d;
      }
    }
  }
  if (!best.base) return false;
  out = best;
  return true;
}

// Whether the frame at f.offset is followed by one more (and a third where
// the stream is long enough) of the same stream, or ends the stream exactly.
bool confirm(StreamReader& r, SyncedFrame& f, int& free_tries) {
  if (f.header.free_format() && !f.free.base &&
      (++free_tries > kMaxFreeFormatTries || !measure_free_format(r, f, f.free)))
    return false;
  uint64_t at = f.offset;
  FrameHeader h = f.header;
  for (int step = 0; step < 2; ++step) {
    const uint64_t next = at + frame_size(h, f.free);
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

StreamFrames::StreamFrames(const FrameHeader& like, FreeSize free) {
  const uint32_t version_bits = like.version == 1 ? 3 : like.version == 2 ? 2 : 0;
  fixed_bits_ = static_cast<uint8_t>(0xE0 | version_bits << 3 | (4 - like.layer) << 1);
  rate_index_ = like.rate_index;
  for (int pad = 0; pad < 2; ++pad) {
    FrameHeader h = like;
    h.padding = pad != 0;
    if (like.free_format()) {
      lengths_[0][pad] = frame_size(h, free);
      continue;
    }
    for (uint32_t i = 1; i < 15; ++i) lengths_[i][pad] = frame_length(h, bitrate_of(like.version, like.layer, i));
  }
}

bool header_at(StreamReader& r, uint64_t offset, const FrameHeader& like, FrameHeader& out) {
  return valid_at(r, offset, out) && same_stream(like, out);
}

bool find_frame(StreamReader& r, uint64_t from, uint64_t limit, const FrameHeader* like,
                FreeSize free, SyncedFrame& out) {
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
    f.free = free;
    if (valid_at(r, pos, f.header) && (!like || same_stream(*like, f.header)) && confirm(r, f, free_tries)) {
      out = f;
      return true;
    }
    ++pos;
  }
  return false;
}

}  // namespace xan
