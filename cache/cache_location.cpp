#include "cache/cache_location.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kav {
namespace {

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  const passwd* user = getpwuid(getuid());
  return user && user->pw_dir ? user->pw_dir : "";
}

// The cache may hold the names of a user's files: only the user reads it.
bool make_private_folder(const std::string& path, std::string& problem) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  problem = path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

CacheLocation default_cache_location() {
  CacheLocation where;
  std::string base;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const std::string home = home_folder();
    if (home.empty()) {
      where.problem = "~/.cache: no home folder";
      return where;
    }
    base = home + "/.cache";
  }
  const std::string folder = base + "/kavelmund";
  if (!make_private_folder(base, where.problem) || !make_private_folder(folder, where.problem))
    return where;
  where.file = folder + "/" + kCacheFileName;
  return where;
}

}  // namespace kav
