// Each command of the window is one action: its button, its key and its
// entry in the rows' menu all trigger that action, and are enabled and
// disabled with it, whatever the window is doing.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <set>
#include <string>

#include "app/main_window.h"
#include "tests/app/fake_services.h"
#include "tests/support/fake_analyzer.h"

using namespace kav;
using test::fake_analyzer;

namespace {

// Where a command's key is pressed.
enum class Pressed { Nowhere, OnWindow, InTable, InFilterField };

// One command and the ways it can be reached: a button found by object name, a place in the rows'
// menu, and a key pressed where pressed says.
struct Way {
  const char* command;  // the action's name, after "command "
  const char* button;   // the control that triggers it; "" none
  int menu_entry;       // its place in the rows' menu; -1 none
  // Nowhere means the command has no key to be pressed in these tests.
  Pressed pressed;
  QKeyCombination key;
};

// Exit last: the buttons are clicked in this order.
const Way kWays[] = {
    {"search", "1005", -1, Pressed::Nowhere, {}},
    {"browse", "1007", -1, Pressed::Nowhere, {}},
    {"help", "1004", -1, Pressed::Nowhere, {}},
    {"on top", "1012", -1, Pressed::Nowhere, {}},
    {"save", "1016", -1, Pressed::Nowhere, {}},
    {"exit", "1003", -1, Pressed::Nowhere, {}},
    {"stop search", "", -1, Pressed::OnWindow, Qt::Key_Escape},
    {"filter", "", -1, Pressed::InTable, Qt::CTRL | Qt::Key_F},
    {"close filter", "", -1, Pressed::InFilterField, Qt::Key_Escape},
    {"undo", "", -1, Pressed::InTable, Qt::CTRL | Qt::Key_Z},
    {"send", "", 0, Pressed::InTable, Qt::Key_F12},
    {"remove", "", 1, Pressed::InTable, Qt::Key_Delete},
    {"copy", "", 2, Pressed::InTable, Qt::CTRL | Qt::Key_C},
    {"open folder", "", 3, Pressed::Nowhere, {}},
    {"copy path", "", 4, Pressed::Nowhere, {}},
    {"check files", "", 6, Pressed::OnWindow, Qt::Key_F7},
    {"columns", "", 9, Pressed::Nowhere, {}},
    {"passed over", "", 10, Pressed::Nowhere, {}},
    {"follow", "", 11, Pressed::Nowhere, {}},
    // In the Find Duplicates submenu, the rows' menu's entry 7.
    {"duplicates audio", "", -1, Pressed::InTable, Qt::CTRL | Qt::Key_D},
    {"duplicates song", "", -1, Pressed::InTable, Qt::CTRL | Qt::SHIFT | Qt::Key_D},
    {"leave duplicates", "", -1, Pressed::OnWindow, Qt::Key_Escape},
};

// command must name an entry of kWays: the result of find_if is dereferenced without a check.
const Way& way_of(const std::string& command) {
  return *std::find_if(std::begin(kWays), std::end(kWays),
                       [&](const Way& way) { return command == way.command; });
}

using Names = std::set<std::string>;
// The commands enabled with no search running and no row current or selected; the states below add
// to this set.
const Names kIdle = {"search", "browse", "help", "exit", "on top", "save",
                     "filter", "close filter", "undo", "columns", "check files", "follow",
                     "duplicates audio", "duplicates song"};

// Takes names by value so kIdle itself is never changed; the result is the union of both sets.
Names with(Names names, const Names& more) {
  names.insert(more.begin(), more.end());
  return names;
}

// Writes a text file that the fake analyzer reads in place of MPEG audio.
void song(const QString& root, const QString& name) { test::write_text(root, name, "ms=61400\ntitle=T"); }

}  // namespace

