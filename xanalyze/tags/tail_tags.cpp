#include "xanalyze/tags/tail_tags.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "xanalyze/byte_order.h"
#include "xanalyze/tags/field_fill.h"
#include "xanalyze/tags/genre.h"
#include "xanalyze/tags/id3v2.h"
#include "xanalyze/tags/text.h"
#include "xanalyze/xanalyze.h"

namespace xan {
namespace {

constexpr size_t kApeFooter = 32;
constexpr uint32_t kApeHasHeader = 0x80000000u;
// An item: value size, flags, a key of at least one character and its NUL.
constexpr size_t kApeSmallestItem = 4 + 4 + 1 + 1;
constexpr size_t kApeLongestKey = 255;
// Lyrics3 v1 holds at most 5100 bytes of lyrics between its markers.
constexpr size_t kLyrics1Span = 5100 + 11 + 9;

bool bytes_are(ByteSource& src, uint64_t at, const char* text) {
  size_t n = std::strlen(text);
  uint8_t buf[16];
  return src.read_at(at, buf, n) == n && std::memcmp(buf, text, n) == 0;
}

struct ApeFooter {
  uint32_t tag_size = 0;  // items and footer
  uint32_t items = 0;
  uint32_t flags = 0;
};

bool read_ape_footer(ByteSource& src, uint64_t at, ApeFooter& f) {
  uint8_t b[kApeFooter];
  if (src.read_at(at, b, kApeFooter) != kApeFooter) return false;
  if (std::memcmp(b, "APETAGEX", 8) != 0) return false;
  f.tag_size = read_le32(b + 12);
  f.items = read_le32(b + 16);
  f.flags = read_le32(b + 20);
  return f.tag_size >= kApeFooter;
}

// Whether an APE item can start at `at`: its value fits before end and its
// key is printable ASCII ended by a NUL.
bool ape_item_at(ByteSource& src, uint64_t at, uint64_t end) {
  uint8_t b[8 + kApeLongestKey + 1];
  const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof b, end - at));
  if (n < kApeSmallestItem || src.read_at(at, b, n) != n) return false;
  const uint8_t* key = b + 8;
  size_t length = 0;
  while (8 + length < n && key[length] >= 0x20 && key[length] < 0x7F) ++length;
  if (length == 0 || 8 + length == n || key[length] != 0) return false;
  return read_le32(b) <= end - (at + 8 + length + 1);
}

// The start of an APE tag whose footer ends at end, or kNoTag.
uint64_t ape_start(ByteSource& src, uint64_t floor, uint64_t end) {
  if (end - floor < kApeFooter) return kNoTag;
  ApeFooter f;
  if (!read_ape_footer(src, end - kApeFooter, f)) return kNoTag;
  uint64_t total = uint64_t{f.tag_size} + ((f.flags & kApeHasHeader) ? kApeFooter : 0);
  if (total > end - floor) return kNoTag;
  // A footer whose item count its size cannot hold is believed only where
  // an item really begins: a stray footer claiming to reach back over the
  // audio would otherwise take the stream for a tag.
  const uint64_t items_bytes = f.tag_size - kApeFooter;
  if (f.items > items_bytes / kApeSmallestItem && f.items > 0 &&
      !ape_item_at(src, end - f.tag_size, end - kApeFooter)) {
    return kNoTag;
  }
  return end - total;
}

// The start of a Lyrics3 v2 block ending at end, or kNoTag.
uint64_t lyrics2_start(ByteSource& src, uint64_t floor, uint64_t end) {
  if (end - floor < 15 + 11 || !bytes_are(src, end - 9, "LYRICS200")) return kNoTag;
  uint8_t digits[6];
  if (src.read_at(end - 15, digits, 6) != 6) return kNoTag;
  uint64_t size = 0;
  for (uint8_t d : digits) {
    if (d < '0' || d > '9') return kNoTag;
    size = size * 10 + (d - '0');
  }
  if (size + 15 > end - floor) return kNoTag;
  uint64_t start = end - 15 - size;
  return bytes_are(src, start, "LYRICSBEGIN") ? start : kNoTag;
}

// The start of a Lyrics3 v1 block ending at end, or kNoTag.
uint64_t lyrics1_start(ByteSource& src, uint64_t floor, uint64_t end) {
  if (end - floor < 20 || !bytes_are(src, end - 9, "LYRICSEND")) return kNoTag;
  size_t span = static_cast<size_t>(std::min<uint64_t>(kLyrics1Span, end - floor));
  uint8_t buf[kLyrics1Span];
  if (src.read_at(end - span, buf, span) != span) return kNoTag;
  static constexpr char kBegin[] = "LYRICSBEGIN";
  for (size_t i = 0; i + 11 <= span - 9; ++i)
    if (std::memcmp(buf + i, kBegin, 11) == 0) return end - span + i;
  return kNoTag;
}

