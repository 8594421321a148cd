// The window following the disk after a search: files copied in appear,
// deleted ones go, in the sort and under the filter the user chose, with
// the selection kept; what cannot be followed is said.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "app/main_window.h"
#include "tests/app/fake_services.h"
#include "tests/support/fake_analyzer.h"
#include "tests/support/permission_guard.h"

using namespace kav;
using test::fake_analyzer;

namespace {

void song(const QString& root, const QString& name, const char* title) {
  test::write_text(root, name, QByteArray("ms=61400\ntitle=") + title);
}

QStringList column_texts(const QTreeView& view, Column column) {
  QStringList texts;
  for (int row = 0; row < view.model()->rowCount(); ++row)
    texts << view.model()->index(row, index_of(column)).data().toString();
  return texts;
}

QStringList selected_titles(const QTreeView& view) {
  QStringList titles;
  for (const QModelIndex& index : view.selectionModel()->selectedRows(index_of(Column::Title)))
    titles << index.data().toString();
  return titles;
}

}  // namespace

class WindowFollowTest : public QObject {
  Q_OBJECT

  test::FakeDesktop desktop_;

  std::unique_ptr<MainWindow> open(const QString& folder, Settings settings = {},
                                   uint64_t max_watches = 0) {
    settings.columns = {"1,3"};
    settings.starting_folder = folder.toStdString();
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.search_workers = 1;
    services.follow_quiet = std::chrono::milliseconds(100);
    services.max_watches = max_watches;
    auto window = std::make_unique<MainWindow>(settings, services);
    window->show();
    window->controls().search->click();
    if (!QTest::qWaitFor([&] { return !window->searching(); }, 20000)) return nullptr;
    // Changes are seen once the watch is set up, off the window's thread.
    if (settings.follow_changes && !QTest::qWaitFor([&] { return window->follower().watching(); }, 20000))
      return nullptr;
    return window;
  }

  static QString status(const MainWindow& window) { return window.controls().status->text(); }