// One window per test, built inside the test function and destroyed by cleanup.
class WindowActionsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Its empty folder and save answers make browse and save act as if the dialog were cancelled.
  test::FakeDesktop desktop_;
  std::unique_ptr<MainWindow> window_;

  // Null when the window has no action of that name; check_state turns that into a failure.
  QAction* action(const Way& way) {
    return window_->findChild<QAction*>(QStringLiteral("command ") + QLatin1String(way.command));
  }

  // The table is the default target, used for InTable and Nowhere; focus moves only to an enabled
  // target, but the key is sent either way, so a disabled command's key is still tried.
  void press(const Way& way) {
    QWidget* target = window_->result_view();
    if (way.pressed == Pressed::OnWindow) target = window_.get();
    if (way.pressed == Pressed::InFilterField) target = window_->filter_bar().text;
    if (target->isEnabled()) target->setFocus();
    QTest::keyClick(target, way.key.key(), way.key.keyboardModifiers());
  }

  // Menus left from earlier calls are deleted first, so exactly one direct child menu after
  // Key_Menu is the one just opened; any other count gives null.
  QMenu* open_row_menu() {
    QTreeView* view = window_->result_view();
    qDeleteAll(view->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Menu);
    const QList<QMenu*> menus = view->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    return menus.size() == 1 ? menus.front() : nullptr;
  }

  // Clears first, so an empty list leaves no row selected; whole rows are selected and the current
  // index is left as it was.
  void select(std::initializer_list<int> rows) {
    QTreeView* view = window_->result_view();
    view->selectionModel()->clear();
    for (int row : rows)
      view->selectionModel()->select(view->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // Each way's action enabled as the state says, its button with it, its
  // entry in the rows' menu the action itself; a key of a disabled command
  // triggers nothing.
  void check_state(const char* state, const Names& enabled) {
    QList<QAction*> menu_entries;
    // The rows' menu is opened only when no search is running, so menu entries are compared only
    // in the idle states.
    if (!window_->searching()) {
      QMenu* menu = open_row_menu();
      QVERIFY2(menu, state);
      menu_entries = menu->actions();
      delete menu;
      window_->activateWindow();  // the window's shortcuts need it active again
      QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    for (const Way& way : kWays) {
      const QByteArray where = QByteArray(state) + ": " + way.command;
      QAction* command = action(way);
      QVERIFY2(command, where);
      const bool expected = enabled.count(way.command) > 0;
      QVERIFY2(command->isEnabled() == expected, where);
      if (*way.button) {
        auto* button = window_->findChild<QAbstractButton*>(way.button);
        QVERIFY2(button && button->isEnabled() == expected, where);
      }
      // The menu entry must be the action object itself, not a copy; value() gives null past the
      // end, which never equals an action found by name.
      if (!menu_entries.isEmpty() && way.menu_entry >= 0)
        QVERIFY2(menu_entries.value(way.menu_entry) == command, where);
      // Only disabled commands with a key are pressed; a spy on triggered proves the key did
      // nothing.
      if (!expected && way.pressed != Pressed::Nowhere) {
        QSignalSpy triggered(command, &QAction::triggered);
        press(way);
        QVERIFY2(triggered.count() == 0, where);
      }
    }
  }

 private slots:
  // Three songs, one in a subfolder, so a search with subdirectories on lists three rows and rows
  // 0 to 2 exist.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song(dir_.path(), "a.mp3");
    song(dir_.path(), "b.mp3");
    song(dir_.path(), "Rock/c.mp3");
  }

  void a_commands_ways_are_one_action_enabled_as_the_window_is() {
    Settings settings;
    settings.columns = {"1,3"};
    settings.starting_folder = dir_.path().toStdString();
    // A player path that does not exist, so a send never starts a real program.
    settings.enqueue_command = "/nonexistent/player";
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.search_workers = 1;
    window_ = std::make_unique<MainWindow>(settings, services);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Clicks Search and waits up to 20 seconds for it to end; each later state depends on the rows
    // it lists.
    const auto search = [&] {
      window_->controls().search->click();
      QVERIFY(QTest::qWaitFor([&] { return !window_->searching(); }, 20000));
    };

    // Before any search the table is empty, so only the idle commands may be enabled.
    check_state("no rows", kIdle);
    if (QTest::currentTestFailed()) return;
    search();
    QTreeView* view = window_->result_view();
    select({});
    // A current row without a selection enables open folder alone.
    view->selectionModel()->setCurrentIndex(view->model()->index(2, 0), QItemSelectionModel::NoUpdate);
    check_state("a current row", with(kIdle, {"open folder"}));
    if (QTest::currentTestFailed()) return;
    // Two selected rows enable the commands that act on a selection.
    select({0, 2});
    view->selectionModel()->setCurrentIndex(view->model()->index(2, 0), QItemSelectionModel::NoUpdate);
    check_state("rows selected", with(kIdle, {"send", "remove", "copy", "open folder", "copy path"}));
    if (QTest::currentTestFailed()) return;

    // With the fake analyzer held at the gate the search cannot end while its state is checked;
    // the gate opens only after Escape, so the stop arrives during the search.
    test::close_gate(1);
    window_->controls().search->click();
    QVERIFY(test::wait_until_held(1));
    check_state("searching", {"help", "exit", "on top", "stop search", "filter", "close filter", "columns",
                              "follow"});
    QSignalSpy stopped(action(way_of("stop search")), &QAction::triggered);
    press(way_of("stop search"));
    test::open_gate();
    QCOMPARE(stopped.count(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !window_->searching(); }, 20000));
    if (QTest::currentTestFailed()) return;

    // Each key of an enabled command triggers its action. Remove comes
    // before Undo, Filter before Close filter.
    search();
    select({0, 1});
    for (const char* name : {"send", "copy", "remove", "undo", "filter", "close filter"}) {
      QSignalSpy triggered(action(way_of(name)), &QAction::triggered);
      press(way_of(name));
      QVERIFY2(triggered.count() == 1, name);
    }

    // Each button triggers its action (the dialogs are answered "cancel").
    for (const Way& way : kWays) {
      if (!*way.button) continue;
      QSignalSpy triggered(action(way), &QAction::triggered);
      window_->findChild<QAbstractButton*>(way.button)->click();
      QVERIFY2(triggered.count() == 1, way.command);
      QVERIFY(QTest::qWaitFor([&] { return !window_->searching(); }, 20000));
    }
    QVERIFY(!window_->isVisible());  // Exit
  }

  // Destroys the window while dir_ and desktop_, which it uses, still exist.
  void cleanup() { window_.reset(); }
};

QTEST_MAIN(WindowActionsTest)
#include "window_actions_test.moc"
