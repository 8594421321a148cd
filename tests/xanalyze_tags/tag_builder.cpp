/*
 * Builds tag fixtures byte by byte: text goes from UTF-8 to code points, then into the chosen
 * ID3v2 encoding, into a frame body, into a frame with its size field, and finally into a tag
 * header with an optional footer. Separate builders lay out ID3v1, APE and Lyrics3 blocks for the
 * tail. Every piece is a Bytes joined with operator+, so a test strings head tags, audio and tail
 * tags into one buffer. read_all runs locate_tags over that buffer first, because read_tags takes
 * the layout it returns.
 */
#include "tests/xanalyze_tags/tag_builder.h"

#include <stdexcept>

namespace tagtest {
namespace {

// UTF-8 to code points; the fixtures are well-formed.
std::u32string code_points(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    // The lead byte picks the length and its payload bits; continuation bytes add six bits each.
    // For "é" (C3 A9), len is 2 and c starts as 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += len;
  }
  return out;
}

void put_utf16(Bytes& out, char32_t c, bool big) {
  auto unit = [&](uint16_t u) {
    if (big) {
      out.push_back(u >> 8);
      out.push_back(u & 0xFF);
    } else {
      out.push_back(u & 0xFF);
      out.push_back(u >> 8);
    }
  };
  // Code points above the basic plane become a surrogate pair. For U+1F600, c becomes 0xF600,
  // giving units 0xD83D and 0xDE00.
  if (c >= 0x10000) {
    c -= 0x10000;
    unit(static_cast<uint16_t>(0xD800 + (c >> 10)));
    unit(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    unit(static_cast<uint16_t>(c));
  }
}

void put_be32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back((v >> s) & 0xFF);
}
// Seven bits per byte with the top bit clear, so four bytes hold 28 bits. 256 is written 00 00 02
// 00, while the plain big-endian form 00 00 01 00 reads back as 128 when taken as syncsafe.
void put_syncsafe(Bytes& out, uint32_t v) {
  for (int s = 21; s >= 0; s -= 7) out.push_back((v >> s) & 0x7F);
}
void put_le32(Bytes& out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back((v >> s) & 0xFF);
}

}  // namespace

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes encode(Enc enc, std::string_view utf8) {
  Bytes out;
  switch (enc) {
    case kLatin1:
      for (char32_t c : code_points(utf8)) {
        if (c > 0xFF) throw std::invalid_argument("not Latin-1");
        out.push_back(static_cast<uint8_t>(c));
      }
      break;
    case kUtf8:
      out = bytes(utf8);
      break;
    case kUtf16:
      // Only kUtf16 gets a byte order mark, the little-endian FF FE; kUtf16be writes bare
      // big-endian units.
      out = {0xFF, 0xFE};
      for (char32_t c : code_points(utf8)) put_utf16(out, c, false);
      break;
    case kUtf16be:
      for (char32_t c : code_points(utf8)) put_utf16(out, c, true);
      break;
  }
  return out;
}

Bytes text_frame_body(Enc enc, std::string_view utf8) {
  return Bytes{enc} + encode(enc, utf8);
}

Bytes comment_body(Enc enc, std::string_view desc, std::string_view text) {
  // The description terminator is as wide as one code unit, so a reader can find where the text
  // starts.
  Bytes nul = (enc == kUtf16 || enc == kUtf16be) ? Bytes{0, 0} : Bytes{0};
  return Bytes{enc} + bytes("eng") + encode(enc, desc) + nul + encode(enc, text);
}

Bytes frame(int major, std::string_view id, const Bytes& body, FrameOpt opt) {
  Bytes out = bytes(id);
  uint32_t n = static_cast<uint32_t>(body.size());
  // Version 2.2 frames have a three-byte plain size and no flags. Later versions have a four-byte
  // size and two flag bytes, the first always 0 and the second from opt.flags.
  if (major == 2) {
    out.push_back((n >> 16) & 0xFF);
    out.push_back((n >> 8) & 0xFF);
    out.push_back(n & 0xFF);
  } else {
    if (major == 4 && !opt.plain_v24_size)
      put_syncsafe(out, n);
    else
      put_be32(out, n);
    out.push_back(0);
    out.push_back(opt.flags);
  }
  return out + body;
}

