#pragma once
// One MPEG audio frame header (the four bytes that open every frame).

#include <cstdint>

namespace xan {

struct FrameHeader {
  uint32_t version = 0;      // 1, 2, or 25 for MPEG 2.5
  uint32_t layer = 0;        // 1, 2 or 3
  uint32_t bitrate = 0;      // bits per second; 0 for free format
  uint32_t sample_rate = 0;  // hertz
  uint32_t mode = 0;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  uint32_t samples = 0;      // PCM samples per channel the frame decodes to
  uint32_t length = 0;       // bytes, padding included; 0 while free format is unsized
  bool padding = false;
  bool crc = false;
  uint8_t bitrate_index = 0;
  uint8_t rate_index = 0;  // the header's sample-rate bits

  bool free_format() const { return bitrate_index == 0; }
};

// Decodes four bytes; false when they are no valid header (reserved values,
// the "bad" bit-rate index 15).
bool parse_frame_header(const uint8_t* p, FrameHeader& out);

// Whether two headers can belong to one stream: the fields that never change
// between frames of a stream agree.
bool same_stream(const FrameHeader& a, const FrameHeader& b);

// Bits per second of a bit-rate index (0 for free format and for 15).
uint32_t bitrate_of(uint32_t version, uint32_t layer, uint32_t index);

// Frame length for a given bit rate (bits per second), padding included.
uint32_t frame_length(const FrameHeader& h, uint32_t bitrate);

// The bit rate that `frames` free-format frames of `bytes` in all imply, where
// the padding slots spread over them may leave the total up to `slack`
// bytes off the rate's exact share: a whole kbit/s where one fits, as
// encoders choose.
uint32_t free_format_bitrate(const FrameHeader& h, uint64_t bytes, uint64_t frames, uint32_t slack);

// Offset of a Xing/Info tag inside the frame: after the header and side info.
uint32_t side_info_end(const FrameHeader& h);

}  // namespace xan
