#include "app/window_commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <optional>

#include "app/window_controls.h"

namespace kav {
namespace {

// When a command can run.
enum class When {
  Always,
  Idle,          // no search and no check runs
  Searching,     // or a check
  RowsSelected,  // and no search runs
  RowsToChange,  // selected, and no search or check runs
  CurrentRow,    // and no search runs
  PassedOver,    // the last search passed over something, and no search runs
  Duplicates,    // the duplicates' view is shown, and no search or check runs
};

// How a command's key reaches it.
enum class Reach {
  None,
  Shortcut,  // a shortcut of the window, in each of the key's bindings; a text box keeps its own
  Window,
  Table,
  FilterField,
};

struct Keys {
  Reach reach = Reach::None;
  // Matched as a whole, modifiers included; the one shown when there is one.
  QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
  // Matched whatever the modifiers.
  Qt::Key key = Qt::Key_unknown;
  Qt::Key other_key = Qt::Key_unknown;
  // A shortcut's keys that are no standard key's.
  QKeyCombination chord = Qt::Key_unknown;
};

struct CommandLine {
  Command command;
  const char* name;  // the action's object name, after "command "
  int button;        // the control that triggers it, whose caption is the text
  const char* text;
  When when;
  Keys keys;
  bool checkable = false;
};

constexpr QKeySequence::StandardKey kNone = QKeySequence::UnknownKey;
constexpr int kNoButton = 0;

// In the order of Command.
constexpr CommandLine kCommands[] = {
    {Command::Search, "search", kSearchButton, "", When::Idle, {}},
    {Command::Browse, "browse", kBrowseButton, "", When::Idle, {}},
    {Command::Help, "help", kHelpButton, "", When::Always, {}},
    {Command::Exit, "exit", kExitButton, "", When::Always, {}},
    {Command::OnTop, "on top", kOnTopBox, "", When::Always, {}, true},
    {Command::Save, "save", kSaveButton, "", When::Idle, {}},
    {Command::StopSearch, "stop search", kNoButton, "Stop the search", When::Searching,
     {Reach::Window, kNone, Qt::Key_Escape}},
    // Ctrl+F opens the field during a search too; the field waits, disabled.
    {Command::Filter, "filter", kNoButton, "F&ind", When::Always, {Reach::Shortcut, QKeySequence::Find}},
    {Command::CloseFilter, "close filter", kNoButton, "Show every row", When::Always,
     {Reach::FilterField, kNone, Qt::Key_Escape}},
    {Command::Undo, "undo", kNoButton, "&Undo removal", When::Idle, {Reach::Shortcut, QKeySequence::Undo}},
    {Command::Send, "send", kNoButton, "Send to &player", When::RowsSelected, {Reach::Table, kNone, Qt::Key_F12}},
    {Command::Remove, "remove", kNoButton, "&Remove", When::RowsToChange,
     {Reach::Table, kNone, Qt::Key_Delete, Qt::Key_Backspace}},
    {Command::Copy, "copy", kNoButton, "&Copy", When::RowsSelected, {Reach::Table, QKeySequence::Copy}},
    {Command::OpenFolder, "open folder", kNoButton, "&Open containing folder", When::CurrentRow, {}},
    {Command::CopyPath, "copy path", kNoButton, "Copy p&ath", When::RowsSelected, {}},
    {Command::Columns, "columns", kNoButton, "Co&lumns...", When::Always, {}},
    {Command::CheckFiles, "check files", kNoButton, "Chec&k files", When::Idle,
     {Reach::Window, kNone, Qt::Key_F7}},
    {Command::PassedOver, "passed over", kNoButton, "Show &Passed Over...", When::PassedOver, {}},
    {Command::Follow, "follow", kNoButton, "&Follow Changes", When::Always, {}, true},
    {Command::DuplicatesAudio, "duplicates audio", kNoButton, "Same &audio", When::Idle,
     {Reach::Shortcut, kNone, Qt::Key_unknown, Qt::Key_unknown, QKeyCombination(Qt::ControlModifier, Qt::Key_D)},
     true},
    {Command::DuplicatesSong, "duplicates song", kNoButton, "Same &song", When::Idle,
     {Reach::Shortcut, kNone, Qt::Key_unknown, Qt::Key_unknown,
      QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D)},
     true},
    {Command::LeaveDuplicates, "leave duplicates", kNoButton, "Show every row", When::Duplicates,
     {Reach::Window, kNone, Qt::Key_Escape}},
};

constexpr bool in_command_order() {
  for (std::size_t i = 0; i < std::size(kCommands); ++i)
    if (static_cast<std::size_t>(kCommands[i].command) != i) return false;
  return std::size(kCommands) == kCommandCount;
}
static_assert(in_command_order(), "kCommands: one line per command, in the order of Command");

// An entry of the rows' menu: a command, or none for a separator; entries
// next to each other with the same submenu go into that one submenu.
struct MenuEntry {
  std::optional<Command> command;
  const char* submenu = nullptr;
};

constexpr const char* kDuplicatesMenu = "Find &Duplicates";

constexpr MenuEntry kRowMenu[] = {
    {Command::Send},
    {Command::Remove},
    {Command::Copy},
    {Command::OpenFolder},
    {Command::CopyPath},
    {std::nullopt},
    {Command::CheckFiles},
    {Command::DuplicatesAudio, kDuplicatesMenu},
    {Command::DuplicatesSong, kDuplicatesMenu},
    {std::nullopt},
    {Command::Columns},
    {Command::PassedOver},
    {Command::Follow},
};

constexpr bool in_row_menu(Command command) {
  for (const MenuEntry& entry : kRowMenu)
    if (entry.command == command) return true;
  return false;
}

bool enabled_when(When when, const CommandState& state) {
  switch (when) {
    case When::Always: return true;
    case When::Idle: return !state.searching && !state.checking;
    case When::Searching: return state.searching || state.checking;
    case When::RowsSelected: return !state.searching && state.rows_selected;
    case When::RowsToChange: return !state.searching && !state.checking && state.rows_selected;
    case When::CurrentRow: return !state.searching && state.current_row;
    case When::PassedOver: return !state.searching && state.passed_over;
    case When::Duplicates: return !state.searching && !state.checking && state.duplicates;
  }
  return false;
}

Reach reach_of(KeyPlace place) {
  switch (place) {
    case KeyPlace::Window: return Reach::Window;
    case KeyPlace::Table: return Reach::Table;
    case KeyPlace::FilterField: return Reach::FilterField;
  }
  return Reach::None;
}

bool matches(const Keys& keys, const QKeyEvent& event) {
  if (keys.standard != kNone && event.matches(keys.standard)) return true;
  const int pressed = event.key();
  return pressed != Qt::Key_unknown && (pressed == keys.key || pressed == keys.other_key);
}

// A click triggers the action, and the button is enabled as the action is.
void bind_button(QAbstractButton& button, QAction& action) {
  action.setText(button.text());
  button.setEnabled(action.isEnabled());
  QObject::connect(&action, &QAction::enabledChanged, &button, &QWidget::setEnabled);
  if (action.isCheckable()) {
    action.setChecked(button.isChecked());
    QObject::connect(&action, &QAction::toggled, &button, &QAbstractButton::setChecked);
  }
  QObject::connect(&button, &QAbstractButton::clicked, &action, &QAction::trigger);
}

}  // namespace

