#pragma once
// Where the program keeps its settings file and looks for its help file.
//
// Started from a shell it works in the current folder, as it always has.
// Started from the desktop menu the current folder is the home folder, where
// an empty settings file would be litter and no help file lies: the desktop
// entry passes kFromMenuArgument, and the program then works in its own
// folder under the user's configuration folder.

#include <string>
#include <string_view>

namespace kav {

inline constexpr std::string_view kFromMenuArgument = "--from-menu";
inline constexpr std::string_view kHelpFileName = "Kavelmund.txt";
// The folder under $XDG_CONFIG_HOME (or ~/.config) that a menu start works in.
inline constexpr std::string_view kConfigFolderName = "kavelmund";

enum class StartedFrom { Shell, Menu };

// Menu when any argument after the program's name is kFromMenuArgument.
StartedFrom started_from(int argc, const char* const* argv);

// $XDG_CONFIG_HOME/kavelmund, or $HOME/.config/kavelmund when XDG_CONFIG_HOME
// is unset, empty or relative (relative ones are to be ignored); "" when
// neither names an absolute folder. Pure: the caller hands the environment.
std::string config_folder(const char* xdg_config_home, const char* home);

// The window's own state (its size), never kept in the settings file, which
// the program only reads.
inline constexpr std::string_view kWindowStateFileName = "window.ini";

// $XDG_STATE_HOME/kavelmund/window.ini, or $HOME/.local/state/kavelmund/
// window.ini under the same rules as config_folder; "" when neither is
// absolute. Pure: nothing is looked at or made.
std::string window_state_file(const char* xdg_state_home, const char* home);

struct Places {
  // The folder whose Kavelmund.ini and Kavelmund.txt count; "" is the
  // current folder, looked up when the file is used.
  std::string work_folder;
  bool has_work_folder = true;  // false: a menu start found no folder to work in
  std::string installed_help;   // the help file installed with the program; "" if unknown
  std::string problem;          // why there is no work folder
};

// The places of a start. A menu start makes its configuration folder, and
// the missing folders above it, when they do not exist yet (mode 0700, as
// configuration folders are made); when that fails it has no work folder,
// and nothing is created anywhere else.
Places find_places(StartedFrom from, const char* xdg_config_home, const char* home,
                   std::string installed_help);

// The help file Help opens, as an absolute path: the work folder's when it is
// a file, else the installed one when that is a file, else the work folder's
// (whose opening then fails as a missing help file does, in silence).
std::string help_file(const Places& places);

}  // namespace kav
