// The window with the real analyzer over generated MP3 files: what the user
// sees after a search, in file mode and in folder mode, and after a check.
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "app/main_window.h"
#include "app/result_model.h"
#include "tests/support/mpeg_writer.h"

using namespace kav;

namespace {

QStringList row_texts(const MainWindow& window, int row) {
  const QAbstractItemModel* model = window.result_view()->model();
  QStringList texts;
  for (int column = 0; column < kColumnCount; ++column)
    texts << model->data(model->index(row, column)).toString();
  return texts;
}

}  // namespace

class WindowAnalyzerTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const std::string root = dir_.path().toStdString();
    test::StreamShape joint;  // MPEG1 layer 3, 128 kbps, 44.1 kHz, joint stereo
    joint.frames = 400;      // 10.4 s
    test::SimpleTag tag{"First", "Band", "Record", "2001", "fine", ""};
    QVERIFY(test::write_file(root + "/one.mp3",
                             test::join({test::id3v2_tag(tag), test::make_stream(joint)})));
    test::StreamShape mono;
    mono.version = 2;
    mono.kbps = 64;
    mono.sample_rate = 22050;
    mono.mode = 3;
    mono.frames = 200;  // 200 x 576 samples at 22.05 kHz: 5.2 s
    QDir(dir_.path()).mkdir("sub");
    QVERIFY(test::write_file(root + "/sub/two.mp3", test::make_stream(mono)));
    QVERIFY(test::write_file(root + "/sub/junk.mp3", test::Bytes(3000, 'j')));
  }

  void search_shows_rows_cells_and_totals_in_both_modes() {
    Settings settings;
    settings.columns = {std::string(kDefaultColumns)};
    settings.starting_folder = dir_.path().toStdString();
    MainWindow window(settings);  // the real analyzer and desktop
    window.show();
    window.controls().search->click();
    QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 20000));

    const QString root = dir_.path();
    const QString one_bytes = row_texts(window, 0)[1];
    QCOMPARE(window.result_view()->model()->rowCount(), 2);
    QCOMPARE(row_texts(window, 0).mid(2),
             QStringList({"0m10s", "MPEG1 layer 3", "128", "Joint Stereo", "44,100", "First",
                          "Band", "Record", "2001", "fine", "", root,
                          QString::fromStdString(window.catalogue().scan.label), "", ""}));
    QVERIFY(window.result_view()->header()->isSectionHidden(index_of(Column::Check)));
    QCOMPARE(row_texts(window, 1)[0], QString("two.mp3"));
    QCOMPARE(row_texts(window, 1).mid(2, 5),
             QStringList({"0m05s", "MPEG2 layer 3", "64", "Mono", "22,050"}));
    QCOMPARE(row_texts(window, 1)[13], root + "/sub");
    QVERIFY2(window.controls().status->text().startsWith(" 2 Mp3 files detected. Total: "),
             qPrintable(window.controls().status->text()));
    // The junk file is named, as no MPEG audio.
    QVERIFY2(window.controls().status->text().endsWith(QString::fromUtf8("  Duration: 0m15s \u2014 1 not MPEG audio")),
             qPrintable(window.controls().status->text()));

    window.controls().folder_mode->click();
    window.controls().search->click();
    QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 20000));
    QCOMPARE(window.result_view()->model()->rowCount(), 2);
    QCOMPARE(row_texts(window, 0)[0], root);
    QCOMPARE(row_texts(window, 0)[1], one_bytes);
    QCOMPARE(row_texts(window, 0)[7], QString("1"));
    QCOMPARE(row_texts(window, 1)[0], root + "/sub");
    QCOMPARE(row_texts(window, 1)[2], QString("0m05s"));
    QVERIFY2(window.controls().status->text().startsWith(
                 " 2 folders with 2 Mp3 files. Total: "),
             qPrintable(window.controls().status->text()));
  }

  // F7 checks the shown rows' files: the Check column appears with each
  // file's first problem, its tooltip lists them all, a sort puts damage
  // first and the totals count it.
  void check_files_shows_each_files_check() {
    const QString cut = dir_.path() + "/cut";
    QDir(dir_.path()).mkdir("cut");
    const test::Bytes whole = test::make_stream(test::StreamShape{});
    QVERIFY(test::write_file((cut + "/a_sound.mp3").toStdString(), whole));
    QVERIFY(test::write_file((cut + "/b_cut.mp3").toStdString(),
                             test::Bytes(whole.begin(), whole.end() - 100)));
    Settings settings;
    settings.columns = {std::string(kDefaultColumns)};
    settings.starting_folder = cut.toStdString();
    MainWindow window(settings);
    window.show();
    window.controls().search->click();
    QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 20000));
    QCOMPARE(window.result_view()->model()->rowCount(), 2);

    QTest::keyClick(&window, Qt::Key_F7);
    QVERIFY(!window.findChild<QAction*>("command search")->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return window.findChild<QAction*>("command search")->isEnabled(); }, 20000));
    const int check = index_of(Column::Check);
    QVERIFY(!window.result_view()->header()->isSectionHidden(check));
    QCOMPARE(row_texts(window, 0)[check], QString("OK"));
    QVERIFY2(row_texts(window, 1)[check].startsWith("Damaged: truncated at 0:"), qPrintable(row_texts(window, 1)[check]));
    const QAbstractItemModel* model = window.result_view()->model();
    const QString tip = model->data(model->index(1, check), Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains("truncated") && tip.contains("(damage)"), qPrintable(tip));
    QVERIFY2(window.controls().status->text().startsWith(" Checked 2 of 2 files. Listed: 1 damaged, 0 with notes"),
             qPrintable(window.controls().status->text()));

    window.on_table_event({TableEvent::Kind::HeaderClick, check});
    QCOMPARE(row_texts(window, 0)[0], QString("b_cut.mp3"));
    QVERIFY(window.catalogue().totals.damaged == 1);
  }

  // Find Duplicates shows the groups alone, each together with its best
  // copy first; sort, removal and undo act inside; leaving shows every row
  // as before.
  void find_duplicates_shows_the_groups_alone() {
    const QString root = dir_.path() + "/dups";
    QDir(dir_.path()).mkdir("dups");
    const auto stream = [](uint32_t kbps) {
      test::StreamShape shape;
      shape.kbps = kbps;
      shape.frames = 300;
      return test::make_stream(shape);
    };
    const auto put = [&](const char* name, const test::Bytes& bytes) {
      QVERIFY(test::write_file((root + "/" + name).toStdString(), bytes));
    };
    const test::SimpleTag song{"Dawn", "Band", "", "", "", ""};
    put("a.mp3", test::join({test::id3v2_tag(song), stream(128)}));
    put("b.mp3", test::join({test::id3v2_tag({"Else", "Other", "", "", "", ""}), stream(128),
                             test::id3v1_tag(song, 1)}));  // a's audio, the larger file
    put("c.mp3", test::join({test::id3v2_tag(song), stream(192)}));  // a's song only
    put("d.mp3", test::join({test::id3v2_tag({"Lone", "Band", "", "", "", ""}), stream(160)}));
    put("e.mp3", test::join({test::id3v2_tag({"Solo", "Pair", "", "", "", ""}), stream(96)}));
    put("f.mp3", stream(96));  // e's audio without tags
    Settings settings;
    settings.columns = {std::string(kDefaultColumns)};
    settings.starting_folder = root.toStdString();
    MainWindow window(settings);
    window.show();
    window.controls().search->click();
    QVERIFY(QTest::qWaitFor([&] { return !window.searching(); }, 20000));
    const auto* model = qobject_cast<const ResultModel*>(window.result_view()->model());
    QVERIFY(model);
    const auto names = [&] {
      QStringList out;
      for (int row = 0; row < model->rowCount(); ++row) out << row_texts(window, row)[index_of(Column::FileName)];
      return out;
    };
    const auto command = [&](const char* name) { window.findChild<QAction*>(QString("command ") + name)->trigger(); };
    const auto idle = [&] { return window.findChild<QAction*>("command search")->isEnabled(); };
    const int group = index_of(Column::Group);
    QTreeView* view = window.result_view();
    QCOMPARE(names(), QStringList({"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3"}));

    // The same audio checks the files first.
    command("duplicates audio");
    QVERIFY(QTest::qWaitFor([&] { return idle() && model->duplicates_way(); }, 20000));
    QCOMPARE(names(), QStringList({"b.mp3", "a.mp3", "e.mp3", "f.mp3"}));
    QVERIFY(!view->header()->isSectionHidden(group));
    QCOMPARE(row_texts(window, 2)[group], QString("2 (2)"));
    QVERIFY(!model->shaded(1) && model->shaded(2));
    QVERIFY2(window.controls().status->text().startsWith(" Same audio: 2 groups, 4 files; the copies after"),
             qPrintable(window.controls().status->text()));
    QVERIFY(window.findChild<QAction*>("command duplicates audio")->isChecked());

    // A sort orders each group's rows, the groups kept in their order.
    const int file_name = index_of(Column::FileName);
    window.on_table_event({TableEvent::Kind::HeaderClick, file_name});
    window.on_table_event({TableEvent::Kind::HeaderClick, file_name});
    QCOMPARE(names(), QStringList({"b.mp3", "a.mp3", "f.mp3", "e.mp3"}));
    view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(names(), QStringList({"f.mp3", "e.mp3"}));  // a group of one is no group
    QVERIFY2(window.controls().status->text().startsWith(" Same audio: 1 group, 2 files"),
             qPrintable(window.controls().status->text()));
    command("undo");
    QCOMPARE(names(), QStringList({"b.mp3", "a.mp3", "f.mp3", "e.mp3"}));
    // A file that comes while the view is shown joins the table, not the
    // groups, and the groups keep their order.
    put("g.mp3", stream(96));
    QVERIFY(QTest::qWaitFor([&] { return window.catalogue().table.row_count() == 7; }, 20000));
    QCOMPARE(names(), QStringList({"b.mp3", "a.mp3", "f.mp3", "e.mp3"}));
    // Leaving after a sort inside: every row in that sort. Escape in the
    // table reaches the window.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!model->duplicates_way());
    QVERIFY(view->header()->isSectionHidden(group));
    const QStringList descending{"g.mp3", "f.mp3", "e.mp3", "d.mp3", "c.mp3", "b.mp3", "a.mp3"};
    QCOMPARE(names(), descending);
    QCOMPARE(row_texts(window, 0)[group], QString());

    // Untouched inside, the view gives back the order it found.
    command("duplicates song");
    QCOMPARE(names(), QStringList({"c.mp3", "a.mp3"}));  // the higher bit rate first
    command("duplicates song");  // the command again leaves
    QCOMPARE(names(), descending);
    QCOMPARE(view->header()->sortIndicatorSection(), file_name);
    QCOMPARE(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  }
};

QTEST_MAIN(WindowAnalyzerTest)
#include "window_analyzer_test.moc"
