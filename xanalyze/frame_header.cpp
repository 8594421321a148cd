/*
 * Turns the four bytes that open an MPEG audio frame into a FrameHeader, then derives from it each
 * frame's byte length, the bit rate a free-format stream implies, and where the side info ends.
 * Bit rates come from a table indexed by version group, layer and index. Sample rates are the MPEG
 * 1 values, halved for MPEG 2 and quartered for 2.5.
 */
#include "xanalyze/frame_header.h"

#include <algorithm>

namespace xan {
namespace {

// kbit/s by [MPEG 1 ? 0 : 1][layer - 1][index]
constexpr uint16_t kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};

// Bytes per frame = slot_factor * bitrate / sample_rate (+ padding slot).
uint32_t slot_factor(const FrameHeader& h) {
  if (h.layer == 1) return 12;
  if (h.layer == 3 && h.version != 1) return 72;
  return 144;
}

}  // namespace

bool parse_frame_header(const uint8_t* p, FrameHeader& out) {
  // Sync is eleven set bits: all of the first byte and the top three of the second.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const uint32_t version_bits = (p[1] >> 3) & 3;
  const uint32_t layer_bits = (p[1] >> 1) & 3;
  const uint32_t bitrate_index = p[2] >> 4;
  const uint32_t rate_index = (p[2] >> 2) & 3;
  // Version bits 1, layer bits 0 and rate index 3 are reserved; bit-rate index 15 is invalid.
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 15 || rate_index == 3) return false;

  FrameHeader h;
  // Version bits 3, 2 and 0 map to MPEG 1, 2 and 2.5; layer bits 3, 2 and 1 map to layers 1, 2 and
  // 3.
  h.version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 25;
  h.layer = 4 - layer_bits;
  // A cleared protection bit means a checksum follows the header.
  h.crc = (p[1] & 1) == 0;
  h.bitrate_index = static_cast<uint8_t>(bitrate_index);
  h.rate_index = static_cast<uint8_t>(rate_index);
  h.bitrate = bitrate_of(h.version, h.layer, bitrate_index);
  h.sample_rate = kSampleRates[rate_index] >> (h.version == 1 ? 0 : h.version == 2 ? 1 : 2);
  h.padding = (p[2] >> 1) & 1;
  h.mode = p[3] >> 6;
  h.samples = h.layer == 1 ? 384 : (h.layer == 3 && h.version != 1) ? 576 : 1152;
  h.length = h.bitrate ? frame_length(h, h.bitrate) : 0;
  out = h;
  return true;
}

uint32_t bitrate_of(uint32_t version, uint32_t layer, uint32_t index) {
  if (index >= 15 || layer < 1 || layer > 3) return 0;
  // MPEG 2 and 2.5 share the second table.
  return kBitrates[version == 1 ? 0 : 1][layer - 1][index] * 1000u;
}

bool same_stream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sample_rate == b.sample_rate &&
         a.free_format() == b.free_format();
}

uint32_t frame_length(const FrameHeader& h, uint32_t bitrate) {
  // For example, MPEG 1 Layer III at 128000 bit/s and 44100 Hz gives 144*128000/44100 = 417 bytes,
  // or 418 when padded.
  const uint32_t slots = slot_factor(h) * bitrate / h.sample_rate + (h.padding ? 1 : 0);
  return h.layer == 1 ? slots * 4 : slots;
}

uint32_t free_format_bitrate(const FrameHeader& h, uint64_t bytes, uint64_t frames, uint32_t slack) {
  // bits per second = bytes * 8 * rate / (frames * samples per frame)
  const uint64_t per_byte = 8ull * h.sample_rate;
  // The max keeps zero frames from dividing by zero.
  const uint64_t den = std::max<uint64_t>(1, frames * h.samples);
  const uint64_t lo = (bytes > slack ? bytes - slack : 0) * per_byte / den;
  const uint64_t hi = ((bytes + slack) * per_byte + den - 1) / den;
  const uint64_t exact = (bytes * per_byte + den / 2) / den;
  // The range is centred on the exact rate: the nearest whole kbit/s is in
  // it when any is.
  const uint64_t whole = (exact + 500) / 1000 * 1000;
  // For example, 10 Layer III frames of 4180 bytes in all at 44100 Hz, with slack 10: exact is
  // 128013, the range is about 127706 to 128320, so 128000 is returned.
  return static_cast<uint32_t>(whole >= lo && whole <= hi ? whole : exact);
}

uint32_t side_info_end(const FrameHeader& h) {
  const bool mono = h.mode == 3;
  if (h.version == 1) return 4 + (mono ? 17 : 32);
  return 4 + (mono ? 9 : 17);
}

}  // namespace xan
