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
  if (ec) return names;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!ends_in_mp3(name)) continue;
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) names.push_back(std::move(name));
  }
  // The order the scan listed them in.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return name_before(a, b); });
  return names;
}

}  // namespace

std::vector<std::string> send_files(const Catalogue& catalogue, std::span<const int> rows) {
  const ResultTable& table = catalogue.table;
  const bool relative = catalogue.options.directory == 1;
  std::vector<std::string> paths;
  for_each_listed_row(rows, table.row_count(), [&](int i) {
    const std::string_view name = table.cell(i, Column::FileName);
    const std::string_view folder = table.cell(i, Column::Path);
    paths.push_back(relative ? path_join(path_join(catalogue.scan.root, folder), name)
                             : path_join(folder, name));
  });
  return paths;
}

std::vector<std::string> send_folders(const Catalogue& catalogue, std::span<const int> rows) {
  const ResultTable& table = catalogue.table;
  const bool relative = catalogue.options.directory == 1;
  std::vector<std::string> paths;
  for_each_listed_row(rows, table.row_count(), [&](int i) {
    const std::string_view shown = table.cell(i, kFolderPathColumn);
    const std::string folder = relative ? path_join(catalogue.scan.root, shown) : std::string(shown);
    for (const std::string& name : mp3_names(folder)) paths.push_back(path_join(folder, name));
  });
  return paths;
}

std::vector<std::string> paths_to_send(const Catalogue& catalogue, std::span<const int> rows) {
  return catalogue.scan.folder_mode ? send_folders(catalogue, rows) : send_files(catalogue, rows);
}

std::string send_rows(const Catalogue& catalogue, std::span<const int> rows,
                      std::string_view enqueue_command) {
  const std::vector<std::string> paths = paths_to_send(catalogue, rows);
  if (paths.empty()) return {};
  return enqueue_paths(enqueue_command, paths);
}

}  // namespace kav