WindowCommands create_commands(QWidget& window, const std::function<void(Command)>& run) {
  WindowCommands commands;
  for (const CommandLine& line : kCommands) {
    auto* action = new QAction(QString::fromLatin1(line.text), &window);
    action->setObjectName(QStringLiteral("command ") + QLatin1String(line.name));
    action->setCheckable(line.checkable);
    const Keys& keys = line.keys;
    if (keys.reach == Reach::Shortcut) {
      if (keys.standard != kNone)
        action->setShortcuts(keys.standard);
      else
        action->setShortcut(QKeySequence(keys.chord));
      window.addAction(action);
    } else if (keys.reach != Reach::None && in_row_menu(line.command)) {
      // The keys shown are the table's or the window's own; the menu only
      // names them.
      action->setShortcut(keys.standard != kNone ? QKeySequence(keys.standard) : QKeySequence(keys.key));
      action->setShortcutVisibleInContextMenu(true);
    }
    const Command command = line.command;
    QObject::connect(action, &QAction::triggered, &window, [run, command] { run(command); });
    commands.actions[static_cast<std::size_t>(command)] = action;
  }
  return commands;
}

void update_commands(const WindowCommands& commands, const CommandState& state) {
  for (const CommandLine& line : kCommands)
    commands[line.command]->setEnabled(enabled_when(line.when, state));
  for (QWidget* waiting : commands.waiting) waiting->setEnabled(!state.searching);
}

void bind_buttons(const WindowCommands& commands, const QWidget& window) {
  for (const CommandLine& line : kCommands) {
    if (line.button == kNoButton) continue;
    auto* button = window.findChild<QAbstractButton*>(QString::number(line.button), Qt::FindDirectChildrenOnly);
    if (button) bind_button(*button, *commands[line.command]);
  }
}

QAction* command_of_key(const WindowCommands& commands, KeyPlace place, const QKeyEvent& key) {
  // One key may serve two commands that are never enabled together (Escape
  // stops a search, or leaves the duplicates' view); a disabled one still
  // takes its key, so that the key does nothing rather than something else.
  QAction* disabled = nullptr;
  for (const CommandLine& line : kCommands) {
    if (line.keys.reach != reach_of(place) || !matches(line.keys, key)) continue;
    QAction* action = commands[line.command];
    if (action->isEnabled()) return action;
    if (!disabled) disabled = action;
  }
  return disabled;
}

void popup_row_menu(QWidget& parent, const WindowCommands& commands, const QPoint& at) {
  auto* menu = new QMenu(&parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QMenu* submenu = nullptr;
  const char* submenu_title = nullptr;
  for (const MenuEntry& entry : kRowMenu) {
    if (!entry.command) {
      menu->addSeparator();
      continue;
    }
    QMenu* into = menu;
    if (entry.submenu) {
      if (entry.submenu != submenu_title) submenu = menu->addMenu(QString::fromLatin1(entry.submenu));
      into = submenu;
    }
    submenu_title = entry.submenu;
    into->addAction(commands[*entry.command]);
  }
  menu->popup(at);
}

}  // namespace kav
