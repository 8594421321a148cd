/*
 * Turns fields of one Analysis into display cell texts, each function standing alone with no
 * shared state; genre_cell falls back to tag_cell, which drops control characters.
 */
#include "catalogue/record_cells.h"

#include "common/control_chars.h"
#include "common/genres.h"
#include "xanalyze/xanalyze.h"

namespace kav {

std::string mpeg_text(const Analysis& record) {
  // Version 25 is written as 2.5; any other as its number, so 2 gives MPEG2.
  const std::string version = record.mpeg_version == 25 ? "2.5" : std::to_string(record.mpeg_version);
  return "MPEG" + version + " layer " + std::to_string(record.layer);
}

std::string kbps_text(const Analysis& record) {
  // Adding 500 before dividing rounds to nearest: 127500 gives 128, 127499 gives 127.
  return std::to_string((static_cast<uint64_t>(record.bitrate) + 500) / 1000);
}

std::string channel_text(const Analysis& record) {
  // A mono flag of 1 wins over any channel mode.
  if (record.mono == 1) return "Mono";
  switch (record.channel_mode) {
    case XANALYZE_STEREO: return "Stereo";
    case XANALYZE_JOINT_STEREO: return "Joint Stereo";
    case XANALYZE_DUAL_CHANNEL: return "Dual Channel";
    default: return "Single Channel";
  }
}

std::string genre_cell(const Analysis& record) {
  if (record.genre != 0) {
    const char* name = genre_name(record.genre);
    return name ? std::string(name) : std::to_string(record.genre);
  }
  return tag_cell(record.genre_text);
}

std::string tag_cell(const std::optional<std::string>& text) {
  std::string cell;
  if (text) append_without_controls(cell, *text);
  return cell;
}

}  // namespace kav
