#pragma once
// The genre of a tag as the analysis record carries it: a number of the ID3v1
// list, or number 0 with a text for what the number cannot say ("Blues",
// whose number 0 means "none" in the record, and texts outside the list).

#include <cstdint>
#include <string_view>

namespace xan {

struct Genre {
  bool present = false;
  uint32_t number = 0;
  std::string_view text;  // with number 0; views the input or a constant
};

// An ID3v2 or APE genre text: "(17)", "17", "(17)Rock", a name of the list
// (any case), "(RX)"/"RX" for Remix, "(CR)"/"CR" for Cover, or any other text.
Genre parse_genre_text(std::string_view text);

// The ID3v1 genre byte, which stands as it is (255 included).
Genre genre_from_byte(uint8_t byte);

}  // namespace xan