Bytes id3v2(int major, const Bytes& body, uint8_t flags) {
  Bytes head = bytes("ID3");
  head.push_back(static_cast<uint8_t>(major));
  head.push_back(0);
  head.push_back(flags);
  // The stated size covers the body only, never the ten-byte header or the footer.
  put_syncsafe(head, static_cast<uint32_t>(body.size()));
  Bytes out = head + body;
  // The footer is only added for 2.4 with flag 0x10. It is the header again with "3DI" in place of
  // "ID3", so a tag of 7 body bytes plus one frame header comes to 10 + 17 + 10.
  if (major == 4 && (flags & 0x10)) {
    head[0] = '3';
    head[1] = 'D';
    head[2] = 'I';
    out = out + head;
  }
  return out;
}

Bytes unsynchronise(const Bytes& b) {
  Bytes out;
  for (size_t i = 0; i < b.size(); ++i) {
    out.push_back(b[i]);
    // A 00 goes after each FF that ends the data or is followed by 00 or by a byte with its top
    // three bits set. For example, FF E0 becomes FF 00 E0.
    if (b[i] == 0xFF && (i + 1 == b.size() || b[i + 1] == 0 || (b[i + 1] & 0xE0) == 0xE0))
      out.push_back(0);
  }
  return out;
}

Bytes id3v1(std::string_view title, std::string_view artist, std::string_view album,
            std::string_view year, std::string_view comment, int track, uint8_t genre) {
  // Each field is Latin-1, padded with NULs to its width; longer text is cut by the resize.
  auto field = [](std::string_view s, size_t n) {
    Bytes b = encode(kLatin1, s);
    b.resize(n, 0);
    return b;
  };
  Bytes out = bytes("TAG") + field(title, 30) + field(artist, 30) + field(album, 30) +
              field(year, 4);
  // A track above zero selects the 1.1 layout: a 28-byte comment, a zero byte, then the track
  // byte. Either way the tag is 128 bytes.
  if (track > 0)
    out = out + field(comment, 28) + Bytes{0, static_cast<uint8_t>(track)};
  else
    out = out + field(comment, 30);
  out.push_back(genre);
  return out;
}

Bytes ape(const std::vector<ApeItem>& items, int version, bool header) {
  Bytes body;
  for (const ApeItem& it : items) {
    // Each item is its value size and flags, both little-endian, then the key, a NUL and the
    // value. Flag 2 marks the value as binary.
    put_le32(body, static_cast<uint32_t>(it.value.size()));
    put_le32(body, it.binary ? 2u : 0u);
    body = body + bytes(it.key) + Bytes{0} + bytes(it.value);
  }
  auto block = [&](bool is_header) {
    Bytes b = bytes("APETAGEX");
    put_le32(b, static_cast<uint32_t>(version));
    // The size counts the items and the 32-byte footer, but not the header.
    put_le32(b, static_cast<uint32_t>(body.size() + 32));
    put_le32(b, static_cast<uint32_t>(items.size()));
    // Bit 31 says the tag has a header, and bit 29 marks this block as that header.
    put_le32(b, (header ? 0x80000000u : 0) | (is_header ? 0x20000000u : 0));
    b.resize(32, 0);
    return b;
  };
  return (header ? block(true) : Bytes{}) + body + block(false);
}

Bytes lyrics3v2(std::string_view lyrics) {
  Bytes fields = bytes("LYR");
  std::string n = std::to_string(lyrics.size());
  // The LYR field has a five-digit length, so "la la" gives LYR00005la la.
  fields = fields + bytes(std::string(5 - n.size(), '0') + n) + bytes(lyrics);
  Bytes block = bytes("LYRICSBEGIN") + fields;
  std::string size = std::to_string(block.size());
  // The six-digit size counts LYRICSBEGIN and the fields. For "la" that is 11 + 3 + 5 + 2 = 21,
  // written 000021.
  return block + bytes(std::string(6 - size.size(), '0') + size) + bytes("LYRICS200");
}

Bytes lyrics3v1(std::string_view lyrics) {
  return bytes("LYRICSBEGIN") + bytes(lyrics) + bytes("LYRICSEND");
}

Bytes audio(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(0x55 + i * 7);
  return b;
}

Read read_all(const Bytes& file) {
  Read r;
  xan::MemorySource src(file);
  r.layout = xan::locate_tags(src);
  xan::read_tags(src, r.layout, r.fields);
  return r;
}

}  // namespace tagtest
