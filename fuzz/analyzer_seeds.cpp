/*
 * Builds the analyzer seeds in memory from small byte-level helpers. These produce ID3v2 headers
 * with syncsafe sizes, 2.2 and 2.3 frame layouts, a zlib-compressed frame and unsynchronisation.
 * analyzer_seeds joins each tag to a short MPEG stream from the test writer and returns named byte
 * arrays in the order they are pushed. The 2.3 frame layout is reused inside the version 4 tag.
 */
#include "fuzz/analyzer_seeds.h"

#include <zlib.h>

#include <cstdint>
#include <string_view>

namespace kav::fuzz {
namespace {

using test::Bytes;
using test::StreamShape;

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Seven bits per byte with the high bit clear, most significant first, so only the low 28 bits
// survive; for example, 200 gives 00 00 01 48.
Bytes syncsafe(uint32_t n) {
  return {uint8_t(n >> 21 & 0x7F), uint8_t(n >> 14 & 0x7F), uint8_t(n >> 7 & 0x7F), uint8_t(n & 0x7F)};
}

// Most significant byte first; bits above the requested width are dropped, so 0x012345 in 3 bytes
// gives 01 23 45.
Bytes big_endian(uint32_t n, int bytes) {
  Bytes out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(n >> (8 * i)));
  return out;
}

// "ID3", the major version, revision 0, the flags, then the body size; that size leaves out these
// 10 header bytes.
Bytes tag_header(uint8_t major, uint8_t flags, size_t body) {
  Bytes out = {'I', 'D', '3', major, 0, flags};
  append(out, syncsafe(static_cast<uint32_t>(body)));
  return out;
}

// A text frame's body: the encoding byte, then the text as given.
Bytes text_body(uint8_t encoding, const Bytes& text) {
  Bytes body{encoding};
  append(body, text);
  return body;
}

// UTF-16 with a little-endian byte order mark, ASCII text only.
Bytes utf16(std::string_view ascii) {
  Bytes out{0xFF, 0xFE};
  for (char c : ascii) out.insert(out.end(), {uint8_t(c), 0});
  return out;
}

// Four-byte ID, four-byte plain big-endian size, a zero status flag byte, then the format flag
// byte.
Bytes frame_v23(std::string_view id, const Bytes& body, uint8_t format_flags = 0) {
  Bytes out = text_bytes(id);
  append(out, big_endian(static_cast<uint32_t>(body.size()), 4));
  out.insert(out.end(), {0, format_flags});
  append(out, body);
  return out;
}

// A three-byte ID and a three-byte size, with no flag bytes.
Bytes frame_v22(std::string_view id, const Bytes& body) {
  Bytes out = text_bytes(id);
  append(out, big_endian(static_cast<uint32_t>(body.size()), 3));
  append(out, body);
  return out;
}

// A 2.3 frame stored compressed: the inflated size, then zlib's bytes.
Bytes compressed_frame_v23(std::string_view id, const Bytes& body) {
  // compress overwrites packed_size with the real length, and the buffer is then cut to that
  // length.
  uLongf packed_size = compressBound(body.size());
  Bytes packed(packed_size);
  compress(packed.data(), &packed_size, body.data(), body.size());
  packed.resize(packed_size);
  Bytes stored = big_endian(static_cast<uint32_t>(body.size()), 4);
  append(stored, packed);
  // Flag 0x80 in the format byte marks the body as compressed; the frame size counts both the
  // 4-byte inflated size and the packed bytes.
  return frame_v23(id, stored, 0x80);
}

Bytes tag(uint8_t major, const Bytes& frames, uint8_t flags = 0) {
  // The size is taken after any transformation, so an unsynchronised body counts its inserted
  // zeros.
  Bytes out = tag_header(major, flags, frames.size());
  append(out, frames);
  return out;
}

// Each 0xFF gets a zero after it, as an unsynchronised tag stores it.
Bytes unsynchronised(const Bytes& b) {
  // Grows by one byte per 0xFF; FF E0 becomes FF 00 E0.
  Bytes out;
  for (uint8_t byte : b) {
    out.push_back(byte);
    if (byte == 0xFF) out.push_back(0);
  }
  return out;
}

StreamShape shape(uint32_t frames, StreamShape::Info info = StreamShape::Info::none) {
  StreamShape s;
  s.frames = frames;
  s.info = info;
  return s;
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> analyzer_seeds() {
  // One 12-frame stream, placed after each tag seed.
  const Bytes small = test::make_stream(shape(12));
  const Bytes v1 = test::id3v1_tag({"Tail Title", "Tail Artist", "", "1999", "", ""}, 17);
  std::vector<std::pair<std::string, Bytes>> seeds;

  // Forty frames carrying a VBRI header, with three bitrates for the variable stream.
  StreamShape vbri = shape(40, StreamShape::Info::vbri);
  vbri.vbr_kbps = {96, 128, 160};
  seeds.emplace_back("vbri", test::make_stream(vbri));

  // The genre is given as the number in parentheses, and the artist is encoding 1 (UTF-16 with a
  // byte order mark).
  seeds.emplace_back("id3v22", test::join({tag(2, test::join({frame_v22("TT2", text_body(0, text_bytes("Two Two"))),
                                                               frame_v22("TP1", text_body(1, utf16("Artist"))),
                                                               frame_v22("TCO", text_body(0, text_bytes("(13)")))})),
                                           small}));

  seeds.emplace_back("id3v23_compressed",
                     test::join({tag(3, test::join({compressed_frame_v23("TIT2", text_body(0, text_bytes("Packed title"))),
                                                    frame_v23("TPE1", text_body(0, text_bytes("Plain")))})),
                                 small}));

  // Every 0xFF of the frames followed by a zero; a title holding 0xFF.
  const Bytes frames = test::join({frame_v23("TIT2", text_body(0, Bytes{'y', 0xFF, 0xE0, 's'})),
                                   frame_v23("TALB", text_body(0, text_bytes("Sync")))});
  // The tag header's 0x80 flag announces unsynchronisation; only the frames are transformed, not
  // the header.
  seeds.emplace_back("id3v23_unsynchronised", test::join({tag(3, unsynchronised(frames), 0x80), small}));

  // Encoding 2 is UTF-16 big-endian without a byte order mark, so the bytes 00 42 00 45 read as
  // "BE".
  seeds.emplace_back("id3v24_utf16",
                     test::join({tag(4, test::join({frame_v23("TIT2", text_body(1, utf16("Sixteen"))),
                                                    frame_v23("TPE1", text_body(2, Bytes{0, 'B', 0, 'E'}))})),
                                 small}));

  // Past the head read: the tail's tag and frames come from the second read.
  seeds.emplace_back("long_cbr_with_tail_tag",
                     test::join({test::make_stream(shape(240)), v1}));
  // Tags at both ends around a Xing-headed stream.
  seeds.emplace_back("long_xing_tagged_both_ends",
                     test::join({test::id3v2_tag({"Head", "", "", "", "", ""}, 70000),
                                 test::make_stream(shape(60, StreamShape::Info::xing)), v1}));
  return seeds;
}

}  // namespace kav::fuzz
