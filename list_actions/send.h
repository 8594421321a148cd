#pragma once
// Handing the files of rows to the audio player's play queue. rows: as
// for_each_listed_row takes them (ascending, each once), the order sent in.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/player.h"

namespace kav {

// File mode: the path of each row's file, built from its name (File Name)
// and folder (Path) under FormatDirectory.
std::vector<std::string> send_files(const Catalogue& catalogue, std::span<const int> rows);

// Folder mode: for each folder row, the folder's own regular files ending in
// ".mp3" (any case), in name order ignoring case (names differing only in
// case in byte order). Subfolders are not entered; a folder that cannot be
// read adds nothing.
std::vector<std::string> send_folders(const Catalogue& catalogue, std::span<const int> rows);

// send_files or send_folders, by the mode of the last search.
std::vector<std::string> paths_to_send(const Catalogue& catalogue, std::span<const int> rows);

// The folder a row names on disk: its file's folder (file mode), or the
// folder of a folder row; "" for a row outside the table.
std::string row_folder(const Catalogue& catalogue, int row);

// The path of each row's file (file mode, as send_files), or of each folder
// row's folder; for "Copy path".
std::vector<std::string> row_paths(const Catalogue& catalogue, std::span<const int> rows);

// F12: hands the rows' paths to the player (platform/player.h) with the
// EnqueueCommand setting ("" when unset).
EnqueueResult send_rows(const Catalogue& catalogue, std::span<const int> rows,
                        std::string_view enqueue_command);

}  // namespace kav
