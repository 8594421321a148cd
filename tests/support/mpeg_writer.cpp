/*
 * Builds MPEG audio streams and ID3 tags as byte vectors for tests. make_stream writes a
 * StreamShape's frames one by one with put_header and fills each with repeatable bytes to the
 * length length_for gives. It can then add a Layer III checksum or a copied false header, and put
 * a Xing, Info or VBRI information frame first. first_frame_length applies the same rules to the
 * first frame alone. The bit-rate table is written out here rather than taken from the library.
 * id3v2_tag, id3v1_tag, join and write_file put tags and streams together and onto disk.
 */
#include "tests/support/mpeg_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kav::test {
namespace {

// kbit/s by [MPEG 1 ? 0 : 1][layer - 1][index], written out again here so
// that a slip in the library's tables shows.
constexpr uint32_t kRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

// Rate 0 gives index 0, the free-format index. Otherwise indices 1 to 14 are searched, for example
// MPEG 1 Layer III at 128 kbit/s gives index 9. A rate not in the row throws.
uint32_t rate_index(const StreamShape& s, uint32_t kbps) {
  if (kbps == 0) return 0;
  const auto& row = kRates[s.version == 1 ? 0 : 1][s.layer - 1];
  for (uint32_t i = 1; i < 15; ++i)
    if (row[i] == kbps) return i;
  throw std::invalid_argument("no such bit rate for this version and layer");
}

uint32_t sample_rate_index(const StreamShape& s) {
  // MPEG 2 rates are scaled by 2 and any version other than 1 or 2 by 4 before matching, for
  // example 22050 Hz in MPEG 2 matches 44100 and gives index 0.
  const uint32_t base = s.version == 1 ? 1 : s.version == 2 ? 2 : 4;
  switch (s.sample_rate * base) {
    case 44100: return 0;
    case 48000: return 1;
    case 32000: return 2;
  }
  throw std::invalid_argument("no such sample rate for this version");
}

uint32_t slot_factor(const StreamShape& s) {
  if (s.layer == 1) return 12;
  return (s.layer == 3 && s.version != 1) ? 72 : 144;
}

uint32_t side_info_end(const StreamShape& s, uint32_t mode) {
  // The end of the side information counted from the frame start: 4 header bytes plus 17 or 32
  // bytes in MPEG 1, or 9 or 17 otherwise, the smaller size for mode 3. The 2 checksum bytes are
  // not included.
  if (s.version == 1) return 4 + (mode == 3 ? 17 : 32);
  return 4 + (mode == 3 ? 9 : 17);
}

uint32_t length_for(const StreamShape& s, uint32_t kbps, bool pad) {
  const uint32_t slots = slot_factor(s) * kbps * 1000 / s.sample_rate + (pad ? 1 : 0);
  return s.layer == 1 ? slots * 4 : slots;
}

void put_header(Bytes& out, const StreamShape& s, uint32_t kbps, bool pad, uint32_t mode) {
  const uint32_t version_bits = s.version == 1 ? 3 : s.version == 2 ? 2 : 0;
  out.push_back(0xFF);
  // The version code is 3 for MPEG 1, 2 for MPEG 2 and 0 otherwise. The layer is stored as 4 minus
  // the layer, and the protection bit is 0 when a checksum follows.
  out.push_back(static_cast<uint8_t>(0xE0 | version_bits << 3 | (4 - s.layer) << 1 | (s.crc ? 0 : 1)));
  out.push_back(static_cast<uint8_t>(rate_index(s, kbps) << 4 | sample_rate_index(s) << 2 | (pad ? 2 : 0)));
  out.push_back(static_cast<uint8_t>(mode << 6 | 0x04));
}

void put_be32(Bytes& out, size_t at, uint32_t v) {
  // Writes over bytes that already exist, most significant byte first.
  out[at] = uint8_t(v >> 24);
  out[at + 1] = uint8_t(v >> 16);
  out[at + 2] = uint8_t(v >> 8);
  out[at + 3] = uint8_t(v);
}

uint16_t crc16(const uint8_t* p, size_t n) {
  // Starts at zero and processes each byte from its least significant bit using 0xA001; it is used
  // only for the LAME part of the information frame.
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// Gives the same byte sequence for each new Filler, so the same shape always yields the same
// stream.
struct Filler {
  uint32_t state = 12345;
  uint8_t next() {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  }
};

// A protected Layer III frame's checksum as the standard defines it, bit by
// bit (polynomial 0x8005, all ones first), over the header's last two bytes
// and the side information that follows the checksum.
void put_frame_crc(Bytes& frame, size_t start, const StreamShape& s) {
  // The checksum covers header bytes 2 and 3 and then the side information, which starts at offset
  // 6 after the two checksum bytes at offsets 4 and 5.
  const size_t side = side_info_end(s, s.mode) - 4;
  uint32_t crc = 0xFFFF;
  const auto feed = [&crc](uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = (((crc >> 15) ^ (byte >> bit)) & 1) != 0;
      crc = (crc << 1) & 0xFFFF;
      if (top) crc ^= 0x8005;
    }
  };
  feed(frame[start + 2]);
  feed(frame[start + 3]);
  for (size_t i = 0; i < side; ++i) feed(frame[start + 6 + i]);
  frame[start + 4] = static_cast<uint8_t>(crc >> 8);
  frame[start + 5] = static_cast<uint8_t>(crc);
}

uint32_t audio_kbps(const StreamShape& s, uint32_t i) {
  // A VBR list repeats, so frame i uses entry i modulo the list's length. Otherwise the fixed rate
  // is used, or free_kbps when that rate is 0.
  if (!s.vbr_kbps.empty()) return s.vbr_kbps[i % s.vbr_kbps.size()];
  return s.kbps ? s.kbps : s.free_kbps;
}

// The information frame's rate: the stream's own where the header fits.
uint32_t info_kbps(const StreamShape& s) {
  const uint32_t mode = s.info_mode.value_or(s.mode);
  // The frame must hold the side information plus 160 bytes.
  const uint32_t need = side_info_end(s, mode) + 160;
  uint32_t kbps = s.kbps ? s.kbps : (s.vbr_kbps.empty() ? 0 : s.vbr_kbps[0]);
  if (kbps && length_for(s, kbps, false) >= need) return kbps;
  // Otherwise the lowest rate in table order whose frame is long enough is used. For MPEG 1 Layer
  // III at 44100 Hz in mode 3 the need is 181 bytes: 48 kbit/s gives 156 bytes, too short, and 56
  // kbit/s gives 182, so 56 is chosen.
  for (uint32_t k : kRates[s.version == 1 ? 0 : 1][s.layer - 1])
    if (k && length_for(s, k, false) >= need) return k;
  throw std::invalid_argument("no bit rate holds the information header");
}

}  // namespace

