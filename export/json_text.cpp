/*
 * Turns table texts into JSON strings and base64. append_json_string copies runs of plain ASCII
 * whole and escapes the other ASCII bytes through append_escaped. It checks each byte from 0x80 up
 * with utf8_char_length, copying a well-formed character and writing U+FFFD for a byte that starts
 * none. Its result tells the caller whether a base64 copy from append_base64 is needed.
 */
#include "export/json_text.h"

#include <cstdint>

namespace kav {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Continuation bytes have the form 10xxxxxx, 0x80 to 0xBF.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes that go into a JSON string as they are.
bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

void append_escaped(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(code, sizeof code);
    }
  }
}

}  // namespace

size_t utf8_char_length(std::string_view text) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  // The second byte's range depends on the lead (no overlong forms, no
  // surrogates, nothing above U+10FFFF); later bytes are any continuation.
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall to the else branch, as
  // does 0xF5 and above.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 followed by a byte below A0 would be overlong; ED followed by a byte above 9F would
    // encode a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 followed by a byte below 90 would be overlong; F4 followed by a byte above 8F would go
    // past U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test comes first, so at(1) is read only when the bytes exist; a character cut short
  // by the end counts as ill-formed. E2 82 AC passes, while E2 28 fails at its second byte.
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!continuation(at(i))) return 0;
  return length;
}

bool append_json_string(std::string& out, std::string_view text) {
  bool valid = true;
  out.push_back('"');
  size_t i = 0;
  while (i < text.size()) {
    // Runs of plain ASCII, most of any text, go in one piece.
    size_t run = i;
    while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    // Below 0x80 but not plain: a quote, a backslash or a control byte below 0x20.
    if (c < 0x80) {
      append_escaped(out, c);
      ++i;
      continue;
    }
    const size_t length = utf8_char_length(text.substr(i));
    // Only the first byte of a bad sequence is replaced and the scan resumes at the next byte, so
    // C3 28 gives U+FFFD followed by "(".
    if (length == 0) {
      out.append(kReplacement);
      valid = false;
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out.push_back('"');
  return valid;
}

void append_base64(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
  size_t i = 0;
  // Each whole group of three bytes gives four characters: "Man" gives "TWFu".
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    const char quad[] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                         kAlphabet[v & 63]};
    out.append(quad, 4);
  }
  const size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // One leftover byte gives two characters and "==", two leftover bytes give three and "=": "M"
  // gives "TQ==".
  const uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
  const char quad[] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63],
                       rest == 2 ? kAlphabet[(v >> 6) & 63] : '=', '='};
  out.append(quad, 4);
}

}  // namespace kav
