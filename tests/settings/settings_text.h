#pragma once
// Every field of Settings as one text, so that a test compares whole values
// and a failure shows which field differs.

#include <sstream>
#include <string>

#include "settings/settings.h"

namespace kav {

inline std::string settings_text(const Settings& s) {
  std::ostringstream out;
  out << "columns:";
  for (const auto& c : s.columns) out << " [" << c << "]";
  out << "\nseparator: [" << s.separator << "]"
      << "\nheader " << s.header << " totals " << s.totals << " subdirectories "
      << s.subdirectories << " only_mp3 " << s.only_mp3 << " folder_mode "
      << s.folder_mode << "\nstarting_folder: [" << s.starting_folder << "]"
      << "\nformats " << static_cast<int>(s.display.duration) << " " << static_cast<int>(s.display.bytes)
      << " " << static_cast<int>(s.display.mbytes) << " " << static_cast<int>(s.display.directory)
      << "\nwidths";
  for (int w : s.widths) out << " " << w;
  out << "\nenqueue_command: [" << s.enqueue_command << "]\ncache " << s.cache << "\n";
  return out.str();
}

}  // namespace kav
