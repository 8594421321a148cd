#include "xanalyze/tags/genre.h"

#include <array>
#include <strings.h>

namespace xan {
namespace {

// The ID3v1 list as it spells its names (AlternRock, Psychadelic...), for
// telling a genre text that names an entry from one the number cannot carry.
// The library keeps its own copy so that it stands alone.
constexpr std::array<const char*, 80> kListNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",
    "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks",
    "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
    "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz",
    "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock"};

constexpr std::string_view kBlues = "Blues";

// The list number of a name, ignoring ASCII case; -1 when it names none.
int list_number(const char* name) {
  for (size_t i = 0; i < kListNames.size(); ++i)
    if (strcasecmp(kListNames[i], name) == 0) return static_cast<int>(i);
  return -1;
}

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
    int listed = list_number(name);
    if (listed == 0) return {true, 0, kBlues};
    if (listed > 0) return {true, static_cast<uint32_t>(listed), {}};
  }
  return {true, 0, text};
}

}  // namespace xan
