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

// The program's own folder must be the user's alone: in a folder that
// others may write, another user could lay a link where the cache goes and
// have the catalogue written into a file of theirs.
bool folder_is_private(const std::string& path, std::string& problem) {
  struct stat st;
  const char* why = nullptr;
  if (lstat(path.c_str(), &st) != 0)
    why = std::strerror(errno);
  else if (S_ISLNK(st.st_mode))
    why = "is a link";
  else if (!S_ISDIR(st.st_mode))
    why = "not a folder";
  else if (st.st_uid != geteuid())
    why = "owned by another user";
  else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    why = "others may write in it";
  if (!why) return true;
  problem = path + ": " + why;
  return false;
}

// The folder that holds the kavelmund folder, or "" with problem set.
std::string cache_base(std::string& problem) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const std::string home = home_folder();
  if (home.empty()) {
    problem = "~/.cache: no home folder";
    return {};
  }
  return home + "/.cache";
}

}  // namespace

CacheLocation default_cache_location() {
  CacheLocation where;
  const std::string base = cache_base(where.problem);
  if (base.empty()) return where;
  const std::string folder = base + "/kavelmund";
  if (!make_private_folder(base, where.problem) || !make_private_folder(folder, where.problem) ||
      !folder_is_private(folder, where.problem))
    return where;
  where.file = folder + "/" + kCacheFileName;
  return where;
}

bool is_default_cache_file(const std::string& file) {
  std::string problem;
  const std::string base = cache_base(problem);
  return !base.empty() && file == base + "/kavelmund/" + kCacheFileName;
}

}  // namespace kav
