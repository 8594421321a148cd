#pragma once
// Handing the selected rows' files to the audio player's play queue.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace kav {

// File mode: the path of each selected row's file, from the top down, built
// from its name (cell 0) and folder (cell 13) under FormatDirectory.
std::vector<std::string> send_files(const Catalogue& catalogue);

// Folder mode: for each selected folder row from the top down, the folder's
// own regular files ending in ".mp3" (any case), in name order ignoring case
// (names differing only in case in byte order). Subfolders are not entered;
// a folder that cannot be read adds nothing.
std::vector<std::string> send_folders(const Catalogue& catalogue);

// send_files or send_folders, by the mode of the last search.
std::vector<std::string> selected_paths(const Catalogue& catalogue);

// F12: hands the selected paths to the player (platform/player.h) with the
// EnqueueCommand setting ("" when unset). Returns a text for the status
// field, or "" when there was nothing to send or the player was started.
std::string send_selected(const Catalogue& catalogue, std::string_view enqueue_command);

}  // namespace kav
