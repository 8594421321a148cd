// kavelmund-list reads its command line without Qt, as Qt's parser read it
// before: the same options found, the same errors, the same --help. Each
// case is put to both.

#include "tools/kavelmund-list/command_line.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QStringList>

#include "tools/kavelmund-list/list_help.h"
#include "tools/kavelmund-list/list_request.h"

namespace kav {
namespace {

// Qt's parser with the tool's options; its own three first, as Qt adds them.
struct QtParser {
  QCommandLineParser parser;
  QList<QCommandLineOption> options;

  QtParser() {
    parser.setApplicationDescription(QString::fromStdString(list_description()));
    options.push_back(parser.addHelpOption());
    options.push_back(QCommandLineOption("help-all"));
    options.push_back(parser.addVersionOption());
    const std::vector<OptionSpec>& table = list_options();
    for (size_t i = options.size(); i < table.size(); ++i) {
      QStringList names;
      for (const std::string& name : table[i].names) names << QString::fromStdString(name);
      options.push_back(QCommandLineOption(names, QString::fromStdString(table[i].description),
                                           QString::fromStdString(table[i].value_name)));
      EXPECT_TRUE(parser.addOption(options.back()));
    }
    for (const ArgumentSpec& argument : list_arguments()) {
      parser.addPositionalArgument(QString::fromStdString(argument.name),
                                   QString::fromStdString(argument.description),
                                   QString::fromStdString(argument.syntax));
    }
  }
};

std::string bytes(const QString& text) { return text.toLatin1().toStdString(); }

TEST(CommandLine, FindsWhatQtsParserFinds) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"/music"},
      {"-o", "list.txt", "/music", "--sort", "3,-9"},
      {"--output=x=y", "--columns=1,2", "--separator", "--header"},  // a value that looks like an option
      {"-oFILE"}, {"-o=FILE"}, {"-o="}, {"-ho"}, {"-hof"}, {"-oo"}, {"-hv"}, {"-vh"},
      {"--help-all"}, {"-", "--no-cache"}, {"--", "--help", "-v"}, {"a", "--", "--", "b"},
      {"/a", "/b"}, {"/a", "--subdirs", "/b", "--no-subdirs"},
      {"--jobs", "3", "--jobs", "5"},                        // the last value counts
      {"--format", "csv", "--bom", "--format=jsonl"},
      // Errors: the last value error, else the unknown options.
      {"--bogus"}, {"-x"}, {"-xyz"}, {"--a", "--b", "-c"}, {"--\xff"}, {"-\xff\xfe"}, {"--=x"},
      {"-o"}, {"--output"}, {"--sort"}, {"/music", "--cache"},
      {"--subdirs=1"}, {"-v="}, {"-v=="}, {"-h=1"}, {"--help=x"}, {"-=v"}, {"-hz=1"},
      {"--bogus", "--output"}, {"--output", "--bogus"}, {"-o=-", "-zv"}, {"--subdirs=1", "--folders=2"},
      {"--subdirs=1", "--bogus"}, {"--no-such=3", "-o"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::vector<const char*> argv{"kavelmund-list"};
    QStringList qt_args{"kavelmund-list"};
    std::string shown;
    for (const std::string& a : args) {
      argv.push_back(a.c_str());
      qt_args << QString::fromLatin1(a);
      shown += " [" + a + "]";
    }
    SCOPED_TRACE(shown);
    QtParser qt;
    const bool qt_good = qt.parser.parse(qt_args);
    const FoundOptions found = parse_command_line(list_options(), static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(found.error, qt_good ? "" : bytes(qt.parser.errorText()));
    if (!qt_good) continue;
    std::vector<std::string> positional;
    for (const QString& p : qt.parser.positionalArguments()) positional.push_back(bytes(p));
    EXPECT_EQ(found.positional, positional);
    for (qsizetype i = 0; i < qt.options.size(); ++i) {
      const auto option = static_cast<size_t>(i);
      EXPECT_EQ(found.is_set(option), qt.parser.isSet(qt.options[i])) << list_options()[option].names.back();
      std::vector<std::string> values;
      for (const QString& v : qt.parser.values(qt.options[i])) values.push_back(bytes(v));
      EXPECT_EQ(found.values[option], values) << list_options()[option].names.back();
    }
  }
}

// Qt names the program "<executable_name>" when it has no application
// object; ours takes the name given.
TEST(CommandLine, HelpIsQtsLayout) {
  QtParser qt;
  EXPECT_EQ(help_text({"<executable_name>", list_description(), list_options(), list_arguments()}),
            qt.parser.helpText().toStdString());
  // Wrapping at the edges: a word as long as the column, a line break of
  // its own, a description that is one long word, names longer than their
  // column, and text that is not ASCII.
  const std::vector<OptionSpec> odd = {
      {{"a"}, "", std::string(48, 'x') + " " + std::string(50, 'y') + " z"},
      {{"line-breaks"}, "V", "first line\nsecond line\n\nafter an empty one"},
      {{"b"}, "", std::string(130, 'w')},
      {{"c", "a-very-long-option-name-that-runs-past-fifty-characters"}, "AND-ITS-VALUE", "short"},
      {{"d"}, "", ""},
      // Lines of 26 characters here; a blank that is not ASCII is a blank,
      // and a character past U+FFFF counts twice.
      {{"e"}, "", "Caf\xc3\xa9s \xc3\xa0 la cr\xc3\xa8me \xe2\x80\x94 d\xc3\xa9j\xc3\xa0 vu, wrapped."},
      {{"f"}, "", std::string(20, 'x') + "\xe2\x80\x83" + std::string(10, 'y') + " z"},  // U+2003
      {{"g"}, "", std::string(20, 'x') + "\xc2\xa0" + std::string(10, 'y') + " z"},       // U+00A0
      {{"h"}, "", "\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5 " + std::string(20, 'a') + " bbb"},
  };
  QCommandLineParser parser;
  for (const OptionSpec& o : odd) {
    QStringList names;
    for (const std::string& name : o.names) names << QString::fromStdString(name);
    parser.addOption(QCommandLineOption(names, QString::fromStdString(o.description),
                                        QString::fromStdString(o.value_name)));
  }
  EXPECT_EQ(help_text({"<executable_name>", "", odd, {}}), parser.helpText().toStdString());
}

// The usage line names the program as Qt decoded and encoded it again.
TEST(CommandLine, ProgramNameAsQtShowsIt) {
  for (const std::string name :
       {"kavelmund-list", "/usr/bin/kavelmund-list", "caf\xe9", "\xc3", "\xc3" "a", "\xe2\x82" "a", "\xe2\x82\xac",
        "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98",
        "\xf8\x88\x80\x80\x80", "\xff", "\xef\xbf\xbe", "\xef\xbb\xbf" "x", "a\xef\xbb\xbf", "\xf5\x80\x80\x80"}) {
    EXPECT_EQ(as_shown_utf8(name), QString::fromLocal8Bit(name).toLocal8Bit().toStdString()) << name;
  }
}

// --sort's and --jobs' numbers.
TEST(CommandLine, NumbersAsQtReadsThem) {
  for (const std::string text :
       {"3", " 3", "3 ", "+3", "-3", "03", "0x3", "3a", "", " ", "+", "-", "2147483647", "2147483648",
        "-2147483648", "-2147483649", "99999999999999999999", "\t4\n", "\x0b" "6", "\xa0" "5", "5\x85",
        "1e2", "--3", "+-3", "- 3", "3.0", "1,0", "1 2", "\x1c" "8", "000000000000000000000000000003"}) {
    bool qt_ok = false;
    const int qt_value = QString::fromLatin1(text).toInt(&qt_ok);
    int value = 0;
    EXPECT_EQ(read_int(text, value), qt_ok) << text;
    if (qt_ok) {
      EXPECT_EQ(value, qt_value) << text;
    }
  }
}

}  // namespace
}  // namespace kav
