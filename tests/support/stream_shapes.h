#pragma once
// Shapes of streams that the analyzer's tests build again and again.

#include <cstdint>

#include "tests/support/mpeg_writer.h"

namespace kav::test {

// A constant bit rate (kbps 0: free format, see free_format_stream).
inline StreamShape constant_stream(uint32_t version, uint32_t layer, uint32_t kbps, uint32_t rate,
                                   uint32_t mode, uint32_t frames,
                                   StreamShape::Info info = StreamShape::Info::none) {
  StreamShape s;
  s.version = version;
  s.layer = layer;
  s.kbps = kbps;
  s.sample_rate = rate;
  s.mode = mode;
  s.frames = frames;
  s.info = info;
  return s;
}

// 400 frames of MPEG1 Layer III at 44.1 kHz, joint stereo, whose rates go
// round 128, 192, 256 and 320 kbps (a mean of 224).
inline StreamShape variable_stream(StreamShape::Info info) {
  StreamShape s = constant_stream(1, 3, 0, 44100, 1, 400, info);
  s.vbr_kbps = {128, 192, 256, 320};
  return s;
}

// Free format: no rate in the headers, frames of kbps's length.
inline StreamShape free_format_stream(uint32_t version, uint32_t layer, uint32_t kbps,
                                      uint32_t rate, uint32_t mode, uint32_t frames) {
  StreamShape s = constant_stream(version, layer, 0, rate, mode, frames);
  s.free_kbps = kbps;
  return s;
}

}  // namespace kav::test
