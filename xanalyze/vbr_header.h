#pragma once
// The information frame some encoders put first in a stream: Xing/Info
// (with an optional encoder extension giving the gapless delay and padding)
// or VBRI. It decodes to silence and is not counted as audio.

#include <cstddef>
#include <cstdint>

#include "xanalyze/frame_header.h"

namespace xan {

struct VbrHeader {
  enum class Kind { none, xing, info, vbri };
  Kind kind = Kind::none;
  bool has_frames = false;
  bool has_bytes = false;
  uint32_t frames = 0;         // audio frames, the information frame not counted
  uint32_t bytes = 0;          // stream bytes, the information frame counted
  // The encoder extension's own checksum over the frame up to it holds. An
  // extension whose checksum fails vouches for nothing, its delay and
  // padding included.
  bool has_encoder_tag = false;
  bool encoder_tag_intact = false;
  bool has_gapless = false;
  uint32_t encoder_delay = 0;  // samples the encoder put before the audio
  uint32_t end_padding = 0;    // samples it added after
};

// Looks for an information header in `frame` (the whole first frame, or as
// much of it as the file holds) whose header is h.
VbrHeader parse_vbr_header(const FrameHeader& h, const uint8_t* frame, size_t size);

}  // namespace xan
