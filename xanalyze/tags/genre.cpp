#include "xanalyze/tags/genre.h"

#include "common/genres.h"

namespace xan {
namespace {

constexpr std::string_view kBlues = "Blues";

Genre from_number(uint32_t n) {
  if (n == 0) return {true, 0, kBlues};
  return {true, n, {}};
}

// Digits only, at most three; -1 otherwise.
int small_number(std::string_view s) {
  if (s.empty() || s.size() > 3) return -1;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

}  // namespace

Genre genre_from_byte(uint8_t byte) { return from_number(byte); }

Genre parse_genre_text(std::string_view text) {
  text = trim(text);
  if (text.empty()) return {};
  if (text == "RX" || text == "(RX)") return {true, 0, "Remix"};
  if (text == "CR" || text == "(CR)") return {true, 0, "Cover"};
  // "(17)" or "(17)Rock": the number in parentheses rules, the rest only
  // repeats or refines it. "((" is an escaped "(" that starts a plain text.
  if (text.size() >= 3 && text[0] == '(' && text[1] != '(') {
    size_t close = text.find(')');
    if (close != std::string_view::npos) {
      std::string_view inside = text.substr(1, close - 1);
      if (inside == "RX") return {true, 0, "Remix"};
      if (inside == "CR") return {true, 0, "Cover"};
      int n = small_number(inside);
      if (n >= 0 && n <= 254) return from_number(static_cast<uint32_t>(n));
      if (n == 255) {
        std::string_view rest = trim(text.substr(close + 1));
        return rest.empty() ? Genre{} : parse_genre_text(rest);
      }
    }
  }
  if (text.size() >= 2 && text[0] == '(' && text[1] == '(') text.remove_prefix(1);
  int n = small_number(text);
  if (n >= 0 && n <= 254) return from_number(static_cast<uint32_t>(n));
  if (n == 255) return {};
  if (text.size() < 64) {
    char name[64];
    text.copy(name, text.size());
    name[text.size()] = '\0';
    int listed = kav::genre_number(name);
    if (listed == 0) return {true, 0, kBlues};
    if (listed > 0) return {true, static_cast<uint32_t>(listed), {}};
  }
  return {true, 0, text};
}

}  // namespace xan
