// The program itself, started as a shell and as the desktop menu start it:
// where its settings file appears. The window is closed once the file is
// there, since the file is made before the window is shown.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class ProgramStartTest : public QObject {
  Q_OBJECT

  // Starts the program in home with arguments, waits for wanted to appear,
  // and stops it.
  static void start_until(const QString& home, const QStringList& arguments,
                          const QProcessEnvironment& environment, const QString& wanted) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home);
    program.start(QStringLiteral(KAV_PROGRAM), arguments);
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(wanted).isFile() || program.state() == QProcess::NotRunning,
                             60000);
    program.kill();
    program.waitForFinished();
    QVERIFY2(QFileInfo(wanted).isFile(), qPrintable(wanted + " was not made"));
  }

  static QProcessEnvironment environment_with_home(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.remove("XDG_CONFIG_HOME");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
  }

 private slots:
  void from_a_shell_the_current_folder_holds_the_settings() {
    QTemporaryDir home;
    start_until(home.path(), {}, environment_with_home(home.path()),
                home.filePath("Kavelmund.ini"));
    QVERIFY(!QFileInfo::exists(home.filePath(".config")));
  }

  void from_the_menu_the_config_folder_does_and_the_home_folder_stays_clean() {
    QTemporaryDir home;
    start_until(home.path(), {"--from-menu"}, environment_with_home(home.path()),
                home.filePath(".config/kavelmund/Kavelmund.ini"));
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{".config"});

    QTemporaryDir config;
    QProcessEnvironment environment = environment_with_home(home.path());
    environment.insert("XDG_CONFIG_HOME", config.filePath("xdg"));
    start_until(home.path(), {"--from-menu"}, environment,
                config.filePath("xdg/kavelmund/Kavelmund.ini"));
  }

  // Answered without a window, so without a display too; a missing display
  // is one line and exit 1, never Qt's abort.
  void help_version_and_no_display_need_no_window() {
    QTemporaryDir home;
    QProcessEnvironment environment = environment_with_home(home.path());
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    struct Case {
      QStringList arguments;
      int status;
      QByteArray out, err;
      bool whole_out;  // else out is how standard output starts
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: kavelmund [--from-menu]\n\n", "", false},
        {{"--from-menu", "--version"}, 0, "kavelmund " KAV_PROJECT_VERSION "\n", "", true},
        {{},
         1,
         "",
         "kavelmund: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it in a "
         "desktop session, or under a virtual display: xvfb-run kavelmund\n",
         true},
    };
    for (const Case& c : cases) {
      QProcess program;
      program.setProcessEnvironment(environment);
      program.setWorkingDirectory(home.path());
      program.start(QStringLiteral(KAV_PROGRAM), c.arguments);
      QVERIFY(program.waitForFinished(60000));
      const QByteArray out = program.readAllStandardOutput();
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), c.status);
      if (c.whole_out)
        QCOMPARE(out, c.out);
      else
        QVERIFY2(out.startsWith(c.out), out.constData());
      QCOMPARE(program.readAllStandardError(), c.err);
      // Nothing of a start is made: no settings file.
      QVERIFY(!QFileInfo::exists(home.filePath("Kavelmund.ini")));
    }
  }

  // A libkavelmund-qt.so that cannot be loaded, found before the real one,
  // stops the start with the loader's reason, before anything is made.
  void a_library_that_cannot_be_loaded_stops_the_start() {
    QTemporaryDir home, library;
    QFile broken(library.filePath("libkavelmund-qt.so"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.close();
    QProcessEnvironment environment = environment_with_home(home.path());
    environment.insert("LD_LIBRARY_PATH", library.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(KAV_PROGRAM), {});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardError(),
             "kavelmund: cannot load what sorting, finding and volume labels need: " +
                 broken.fileName().toUtf8() + ": file too short\n");
    QVERIFY(!QFileInfo::exists(home.filePath("Kavelmund.ini")));
  }
};

QTEST_GUILESS_MAIN(ProgramStartTest)
#include "program_start_test.moc"
