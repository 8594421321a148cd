#pragma once
// The window's commands, each one QAction made once: its button, its key and
// its entry in the rows' menu all trigger that action, so they are enabled
// and disabled together, from one account of the window's state.

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QPoint;
class QWidget;

namespace kav {

enum class Command {
  Search,
  Browse,
  Help,
  Exit,
  OnTop,
  Save,
  StopSearch,   // Escape
  Filter,       // Ctrl+F
  CloseFilter,  // Escape in the filter's field
  Undo,         // Ctrl+Z: the last removal's rows back
  Send,         // F12: the selected rows' files to the player
  Remove,       // Delete, Backspace
  Copy,         // Ctrl+C: the selected rows as text
  OpenFolder,   // the current row's folder in the file manager
  CopyPath,     // the selected rows' paths
  Columns,      // the header's menu of columns
  CheckFiles,   // F7: every frame of the selected rows' files, or of all rows shown
  PassedOver,   // the list of what the last search passed over
  Follow,       // Follow Changes: the table follows the searched folders on the disk
  // Find Duplicates, each way a command that shows its view, and again
  // leaves it: Ctrl+D the same audio, Ctrl+Shift+D the same song.
  DuplicatesAudio,
  DuplicatesSong,
  LeaveDuplicates,  // Escape while the duplicates' view is shown
};
inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(Command::LeaveDuplicates) + 1;

// Where a command's key is taken.
enum class KeyPlace {
  Window,       // a key that no control of the window took
  Table,        // in the table, whatever the modifiers, a held key's repeats included
  FilterField,  // in the filter's field or its column box
};

// What decides which commands can run now.
struct CommandState {
  bool searching = false;
  bool checking = false;  // the rows keep their places meanwhile: no sort, removal or search
  bool rows_selected = false;
  bool current_row = false;
  bool passed_over = false;  // the last search passed over something
  bool duplicates = false;   // the duplicates' view is shown
};

struct WindowCommands {
  std::array<QAction*, kCommandCount> actions{};
  // The controls that are no commands but wait, disabled, while a search
  // runs: the search's options, the table and the filter.
  std::vector<QWidget*> waiting;

  QAction* operator[](Command command) const { return actions[static_cast<std::size_t>(command)]; }
};

// Makes every command's action as a child of the window, named after the
// command; the window's own shortcuts (Ctrl+F, Ctrl+Z) are the window's
// from then on. A triggered action calls run with its command.
WindowCommands create_commands(QWidget& window, const std::function<void(Command)>& run);

// The one place where the commands, and the controls that wait for a
// search, are enabled or disabled.
void update_commands(const WindowCommands& commands, const CommandState& state);

// Each command's button (or check box, for Always on Top) among the
// window's controls as a way to the command: a click triggers it, and it is
// enabled as the command is. The action takes the button's caption.
void bind_buttons(const WindowCommands& commands, const QWidget& window);

// The command of a key pressed there, an enabled one before one that is
// not; null when the key is none of theirs.
QAction* command_of_key(const WindowCommands& commands, KeyPlace place, const QKeyEvent& key);

// The rows' menu, with the keys the table answers, opened at a point of the
// screen; it goes away by itself once closed.
void popup_row_menu(QWidget& parent, const WindowCommands& commands, const QPoint& at);

}  // namespace kav
