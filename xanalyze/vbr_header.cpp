#include "xanalyze/vbr_header.h"

#include <array>
#include <cstring>

#include "xanalyze/byte_order.h"

namespace xan {
namespace {

// Encoder extension: a nine-byte version text, twelve bytes of settings, the
// delay and padding as two 12-bit numbers, ten more bytes, then a CRC-16 of
// the frame from its first byte up to that CRC.
constexpr size_t kEncoderTagCrcAt = 34;
// Some writers take the checksum over the first 190 bytes whatever the
// frame's layout (where the extension of a stereo MPEG 1 frame ends).
constexpr size_t kFixedCrcSpan = 190;

// CRC-16 with the reflected polynomial 0x8005 (0xA001) and no initial value,
// a byte at a time: it runs over nearly every file's first frame.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    t[i] = static_cast<uint16_t>(crc);
  }
  return t;
}();

uint16_t crc16(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ p[i]) & 0xFF]);
  return crc;
}

// p: the Xing/Info text inside frame (size bytes in all).
bool parse_xing(const uint8_t* frame, size_t size, const uint8_t* p, size_t left, VbrHeader& out) {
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
  if (at + 24 <= left) {
    const uint8_t* e = p + at;
    if (std::memcmp(e, "LAME", 4) == 0 || std::memcmp(e, "Lavf", 4) == 0 ||
        std::memcmp(e, "Lavc", 4) == 0) {
      const uint32_t v24 = (uint32_t(e[21]) << 16) | (uint32_t(e[22]) << 8) | e[23];
      v.encoder_delay = v24 >> 12;
      v.end_padding = v24 & 0xFFF;
      v.has_gapless = true;
      v.has_encoder_tag = true;
      const size_t crc_at = static_cast<size_t>(e - frame) + kEncoderTagCrcAt;
      if (crc_at + 2 <= size) {
        const uint16_t stored = static_cast<uint16_t>(frame[crc_at] << 8 | frame[crc_at + 1]);
        v.encoder_tag_intact = crc16(frame, crc_at) == stored ||
                               (kFixedCrcSpan <= size && crc16(frame, kFixedCrcSpan) == stored);
      }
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
  if (at < size && parse_xing(frame, size, frame + at, size - at, v)) return v;
  // With a checksum the side info starts two bytes later; some writers
  // account for it, most do not.
  if (h.crc && at + 2 < size && parse_xing(frame, size, frame + at + 2, size - at - 2, v)) return v;
  if (36 < size && parse_vbri(frame + 36, size - 36, v)) return v;
  return VbrHeader{};
}

}  // namespace xan