 private slots:
  void the_table_follows_the_disk_in_its_sort_with_the_selection_kept() {
    QTemporaryDir dir;
    song(dir.path(), "a.mp3", "B");
    song(dir.path(), "b.mp3", "D");
    song(dir.path(), "Rock/c.mp3", "A");
    auto window = open(dir.path());
    QVERIFY(window);
    QTreeView& view = *window->result_view();
    window->on_table_event({TableEvent::Kind::HeaderClick, index_of(Column::Title)});
    QCOMPARE(column_texts(view, Column::Title), QStringList({"A", "B", "D"}));
    view.selectionModel()->select(view.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->setCurrentIndex(view.model()->index(2, 0), QItemSelectionModel::NoUpdate);
    view.header()->hideSection(index_of(Column::Bytes));

    // Copied in, then deleted: each change lands in its sorted place, the
    // selected row stays selected, the totals and the status line follow.
    song(dir.path(), "Rock/n.mp3", "C");
    QTRY_COMPARE_WITH_TIMEOUT(column_texts(view, Column::Title), QStringList({"A", "B", "C", "D"}), 5000);
    QCOMPARE(status(*window), QString(" 1 added"));
    QCOMPARE(selected_titles(view), QStringList({"D"}));
    QCOMPARE(view.currentIndex().row(), 3);
    QCOMPARE(window->catalogue().totals.files, 4u);
    QVERIFY(view.header()->isSectionHidden(index_of(Column::Bytes)));
    QVERIFY(!view.header()->isSectionHidden(index_of(Column::Title)));
    QVERIFY(QFile::remove(dir.path() + "/a.mp3"));
    QTRY_COMPARE_WITH_TIMEOUT(column_texts(view, Column::Title), QStringList({"A", "C", "D"}), 5000);
    QCOMPARE(status(*window), QString(" 1 removed"));
    QCOMPARE(selected_titles(view), QStringList({"D"}));
    QCOMPARE(window->catalogue().totals.files, 3u);
    // The brief news gives way to the totals.
    QTRY_VERIFY_WITH_TIMEOUT(status(*window).contains("3 Mp3 files detected"), 8000);

    // A row the user removed stays removed when its file changes; the
    // removal can no longer be undone once the table changed under it.
    view.selectionModel()->clearSelection();
    view.selectionModel()->select(view.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->findChild<QAction*>("command remove")->trigger();
    QCOMPARE(column_texts(view, Column::Title), QStringList({"C", "D"}));
    song(dir.path(), "Rock/c.mp3", "A2");
    song(dir.path(), "b.mp3", "D2");
    QTRY_COMPARE_WITH_TIMEOUT(column_texts(view, Column::Title), QStringList({"C", "D2"}), 5000);
    QCOMPARE(status(*window), QString(" 1 changed"));
    window->findChild<QAction*>("command undo")->trigger();
    QCOMPARE(column_texts(view, Column::Title), QStringList({"C", "D2"}));

    // Under the filter, a new row shows only when it matches.
    window->open_filter();
    window->filter_bar().text->setText("Rock");
    QCOMPARE(view.model()->rowCount(), 1);
    song(dir.path(), "top.mp3", "E");
    song(dir.path(), "Rock/Deep/z.mp3", "F");
    QTRY_COMPARE_WITH_TIMEOUT(column_texts(view, Column::Title), QStringList({"C", "F"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window->catalogue().table.row_count(), 4, 5000);

    // Touched, the bytes as they were: searched again, and no row changed,
    // so the view is not laid out again (a storm of touches would have it
    // lay out every row over and over).
    QSignalSpy laid_out(view.model(), &QAbstractItemModel::layoutChanged);
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(dir.path() + "/top.mp3").constData(), nullptr, 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window->follower().busy(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->follower().busy(), 5000);
    QCOMPARE(laid_out.count(), 0);
    QCOMPARE(column_texts(view, Column::Title), QStringList({"C", "F"}));
  }

  void a_root_that_goes_empties_the_table_says_so_and_is_followed_when_back() {
    QTemporaryDir dir;
    song(dir.path(), "music/a.mp3", "A");
    auto window = open(dir.path() + "/music");
    QVERIFY(window);
    QCOMPARE(window->result_view()->model()->rowCount(), 1);
    QVERIFY(QDir(dir.path()).rename("music", "moved"));
    QTRY_COMPARE_WITH_TIMEOUT(window->result_view()->model()->rowCount(), 0, 5000);
    QVERIFY(status(*window).contains("is gone"));
    QCOMPARE(window->catalogue().totals.files, 0u);

    // Back under its name: watched again, its files listed again, and a
    // later change followed.
    QVERIFY(QDir(dir.path()).rename("moved", "music"));
    QTRY_COMPARE_WITH_TIMEOUT(window->result_view()->model()->rowCount(), 1, 5000);
    QCOMPARE(window->catalogue().totals.files, 1u);
    song(dir.path(), "music/b.mp3", "B");
    QTRY_COMPARE_WITH_TIMEOUT(window->result_view()->model()->rowCount(), 2, 5000);
    // Gone again: said again.
    QVERIFY(QDir(dir.path() + "/music").removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(window->result_view()->model()->rowCount(), 0, 5000);
    QVERIFY(status(*window).contains("is gone"));
  }

  // Off in the settings: nothing follows until the command is checked.
  void follow_changes_off_leaves_the_table_as_listed() {
    QTemporaryDir dir;
    song(dir.path(), "a.mp3", "A");
    Settings settings;
    settings.follow_changes = false;
    auto window = open(dir.path(), settings);
    QVERIFY(window);
    auto* follow = window->findChild<QAction*>("command follow");
    QVERIFY(follow && follow->isCheckable() && !follow->isChecked());
    song(dir.path(), "b.mp3", "B");
    QTest::qWait(600);
    QCOMPARE(window->result_view()->model()->rowCount(), 1);
    QVERIFY(!window->follower().following());
    follow->trigger();
    QVERIFY(window->follower().following());
    QTRY_VERIFY_WITH_TIMEOUT(window->follower().watching(), 20000);
    // What changed since the search is found by the folders' times, with no
    // event to tell it.
    QTRY_COMPARE_WITH_TIMEOUT(window->result_view()->model()->rowCount(), 2, 5000);
    song(dir.path(), "c.mp3", "C");
    QTRY_COMPARE_WITH_TIMEOUT(window->result_view()->model()->rowCount(), 3, 5000);
    follow->trigger();
    QVERIFY(!window->follower().following());
  }

  // A followed folder that can no longer be read is said once, by name and
  // reason; its rows go as a search would pass it over, the other folders
  // are still followed, and once it opens again its files come back.
  void a_folder_that_closes_is_said_and_the_others_still_followed() {
    QTemporaryDir dir;
    song(dir.path(), "a.mp3", "A");
    song(dir.path(), "Rock/b.mp3", "B");
    const QByteArray rock = QFile::encodeName(dir.path() + "/Rock");
    // Root reads any folder: the window's threads, started from here on,
    // go without the override.
    test::WithoutPermissionOverride guard;
    auto window = open(dir.path());
    QVERIFY(window);
    const QAbstractItemModel& rows = *window->result_view()->model();
    QCOMPARE(rows.rowCount(), 2);
    QVERIFY(::chmod(rock.constData(), 0) == 0);
    if (DIR* d = ::opendir(rock.constData())) {
      ::closedir(d);
      ::chmod(rock.constData(), 0755);
      QSKIP("this user reads folders without permission");
    }
    const QString said = " " + dir.path() + "/Rock cannot be read (" + QString::fromLocal8Bit(std::strerror(EACCES)) +
                         "): what changes in it is not followed until it can";
    QTRY_COMPARE_WITH_TIMEOUT(status(*window), said, 5000);
    QCOMPARE(rows.rowCount(), 1);
    song(dir.path(), "c.mp3", "C");
    QTRY_COMPARE_WITH_TIMEOUT(rows.rowCount(), 2, 5000);
    QCOMPARE(status(*window), QString(" 1 added"));
    // Its rights touched again, still closed: not said again.
    QVERIFY(::chmod(rock.constData(), 0) == 0);
    QTest::qWait(300);
    QTRY_VERIFY_WITH_TIMEOUT(!window->follower().busy(), 5000);
    QVERIFY2(!status(*window).contains("cannot be read"), qPrintable(status(*window)));
    QVERIFY(::chmod(rock.constData(), 0755) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(rows.rowCount(), 3, 5000);
    QCOMPARE(window->catalogue().totals.files, 3u);
  }

  // Too few watches: said at once, and the folders left unwatched are
  // looked at on the timer instead.
  void folders_over_the_watch_limit_are_said_and_looked_at_again() {
    QTemporaryDir dir;
    song(dir.path(), "a.mp3", "A");
    song(dir.path(), "Rock/b.mp3", "B");
    Settings settings;
    settings.recheck_seconds = 1;
    auto window = open(dir.path(), settings, 1);
    QVERIFY(window);
    QVERIFY2(status(*window).contains("Too few folder watches (1"), qPrintable(status(*window)));
    QVERIFY(status(*window).contains("1 folder is looked at every 1 s"));
    song(dir.path(), "Rock/c.mp3", "C");
    QTRY_COMPARE_WITH_TIMEOUT(window->result_view()->model()->rowCount(), 3, 5000);
  }
};

QTEST_MAIN(WindowFollowTest)
#include "window_follow_test.moc"
