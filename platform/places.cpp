/*
 * Decides where a run keeps its settings and where Help finds its file. started_from reads the
 * arguments, and only a menu start goes on to xdg_folder, which prefers an absolute XDG variable
 * and otherwise uses an absolute HOME with the given default. find_places then creates that
 * folder, and any failure leaves an empty work folder, has_work_folder false and a problem text.
 * help_file uses the result afterwards. window_state_file applies the same XDG rule under the
 * state folder and creates nothing.
 */
#include "platform/places.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/paths.h"

namespace kav {
namespace {

// A null or relative text counts as unusable, so an unset or relative variable falls through to
// the next choice.
bool is_absolute_folder_text(const char* text) { return text && text[0] == '/'; }

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// mkdir -p with mode 0700 for the folders it makes; "" or the reason it failed.
std::string make_folders(const std::string& path) {
  // The search starts at 1 so the leading '/' is not a part: "/a/b" tries "/a", then "/a/b".
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return part + ": " + std::strerror(errno);
    if (end == std::string::npos) break;
  }
  // EEXIST is also reported when a file holds the name, so the last part is checked to be a
  // folder.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return path + ": not a folder";
  return {};
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  const auto full = std::filesystem::absolute(path, ec);
  // When it cannot be resolved, the path is returned as given.
  return ec ? path : full.string();
}

}  // namespace

StartedFrom started_from(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::string_view(argv[i]) == kFromMenuArgument) return StartedFrom::Menu;
  return StartedFrom::Shell;
}

namespace {

// The program's folder under an XDG base folder: the variable when it is
// absolute, else its default under the home folder.
std::string xdg_folder(const char* xdg_value, const char* home, std::string_view home_default) {
  if (is_absolute_folder_text(xdg_value)) return path_join(xdg_value, kConfigFolderName);
  if (is_absolute_folder_text(home))
    return path_join(path_join(home, home_default), kConfigFolderName);
  return {};
}

}  // namespace

std::string config_folder(const char* xdg_config_home, const char* home) {
  return xdg_folder(xdg_config_home, home, ".config");
}

std::string window_state_file(const char* xdg_state_home, const char* home) {
  const std::string folder = xdg_folder(xdg_state_home, home, ".local/state");
  // An empty folder stays empty instead of becoming a bare file name.
  return folder.empty() ? folder : path_join(folder, kWindowStateFileName);
}

Places find_places(StartedFrom from, const char* xdg_config_home, const char* home,
                   std::string installed_help) {
  Places places;
  places.installed_help = std::move(installed_help);
  // A shell start keeps the empty work folder with has_work_folder true, so the current folder is
  // used.
  if (from == StartedFrom::Shell) return places;

  places.work_folder = config_folder(xdg_config_home, home);
  if (places.work_folder.empty()) {
    places.problem = "no configuration folder: neither XDG_CONFIG_HOME nor HOME is an absolute path";
  } else {
    places.problem = make_folders(places.work_folder);
  }
  if (!places.problem.empty()) {
    places.has_work_folder = false;
    places.work_folder.clear();
  }
  return places;
}

std::string help_file(const Places& places) {
  const std::string own = absolute(path_join(places.work_folder, kHelpFileName));
  if (places.has_work_folder && is_regular_file(own)) return own;
  if (!places.installed_help.empty() && is_regular_file(places.installed_help))
    return absolute(places.installed_help);
  // Returned even when missing, so opening it fails like any missing help file.
  return own;
}

}  // namespace kav
