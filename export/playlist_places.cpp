#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/paths.h"
#include "export/formats.h"

namespace kav {
namespace {

std::string current_folder() {
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return "/";
  std::string folder(cwd);
  std::free(cwd);
  return folder;
}

// The path as named, from "/": no empty or "." parts. ".." stays, as only
// the file system knows where it leads.
std::string absolute(const std::string& path) {
  const std::string whole = !path.empty() && path.front() == '/' ? path : current_folder() + "/" + path;
  std::string clean;
  size_t i = 0;
  while (i < whole.size()) {
    const size_t slash = std::min(whole.find('/', i), whole.size());
    const std::string_view part(whole.data() + i, slash - i);
    if (!part.empty() && part != ".") {
      clean.push_back('/');
      clean.append(part);
    }
    i = slash + 1;
  }
  return clean.empty() ? "/" : clean;
}

// The path with links resolved, as the file system reads a relative path
// from the playlist; when it is gone, as named. Bytes, never decoded.
std::string resolved(const std::string& path) {
  const std::string named = absolute(path);
  char* real = ::realpath(named.c_str(), nullptr);
  if (!real) return named;
  std::string result(real);
  std::free(real);
  return result;
}

std::string folder_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

}  // namespace

PlaylistPlaces playlist_places(const Catalogue& catalogue, const std::string& target,
                               PlaylistPaths paths) {
  PlaylistPlaces places;
  places.paths = paths;
  places.root = absolute(catalogue.scan.root);
  if (paths != PlaylistPaths::Absolute) {
    places.real_root = resolved(catalogue.scan.root);
    places.folder = resolved(target.empty() || target == "-" ? "." : folder_of(target));
  }
  return places;
}

}  // namespace kav
