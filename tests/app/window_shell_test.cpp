// The window as a shell around the commands: its controls, its start from
// the settings, the keys it answers, Always on Top and Exit.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "app/dialog_units.h"
#include "app/main_window.h"
#include "tests/app/fake_services.h"
#include "tests/support/fake_analyzer.h"

using namespace kav;
using test::fake_analyzer;
using test::fake_log;

namespace {

struct ControlRow {
  const char* id;  // "" for a label
  const char* class_name;
  const char* caption;
  int x, y, width, height;  // dialog units
};

// Every control in tab order, as the window must offer it.
const ControlRow kExpected[] = {
    {"", "QLabel", "Folder :", 8, 8, 40, 8},
    {"1010", "QLineEdit", "", 8, 19, 151, 12},
    {"1007", "QPushButton", "&....", 162, 19, 20, 12},
    {"1013", "QCheckBox", "Search &subdirectories", 190, 8, 90, 8},
    {"1008", "QCheckBox", "Search &only .mp3 files", 190, 18, 90, 8},
    {"1014", "QCheckBox", "Show only &directories", 190, 28, 90, 8},
    {"1005", "QPushButton", "Search &Mp3s", 294, 12, 83, 22},
    {"1004", "QPushButton", "&Help", 398, 6, 48, 14},
    {"1003", "QPushButton", "E&xit", 398, 24, 48, 14},
    {"1012", "QCheckBox", "Always on &Top", 11, 212, 60, 8},
    {"1002", "QLineEdit", "", 96, 210, 350, 12},
    {"", "QLabel", "Columns:", 12, 234, 38, 8},
    {"1015", "QComboBox", "", 44, 232, 106, 0},  // its height is its list's
    {"", "QLabel", "Separator:", 158, 234, 36, 8},
    {"1006", "QLineEdit", "", 194, 232, 23, 12},
    {"1011", "QCheckBox", "Add Header", 242, 228, 60, 8},
    {"1017", "QCheckBox", "Add Totals", 242, 238, 60, 8},
    {"1016", "QPushButton", "Save Custom &List...", 340, 231, 93, 14},
};

QString caption_of(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  return {};
}

Settings plain_settings() {
  Settings settings;
  settings.columns = {std::string(kDefaultColumns)};
  settings.starting_folder = "/start";
  return settings;
}

}  // namespace

class WindowShellTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MainWindow> make_window(const Settings& settings = plain_settings()) {
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.search_workers = 1;  // one instance per search in the counts below
    auto window = std::make_unique<MainWindow>(settings, services);
    window->show();
    window->activateWindow();
    [[maybe_unused]] bool active = QTest::qWaitForWindowActive(window.get());
    return window;
  }

  test::FakeDesktop desktop_;

 private slots:
  // Pixels worked out by hand for two fonts' base units; the window's own
  // places below are then checked through this arithmetic.
  void dialog_units_become_pixels_rounded_halves_away_from_zero() {
    const struct {
      BaseUnits units;
      int x, y, width, height;
      QRect pixels;
    } cases[] = {
        {{6, 13}, 0, 0, 454, 251, QRect(0, 0, 681, 408)},     // 407.875 -> 408
        {{6, 13}, 8, 19, 151, 12, QRect(12, 31, 227, 20)},    // 226.5 -> 227, 19.5 -> 20
        {{6, 13}, 398, 6, 48, 14, QRect(597, 10, 72, 23)},    // 9.75 -> 10, 22.75 -> 23
        {{6, 13}, -3, -5, 1, 3, QRect(-5, -8, 2, 5)},         // -4.5 -> -5, -8.125 -> -8
        {{7, 16}, 8, 19, 151, 12, QRect(14, 38, 264, 24)},    // 264.25 -> 264
        {{7, 16}, 2, 1, 1, 1, QRect(4, 2, 2, 2)},             // 3.5 -> 4, 1.75 -> 2
    };
    for (const auto& c : cases)
      QCOMPARE(units_to_rect(c.units, c.x, c.y, c.width, c.height), c.pixels);
  }

  void controls_have_their_ids_captions_places_and_tab_order() {
    auto window = make_window();
    const BaseUnits units = base_units(window->font());
    QCOMPARE(window->windowTitle(), QString("Pelvarin - Kavelmund v1.57 : MP3 File Analyzer"));
    QCOMPARE(window->size(), units_to_rect(units, 0, 0, 454, 251).size());
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(window->windowIcon().availableSizes().value(0), QSize(32, 32));

    // The controls, in creation (and so tab) order.
    QList<QWidget*> children;
    for (QObject* child : window->children())
      if (auto* widget = qobject_cast<QWidget*>(child); widget && widget != window->result_view())
        children.push_back(widget);
    QCOMPARE(children.size(), qsizetype(std::size(kExpected)));
    QList<QWidget*> tab_stops;
    for (int i = 0; i < children.size(); ++i) {
      const ControlRow& row = kExpected[i];
      QWidget* widget = children[i];
      QCOMPARE(widget->objectName().isEmpty() ? QString() : widget->objectName(),
               QString(row.id));
      QCOMPARE(widget->metaObject()->className(), row.class_name);
      QCOMPARE(caption_of(widget), QString(row.caption));
      const QRect rect = units_to_rect(units, row.x, row.y, row.width, row.height);
      QCOMPARE(widget->pos(), rect.topLeft());
      QCOMPARE(widget->width(), rect.width());
      if (row.height) QCOMPARE(widget->height(), rect.height());
      if (widget->focusPolicy() & Qt::TabFocus) tab_stops.push_back(widget);
    }
    // Labels and the status field are no tab stops; the rest follow one another.
    QCOMPARE(tab_stops.size(), qsizetype(std::size(kExpected)) - 4);
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    tab_stops.push_back(window->result_view());  // the table comes last
    tab_stops.front()->setFocus();
    for (int i = 0; i < tab_stops.size(); ++i) {
      QCOMPARE(QApplication::focusWidget(), tab_stops[i]);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), tab_stops.front());

    auto* status = window->findChild<QLineEdit*>("1002");
    QVERIFY(status->isReadOnly());
    QCOMPARE(status->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    for (auto* button : window->findChildren<QPushButton*>()) QVERIFY(!button->isDefault());

    QTreeView* view = window->result_view();
    QCOMPARE(view->geometry(), QRect(10, 70, 660, 260));
    QVERIFY(!view->rootIsDecorated());
    QVERIFY(!view->isSortingEnabled());
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->palette().color(QPalette::Inactive, QPalette::Highlight),
             view->palette().color(QPalette::Active, QPalette::Highlight));
  }

  void start_applies_the_settings_before_the_table_exists() {
    Settings settings;
    settings.columns = {"1,2", "14"};
    settings.separator = "|";
    settings.header = true;
    settings.totals = true;
    settings.subdirectories = false;
    settings.only_mp3 = false;
    settings.folder_mode = true;
    settings.starting_folder = "/music/Ä";
    settings.widths[0] = 33;
    settings.widths[14] = 0;
    auto window = make_window(settings);
    const Controls& c = window->controls();
    QCOMPARE(c.columns->count(), 2);
    QCOMPARE(c.columns->currentText(), QString("1,2"));
    QCOMPARE(c.separator->text(), QString("|"));
    QVERIFY(c.header->isChecked() && c.totals->isChecked() && c.folder_mode->isChecked());
    QVERIFY(!c.subfolders->isChecked() && !c.only_mp3->isChecked() && !c.on_top->isChecked());
    QCOMPARE(c.folder->text(), QString("/music/Ä"));
    QHeaderView* header = window->result_view()->header();
    QCOMPARE(header->sectionSize(0), 33);
    QCOMPARE(header->sectionSize(1), kDefaultWidths[1]);
    QCOMPARE(header->sectionSize(14), 0);
    QCOMPARE(header->model()->headerData(7, Qt::Horizontal).toString(), QString("Title"));

    // Without any Columns entry the box still offers the default one.
    settings.columns.clear();
    window = make_window(settings);
    QCOMPARE(window->controls().columns->currentText(), QString(kDefaultColumns.data()));
  }

  void the_columns_box_takes_what_is_typed_and_what_is_chosen() {
    Settings settings = plain_settings();
    settings.columns = {"1,2,3,5,6,8,9,10,11,15", "14,1"};
    auto window = make_window(settings);
    QComboBox* columns = window->controls().columns;
    // Typed text that begins an entry stays as typed.
    columns->setFocus();
    columns->lineEdit()->selectAll();
    QTest::keyClicks(columns, "1,2,3");
    QCOMPARE(columns->currentText(), QString("1,2,3"));
    QCOMPARE(columns->lineEdit()->text(), QString("1,2,3"));
    // An entry chosen from the list is taken whole.
    columns->setCurrentIndex(1);
    QCOMPARE(columns->currentText(), QString("14,1"));
  }

  void escape_stays_enter_clicks_only_a_focused_button_and_exit_ends_with_zero() {
    auto window = make_window();
    const Controls& c = window->controls();
    bool still_open_after_escape = false;
    int searches_after_enter_in_box = -1;
    int searches_after_enter_on_button = -1;
    int columns_after_enter = -1;
    QTimer::singleShot(0, window.get(), [&] {
      QTest::keyClick(window.get(), Qt::Key_Escape);
      QTest::keyClick(window->result_view(), Qt::Key_Escape);
      still_open_after_escape = window->isVisible();

      c.folder->setFocus();
      QTest::keyClick(c.folder, Qt::Key_Return);
      c.columns->setFocus();
      c.columns->setEditText("7,8");
      QTest::keyClick(c.columns, Qt::Key_Enter);
      columns_after_enter = c.columns->count();
      searches_after_enter_in_box = fake_log().creates;

      c.search->setFocus();
      QTest::keyClick(c.search, Qt::Key_Return);
      (void)QTest::qWaitFor([&] { return !window->searching(); }, 20000);
      searches_after_enter_on_button = fake_log().creates;

      c.exit->click();
    });
    const int result = window->exec();
    QVERIFY(still_open_after_escape);
    QCOMPARE(searches_after_enter_in_box, 0);
    QCOMPARE(columns_after_enter, 1);
    QCOMPARE(searches_after_enter_on_button, 1);
    QCOMPARE(result, 0);
    QVERIFY(!window->isVisible());
  }

  void always_on_top_toggles_the_hint_in_place_and_keeps_the_window_open() {
    auto window = make_window();
    QCheckBox* on_top = window->controls().on_top;
    QRect before, checked_geometry, unchecked_geometry;
    bool hint_on = false, hint_off = true, visible_on = false, visible_off = false;
    bool loop_ran_on = false;
    QTimer::singleShot(0, window.get(), [&] {
      window->move(window->pos() + QPoint(17, 9));
      before = window->geometry();
      on_top->click();
      hint_on = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
                window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
      visible_on = window->isVisible();
      checked_geometry = window->geometry();
      on_top->click();
      hint_off = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      visible_off = window->isVisible();
      unchecked_geometry = window->geometry();
      // Still in its modal loop: a later event must find it running.
      QTimer::singleShot(10, window.get(), [&] {
        loop_ran_on = true;
        window->close();
      });
    });
    QCOMPARE(window->exec(), 0);
    QVERIFY(loop_ran_on);
    QVERIFY(hint_on && visible_on);
    QVERIFY(!hint_off && visible_off);
    QCOMPARE(checked_geometry, before);
    QCOMPARE(unchecked_geometry, before);
  }

  void help_and_folder_browser_go_through_the_desktop() {
    auto window = make_window();
    const Controls& c = window->controls();
    desktop_ = {};
    c.help->click();
    QCOMPARE(desktop_.opened, std::vector<QString>{QDir::current().absoluteFilePath("Kavelmund.txt")});

    c.folder->setText("/before");
    c.browse->click();  // cancelled
    QCOMPARE(c.folder->text(), QString("/before"));
    desktop_.folder_answer = "/chosen/folder";
    c.browse->click();
    QCOMPARE(c.folder->text(), QString("/chosen/folder"));
    QCOMPARE(desktop_.folder_titles.back(),
             QString(" Select folder to find Audio Compressed Files"));
  }

  void help_opens_the_work_folder_file_else_the_installed_one() {
    QTemporaryDir dir;
    test::write_text(dir.path(), "share/Kavelmund.txt", "installed");
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.places.work_folder = QFile::encodeName(dir.filePath("work")).toStdString();
    services.places.installed_help = QFile::encodeName(dir.filePath("share/Kavelmund.txt")).toStdString();
    MainWindow window(plain_settings(), services);
    desktop_ = {};
    window.controls().help->click();
    // Looked up at each click: a help file put in the work folder later counts.
    test::write_text(dir.path(), "work/Kavelmund.txt", "own");
    window.controls().help->click();
    QCOMPARE(desktop_.opened, (std::vector<QString>{dir.filePath("share/Kavelmund.txt"),
                                                    dir.filePath("work/Kavelmund.txt")}));
  }
};

QTEST_MAIN(WindowShellTest)
#include "window_shell_test.moc"
