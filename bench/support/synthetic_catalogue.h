#pragma once
// A large file-mode catalogue made up in memory, the same at every run, for
// the benchmarks that act on rows without searching for them.

#include <array>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/cell_formats.h"
#include "common/genres.h"

namespace kav::bench {

// A title-like text with accents and mixed case, so that collation has
// work to do.
inline std::string synthetic_words(std::mt19937& rng) {
  static const char* const parts[] = {"love", "Night", "rain", "\xc3\x9c" "ber", "dance", "BLUE",
                                      "heart", "fire", "Sun", "road", "\xc3\xa9" "lan", "moon",
                                      "dream", "Zero"};
  std::string w = parts[rng() % std::size(parts)];
  w += ' ';
  w += parts[rng() % std::size(parts)];
  w += ' ' + std::to_string(rng() % 1000);
  return w;
}

// Rows as a file-mode search of a large library writes them, in random
// order, with their totals.
inline Catalogue synthetic_catalogue(int rows) {
  Catalogue c;
  std::mt19937 rng(1234);
  std::array<std::string, kColumnCount> cells;
  std::array<std::string_view, kColumnCount> views;
  const auto at = [&](Column column) -> std::string& { return cells[static_cast<size_t>(index_of(column))]; };
  for (int i = 0; i < rows; ++i) {
    const uint64_t bytes = 100000 + rng() % 20000000;
    at(Column::FileName) = synthetic_words(rng) + ".mp3";
    at(Column::Bytes) = bytes_text(bytes, c.options);
    at(Column::Duration) = duration_text(bytes / 16000, c.options);
    at(Column::MpegLayer) = "MPEG1 layer 3";
    at(Column::Kbps) = std::to_string(32 * (1 + rng() % 10));
    at(Column::Mode) = "Joint Stereo";
    at(Column::KHz) = frequency_text(44100);
    at(Column::Title) = synthetic_words(rng);
    at(Column::Artist) = synthetic_words(rng);
    at(Column::Album) = synthetic_words(rng);
    at(Column::Year) = std::to_string(1960 + rng() % 60);
    at(Column::Comment) = "";
    at(Column::Genre) = genre_name(static_cast<uint32_t>(rng() % 80));
    at(Column::Path) = "/music/" + synthetic_words(rng);
    at(Column::Label) = "DISC";
    for (size_t k = 0; k < cells.size(); ++k) views[k] = cells[k];
    c.table.add_row(views);
    c.totals.files++;
    c.totals.bytes += bytes;
    c.totals.seconds += bytes / 16000;
  }
  return c;
}

}  // namespace kav::bench
