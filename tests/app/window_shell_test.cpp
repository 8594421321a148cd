// The window as a shell around the commands: its controls, its start from
// the settings, the keys it answers, Always on Top and Exit.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <cmath>
#include <tuple>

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

// A font's base units worked out apart from base_units(): the 52 letters'
// average advance, rounded, and the line height.
BaseUnits measured_units(const QFont& font) {
  const QFontMetrics metrics(font);
  const double letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {static_cast<int>(std::lround(letters / 52)), metrics.height()};
}

// Dialog units as pixels by plain arithmetic: a quarter of the base width
// across, an eighth of the base height down, rounded.
QRect pixels_of(const BaseUnits& units, int x, int y, int width, int height) {
  const auto across = [&](int v) { return static_cast<int>(std::lround(v * units.x / 4.0)); };
  const auto down = [&](int v) { return static_cast<int>(std::lround(v * units.y / 8.0)); };
  return QRect(across(x), down(y), across(width), down(height));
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

  // Across sizes of the desktop's font, so that some letter widths round up
  // and some down.
  void base_units_are_the_letters_rounded_average_width_and_the_line_height() {
    QFont font = QApplication::font();
    for (const int points : {6, 7, 8, 9, 10, 11, 12, 14, 16, 20, 24}) {
      font.setPointSize(points);
      const BaseUnits expected = measured_units(font);
      const BaseUnits units = base_units(font);
      QCOMPARE(units.x, expected.x);
      QCOMPARE(units.y, expected.y);
    }
  }

  void controls_have_their_ids_captions_places_and_tab_order() {
    auto window = make_window();
    const BaseUnits units = measured_units(window->font());
    QCOMPARE(window->windowTitle(), QString("Pelvarin - Kavelmund v1.57 : MP3 File Analyzer"));
    QCOMPARE(window->size(), pixels_of(units, 0, 0, 454, 251).size());
    QCOMPARE(window->minimumSize(), window->size());  // it only grows
    QVERIFY(window->maximumSize().width() > window->width());
    QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(window->windowIcon().availableSizes().value(0), QSize(32, 32));

    // The controls, in creation (and so tab) order.
    QList<QWidget*> children;
    for (QObject* child : window->children())
      if (auto* widget = qobject_cast<QWidget*>(child);
          widget && widget != window->result_view() && widget != window->filter_bar().bar)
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
      const QRect rect = pixels_of(units, row.x, row.y, row.width, row.height);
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

  // Grown, the controls above the table stay put, those below it go down
  // with the bottom edge, the status field and the table take the extra.
  void a_grown_window_gives_its_room_to_the_table_and_the_status_field() {
    auto window = make_window();
    const BaseUnits units = measured_units(window->font());
    const QSize smallest = window->size();
    QTreeView* view = window->result_view();
    const QRect view_before = view->geometry();
    for (const QSize extra : {QSize(300, 200), QSize(0, 0), QSize(41, 0)}) {
      window->resize(smallest + extra);
      QCOMPARE(window->size(), smallest + extra);
      QList<QWidget*> controls;
      for (QObject* child : window->children())
        if (auto* widget = qobject_cast<QWidget*>(child);
            widget && widget != view && widget != window->filter_bar().bar)
          controls.push_back(widget);
      for (int i = 0; i < controls.size(); ++i) {
        const ControlRow& row = kExpected[i];
        QRect rect = pixels_of(units, row.x, row.y, row.width, row.height);
        const bool below_table = row.y > 100;
        if (below_table) rect.translate(0, extra.height());
        if (QString(row.id) == "1002") rect.setWidth(rect.width() + extra.width());
        QCOMPARE(controls[i]->pos(), rect.topLeft());
        QCOMPARE(controls[i]->width(), rect.width());
      }
      QCOMPARE(view->geometry(), view_before.adjusted(0, 0, extra.width(), extra.height()));
    }
    window->resize(smallest - QSize(50, 50));  // never smaller than it was made
    QCOMPARE(window->size(), smallest);
  }

  // The size lives in a state file of its own between runs; a file that
  // cannot be read or written leaves the window as it would be without one.
  void the_size_is_kept_in_a_state_file_that_may_fail_harmlessly() {
    QTemporaryDir dir;
    const QString state = dir.filePath("state/kavelmund/window.ini");
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.state_file = state;
    services.places.work_folder = QFile::encodeName(dir.path()).toStdString();
    QSize smallest;
    const QSize kGrown(4, 80);  // the offscreen screen is not much wider than the window
    {
      MainWindow window(plain_settings(), services);
      smallest = window.size();
      window.show();
      window.resize(smallest + kGrown);
      window.close();
    }
    QVERIFY(QFileInfo(state).isFile());
    QVERIFY(!QFileInfo::exists(dir.filePath("Kavelmund.ini")));
    {
      MainWindow window(plain_settings(), services);
      QCOMPARE(window.size(), smallest + kGrown);
      QCOMPARE(window.result_view()->width(), 660 + kGrown.width());
    }

    const struct {
      const char* name;
      QByteArray content;  // null: the path is a folder
    } broken[] = {
        {"folder", QByteArray()},
        {"garbage", QByteArray("\x00\xff[[[=\n")},
        {"no numbers", QByteArray("[Window]\nWidth=wide\nHeight=-3\n")},
    };
    for (const auto& b : broken) {
      const QString path = dir.filePath(b.name) + "/window.ini";
      if (b.content.isNull())
        QDir().mkpath(path);
      else
        test::write_text(dir.filePath(b.name), "window.ini", b.content);
      services.state_file = path;
      MainWindow window(plain_settings(), services);
      window.show();
      QCOMPARE(window.size(), smallest);
      QCOMPARE(window.controls().status->text(), QString());
      window.close();  // the write fails or replaces the garbage; either way the close ends
      QVERIFY(!window.isVisible());
    }
  }

  // The view lasts: the window's place, the columns' widths, which are
  // hidden and their order (dragged), the sort and the folder, all in the
  // state file; the next search's rows come in the kept sort.
  void the_view_is_kept_in_the_state_file() {
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
      test::write_text(music, name, "ms=2000\ntitle=" + QByteArray(name).left(1));
    const QString state = dir.filePath("window.ini");
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.state_file = state;
    const auto search = [](MainWindow& window) {
      window.controls().search->click();
      QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 20000));
    };
    const auto names = [](MainWindow& window) {
      QStringList texts;
      const QAbstractItemModel* model = window.result_view()->model();
      for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, 0).data().toString();
      return texts;
    };
    {
      MainWindow window(plain_settings(), services);
      window.show();
      window.move(window.pos() + QPoint(7, 5));
      QHeaderView* header = window.result_view()->header();
      QVERIFY(header->sectionsMovable());
      header->resizeSection(1, 123);
      header->setSectionHidden(3, true);
      header->moveSection(header->visualIndex(8), 0);
      window.controls().folder->setText(music);
      search(window);
      window.on_table_event({TableEvent::Kind::HeaderClick, 0});
      window.on_table_event({TableEvent::Kind::HeaderClick, 0});
      QCOMPARE(names(window), QStringList({"c.mp3", "b.mp3", "a.mp3"}));
      window.close();
    }
    QVERIFY(!QFileInfo::exists(dir.filePath("Kavelmund.ini")));
    {
      MainWindow window(plain_settings(), services);
      window.show();
      QHeaderView* header = window.result_view()->header();
      QCOMPARE(header->sectionSize(1), 123);
      QVERIFY(header->isSectionHidden(3));
      QCOMPARE(header->logicalIndex(0), 8);
      QCOMPARE(header->sortIndicatorSection(), 0);
      QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
      QCOMPARE(window.controls().folder->text(), music);
      search(window);
      QCOMPARE(names(window), QStringList({"c.mp3", "b.mp3", "a.mp3"}));
      // The next click on the column sorts ascending, as it would have.
      window.on_table_event({TableEvent::Kind::HeaderClick, 0});
      QCOMPARE(names(window), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
      window.close();
    }
    {
      // A place on no screen is not taken.
      QSettings file(state, QSettings::IniFormat);
      file.setValue("Window/X", 100000);
      file.setValue("Window/Y", 100000);
    }
    MainWindow window(plain_settings(), services);
    window.show();
    QVERIFY(window.screen()->availableGeometry().contains(window.pos()));
  }

  // A state file of a version with other columns than these: what it says
  // of columns there are now is taken, the rest passed over; the others keep
  // the settings' widths and places.
  void a_kept_view_of_more_or_fewer_columns_loads_safely() {
    QTemporaryDir dir;
    const QString state = dir.filePath("window.ini");
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.state_file = state;
    QStringList widths;
    for (int i = 0; i < kColumnCount + 2; ++i) widths << QString::number(40 + i);
    const int beyond = kColumnCount + 1;
    const struct {
      QString widths, hidden, order;
      int first_width, third_width, shown_first;
      QList<int> hidden_sections;
    } cases[] = {
        {widths.join(','), QString("%1,2").arg(beyond), QString("%1,5,0,x").arg(beyond), 40, 42, 5, {2}},
        {"33", "", "", 33, kDefaultWidths[2], 0, {}},
        {"w,-7,55", QString::number(beyond), "0,0,0", kDefaultWidths[0], 55, 0, {}},
    };
    for (const auto& c : cases) {
      {
        QSettings file(state, QSettings::IniFormat);
        file.clear();
        file.setValue("View/ColumnWidths", c.widths);
        file.setValue("View/HiddenColumns", c.hidden);
        file.setValue("View/ColumnOrder", c.order);
        file.setValue("View/SortedBy", beyond);
      }
      MainWindow window(plain_settings(), services);
      QHeaderView* header = window.result_view()->header();
      QCOMPARE(header->count(), kColumnCount);
      QCOMPARE(header->sectionSize(0), c.first_width);
      if (!header->isSectionHidden(2)) QCOMPARE(header->sectionSize(2), c.third_width);
      // The last columns (Check, Group) are hidden until they have something
      // to show; the last one shown is Label's.
      const int last_shown = index_of(Column::Label);
      QCOMPARE(header->sectionSize(last_shown),
               c.first_width == 40 ? 40 + last_shown : kDefaultWidths[last_shown]);
      QCOMPARE(header->logicalIndex(0), c.shown_first);
      for (int section = 0; section < kColumnCount; ++section)
        QCOMPARE(header->isSectionHidden(section), c.hidden_sections.contains(section) || section > last_shown);
      QCOMPARE(header->sortIndicatorSection(), -1);
    }
  }

  // Maximized, the last column takes the width the others leave.
  void a_maximized_window_gives_its_width_to_the_columns() {
    auto window = make_window();
    QHeaderView* header = window->result_view()->header();
    QVERIFY(!header->stretchLastSection());
    window->setWindowState(Qt::WindowMaximized);
    QVERIFY(QTest::qWaitFor([&] { return header->stretchLastSection(); }));
    window->setWindowState(Qt::WindowNoState);
    QVERIFY(QTest::qWaitFor([&] { return !header->stretchLastSection(); }));
  }

  // Closed maximized, the window keeps that it was and its size from before;
  // the next one asks to be maximized and goes back to that size when it
  // is not any more.
  void a_maximized_window_starts_maximized_with_its_size_from_before() {
    QTemporaryDir dir;
    const QString state = dir.filePath("window.ini");
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.state_file = state;
    const auto kept = [&] {
      const QSettings file(state, QSettings::IniFormat);
      return std::tuple(QSize(file.value("Window/Width").toInt(), file.value("Window/Height").toInt()),
                        file.value("Window/Maximized").toBool());
    };
    QSize normal;
    {
      MainWindow window(plain_settings(), services);
      normal = window.size() + QSize(4, 80);
      window.show();
      window.resize(normal);
      window.setWindowState(Qt::WindowMaximized);
      QVERIFY(QTest::qWaitFor([&] { return window.size() != normal; }));  // the screen's size
      window.close();
    }
    QCOMPARE(kept(), std::tuple(normal, true));
    {
      MainWindow window(plain_settings(), services);
      QVERIFY(window.windowState() & Qt::WindowMaximized);
      QCOMPARE(window.normalGeometry().size(), normal);
      window.show();
      window.setWindowState(Qt::WindowNoState);
      window.close();
    }
    QCOMPARE(kept(), std::tuple(normal, false));
    MainWindow window(plain_settings(), services);
    QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    QCOMPARE(window.size(), normal);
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
    bool searching_after_enter_in_box = false;
    int searches_after_enter_on_button = -1;
    int columns_after_enter = -1;
    size_t opened_after_enter_in_box = 0;
    QTimer::singleShot(0, window.get(), [&] {
      QTest::keyClick(window.get(), Qt::Key_Escape);
      QTest::keyClick(window->result_view(), Qt::Key_Escape);
      still_open_after_escape = window->isVisible();

      c.columns->setFocus();
      c.columns->setEditText("7,8");
      QTest::keyClick(c.columns, Qt::Key_Enter);
      columns_after_enter = c.columns->count();

      // Enter in the folder box searches that folder, and goes no further:
      // the box is disabled at once, and the key must not reach the button
      // the focus went on to (Help).
      c.folder->setFocus();
      desktop_.opened.clear();
      QTest::keyClick(c.folder, Qt::Key_Return);
      searching_after_enter_in_box = window->searching();
      (void)QTest::qWaitFor([&] { return !window->searching(); }, 20000);
      opened_after_enter_in_box = desktop_.opened.size();

      c.search->setFocus();
      QTest::keyClick(c.search, Qt::Key_Return);
      (void)QTest::qWaitFor([&] { return !window->searching(); }, 20000);
      searches_after_enter_on_button = fake_log().creates;

      c.exit->click();
    });
    const int result = window->exec();
    QVERIFY(still_open_after_escape);
    QVERIFY(searching_after_enter_in_box);
    QCOMPARE(opened_after_enter_in_box, size_t{0});
    QCOMPARE(columns_after_enter, 1);
    QCOMPARE(searches_after_enter_on_button, 2);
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
    // The browser opens at the folder the box names, when it is one.
    const QString existing = QDir::tempPath();
    c.folder->setText(existing);
    c.browse->click();
    QCOMPARE(desktop_.folder_starts, (std::vector<QString>{"", "", existing}));
  }

  // No message for a missing help file, as ever; one for a help file that
  // no program could open.
  void help_that_no_program_can_show_is_told() {
    QTemporaryDir dir;
    WindowServices services;
    services.analyzer = &fake_analyzer();
    services.desktop = &desktop_;
    services.places.work_folder = QFile::encodeName(dir.path()).toStdString();
    MainWindow window(plain_settings(), services);
    QLineEdit* status = window.controls().status;
    desktop_ = {};
    desktop_.open_answer = false;
    window.controls().help->click();
    QCOMPARE(status->text(), QString());
    test::write_text(dir.path(), "Kavelmund.txt", "help");
    window.controls().help->click();
    QCOMPARE(status->text(), " No program found to show the help file " + dir.filePath("Kavelmund.txt"));
    desktop_.open_answer = true;
    status->clear();
    window.controls().help->click();
    QCOMPARE(status->text(), QString());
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
