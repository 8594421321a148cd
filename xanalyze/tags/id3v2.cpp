#include "xanalyze/tags/id3v2.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "xanalyze/byte_order.h"
#include "xanalyze/tags/body_reader.h"
#include "xanalyze/tags/field_fill.h"
#include "xanalyze/tags/genre.h"
#include "xanalyze/tags/inflate.h"
#include "xanalyze/tags/text.h"
#include "xanalyze/xanalyze.h"

namespace xan {
namespace {

// Enough for any text the record can carry (511 bytes of UTF-8 take at most
// 1024 bytes of UTF-16), twice over for unsynchronisation, plus a comment's
// description: longer frames are read only this far.
constexpr size_t kFrameCap = 4096;

// The flags of the tag header (its sixth byte), ID3v2.3 and ID3v2.4,
// section 3.1. In ID3v2.2 the second flag means a compressed tag instead.
namespace tag_flag {
constexpr uint8_t kUnsynchronisation = 0x80;  // a
constexpr uint8_t kExtendedHeader = 0x40;     // b
constexpr uint8_t kFooterPresent = 0x10;      // d, ID3v2.4 only
}  // namespace tag_flag

// The frame format flags (the second flag byte of a frame header).
// ID3v2.3, section 3.3.1:
namespace v23_frame_flag {
constexpr uint8_t kCompression = 0x80;       // i: a 4-byte decompressed size first
constexpr uint8_t kEncryption = 0x40;        // j
constexpr uint8_t kGroupingIdentity = 0x20;  // k: a 1-byte group first
}  // namespace v23_frame_flag
// ID3v2.4, section 4.1.2:
namespace v24_frame_flag {
constexpr uint8_t kGroupingIdentity = 0x40;     // h: a 1-byte group first
constexpr uint8_t kCompression = 0x08;          // k
constexpr uint8_t kEncryption = 0x04;           // m
constexpr uint8_t kUnsynchronisation = 0x02;    // n
constexpr uint8_t kDataLengthIndicator = 0x01;  // p: a 4-byte length first
}  // namespace v24_frame_flag

// How a frame's data is stored, from its version and format flags.
struct FrameForm {
  bool compressed = false;
  bool encrypted = false;
  bool unsynchronised = false;  // by the frame's own flag (ID3v2.4)
  size_t extra = 0;             // bytes between the frame header and the data
};

FrameForm frame_form(uint8_t major, uint8_t flags) {
  FrameForm form;
  if (major == 3) {
    form.compressed = (flags & v23_frame_flag::kCompression) != 0;
    form.encrypted = (flags & v23_frame_flag::kEncryption) != 0;
    form.extra = (form.compressed ? 4 : 0) + ((flags & v23_frame_flag::kGroupingIdentity) ? 1 : 0);
  } else if (major == 4) {
    form.compressed = (flags & v24_frame_flag::kCompression) != 0;
    form.encrypted = (flags & v24_frame_flag::kEncryption) != 0;
    form.unsynchronised = (flags & v24_frame_flag::kUnsynchronisation) != 0;
    form.extra = ((flags & v24_frame_flag::kGroupingIdentity) ? 1 : 0) +
                 ((flags & v24_frame_flag::kDataLengthIndicator) ? 4 : 0);
  }
  return form;
}

enum class Wanted { none, text, comment, genre };

struct Want {
  Wanted kind = Wanted::none;
  int field = -1;
};

bool id_char(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool valid_id(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!id_char(p[i])) return false;
  return true;
}

Want want_of(const uint8_t* id, uint8_t major) {
  auto is = [&](const char* name) { return std::memcmp(id, name, major == 2 ? 3 : 4) == 0; };
  if (major == 2) {
    if (is("TT2")) return {Wanted::text, kTitle};
    if (is("TP1")) return {Wanted::text, kArtist};
    if (is("TAL")) return {Wanted::text, kAlbum};
    if (is("TYE")) return {Wanted::text, kYear};
    if (is("COM")) return {Wanted::comment, kComment};
    if (is("TCO")) return {Wanted::genre, kGenreText};
    return {};
  }
  if (is("TIT2")) return {Wanted::text, kTitle};
  if (is("TPE1")) return {Wanted::text, kArtist};
  if (is("TALB")) return {Wanted::text, kAlbum};
  if (is("TYER") || is("TDRC")) return {Wanted::text, kYear};
  if (is("COMM")) return {Wanted::comment, kComment};
  if (is("TCON")) return {Wanted::genre, kGenreText};
  return {};
}

// What the head tags have given so far.
struct TagWalk {
  TagFields& out;

