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
};

QTEST_GUILESS_MAIN(ProgramStartTest)
#include "program_start_test.moc"
