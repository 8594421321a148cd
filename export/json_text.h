#pragma once
// Texts of the table as JSON strings. JSON must be valid UTF-8, but names
// are bytes: a text that is not UTF-8 is written readable (U+FFFD for each
// byte that does not belong to a well-formed character) and its exact bytes
// go beside it in base64, so that nothing is lost.

#include <string>
#include <string_view>

namespace kav {

// Length of the well-formed UTF-8 character at the start of text, or 0 when
// its first byte does not begin one (text is not empty).
size_t utf8_char_length(std::string_view text);

// Appends text as a quoted JSON string: control characters, '"' and '\'
// escaped, each byte outside a well-formed character as U+FFFD. Returns
// whether text was valid UTF-8, that is whether the string holds it exactly.
bool append_json_string(std::string& out, std::string_view text);

// Appends the bytes in base64 (RFC 4648, with padding).
void append_base64(std::string& out, std::string_view bytes);

}  // namespace kav
