#pragma once
// The MPEG audio stream of one file: its first confirmed frame, its format
// (that of its first audio frame, should it change later), its playing time
// as a full decode gives it, and its bit rate.

#include <cstdint>
#include <vector>

#include "xanalyze/byte_source.h"
#include "xanalyze/frame_header.h"
#include "xanalyze/vbr_header.h"

namespace xan {

struct StreamInfo {
  // How the duration was found.
  enum class Method { none, vbr_header, constant_bytes, frame_walk };

  bool valid = false;
  FrameHeader format;          // the first audio frame (after an information frame)
  uint32_t bitrate = 0;        // bits per second: nominal, or the average of a variable stream
  uint64_t duration_ms = 0;
  uint64_t samples = 0;        // per channel, as a decoder hands them out, counted at the
                               // first audio frame's rate when the stream changes rate
  uint64_t first_frame = 0;    // offset of the first frame (an information frame included)
  uint64_t audio_begin = 0;    // offset of the first audio frame (after an information frame)
  uint64_t end = 0;            // where the stream's bytes end: the tags after it, or the file's end
  uint64_t frames = 0;         // audio frames: the believed header's count, or those walked;
                               // 0 when the duration came from the bytes
  bool variable = false;
  VbrHeader::Kind vbr_kind = VbrHeader::Kind::none;
  Method method = Method::none;
};

// How far past the head tags a stream may begin before the file counts as
// something else.
inline constexpr uint64_t kMaxJunk = 4u << 20;

// Analyses the stream between begin and end (the tags excluded). `chunk` is
// the caller's reusable read buffer.
StreamInfo analyze_stream(ByteSource& src, uint64_t begin, uint64_t end,
                          std::vector<uint8_t>& chunk);

}  // namespace xan
