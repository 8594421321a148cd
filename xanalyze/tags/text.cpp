/*
 * Converts tag text in Latin-1, UTF-8 or UTF-16 to UTF-8 of capped length. decode_text keeps only
 * the first NUL-ended value, strips any byte order mark and picks a converter. It always ends with
 * cut_utf8, because the converters check the cap only before each character and so may run a few
 * bytes past it.
 */
#include "xanalyze/tags/text.h"

namespace xan {
namespace {

// Writes code point c as one to four UTF-8 bytes; for example 0xE9 becomes 0xC3 0xA9.
void put_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence at p, 0 if there is none.
size_t utf8_sequence(const uint8_t* p, size_t n) {
  uint8_t b = p[0];
  if (b < 0x80) return 1;
  size_t len;
  uint32_t c;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 pass U+10FFFF, so
  // they are rejected.
  if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; }
  else if (b >= 0xE0 && b <= 0xEF) { len = 3; c = b & 0x0F; }
  else if (b >= 0xF0 && b <= 0xF4) { len = 4; c = b & 0x07; }
  else return 0;
  if (len > n) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Rejects overlong three- and four-byte forms, encoded surrogates and code points past U+10FFFF.
  if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
      (len == 4 && (c < 0x10000 || c > 0x10FFFF)))
    return 0;
  return len;
}

bool valid_utf8(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n;) {
    size_t k = utf8_sequence(p + i, n - i);
    if (k == 0) return false;
    i += k;
  }
  return true;
}

void latin1_to_utf8(const uint8_t* p, size_t n, std::string& out, size_t max_bytes) {
  for (size_t i = 0; i < n && out.size() < max_bytes; ++i) put_utf8(out, p[i]);
}

void utf16_to_utf8(const uint8_t* p, size_t n, bool big_endian, std::string& out,
                   size_t max_bytes) {
  auto unit = [&](size_t i) -> uint32_t {
    return big_endian ? (uint32_t{p[i]} << 8 | p[i + 1]) : (uint32_t{p[i + 1]} << 8 | p[i]);
  };
  for (size_t i = 0; i + 1 < n && out.size() < max_bytes; i += 2) {
    uint32_t c = unit(i);
    // A high surrogate pairs only when a whole second unit follows; otherwise, or when that unit
    // is no low surrogate, it becomes U+FFFD and the next unit is decoded on its own.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < n) {
      uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    put_utf8(out, c);
  }
}

}  // namespace

TextSpan first_value(const uint8_t* p, size_t n, TextEncoding enc) {
  if (enc == TextEncoding::utf16_bom || enc == TextEncoding::utf16be) {
    // The two-zero terminator is sought only at even offsets, so the zero high byte of a unit such
    // as 0x0041 does not end the text.
    for (size_t i = 0; i + 1 < n; i += 2)
      if (p[i] == 0 && p[i + 1] == 0) return {i, i + 2};
    return {n, n};
  }
  for (size_t i = 0; i < n; ++i)
    if (p[i] == 0) return {i, i + 1};
  return {n, n};
}

void decode_text(const uint8_t* p, size_t n, TextEncoding enc, std::string& out,
                 size_t max_bytes) {
  out.clear();
  n = first_value(p, n, enc).length;
  switch (enc) {
    case TextEncoding::latin1:
      latin1_to_utf8(p, n, out, max_bytes);
      break;
    case TextEncoding::utf8:
      if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        n -= 3;
      }
      // Only max_bytes + 4 bytes are copied; cut_utf8 trims the rest.
      if (valid_utf8(p, n))
        out.append(reinterpret_cast<const char*>(p), std::min(n, max_bytes + 4));
      else
        latin1_to_utf8(p, n, out, max_bytes);
      break;
    case TextEncoding::utf16_bom:
    case TextEncoding::utf16be: {
      bool big = enc == TextEncoding::utf16be;
      // A byte order mark overrides the order the encoding declares, and is dropped.
      if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        big = false;
        p += 2;
        n -= 2;
      } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        big = true;
        p += 2;
        n -= 2;
      } else if (enc == TextEncoding::utf16_bom && n >= 2) {
        // No byte order mark, though one is due: guess from the first unit,
        // whose high byte is far more often zero than its low byte.
        big = p[0] == 0 && p[1] != 0;
      }
      utf16_to_utf8(p, n, big, out, max_bytes);
      break;
    }
  }
  cut_utf8(out, max_bytes);
}

void cut_utf8(std::string& s, size_t max_bytes) {
  if (s.size() <= max_bytes) return;
  size_t end = max_bytes;
  while (end > 0 && (static_cast<uint8_t>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
}

}  // namespace xan