  bool needs(const Want& w) const {
    switch (w.kind) {
      case Wanted::none: return false;
      case Wanted::text: return !field(out, w.field).has_value();
      case Wanted::comment: return !field(out, kComment).has_value();
      case Wanted::genre: return !has_genre(out);
    }
    return false;
  }
  bool complete() const {
    return field(out, kTitle) && field(out, kArtist) && field(out, kAlbum) &&
           field(out, kYear) && field(out, kComment) && has_genre(out);
  }
};

TextEncoding encoding_of(uint8_t b) {
  return b <= 3 ? static_cast<TextEncoding>(b) : TextEncoding::latin1;
}

void take_frame(TagWalk& st, const Want& w, const uint8_t* p, size_t n) {
  if (n < 1) return;
  TextEncoding enc = encoding_of(p[0]);
  ++p;
  --n;
  switch (w.kind) {
    case Wanted::none:
      return;
    case Wanted::text: {
      decode_text(p, n, enc, begin_text(st.out, w.field), kMaxTextBytes);
      end_text(st.out, w.field);
      return;
    }
    case Wanted::genre: {
      std::string& text = st.out.spare[kScratch];
      decode_text(p, n, enc, text, kMaxTextBytes);
      set_genre(st.out, parse_genre_text(text));
      return;
    }
    case Wanted::comment: {
      if (n < 3) return;
      p += 3;  // language
      n -= 3;
      TextSpan desc = first_value(p, n, enc);
      // A UTF-16 description may be nothing but its byte order mark.
      bool undescribed = desc.length == 0 ||
                         (desc.length == 2 && enc == TextEncoding::utf16_bom &&
                          ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)));
      // A described comment is some program's private note (iTunNORM and the
      // like), not the user's comment.
      if (!undescribed) return;
      // Decoded aside first: an empty text must not wipe a comment taken before.
      std::string& text = st.out.spare[kScratch];
      decode_text(p + desc.consumed, n - desc.consumed, enc, text, kMaxTextBytes);
      if (text.empty()) return;
      begin_text(st.out, kComment).assign(text);
      return;
    }
  }
}

// A 2.4 frame size is syncsafe, but some writers put a plain number there.
// Where the two readings differ, the one after which a frame header (or
// padding, or the end of the tag) follows is taken.
bool frame_follows(ByteSource& src, uint64_t at, uint64_t tag_end) {
  if (at == tag_end) return true;
  if (at > tag_end) return false;
  uint8_t id[4];
  size_t n = static_cast<size_t>(std::min<uint64_t>(4, tag_end - at));
  if (src.read_at(at, id, n) != n) return false;
  if (id[0] == 0) return true;
  return n == 4 && valid_id(id, 4);
}

uint64_t v24_frame_size(ByteSource& src, const uint8_t* size_bytes, uint64_t body_at,
                        uint64_t tag_end) {
  uint32_t plain = read_be32(size_bytes);
  if (!is_syncsafe(size_bytes)) return plain;
  uint32_t safe = read_syncsafe32(size_bytes);
  if (safe == plain || frame_follows(src, body_at + safe, tag_end)) return safe;
  if (frame_follows(src, body_at + plain, tag_end)) return plain;
  return safe;
}

// Passes over the extended header, when the tag has one. False when the
// frames cannot be reached.
bool skip_extended_header(BodyReader& body, const Id3v2Header& h) {
  if (!(h.flags & tag_flag::kExtendedHeader)) return true;
  if (h.major == 2) return false;  // compressed tag, with no way defined to undo it
  uint8_t sz[4];
  if (!body.read(sz, 4)) return false;
  // 2.3 counts the bytes after the size; 2.4 counts the size too, in
  // syncsafe digits.
  uint64_t ext = h.major == 3 ? read_be32(sz) : read_syncsafe32(sz);
  if (h.major == 4) {
    if (ext < 6) return false;
    ext -= 4;
  }
  return body.skip(ext);
}