// The start of an ID3v2 tag whose footer ends at end, or kNoTag.
uint64_t appended_id3v2_start(ByteSource& src, uint64_t floor, uint64_t end) {
  if (end - floor < 20) return kNoTag;
  uint8_t f[10];
  if (src.read_at(end - 10, f, 10) != 10 || std::memcmp(f, "3DI", 3) != 0) return kNoTag;
  f[0] = 'I';
  f[1] = 'D';
  f[2] = '3';
  Id3v2Header h;
  if (!parse_id3v2_header(f, h) || h.total_size > end - floor) return kNoTag;
  uint64_t start = end - h.total_size;
  uint8_t head[10];
  if (src.read_at(start, head, 10) != 10 || std::memcmp(head, f, 10) != 0) return kNoTag;
  return start;
}

// ID3v1 text: Latin-1, up to the first NUL, trailing spaces cut.
void take_v1_text(const uint8_t* p, size_t n, TagFields& out, int i) {
  if (field(out, i)) return;
  n = first_value(p, n, TextEncoding::latin1).length;
  while (n > 0 && p[n - 1] == ' ') --n;
  decode_text(p, n, TextEncoding::latin1, begin_text(out, i), kMaxTextBytes);
  end_text(out, i);
}

int ape_field(const char* key) {
  static constexpr const char* kKeys[] = {"Title", "Artist", "Album", "Year", "Comment", "Genre"};
  static constexpr int kFields[] = {kTitle, kArtist, kAlbum, kYear, kComment, kGenreText};
  for (size_t i = 0; i < std::size(kKeys); ++i)
    if (strcasecmp(key, kKeys[i]) == 0) return kFields[i];
  return -1;
}

}  // namespace

TailTags locate_tail(ByteSource& src, uint64_t floor) {
  TailTags t;
  uint64_t end = src.size();
  floor = std::min(floor, end);
  if (end - floor >= 128 && bytes_are(src, end - 128, "TAG")) {
    t.id3v1_at = end - 128;
    end -= 128;
  }
  // APE, Lyrics3 and an appended ID3v2 tag come in any order before the
  // ID3v1 tag; each at most once, so the walk ends.
  bool ape = false, lyrics = false, id3v2 = false;
  for (int step = 0; step < 3; ++step) {
    uint64_t start;
    if (!id3v2 && (start = appended_id3v2_start(src, floor, end)) != kNoTag) {
      id3v2 = true;
      t.id3v2_at = start;
      end = start;
    } else if (!ape && (start = ape_start(src, floor, end)) != kNoTag) {
      ape = true;
      t.ape_footer_at = end - kApeFooter;
      end = start;
    } else if (!lyrics && ((start = lyrics2_start(src, floor, end)) != kNoTag ||
                           (start = lyrics1_start(src, floor, end)) != kNoTag)) {
      lyrics = true;
      end = start;
    } else {
      break;
    }
  }
  t.begin = end;
  return t;
}

void read_id3v1(ByteSource& src, uint64_t at, TagFields& out) {
  uint8_t b[128];
  if (src.read_at(at, b, 128) != 128 || std::memcmp(b, "TAG", 3) != 0) return;
  take_v1_text(b + 3, 30, out, kTitle);
  take_v1_text(b + 33, 30, out, kArtist);
  take_v1_text(b + 63, 30, out, kAlbum);
  take_v1_text(b + 93, 4, out, kYear);
  // 1.1 keeps the track number in the comment's last byte, after a NUL that
  // already ends the comment.
  take_v1_text(b + 97, 30, out, kComment);
  if (!has_genre(out)) set_genre(out, genre_from_byte(b[127]));
}

void read_ape(ByteSource& src, uint64_t footer_at, TagFields& out) {
  ApeFooter f;
  if (!read_ape_footer(src, footer_at, f)) return;
  if (f.tag_size > footer_at + kApeFooter) return;
  uint64_t end = footer_at;
  uint64_t pos = footer_at + kApeFooter - f.tag_size;
  uint8_t head[8 + 256];
  uint8_t value[1024 + 4];
  const uint32_t items = std::min<uint32_t>(f.items, XANALYZE_TAG_ITEMS);
  for (uint32_t item = 0; item < items && end - pos > 8 + 1; ++item) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof head, end - pos));
    if (src.read_at(pos, head, n) != n) return;
    uint32_t value_size = read_le32(head);
    uint32_t flags = read_le32(head + 4);
    const uint8_t* key = head + 8;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(key, 0, n - 8));
    if (!nul) return;
    uint64_t value_at = pos + 8 + static_cast<uint64_t>(nul - key) + 1;
    if (value_size > end - value_at) return;
    pos = value_at + value_size;

    int i = ape_field(reinterpret_cast<const char*>(key));
    bool text = ((flags >> 1) & 3) == 0;
    if (i < 0 || !text) continue;
    if (i == kGenreText ? has_genre(out) : field(out, i).has_value()) continue;
    // Text values are UTF-8; a longer one is only needed as far as the record
    // can carry it.
    size_t vn = static_cast<size_t>(std::min<uint64_t>(value_size, sizeof value));
    if (src.read_at(value_at, value, vn) != vn) return;
    if (i == kGenreText) {
      std::string& s = out.spare[kScratch];
      decode_text(value, vn, TextEncoding::utf8, s, kMaxTextBytes);
      set_genre(out, parse_genre_text(s));
    } else {
      decode_text(value, vn, TextEncoding::utf8, begin_text(out, i), kMaxTextBytes);
      end_text(out, i);
    }
  }
}

}  // namespace xan
