/*
 * Turns listed rows into paths on disk for the player and for path actions. Every path starts from
 * folder_on_disk, which reads a row's folder cell back through shown_folder with the scan root and
 * the directory option. File mode joins that folder with the row's File Name cell. Folder mode
 * lists each folder's own mp3 files instead. paths_to_send picks between the two by the last
 * search's mode, and send_rows passes the result to enqueue_paths, which reports nothing to do
 * when there are no paths.
 */
#include "list_actions/send.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalogue/folder_entries.h"
#include "common/paths.h"
#include "platform/player.h"

namespace kav {

namespace {

// The folder's own regular files (links to them included) named *.mp3.
std::vector<std::string> mp3_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // An empty folder text is the current folder, as the scan takes it.
  std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
  // A folder that cannot be opened yields no names, so its row adds nothing.
  if (ec) return names;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    // An error partway through ends the listing and keeps the names found so far.
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!ends_in_mp3(name)) continue;
    std::error_code type_ec;
    // is_regular_file follows links, so a link to a file counts; an error reading the type leaves
    // the name out.
    if (it->is_regular_file(type_ec)) names.push_back(std::move(name));
  }
  // The order the scan listed them in.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return name_before(a, b); });
  return names;
}

// The folder a row's cell names, found again whichever way it is shown.
std::string folder_on_disk(const Catalogue& catalogue, int row, Column column) {
  return shown_folder(catalogue.table.cell(row, column), catalogue.scan.root, catalogue.options.directory);
}

}  // namespace

std::vector<std::string> send_files(const Catalogue& catalogue, std::span<const int> rows) {
  const ResultTable& table = catalogue.table;
  std::vector<std::string> paths;
  for_each_listed_row(rows, table.row_count(), [&](int i) {
    paths.push_back(path_join(folder_on_disk(catalogue, i, Column::Path), table.cell(i, Column::FileName)));
  });
  return paths;
}

std::vector<std::string> send_folders(const Catalogue& catalogue, std::span<const int> rows) {
  std::vector<std::string> paths;
  for_each_listed_row(rows, catalogue.table.row_count(), [&](int i) {
    // The folder text is read once and used both for listing and for joining, so each path names
    // the folder that was listed.
    const std::string folder = folder_on_disk(catalogue, i, kFolderPathColumn);
    for (const std::string& name : mp3_names(folder)) paths.push_back(path_join(folder, name));
  });
  return paths;
}

std::string row_folder(const Catalogue& catalogue, int row) {
  // Checked here because the table is read directly below, unlike the lists, which go through
  // for_each_listed_row.
  if (row < 0 || row >= catalogue.table.row_count()) return {};
  return folder_on_disk(catalogue, row, catalogue.scan.folder_mode ? kFolderPathColumn : Column::Path);
}

std::vector<std::string> row_paths(const Catalogue& catalogue, std::span<const int> rows) {
  // In file mode a row's path is the same one send_files builds.
  if (!catalogue.scan.folder_mode) return send_files(catalogue, rows);
  std::vector<std::string> paths;
  for_each_listed_row(rows, catalogue.table.row_count(),
                      [&](int i) { paths.push_back(folder_on_disk(catalogue, i, kFolderPathColumn)); });
  return paths;
}

std::vector<std::string> paths_to_send(const Catalogue& catalogue, std::span<const int> rows) {
  return catalogue.scan.folder_mode ? send_folders(catalogue, rows) : send_files(catalogue, rows);
}

EnqueueResult send_rows(const Catalogue& catalogue, std::span<const int> rows,
                        std::string_view enqueue_command) {
  return enqueue_paths(enqueue_command, paths_to_send(catalogue, rows));
}

}  // namespace kav
