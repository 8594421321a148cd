#include "common/paths.h"

#include "common/ascii.h"

namespace kav {

std::string path_join(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(a.size() + b.size() + 1);
  joined.append(a);
  if (!a.empty() && a.back() != '/') joined.push_back('/');
  joined.append(b);
  return joined;
}

std::string display_path(std::string_view folder, std::string_view root, DirectoryFormat format) {
  if (format == DirectoryFormat::FullPath) return std::string(folder);
  // The walk builds every folder path from the root, so the root is a prefix;
  // anything else is shown whole rather than cut at a wrong place.
  if (folder.substr(0, root.size()) != root) return std::string(folder);
  folder.remove_prefix(root.size());
  // An empty root (the current folder) leaves relative paths with no
  // separator of its own to cut.
  if (!root.empty() && root.back() != '/' && !folder.empty() && folder.front() == '/')
    folder.remove_prefix(1);
  return std::string(folder);
}

std::string shown_folder(std::string_view shown, std::string_view root, DirectoryFormat format) {
  if (format == DirectoryFormat::FullPath) return std::string(shown);
  return path_join(root, shown);
}

bool ends_in_mp3(std::string_view name) {
  constexpr std::string_view kExtension = ".mp3";
  return name.size() >= kExtension.size() &&
         equal_ignoring_ascii_case(name.substr(name.size() - kExtension.size()), kExtension);
}

}  // namespace kav