uint32_t first_frame_length(const StreamShape& shape) {
  // With an information frame, the first frame is that frame, always unpadded, and its length
  // comes from info_kbps.
  if (shape.info != StreamShape::Info::none) return length_for(shape, info_kbps(shape), false);
  const bool pad = shape.padding == StreamShape::Padding::always;
  return length_for(shape, audio_kbps(shape, 0), pad);
}

Bytes make_stream(const StreamShape& s) {
  Bytes audio;
  Filler fill;
  uint32_t remainder = 0;
  for (uint32_t i = 0; i < s.frames; ++i) {
    const uint32_t kbps = audio_kbps(s, i);
    bool pad = s.padding == StreamShape::Padding::always;
    if (s.padding == StreamShape::Padding::spread) {
      // Spread padding adds up the remainder each frame leaves and pads when a whole slot has
      // built up. At 128 kbit/s and 44100 Hz the remainder is 42300, so frame 0 is unpadded and
      // frames 1 and 2 are padded.
      remainder += (slot_factor(s) * kbps * 1000) % s.sample_rate;
      if (remainder >= s.sample_rate) {
        remainder -= s.sample_rate;
        pad = true;
      }
    }
    const size_t start = audio.size();
    // Free format: the header's rate index is 0, the length stays.
    const bool free_format = s.kbps == 0 && s.vbr_kbps.empty();
    uint32_t length = length_for(s, kbps, pad);
    if (free_format && pad && s.layer == 1 && s.free_padding_bytes) length += s.free_padding_bytes - 4;
    put_header(audio, s, free_format ? 0 : kbps, pad, s.mode);
    while (audio.size() < start + length) audio.push_back(fill.next());
    if (s.crc && s.layer == 3) put_frame_crc(audio, start, s);
    // A copy of the frame's own header goes at false_header_at when it fits inside the frame, in
    // every frame or in frame 0 only. An offset of 0 means none.
    if (s.false_header_at && s.false_header_at + 4 <= length && (i == 0 || !s.false_header_once))
      std::copy(audio.begin() + static_cast<ptrdiff_t>(start), audio.begin() + static_cast<ptrdiff_t>(start) + 4,
                audio.begin() + static_cast<ptrdiff_t>(start + s.false_header_at));
  }
  if (s.info == StreamShape::Info::none) {
    // Without an information frame, only the trailing zeros are added.
    audio.resize(audio.size() + s.trailing_zeros, 0);
    return audio;
  }

  const uint32_t mode = s.info_mode.value_or(s.mode);
  const uint32_t kbps = info_kbps(s);
  Bytes info;
  // The information frame is unpadded and zero-filled. Its header carries rate index 0 when the
  // stream is free format.
  put_header(info, s, s.kbps == 0 && s.vbr_kbps.empty() ? 0 : kbps, false, mode);
  info.resize(length_for(s, kbps, false), 0);
  const uint32_t frames = s.info_frames.value_or(s.frames);
  // By default the byte count covers the information frame and the audio frames but not the
  // trailing zeros.
  const uint32_t bytes = s.info_bytes.value_or(static_cast<uint32_t>(audio.size() + info.size()));
  if (s.info == StreamShape::Info::vbri) {
    // VBRI sits at a fixed offset, 36, whatever the mode.
    std::memcpy(&info[36], "VBRI", 4);
    info[41] = 1;  // version
    put_be32(info, 46, bytes);
    put_be32(info, 50, frames);
  } else {
    const size_t at = side_info_end(s, mode);
    // A Xing or Info mark sits right after the side information.
    std::memcpy(&info[at], s.info == StreamShape::Info::xing ? "Xing" : "Info", 4);
    // frames, bytes, seek table, quality
    put_be32(info, at + 4, s.xing_byte_count ? 0x0F : 0x0D);
    put_be32(info, at + 8, frames);
    size_t next = at + 12;
    if (s.xing_byte_count) {
      put_be32(info, next, bytes);
      next += 4;
    }
    // The 100-entry seek table rises evenly from 0 to 252.
    for (int k = 0; k < 100; ++k) info[next + k] = static_cast<uint8_t>(k * 255 / 100);
    put_be32(info, next + 100, 78);
    if (s.lame) {
      // The LAME part starts after the 4-byte field that follows the seek table.
      const size_t e = next + 104;
      std::memcpy(&info[e], "LAME3.100", 9);
      // Delay and end padding are packed as two 12-bit fields in 3 bytes, for example delay 576
      // and padding 1000 give 24 03 E8.
      const uint32_t v = (s.delay & 0xFFF) << 12 | (s.end_padding & 0xFFF);
      info[e + 21] = uint8_t(v >> 16);
      info[e + 22] = uint8_t(v >> 8);
      info[e + 23] = uint8_t(v);
      // The checksum covers every byte of the information frame before e + 34. Its low bit is
      // flipped when lame_crc_holds is false, so it no longer matches.
      const uint16_t crc = static_cast<uint16_t>(crc16(info.data(), e + 34) ^ (s.lame_crc_holds ? 0 : 1));
      info[e + 34] = uint8_t(crc >> 8);
      info[e + 35] = uint8_t(crc);
    }
  }
  // The information frame comes first, then the audio, then the trailing zeros.
  Bytes out = join({info, audio});
  out.resize(out.size() + s.trailing_zeros, 0);
  return out;
}

