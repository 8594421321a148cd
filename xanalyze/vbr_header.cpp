#include "xanalyze/vbr_header.h"

#include <cstring>

#include "xanalyze/byte_order.h"

namespace xan {
namespace {

bool parse_xing(const uint8_t* p, size_t left, VbrHeader& out) {
  if (left < 8) return false;
  const bool info = std::memcmp(p, "Info", 4) == 0;
  if (!info && std::memcmp(p, "Xing", 4) != 0) return false;
  const uint32_t flags = read_be32(p + 4);
  size_t at = 8;
  VbrHeader v;
  v.kind = info ? VbrHeader::Kind::info : VbrHeader::Kind::xing;
  if (flags & 1) {
    if (at + 4 > left) return false;
    v.frames = read_be32(p + at);
    v.has_frames = true;
    at += 4;
  }
  if (flags & 2) {
    if (at + 4 > left) return false;
    v.bytes = read_be32(p + at);
    v.has_bytes = true;
    at += 4;
  }
  if (flags & 4) at += 100;  // seek table
  if (flags & 8) at += 4;    // quality
  // Encoder extension: a nine-byte version text, then twelve bytes of
  // settings, then the delay and padding as two 12-bit numbers.
  if (at + 24 <= left) {
    const uint8_t* e = p + at;
    if (std::memcmp(e, "LAME", 4) == 0 || std::memcmp(e, "Lavf", 4) == 0 ||
        std::memcmp(e, "Lavc", 4) == 0) {
      const uint32_t v24 = (uint32_t(e[21]) << 16) | (uint32_t(e[22]) << 8) | e[23];
      v.encoder_delay = v24 >> 12;
      v.end_padding = v24 & 0xFFF;
      v.has_gapless = true;
    }
  }
  out = v;
  return true;
}

bool parse_vbri(const uint8_t* p, size_t left, VbrHeader& out) {
  // "VBRI", version, delay, quality, bytes, frames
  if (left < 18 || std::memcmp(p, "VBRI", 4) != 0) return false;
  VbrHeader v;
  v.kind = VbrHeader::Kind::vbri;
  v.bytes = read_be32(p + 10);
  v.frames = read_be32(p + 14);
  v.has_bytes = true;
  v.has_frames = true;
  out = v;
  return true;
}

}  // namespace

VbrHeader parse_vbr_header(const FrameHeader& h, const uint8_t* frame, size_t size) {
  VbrHeader v;
  if (h.layer != 3) return v;
  if (h.length && size > h.length) size = h.length;
  const size_t at = side_info_end(h);
  if (at < size && parse_xing(frame + at, size - at, v)) return v;
  // With a checksum the side info starts two bytes later; some writers
  // account for it, most do not.
  if (h.crc && at + 2 < size && parse_xing(frame + at + 2, size - at - 2, v)) return v;
  if (36 < size && parse_vbri(frame + 36, size - 36, v)) return v;
  return VbrHeader{};
}

}  // namespace xan