void read_tag_frames(ByteSource& src, uint64_t tag_at, const Id3v2Header& h, TagWalk& st) {
  const uint8_t major = h.major;
  if (major < 2 || major > 4) return;
  const uint64_t body_begin = tag_at + 10;
  const uint64_t body_end = body_begin + h.body_size;
  const bool tag_unsync = (h.flags & tag_flag::kUnsynchronisation) != 0;
  // 2.4 unsynchronises frame by frame; the header flag then covers them all.
  BodyReader body(src, body_begin, body_end, tag_unsync && major < 4);
  if (!skip_extended_header(body, h)) return;

  const size_t header_len = major == 2 ? 6 : 10;
  const size_t id_len = major == 2 ? 3 : 4;
  uint8_t fh[10];
  uint8_t buf[kFrameCap];
  uint8_t inflated[XANALYZE_INFLATED_FRAME_BYTES];
  std::vector<uint8_t> packed;  // a compressed frame, read further than kFrameCap
  for (int items = 0; items < XANALYZE_TAG_ITEMS && !st.complete(); ++items) {
    if (!body.read(fh, header_len)) return;
    if (fh[0] == 0 || !valid_id(fh, id_len)) return;  // padding, or garbage
    uint64_t size;
    if (major == 2)
      size = uint32_t{fh[3]} << 16 | uint32_t{fh[4]} << 8 | fh[5];
    else if (major == 3)
      size = read_be32(fh + 4);
    else
      size = v24_frame_size(src, fh + 4, body.raw_pos(), body_end);
    if (size > body.raw_left()) return;

    const FrameForm form = frame_form(major, major == 2 ? 0 : fh[9]);
    Want w = want_of(fh, major);
    // An encrypted frame cannot be read without its key: passed over.
    if (!st.needs(w) || form.encrypted) {
      if (!body.skip(size)) return;
      continue;
    }
    uint8_t* data = buf;
    size_t cap = kFrameCap;
    if (form.compressed) {
      packed.resize(XANALYZE_COMPRESSED_FRAME_BYTES);
      data = packed.data();
      cap = packed.size();
    }
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, cap));
    if (!body.read(data, n) || !body.skip(size - n)) return;
    if (n < form.extra) continue;
    uint8_t* p = data + form.extra;
    n -= form.extra;
    if (major == 4 && (form.unsynchronised || tag_unsync)) n = undo_unsync(p, n);
    if (form.compressed) {
      n = inflate_frame(p, n, inflated, sizeof inflated);
      p = inflated;
    }
    take_frame(st, w, p, n);
  }
}

}  // namespace

bool parse_id3v2_header(const uint8_t* h, Id3v2Header& out) {
  if (h[0] != 'I' || h[1] != 'D' || h[2] != '3') return false;
  if (h[3] == 0xFF || h[4] == 0xFF || !is_syncsafe(h + 6)) return false;
  out.major = h[3];
  out.flags = h[5];
  out.body_size = read_syncsafe32(h + 6);
  out.total_size =
      10 + out.body_size + ((out.major >= 4 && (out.flags & tag_flag::kFooterPresent)) ? 10 : 0);
  return true;
}

uint64_t head_tags_end(ByteSource& src) {
  const uint64_t size = src.size();
  uint64_t pos = 0;
  uint8_t h[10];
  Id3v2Header hdr;
  for (int tags = 0; tags < XANALYZE_TAG_ITEMS && size - pos >= 10 &&
                     src.read_at(pos, h, 10) == 10 && parse_id3v2_header(h, hdr);
       ++tags) {
    if (hdr.total_size > size - pos) return size;
    pos += hdr.total_size;
  }
  return pos;
}

void read_id3v2(ByteSource& src, uint64_t head_end, uint64_t appended_at, TagFields& out) {
  TagWalk st{out};
  uint64_t end = std::min(head_end, src.size());
  uint64_t pos = 0;
  uint8_t h[10];
  Id3v2Header hdr;
  for (int tags = 0; tags < XANALYZE_TAG_ITEMS && !st.complete() && end - pos >= 10 &&
                     src.read_at(pos, h, 10) == 10 && parse_id3v2_header(h, hdr);
       ++tags) {
    uint64_t tag_end = std::min(end, pos + hdr.total_size);
    if (hdr.body_size > tag_end - pos - 10) hdr.body_size = tag_end - pos - 10;
    read_tag_frames(src, pos, hdr, st);
    pos = tag_end;
  }
  if (appended_at == kNoTag || st.complete() || src.size() - std::min(appended_at, src.size()) < 10)
    return;
  if (src.read_at(appended_at, h, 10) == 10 && parse_id3v2_header(h, hdr) &&
      hdr.total_size <= src.size() - appended_at)
    read_tag_frames(src, appended_at, hdr, st);
}

}  // namespace xan