Bytes id3v2_tag(const SimpleTag& tag, size_t padding) {
  Bytes frames;
  // Empty fields are skipped. Each frame has a 4-byte ID, a 4-byte big-endian size, two zero flag
  // bytes, and a body that starts with encoding byte 0. COMM adds "eng" and an empty description
  // before the text.
  const auto frame = [&](const char* id, const std::string& text, bool comment) {
    if (text.empty()) return;
    Bytes body{0};  // Latin-1
    if (comment) body.insert(body.end(), {'e', 'n', 'g', 0});
    body.insert(body.end(), text.begin(), text.end());
    frames.insert(frames.end(), id, id + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    frames.insert(frames.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0, 0});
    frames.insert(frames.end(), body.begin(), body.end());
  };
  frame("TIT2", tag.title, false);
  frame("TPE1", tag.artist, false);
  frame("TALB", tag.album, false);
  frame("TYER", tag.year, false);
  frame("COMM", tag.comment, true);
  frame("TCON", tag.genre, false);
  // The padding zeros count in the tag's size.
  frames.resize(frames.size() + padding, 0);
  const uint32_t n = static_cast<uint32_t>(frames.size());
  // The size is stored 7 bits to a byte, for example 300 bytes as 00 00 02 2C. The 10-byte header
  // itself is not counted.
  Bytes out{'I', 'D', '3', 3, 0, 0, uint8_t(n >> 21 & 0x7F), uint8_t(n >> 14 & 0x7F),
            uint8_t(n >> 7 & 0x7F), uint8_t(n & 0x7F)};
  out.insert(out.end(), frames.begin(), frames.end());
  return out;
}

Bytes id3v1_tag(const SimpleTag& tag, uint8_t genre) {
  // The tag is always 128 bytes. Longer fields are cut to their width, shorter ones stay
  // zero-filled, and bytes 125 and 126 after the 28-byte comment stay zero.
  Bytes out(128, 0);
  std::memcpy(out.data(), "TAG", 3);
  const auto put = [&](size_t at, size_t width, const std::string& s) {
    std::memcpy(&out[at], s.data(), std::min(width, s.size()));
  };
  put(3, 30, tag.title);
  put(33, 30, tag.artist);
  put(63, 30, tag.album);
  put(93, 4, tag.year);
  put(97, 28, tag.comment);
  out[127] = genre;
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool write_file(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Empty data skips fwrite. fclose is checked as well, since buffered bytes are written out there
  // and that can fail too.
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace kav::test
