#pragma once
// Where the cache of analyses lives when no other file is named.

#include <string>

namespace kav {

inline constexpr const char* kCacheFileName = "analyses.sqlite";

struct CacheLocation {
  std::string file;     // "" when no folder for it could be found or made
  std::string problem;  // why not: "PATH: reason"
};

// $XDG_CACHE_HOME/kavelmund/analyses.sqlite, or ~/.cache/kavelmund/ when the
// variable is unset or not absolute; the folders are made (mode 0700) when
// missing. A kavelmund folder that is a link, is not the user's, or that
// others may write in is refused (file "", problem says why).
CacheLocation default_cache_location();

// Whether file is the path default_cache_location() gives, as the
// environment stands; makes nothing. Only that file, the program's own, is
// ever set aside when broken: a file named by the user is left as it is.
bool is_default_cache_file(const std::string& file);

}  // namespace kav
