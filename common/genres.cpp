/*
 * Maps an ID3v1 genre number to its name through a fixed table of 80 names, indexed by the number
 * itself.
 */
#include "common/genres.h"

#include <array>

namespace kav {
namespace {

// Spelled as the ID3v1 standard list spells them (AlternRock, Psychadelic...).
constexpr std::array<const char*, 80> kNames = {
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

}  // namespace

// Numbers 0..79 index the table directly, so 17 gives "Rock" and 79 gives "Hard Rock".
const char* genre_name(uint32_t number) {
  if (number < kNames.size()) return kNames[number];
  // 255 is the one number past the table with a text of its own: a single space, not nullptr.
  if (number == 255) return " ";
  // Every other number has no name, and callers must check for nullptr.
  return nullptr;
}

}  // namespace kav
