// The window's commands over a small tree of files: search in both modes,
// the analyzer's failure, the custom list, and the list actions reached from
// the table (header click, Delete/Backspace, F12).
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <sys/stat.h>

#include "app/column_menu.h"
#include "app/main_window.h"
#include "app/result_model.h"
#include "app/result_view.h"
#include "tests/app/fake_services.h"
#include "tests/support/fake_analyzer.h"
#include "tests/support/permission_guard.h"

using namespace kav;
using test::fake_analyzer;
using test::fake_log;

namespace {

// A stream of that many seconds (and a little more) as the fake analyzer reads it.
QByteArray song(int seconds, const char* title) {
  return "ms=" + QByteArray::number(seconds * 1000 + 400) + "\ntitle=" + title;
}

// "bad.mp3" is refused, "notes.txt" is no .mp3. Sizes: 20, 20, 8, 20 and 22 bytes.
void write_tree(const QString& root) {
  test::write_text(root, "a.mp3", song(61, "Alpha"));
  test::write_text(root, "b.mp3", song(185, "Beta"));
  test::write_text(root, "bad.mp3", "status=4");
  test::write_text(root, "notes.txt", song(30, "Notes"));
  test::write_text(root, "Rock/c.mp3", song(3600, "Gamma"));
}

QString cell(const MainWindow& window, int row, int column) {
  const QAbstractItemModel* model = window.result_view()->model();
  return model->data(model->index(row, column)).toString();
}

QStringList column_texts(const MainWindow& window, int column) {
  QStringList texts;
  for (int row = 0; row < window.result_view()->model()->rowCount(); ++row)
    texts << cell(window, row, column);
  return texts;
}

QStringList header_captions(const MainWindow& window) {
  QStringList captions;
  for (int column : {0, 7, 13})
    captions << window.result_view()->model()->headerData(column, Qt::Horizontal).toString();
  return captions;
}

// Titles a filter on "red", "s", "sk" or "su" tells apart.
const QStringList kSevenTitles = {"Red Sun", "Blue Moon", "Red Rain", "Red Sky",
                                  "Red Sea", "Blue Sky", "Red Rose"};

// s1.mp3, s2.mp3, ... with these titles, a second long each.
void write_songs(const QString& root, const QStringList& titles) {
  for (int i = 0; i < titles.size(); ++i)
    test::write_text(root, QString("s%1.mp3").arg(i + 1), song(1, titles[i].toUtf8().constData()));
}

// The file names in the table's order, shown or not.
QStringList table_texts(const MainWindow& window) {
  const ResultTable& table = window.catalogue().table;
  QStringList texts;
  for (int row = 0; row < table.row_count(); ++row) {
    const std::string_view name = table.cell(row, Column::FileName);
    texts << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  return texts;
}

void select_rows(MainWindow& window, const QList<int>& rows) {
  QItemSelectionModel* selection = window.result_view()->selectionModel();
  selection->clear();
  for (int row : rows)
    selection->select(window.result_view()->model()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> selected_rows(const MainWindow& window) {
  QList<int> rows;
  for (const QModelIndex& index : window.result_view()->selectionModel()->selectedRows())
    rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Removes a folder by its bytes when the test ends: QTemporaryDir removes
// by text and leaves behind names that are not UTF-8.
struct RemovedByBytes {
  std::string path;
  ~RemovedByBytes() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

void click_header(MainWindow& window, int column) {
  QHeaderView* header = window.result_view()->header();
  const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                     header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

}  // namespace

class WindowCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  test::FakeDesktop desktop_;
  std::unique_ptr<MainWindow> window_;

  MainWindow& open_window(bool folder_mode = false, const std::string& enqueue = "",
                          int progress_interval_ms = 200) {
    desktop_ = {};
    Settings settings;
    settings.columns = {"1,0,3"};
    settings.starting_folder = dir_.path().toStdString();
    settings.folder_mode = folder_mode;
    settings.enqueue_command = enqueue;
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.search_workers = 1;  // the instance counts below are for one worker
    services.progress_interval_ms = progress_interval_ms;
    window_ = std::make_unique<MainWindow>(settings, services);
    window_->show();
    return *window_;
  }

  const Controls& controls() { return window_->controls(); }
  // Clicks Search and lets the window run until the search has ended.
  void search_and_wait() {
    controls().search->click();
    QVERIFY(QTest::qWaitFor([&] { return !window_->searching(); }, 20000));
  }
  QString status() { return controls().status->text(); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    write_tree(dir_.path());
  }

  void cleanup() { window_.reset(); }

  void search_lists_files_then_folders() {
    MainWindow& window = open_window();
    search_and_wait();
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    QCOMPARE(column_texts(window, 2), QStringList({"1m01s", "3m05s", "1h00m00s"}));
    QCOMPARE(column_texts(window, 7), QStringList({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(cell(window, 2, 13), dir_.path() + "/Rock");
    QCOMPARE(header_captions(window), QStringList({"File Name", "Title", "Path"}));
    // The refused file is told after the totals.
    QCOMPARE(status(), QString::fromUtf8(" 3 Mp3 files detected. Total: 62 bytes (0,00 Mb)  Duration: "
                                         "1h04m06s \u2014 1 not MPEG audio"));
    QCOMPARE(fake_log().creates, 1);
    QCOMPARE(fake_log().destroyed.size(), size_t(1));

    // The same window, now one row per folder; the refused file's bytes count.
    controls().folder_mode->click();
    search_and_wait();
    QCOMPARE(column_texts(window, 0), QStringList({dir_.path(), dir_.path() + "/Rock"}));
    QCOMPARE(column_texts(window, 7), QStringList({"2", "1"}));
    QCOMPARE(column_texts(window, 1), QStringList({"48", "22"}));
    QCOMPARE(header_captions(window), QStringList({"Path", "Files", "MBytes"}));
    QCOMPARE(window.result_view()->model()->headerData(7, Qt::Horizontal, Qt::TextAlignmentRole)
                 .value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    QCOMPARE(status(),
             QString::fromUtf8(" 2 folders with 3 Mp3 files. Total: 70 bytes (0,00 Mb)  Duration: 1h04m06s"
                               " \u2014 1 not MPEG audio"));
    // The widths stay those of the width list through the caption change.
    QCOMPARE(window.result_view()->header()->sectionSize(0), kDefaultWidths[0]);

    // Every file offered once "only .mp3" is off and subfolders are not walked.
    controls().folder_mode->click();
    controls().only_mp3->click();
    controls().subfolders->click();
    search_and_wait();
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3", "notes.txt"}));
  }

  // What a search passes over is counted after its totals, and listed with
  // each reason by its command, which has nothing to show after a search
  // that passed over nothing.
  void what_a_search_passes_over_is_said_and_listed() {
    QTemporaryDir other;
    const QString root = other.path();
    test::write_text(root, "a.mp3", song(61, "Alpha"));
    test::write_text(root, "bad.mp3", "status=4");
    test::write_text(root, "locked/b.mp3", song(61, "Beta"));
    QVERIFY(::chmod(QFile::encodeName(root + "/locked").constData(), 0) == 0);
    MainWindow& window = open_window();
    controls().folder->setText(root);
    {
      test::WithoutPermissionOverride guard;
      if (DIR* d = ::opendir(QFile::encodeName(root + "/locked").constData())) {
        ::closedir(d);
        QSKIP("this user reads folders without permission");
      }
      search_and_wait();
    }
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0755);
    QVERIFY2(status().endsWith(QString::fromUtf8("Duration: 1m01s \u2014 1 not readable, 1 not MPEG audio")),
             qPrintable(status()));
    QAction* command = window.findChild<QAction*>("command passed over");
    QVERIFY(command && command->isEnabled());
    command->trigger();
    auto* list = window.findChild<QTreeWidget*>("passed over list");
    QVERIFY(list);
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      lines << list->topLevelItem(i)->text(0) + " | " + list->topLevelItem(i)->text(1);
    QCOMPARE(lines, QStringList({root + "/bad.mp3 | Not MPEG audio",
                                 root + "/locked | Not readable: " + QString::fromLocal8Bit(std::strerror(EACCES))}));
    list->window()->close();

    controls().folder->setText(dir_.path() + "/Rock");
    search_and_wait();
    QVERIFY(!command->isEnabled());
    QCOMPARE(status(), QString(" 1 Mp3 files detected. Total: 22 bytes (0,00 Mb)  Duration: 1h00m00s"));
  }

  void a_failed_analyzer_start_keeps_rows_selection_and_totals() {
    MainWindow& window = open_window();
    search_and_wait();
    select_rows(window, {1});
    fake_log().create_status = 5;
    search_and_wait();
    QCOMPARE(status(), QString(" Error 5 calling xAnalyzer"));
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    QCOMPARE(selected_rows(window), QList<int>({1}));
    QCOMPARE(window.catalogue().totals.files, 3u);
    QCOMPARE(fake_log().destroyed.size(), size_t(2));  // the release follows the failure too

    // A folder that is not there is told, and the rows stay as they were.
    fake_log().create_status = 0;
    controls().folder->setText(dir_.filePath("gone"));
    search_and_wait();
    QCOMPARE(status(), " Folder not found: " + dir_.filePath("gone"));
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    QCOMPARE(selected_rows(window), QList<int>({1}));
  }

  // The search runs off the window's thread: the progress is repainted, the
  // cursor is busy, the other commands wait, and Escape stops it with the
  // rows found so far listed and their totals. The analyzer holds the third
  // file until Escape has been pressed: a stop that did not stop would go
  // on to offer Rock/c.mp3.
  void a_search_runs_beside_the_window_and_escape_stops_it() {
    MainWindow& window = open_window(false, "", 10);
    search_and_wait();  // rows to be replaced
    const size_t offered_before = test::offered_count();
    test::close_gate(2);  // a.mp3 and b.mp3 pass; bad.mp3 waits
    controls().search->click();
    QVERIFY(window.searching());
    QVERIFY(QTest::qWaitFor([] { return test::held_count() == 1; }, 60000));
    QVERIFY(QTest::qWaitFor(
        [&] { return status().startsWith(" Searching... 2 files looked at, 2 listed so far"); }, 60000));
    QVERIFY(QApplication::overrideCursor() &&
            QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    QVERIFY(!controls().search->isEnabled());
    QVERIFY(!controls().save->isEnabled());
    // The rows found so far are shown, in the walk's order, to be read.
    QVERIFY(window.result_view()->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return window.result_view()->model()->rowCount() == 2; }, 60000));
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3"}));
    window.move(window.pos() + QPoint(5, 5));  // the window answers meanwhile
    QTest::keyClick(&window, Qt::Key_Escape);
    test::open_gate();
    QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 60000));
    QVERIFY(window.isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(controls().search->isEnabled());
    QCOMPARE(test::offered_count() - offered_before, size_t(3));
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3"}));
    QCOMPARE(window.catalogue().totals.files, uint64_t(2));
    QCOMPARE(status(),
             QString(" Search stopped: 2 Mp3 files detected. Total: 40 bytes (0,00 Mb)  Duration: 4m06s"));

    // A search that runs to its end afterwards lists everything again.
    search_and_wait();
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
  }

  // While a search runs its rows appear as they are found; a header click
  // sorts nothing and keys typed into the filter wait for the end, when the
  // search's rows take the filter and the view's sort.
  void rows_show_as_found_and_the_sort_and_filter_wait_for_the_end() {
    MainWindow& window = open_window(false, "", 10);
    QHeaderView* header = window.result_view()->header();
    search_and_wait();
    click_header(window, 7);  // by title, ascending
    click_header(window, 7);  // descending
    QCOMPARE(column_texts(window, 0), QStringList({"c.mp3", "b.mp3", "a.mp3"}));
    test::close_gate(2);  // a.mp3 and b.mp3 pass; bad.mp3 waits
    controls().search->click();
    QVERIFY(QTest::qWaitFor([&] { return window.result_view()->model()->rowCount() == 2; }, 60000));
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3"}));  // as found
    click_header(window, 0);
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3"}));
    QCOMPARE(header->sortIndicatorSection(), 7);
    window.open_filter();
    QTest::keyClicks(window.filter_bar().text, "Gamm");  // c.mp3's title; not found yet
    QCOMPARE(window.result_view()->model()->rowCount(), 2);
    test::open_gate();
    QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 60000));
    QCOMPARE(column_texts(window, 0), QStringList({"c.mp3"}));
    QCOMPARE(header->sortIndicatorSection(), 7);
    QVERIFY2(status().startsWith(" Shown 1 of 3 rows:"), qPrintable(status()));
  }

  // The analyzer holds the second file and lets it go only once the window
  // has asked the search to stop: a window that waited for the search
  // without stopping it would hang here until the gate's own limit, then
  // offer the other two files.
  void closing_the_window_stops_the_search() {
    MainWindow& window = open_window();
    test::close_gate(1);  // a.mp3 passes; b.mp3 waits
    controls().search->click();
    QVERIFY(test::wait_until_held(1));
    connect(&window, &MainWindow::stop_asked, [] { test::open_gate(); });
    window.close();
    QVERIFY(!window.searching());
    QVERIFY(!window.isVisible());
    QVERIFY(!test::gate_timed_out());
    QCOMPARE(test::offered_count(), size_t(2));  // bad.mp3 and Rock/c.mp3 never offered
  }

  void save_offers_the_dialog_only_with_rows_and_writes_the_list() {
    MainWindow& window = open_window();
    controls().save->click();
    QVERIFY(desktop_.save_requests.empty());

    search_and_wait();
    controls().separator->setText("|");
    controls().header->click();
    const QString target = dir_.filePath("list.out");
    desktop_.save_answer = target;
    controls().save->click();
    QCOMPARE(desktop_.save_requests.size(), size_t(1));
    const SaveFileRequest& request = desktop_.save_requests[0];
    QCOMPARE(request.title, QString(" Select ouput file for custom list"));
    QCOMPARE(request.filters.mid(0, 2), QStringList({"Text Files (*.txt)", "All Files (*.*)"}));
    // The volume's label names the list; a volume without one (as here), the
    // searched folder.
    const QString label = QString::fromStdString(window.catalogue().scan.label);
    const QString name = label.isEmpty() ? QFileInfo(dir_.path()).fileName() : label;
    QCOMPARE(request.file_name, name + ".txt");
    QCOMPARE(status(), " Saved 3 rows to " + target);
    QFile list(target);
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), QByteArray("File Name||Duration\r\na.mp3||1m01s\r\n"
                                        "b.mp3||3m05s\r\nc.mp3||1h00m00s\r\n"));

    // A column list that names no column is told, and no file name asked.
    controls().columns->setEditText("abc");
    controls().save->click();
    QCOMPARE(desktop_.save_requests.size(), size_t(1));
    QCOMPARE(status(), QString(" No list saved: the column list \"abc\" names no column"));
    controls().columns->setEditText("1,0,3");

    // The filter chosen last is offered next; a failed write is told.
    desktop_.save_answer = dir_.filePath("missing/list.txt");
    controls().save->click();
    QCOMPARE(desktop_.filters_offered, std::vector<QString>({"", "All Files (*.*)"}));
    QCOMPARE(status(), " List not saved: " + dir_.filePath("missing/list.txt") +
                           ": No such file or directory");

    // A save that succeeds says so in place of the refusal; the dialog
    // opens where the last list went.
    desktop_.save_answer = target;
    controls().save->click();
    QCOMPARE(desktop_.save_requests.back().file_name, QDir(dir_.path()).filePath(name + ".txt"));
    QCOMPARE(status(), " Saved 3 rows to " + target);
  }

  // Drop a folder or press Enter in the folder box: either searches. The
  // keyboard goes back where it was, or to the table when rows came back.
  void a_dropped_folder_is_searched_and_the_focus_returns() {
    MainWindow& window = open_window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    controls().folder->setText("/elsewhere");
    const auto drop = [&](const QList<QUrl>& urls) {
      QMimeData data;
      data.setUrls(urls);
      const QPoint at = controls().folder->geometry().center();
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&window, &enter);
      if (!enter.isAccepted()) return false;
      QDropEvent drop_event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&window, &drop_event);
      return true;
    };
    // Files and remote places are no folders to search.
    QVERIFY(!drop({QUrl::fromLocalFile(dir_.filePath("a.mp3"))}));
    QVERIFY(!drop({QUrl("https://example.org/music/")}));
    QCOMPARE(controls().folder->text(), QString("/elsewhere"));

    controls().search->setFocus();
    QVERIFY(drop({QUrl::fromLocalFile(dir_.filePath("Rock"))}));
    QCOMPARE(controls().folder->text(), dir_.filePath("Rock"));
    QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 20000));
    QCOMPARE(column_texts(window, 0), QStringList({"c.mp3"}));
    QCOMPARE(QApplication::focusWidget(), window.result_view());

    // No rows back: the keyboard stays in the box the search came from.
    QTemporaryDir empty;
    controls().folder->setText(empty.path());
    controls().folder->setFocus();
    QTest::keyClick(controls().folder, Qt::Key_Return);
    QVERIFY(window.searching());
    QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 20000));
    QCOMPARE(window.result_view()->model()->rowCount(), 0);
    QCOMPARE(QApplication::focusWidget(), controls().folder);
  }

  // Ctrl+F, a text and a column: the shown rows are what the status line
  // counts and what sorting, Delete and the save act on; Escape brings every
  // row back in the order they are in.
  void the_filter_finds_rows_and_the_list_actions_take_the_shown_ones() {
    QTemporaryDir songs;
    test::write_text(songs.path(), "t1.mp3", song(61, "Red Sun"));
    test::write_text(songs.path(), "t2.mp3", song(185, "Blue Moon"));
    test::write_text(songs.path(), "t3.mp3", song(100, "red rain"));
    test::write_text(songs.path(), "t4.mp3", song(30, "\xc3\xbc" "ber alles"));
    MainWindow& window = open_window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    controls().folder->setText(songs.path());
    search_and_wait();
    QTreeView* view = window.result_view();
    const FilterBar& filter = window.filter_bar();
    QVERIFY(filter.bar->isHidden());
    const int full_height = view->height();

    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(filter.bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), filter.text);
    QVERIFY(view->height() < full_height);  // the field takes a line of the table's
    QCOMPARE(filter.column->itemText(8), QString("Title"));
    filter.column->setCurrentIndex(8);
    QTest::keyClicks(filter.text, "RED");
    QCOMPARE(column_texts(window, 0), QStringList({"t1.mp3", "t3.mp3"}));
    QCOMPARE(status(), QString(" Shown 2 of 4 rows: 2 Mp3 files detected. Total: 46 bytes "
                               "(0,00 Mb)  Duration: 2m41s"));

    click_header(window, 2);
    click_header(window, 2);  // Duration, descending
    QCOMPARE(column_texts(window, 0), QStringList({"t3.mp3", "t1.mp3"}));
    select_rows(window, {0});
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(column_texts(window, 0), QStringList({"t1.mp3"}));
    QCOMPARE(window.catalogue().totals.files, uint64_t(3));
    QVERIFY2(status().startsWith(" Shown 1 of 3 rows: 1 Mp3 files detected."), qPrintable(status()));

    desktop_.save_answer = songs.filePath("shown.txt");
    controls().save->click();
    QFile list(songs.filePath("shown.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), QByteArray("t1.mp3;;1m01s\r\n"));

    // Any column, ignoring the case of letters beyond ASCII too.
    filter.column->setCurrentIndex(0);
    filter.text->setText("\xc3\x9c" "BER");
    QCOMPARE(column_texts(window, 0), QStringList({"t4.mp3"}));

    QTest::keyClick(filter.text, Qt::Key_Escape);
    QVERIFY(filter.bar->isHidden());
    QCOMPARE(view->height(), full_height);
    QCOMPARE(QApplication::focusWidget(), view);
    QCOMPARE(column_texts(window, 0), QStringList({"t2.mp3", "t1.mp3", "t4.mp3"}));
    QCOMPARE(status(), QString(" 3 Mp3 files detected. Total: 73 bytes (0,00 Mb)  Duration: 4m36s"));
  }

  void ctrl_c_copies_the_selected_rows_in_the_shown_columns() {
    MainWindow& window = open_window();
    search_and_wait();
    QHeaderView* header = window.result_view()->header();
    for (Column column : kAllColumns)
      set_column_shown(*header, column, column == Column::FileName || column == Column::Duration ||
                                            column == Column::Title);
    header->moveSection(header->visualIndex(7), 0);  // Title first
    select_rows(window, {0, 2});
    QTest::keyClick(window.result_view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("Alpha\ta.mp3\t1m01s\nGamma\tc.mp3\t1h00m00s\n"));
  }

  // The header's menu shows and hides columns; widths and hidden columns
  // last through later searches; the custom list keeps its own columns.
  void the_header_menu_hides_columns_for_the_window_only() {
    MainWindow& window = open_window();
    search_and_wait();
    QHeaderView* header = window.result_view()->header();
    header->resizeSection(0, 211);
    QMenu menu;
    add_column_actions(menu, *header);
    QCOMPARE(menu.actions().size(), kColumnCount);
    QCOMPARE(menu.actions()[7]->text(), QString("Title"));
    QVERIFY(menu.actions()[0]->isChecked());
    menu.actions()[2]->trigger();  // Duration off
    QVERIFY(header->isSectionHidden(2));

    search_and_wait();
    QVERIFY(header->isSectionHidden(2));
    QCOMPARE(header->sectionSize(0), 211);
    // The custom list ("1,0,3") still writes the hidden duration.
    desktop_.save_answer = dir_.filePath("hidden.txt");
    controls().save->click();
    QFile list(dir_.filePath("hidden.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readLine(), QByteArray("a.mp3;;1m01s\r\n"));

    // Shown again; a column the width list hid (width 0) comes back at its
    // default width. The last shown column cannot go.
    QMenu again;
    add_column_actions(again, *header);
    QVERIFY(!again.actions()[2]->isChecked());
    again.actions()[2]->trigger();
    QVERIFY(!header->isSectionHidden(2));
    header->resizeSection(5, 0);
    set_column_shown(*header, Column::Mode, true);
    QCOMPARE(header->sectionSize(5), kDefaultWidths[5]);
    for (Column column : kAllColumns)
      if (column != Column::FileName) set_column_shown(*header, column, false);
    QMenu last;
    add_column_actions(last, *header);
    QVERIFY(last.actions()[0]->isChecked() && !last.actions()[0]->isEnabled());

    // A right click on the header opens that menu.
    QTimer::singleShot(0, &window, [] {
      if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        popup->actions()[3]->trigger();
        popup->close();
      }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), header->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(header->viewport(), &click);
    QTRY_VERIFY(!header->isSectionHidden(3));  // the menu opens without blocking
  }

  // The filter chosen decides the format and the name proposed next; the
  // name's own extension decides nothing.
  void save_filters_choose_the_format() {
    MainWindow& window = open_window();
    search_and_wait();
    controls().columns->setEditText("1,3");
    const QString label = QString::fromStdString(window.catalogue().scan.label);
    const auto save_as = [&](const char* filter, const QString& name) {
      desktop_.filter_answer = QString::fromLatin1(filter);
      desktop_.save_answer = dir_.filePath(name);
      controls().save->click();
      QFile file(desktop_.save_answer);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    };
    QCOMPARE(save_as("CSV (*.csv)", "list.txt"), QByteArray("a.mp3,61\r\nb.mp3,185\r\nc.mp3,3600\r\n"));
    QCOMPARE(desktop_.save_requests[0].filters,
             QStringList({"Text Files (*.txt)", "All Files (*.*)", "CSV (*.csv)",
                          "M3U8 playlist (*.m3u8)", "JSON Lines (*.jsonl)"}));
    QCOMPARE(save_as("JSON Lines (*.jsonl)", "list.jsonl"),
             QByteArray("{\"file_name\":\"a.mp3\",\"duration_s\":61}\n"
                        "{\"file_name\":\"b.mp3\",\"duration_s\":185}\n"
                        "{\"file_name\":\"c.mp3\",\"duration_s\":3600}\n"));
    // Named after the searched folder (no volume label here), in the folder
    // the first list went to.
    const QString name = label.isEmpty() ? QFileInfo(dir_.path()).fileName() : label;
    QCOMPARE(desktop_.save_requests[1].file_name, QDir(dir_.path()).filePath(name + ".csv"));
    QCOMPARE(desktop_.filters_offered[1], QString("CSV (*.csv)"));
    // Saved beside the files: paths from the playlist's folder.
    QCOMPARE(save_as("M3U8 playlist (*.m3u8)", "all.m3u8"),
             QByteArray("#EXTM3U\n#EXTINF:61,Alpha\na.mp3\n#EXTINF:185,Beta\nb.mp3\n"
                        "#EXTINF:3600,Gamma\nRock/c.mp3\n"));
    QCOMPARE(desktop_.save_requests[2].file_name, QDir(dir_.path()).filePath(name + ".jsonl"));
    // A playlist needs no columns; the other lists do.
    controls().columns->setEditText("abc");
    QVERIFY(save_as("M3U8 playlist (*.m3u8)", "again.m3u8").startsWith("#EXTM3U\n"));
    QCOMPARE(save_as("CSV (*.csv)", "none.csv"), QByteArray("(no file)"));
    QCOMPARE(status(), QString(" No list saved: the column list \"abc\" names no column"));
    // Back to the custom list.
    controls().columns->setEditText("1,3");
    QCOMPARE(save_as("All Files (*.*)", "list.csv"), QByteArray("a.mp3;1m01s\r\nb.mp3;3m05s\r\nc.mp3;1h00m00s\r\n"));
  }

  void playlist_is_refused_in_folder_mode() {
    open_window(true);
    search_and_wait();
    desktop_.filter_answer = QStringLiteral("M3U8 playlist (*.m3u8)");
    desktop_.save_answer = dir_.filePath("folders.m3u8");
    controls().save->click();
    QCOMPARE(status(), QString(" No playlist saved: in folder mode the rows are folders, not files"));
    QVERIFY(!QFile::exists(desktop_.save_answer));
  }

  void the_sort_arrow_shows_the_last_click_and_the_current_row_follows_its_row() {
    MainWindow& window = open_window();
    QHeaderView* header = window.result_view()->header();
    search_and_wait();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), -1);  // nothing sorted yet
    select_rows(window, {0, 2});  // a.mp3, c.mp3
    window.result_view()->selectionModel()->setCurrentIndex(
        window.result_view()->model()->index(1, 0), QItemSelectionModel::NoUpdate);  // b.mp3
    const struct {
      int column;
      Qt::SortOrder order;
      QStringList names;
    } clicks[] = {
        {2, Qt::AscendingOrder, {"a.mp3", "b.mp3", "c.mp3"}},
        {2, Qt::DescendingOrder, {"c.mp3", "b.mp3", "a.mp3"}},
        {2, Qt::AscendingOrder, {"a.mp3", "b.mp3", "c.mp3"}},
        {7, Qt::AscendingOrder, {"a.mp3", "b.mp3", "c.mp3"}},
        {7, Qt::DescendingOrder, {"c.mp3", "b.mp3", "a.mp3"}},
    };
    for (const auto& click : clicks) {
      click_header(window, click.column);
      QCOMPARE(column_texts(window, 0), click.names);
      QCOMPARE(header->sortIndicatorSection(), click.column);
      QCOMPARE(header->sortIndicatorOrder(), click.order);
      QList<int> selected = {int(click.names.indexOf("a.mp3")), int(click.names.indexOf("c.mp3"))};
      std::sort(selected.begin(), selected.end());
      QCOMPARE(selected_rows(window), selected);
      QCOMPARE(cell(window, window.result_view()->currentIndex().row(), 0), QString("b.mp3"));
    }
    // A new search's rows keep the view's sort, and its arrow.
    search_and_wait();
    QCOMPARE(column_texts(window, 0), QStringList({"c.mp3", "b.mp3", "a.mp3"}));
    QCOMPARE(header->sortIndicatorSection(), 7);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
  }

  void delete_and_backspace_remove_the_selected_rows() {
    MainWindow& window = open_window();
    search_and_wait();
    QTreeView* view = window.result_view();

    select_rows(window, {0, 2});
    QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(column_texts(window, 0), QStringList({"b.mp3"}));
    QCOMPARE(status(), QString::fromUtf8(" 1 Mp3 files detected. Total: 20 bytes (0,00 Mb)  Duration: 3m05s"
                                         " \u2014 1 not MPEG audio"));

    // A held key's repeats act as well.
    select_rows(window, {0});
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(view, &repeat);
    QCOMPARE(window.result_view()->model()->rowCount(), 0);
    QCOMPARE(status(), QString::fromUtf8(" 0 Mp3 files detected. Total: 0 bytes (0,00 Mb)  Duration: 0m00s"
                                         " \u2014 1 not MPEG audio"));
  }

  // Ctrl+Z: the last removal's rows come back at their places, selected,
  // and the totals with them; once, and not after a sort or a new search.
  // A text box keeps Ctrl+Z for its text.
  void ctrl_z_undoes_the_last_removal_until_a_sort_or_search() {
    MainWindow& window = open_window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    search_and_wait();
    QTreeView* view = window.result_view();
    const QString full = status();
    const QStringList rows = {"a.mp3", "b.mp3", "c.mp3"};

    select_rows(window, {0});
    QTest::keyClick(view, Qt::Key_Delete);
    select_rows(window, {1});
    QTest::keyClick(view, Qt::Key_Delete);  // c.mp3, now the last removal
    QCOMPARE(column_texts(window, 0), QStringList({"b.mp3"}));
    controls().folder->setFocus();
    QTest::keyClick(controls().folder, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(column_texts(window, 0), QStringList({"b.mp3"}));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(column_texts(window, 0), QStringList({"b.mp3", "c.mp3"}));
    QCOMPARE(selected_rows(window), QList<int>({1}));
    QCOMPARE(view->currentIndex().row(), 1);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);  // only the last one
    QCOMPARE(column_texts(window, 0), QStringList({"b.mp3", "c.mp3"}));

    search_and_wait();
    select_rows(window, {0, 2});
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(column_texts(window, 0), rows);
    QCOMPARE(selected_rows(window), QList<int>({0, 2}));
    select_rows(window, {});
    QCOMPARE(status(), full);
    QCOMPARE(window.catalogue().totals.bytes, uint64_t(62));

    for (const bool by_search : {false, true}) {
      select_rows(window, {1});
      QTest::keyClick(view, Qt::Key_Delete);
      if (by_search)
        search_and_wait();
      else
        click_header(window, 0);
      const QStringList before = column_texts(window, 0);
      QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(column_texts(window, 0), before);
    }
  }

  // Under a filter the rows come back among the shown ones, where they were.
  void ctrl_z_under_a_filter_shows_the_rows_again() {
    MainWindow& window = open_window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    search_and_wait();
    QTreeView* view = window.result_view();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    window.filter_bar().column->setCurrentIndex(8);  // Title
    QTest::keyClicks(window.filter_bar().text, "ta");
    QCOMPARE(column_texts(window, 0), QStringList({"b.mp3"}));
    select_rows(window, {0});
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(view->model()->rowCount(), 0);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(column_texts(window, 0), QStringList({"b.mp3"}));
    QVERIFY2(status().startsWith(" Shown 1 of 3 rows: 1 Mp3 files detected. Total: 20 bytes"),
             qPrintable(status()));
    QTest::keyClick(window.filter_bar().text, Qt::Key_Escape);
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
  }

  // Rows removed under a filter, some of them next to each other in the
  // table or among the shown rows, come back each at its own place: the
  // table and the shown rows are as before the removal, and the rows that
  // came back are the selected ones.
  void ctrl_z_under_a_filter_puts_neighbouring_rows_back_at_their_places() {
    QTemporaryDir songs;
    write_songs(songs.path(), kSevenTitles);
    MainWindow& window = open_window();
    controls().folder->setText(songs.path());
    search_and_wait();
    const QStringList table = {"s1.mp3", "s2.mp3", "s3.mp3", "s4.mp3", "s5.mp3", "s6.mp3", "s7.mp3"};
    QCOMPARE(table_texts(window), table);
    QTreeView* view = window.result_view();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    window.filter_bar().column->setCurrentIndex(8);  // Title
    QTest::keyClicks(window.filter_bar().text, "red");
    const QStringList shown = {"s1.mp3", "s3.mp3", "s4.mp3", "s5.mp3", "s7.mp3"};
    QCOMPARE(column_texts(window, 0), shown);

    const struct {
      QList<int> removed;  // shown rows
      QStringList left;
    } cases[] = {
        {{1, 2}, {"s1.mp3", "s5.mp3", "s7.mp3"}},  // neighbours in the table, a shown row right after
        {{0, 1, 2, 3}, {"s7.mp3"}},  // a hidden row between the first two
        {{3, 4}, {"s1.mp3", "s3.mp3", "s4.mp3"}},  // the last shown rows, a hidden one between
    };
    for (const auto& c : cases) {
      select_rows(window, c.removed);
      QTest::keyClick(view, Qt::Key_Delete);
      QCOMPARE(column_texts(window, 0), c.left);
      view->setFocus();
      QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(column_texts(window, 0), shown);
      QCOMPARE(selected_rows(window), c.removed);
      QCOMPARE(table_texts(window), table);
    }
  }

  // A keystroke in the filter field keeps the selected rows it still shows
  // selected, at their new places, and drops the others for good.
  void a_keystroke_in_the_filter_keeps_the_selected_rows_still_shown() {
    QTemporaryDir songs;
    write_songs(songs.path(), kSevenTitles);
    MainWindow& window = open_window();
    controls().folder->setText(songs.path());
    search_and_wait();
    QTest::keyClick(window.result_view(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* text = window.filter_bar().text;
    window.filter_bar().column->setCurrentIndex(8);  // Title
    QTest::keyClick(text, Qt::Key_S);
    QCOMPARE(column_texts(window, 0), QStringList({"s1.mp3", "s4.mp3", "s5.mp3", "s6.mp3", "s7.mp3"}));
    select_rows(window, {0, 1, 3, 4});  // s1, s4, s6, s7

    QTest::keyClick(text, Qt::Key_K);
    QCOMPARE(column_texts(window, 0), QStringList({"s4.mp3", "s6.mp3"}));
    QCOMPARE(selected_rows(window), QList<int>({0, 1}));
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(column_texts(window, 0), QStringList({"s1.mp3", "s4.mp3", "s5.mp3", "s6.mp3", "s7.mp3"}));
    QCOMPARE(selected_rows(window), QList<int>({1, 3}));
    QTest::keyClick(text, Qt::Key_U);  // "su": s1 only, which is not selected any more
    QCOMPARE(column_texts(window, 0), QStringList({"s1.mp3"}));
    QCOMPARE(selected_rows(window), QList<int>());
  }

  // The rows' menu, from the keyboard (Menu key, Shift+F10) and the mouse:
  // its entries act on the selected rows and the current one; Columns...
  // opens the header's menu.
  void the_row_menu_acts_on_the_selected_and_current_rows() {
    MainWindow& window = open_window();
    search_and_wait();
    QTreeView* view = window.result_view();
    view->setFocus();
    const auto menus = [&] { return view->findChildren<QMenu*>(Qt::FindDirectChildrenOnly); };
    const auto open_menu = [&](auto open) -> QMenu* {
      qDeleteAll(menus());
      open();
      return menus().size() == 1 ? menus().front() : nullptr;
    };
    const auto entry = [](QMenu* menu, const QString& text) -> QAction* {
      for (QAction* action : menu->actions())
        if (action->text() == text) return action;
      return nullptr;
    };

    select_rows(window, {});
    view->selectionModel()->setCurrentIndex(view->model()->index(2, 0), QItemSelectionModel::NoUpdate);
    QMenu* menu = open_menu([&] { QTest::keyClick(view, Qt::Key_Menu); });
    QVERIFY(menu);
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    QCOMPARE(texts, QStringList({"Send to &player", "&Remove", "&Copy", "&Open containing folder",
                                 "Copy p&ath", "", "Chec&k files", "Find &Duplicates", "", "Co&lumns...",
                                 "Show &Passed Over...", "&Follow Changes"}));
    QCOMPARE(entry(menu, "Send to &player")->shortcut(), QKeySequence(Qt::Key_F12));
    QVERIFY(!entry(menu, "&Remove")->isEnabled());  // nothing selected
    entry(menu, "&Open containing folder")->trigger();
    QCOMPARE(desktop_.opened.back(), dir_.path() + "/Rock");
    desktop_.open_answer = false;
    entry(menu, "&Open containing folder")->trigger();
    QCOMPARE(status(), " No program found to show the folder " + dir_.path() + "/Rock");

    select_rows(window, {0, 2});
    menu = open_menu([&] { QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier); });
    QVERIFY(menu);
    entry(menu, "Copy p&ath")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), dir_.path() + "/a.mp3\n" + dir_.path() + "/Rock/c.mp3");
    entry(menu, "&Remove")->trigger();
    QCOMPARE(column_texts(window, 0), QStringList({"b.mp3"}));

    // A right click; then the header's menu from it.
    menu = open_menu([&] {
      QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(view->viewport(), &click);
    });
    QVERIFY(menu);
    entry(menu, "Co&lumns...")->trigger();
    const QList<QMenu*> column_menus = view->header()->findChildren<QMenu*>();
    QCOMPARE(column_menus.size(), 1);
    QCOMPARE(column_menus.front()->actions().size(), kColumnCount);
    qDeleteAll(column_menus);

    // Folder mode: the folder row's own folder.
    controls().folder_mode->click();
    search_and_wait();
    desktop_.open_answer = true;
    view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    menu = open_menu([&] { QTest::keyClick(view, Qt::Key_Menu); });
    QVERIFY(menu);
    entry(menu, "&Open containing folder")->trigger();
    QCOMPARE(desktop_.opened.back(), dir_.path() + "/Rock");
    qDeleteAll(menus());
  }

  // More than one row selected: the status line gives their count and
  // totals, read back from their cells; the totals line comes back after.
  void the_status_line_gives_the_selected_rows_totals() {
    MainWindow& window = open_window();
    search_and_wait();
    const QString full = status();
    select_rows(window, {0, 2});
    QCOMPARE(status(), QString(" Selected 2 of 3 rows: 2 Mp3 files detected. Total: 42 bytes (0,00 Mb)"
                               "  Duration: 1h01m01s"));
    select_rows(window, {1});
    QCOMPARE(status(), full);

    controls().folder_mode->click();
    search_and_wait();
    const QString folders = status();
    select_rows(window, {0, 1});
    QCOMPARE(status(), QString(" Selected 2 of 2 rows: 2 folders with 3 Mp3 files. Total: 70 bytes "
                               "(0,00 Mb)  Duration: 1h04m06s"));
    select_rows(window, {});
    QCOMPARE(status(), folders);
  }

  void after_delete_the_row_that_followed_is_current_and_in_view() {
    QTemporaryDir many;
    for (int i = 0; i < 40; ++i)
      test::write_text(many.path(), QString("f%1.mp3").arg(i, 2, 10, QChar('0')), song(61, "T"));
    MainWindow& window = open_window();
    controls().folder->setText(many.path());
    search_and_wait();
    QTreeView* view = window.result_view();
    const struct {
      QList<int> selected;
      QString current;  // after the removal
    } cases[] = {
        {{30, 31, 35}, "f32.mp3"},  // the row after the first removed one
        {{0}, "f01.mp3"},
        {{33, 34}, "f39.mp3"},      // f37, f38 together: the next row kept
        {{33}, "f36.mp3"},          // the last row: the new last row
    };
    for (const auto& c : cases) {
      select_rows(window, {});
      for (int row : c.selected)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
      view->scrollToTop();
      QTest::keyClick(view, Qt::Key_Delete);
      const QModelIndex current = view->currentIndex();
      QCOMPARE(cell(window, current.row(), 0), c.current);
      QVERIFY(view->viewport()->rect().intersects(view->visualRect(current)));
    }
  }

  void path_cells_are_cut_in_the_middle() {
    MainWindow& window = open_window();
    search_and_wait();
    const auto elide = [&](int column) {
      auto* delegate = qobject_cast<ResultDelegate*>(window.result_view()->itemDelegate());
      QStyleOptionViewItem option;
      option.textElideMode = window.result_view()->textElideMode();  // as the view starts it
      delegate->initStyleOption(&option, window.result_view()->model()->index(0, column));
      return option.textElideMode;
    };
    QCOMPARE(elide(13), Qt::ElideMiddle);  // Path
    QCOMPARE(elide(0), Qt::ElideRight);    // File Name
    controls().folder_mode->click();
    search_and_wait();
    QCOMPARE(elide(0), Qt::ElideMiddle);   // Path
    QCOMPARE(elide(13), Qt::ElideRight);   // MBytes
  }

  void f12_hands_the_selected_files_to_the_player() {
    const QString record = dir_.filePath("player-args");
    const QString player = dir_.filePath("player.sh");
    test::write_text(dir_.path(), "player.sh",
                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                         record.toUtf8() + "'\n");
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    MainWindow& window = open_window(false, ("'" + player + "' --queue").toStdString());
    search_and_wait();
    select_rows(window, {2, 0});
    QTest::keyClick(window.result_view(), Qt::Key_F12);
    const auto recorded = [&] {
      QFile file(record);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE(recorded(),
                 ("--queue\n" + dir_.path() + "/a.mp3\n" + dir_.path() + "/Rock/c.mp3\n").toUtf8());

    // A player that cannot be started: the status field says so.
    MainWindow& lost = open_window(false, "/nonexistent/player");
    search_and_wait();
    select_rows(lost, {0});
    QTest::keyClick(lost.result_view(), Qt::Key_F12);
    QCOMPARE(status(), QString(" Could not start the audio player /nonexistent/player"));
  }

  // F12, Delete and Ctrl+C in the filter's field act on the shown rows:
  // the selected ones, or all of them when none is; Delete and Ctrl+C keep
  // editing the field while it has text for them, and Backspace always.
  void row_keys_in_the_filter_field_act_on_the_shown_rows() {
    const QString record = dir_.filePath("filter-player-args");
    test::write_text(dir_.path(), "filter-player.sh",
                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                         record.toUtf8() + "'\n");
    QFile::setPermissions(dir_.filePath("filter-player.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    MainWindow& window = open_window(false, ("'" + dir_.filePath("filter-player.sh") + "'").toStdString());
    search_and_wait();
    window.open_filter();
    QLineEdit* field = window.filter_bar().text;
    window.filter_bar().column->setCurrentIndex(index_of(Column::Bytes) + 1);
    QTest::keyClicks(field, "20");  // a.mp3 and b.mp3, of 20 bytes each
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3"}));

    QTest::keyClick(field, Qt::Key_F12);
    const auto recorded = [&] {
      QFile file(record);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE(recorded(), (dir_.path() + "/a.mp3\n" + dir_.path() + "/b.mp3\n").toUtf8());

    window.result_view()->selectionModel()->clear();
    select_rows(window, {1});
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.startsWith("b.mp3\t") && copied.count('\n') == 1, qPrintable(copied));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("20"));  // the field's own copy

    // Delete and Backspace with text to delete edit the field.
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QString("2"));
    QTest::keyClick(field, Qt::Key_0);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QString("2"));
    QTest::keyClick(field, Qt::Key_0);
    QCOMPARE(column_texts(window, 0), QStringList({"a.mp3", "b.mp3"}));
    window.result_view()->selectionModel()->clear();
    QTest::keyClick(field, Qt::Key_Delete);  // at the end: the rows
    QCOMPARE(window.result_view()->model()->rowCount(), 0);
    QCOMPARE(window.catalogue().table.row_count(), 1);
    QCOMPARE(field->text(), QString("20"));
  }

  void a_folder_and_separator_from_the_settings_keep_their_bytes() {
    QTemporaryDir base;
    const RemovedByBytes removed{QFile::encodeName(base.path()).toStdString()};
    const std::string folder = removed.path + "/caf\xe9";
    ::mkdir(folder.c_str(), 0700);  // by its bytes: no QString holds this name
    std::ofstream(folder + "/a.mp3", std::ios::binary) << song(61, "T").toStdString();
    Settings settings;
    settings.columns = {"1,14"};
    settings.starting_folder = folder;
    settings.separator = "\xff|";
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    window_ = std::make_unique<MainWindow>(settings, services);
    search_and_wait();
    QCOMPARE(window_->result_view()->model()->rowCount(), 1);
    desktop_.save_answer = base.filePath("list.txt");
    controls().save->click();
    QFile list(base.filePath("list.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), QByteArray::fromStdString("a.mp3\xff|" + folder + "\r\n"));
  }

  void a_folder_and_a_list_picked_in_the_dialogs_keep_their_bytes() {
    QTemporaryDir base;
    const RemovedByBytes removed{QFile::encodeName(base.path()).toStdString()};
    const std::string folder = removed.path + "/caf\xe9";
    ::mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/a.mp3", std::ios::binary) << song(61, "T").toStdString();
    open_window(false);
    controls().columns->setEditText("1");
    // The dialogs answer as Qt does: the name's bad byte as U+FFFD.
    desktop_.folder_answer = QFile::decodeName(folder.c_str());
    controls().browse->click();
    search_and_wait();
    QCOMPARE(window_->result_view()->model()->rowCount(), 1);
    desktop_.save_answer = QFile::decodeName((folder + "/list.txt").c_str());
    controls().save->click();
    std::ifstream list(folder + "/list.txt", std::ios::binary);
    QVERIFY(list.is_open());
    QCOMPARE(std::string(std::istreambuf_iterator<char>(list), {}), std::string("a.mp3\r\n"));
  }

  void names_keep_their_bytes_from_the_folder_to_the_player_and_the_list() {
    // Created through the file system's bytes: QString cannot hold them all.
    QTemporaryDir base;
    const RemovedByBytes removed{QFile::encodeName(base.path()).toStdString()};
    const std::string folder = removed.path + "/names";
    QDir().mkpath(base.filePath("names"));
    const std::vector<std::string> names = {"-dash.mp3", "cr\r\nlf.mp3", "esc\x1b[31mred.mp3",
                                            "latin\xe9ok.mp3", "\xff.mp3"};
    for (const std::string& name : names) std::ofstream(folder + "/" + name, std::ios::binary) << song(61, "T").toStdString();
    const QString record = base.filePath("names-args");
    test::write_text(base.path(), "names-player.sh",
                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >> '" +
                         record.toUtf8() + "'\n");
    QFile::setPermissions(base.filePath("names-player.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    MainWindow& window = open_window(false, ("'" + base.filePath("names-player.sh") + "'").toStdString());
    controls().folder->setText(base.filePath("names"));
    search_and_wait();
    // Shown readably: a byte that is not UTF-8 as U+FFFD.
    QCOMPARE(cell(window, 3, 0), QString::fromUtf8("latin\xef\xbf\xbdok.mp3"));

    select_rows(window, {0, 1, 2, 3, 4});
    QTest::keyClick(window.result_view(), Qt::Key_F12);
    QByteArray expected;
    for (const std::string& name : names) expected += QByteArray::fromStdString(folder + "/" + name) + '\0';
    const auto recorded = [&] {
      QFile file(record);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE(recorded(), expected);

    // The list keeps the bytes; control characters become spaces.
    controls().columns->setEditText("1");
    desktop_.save_answer = base.filePath("names.txt");
    controls().save->click();
    QFile list(base.filePath("names.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), QByteArray("-dash.mp3\r\ncr  lf.mp3\r\nesc [31mred.mp3\r\n"
                                        "latin\xe9ok.mp3\r\n\xff.mp3\r\n"));
  }
};

QTEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
