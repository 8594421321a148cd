#include "tools/kavelmund-list/list_request.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "catalogue/default_workers.h"
#include "common/columns.h"
#include "common/number_reader.h"
#include "export/save_file.h"
#include "tools/kavelmund-list/list_help.h"

namespace kav {
namespace {

// More files at once than this only adds threads waiting on the same disk.
constexpr int kMaxJobs = 64;

// The options, each declared once; the steps below read them.
struct CommandOptions {
  QCommandLineOption output{{"o", "output"}, "Write the list to FILE (\"-\": standard output).",
                            "FILE"};
  QCommandLineOption settings{"settings", "Read the settings from FILE instead.", "FILE"};
  QCommandLineOption subdirs{"subdirs", "Search the subfolders too."};
  QCommandLineOption no_subdirs{"no-subdirs", "Search the folder alone."};
  QCommandLineOption only_mp3{"only-mp3", "Offer only files ending in .mp3 to the analyzer."};
  QCommandLineOption all_files{"all-files", "Offer every file to the analyzer."};
  QCommandLineOption folders{"folders", "Folder mode: one row per folder."};
  QCommandLineOption files{"files", "File mode: one row per file."};
  QCommandLineOption columns{"columns", "The column list, e.g. 1,2,0,3 (see above).", "LIST"};
  QCommandLineOption separator{"separator", "The text between fields (its first 15 bytes).",
                               "TEXT"};
  QCommandLineOption header{"header", "Add a header line of column captions."};
  QCommandLineOption no_header{"no-header", "No header line."};
  QCommandLineOption totals{"totals", "Add a totals line."};
  QCommandLineOption no_totals{"no-totals", "No totals line."};
  QCommandLineOption sort{"sort", QString::fromStdString(sort_option_help()), "N[,N...]"};
  QCommandLineOption jobs{
      "jobs", QString("Analyse N files at once, 1 to %1 (default: %2).")
                  .arg(kMaxJobs)
                  .arg(kDefaultWorkers),
      "N"};
  QCommandLineOption format{"format", "What to write: text (the custom list), csv, m3u8 or jsonl.",
                            "FORMAT"};
  QCommandLineOption bom{"bom", "CSV: begin with a UTF-8 byte-order mark."};
  QCommandLineOption csv_raw{"csv-raw", "CSV: texts as they are, no ' before = + - @."};
  QCommandLineOption relative{"relative",
                              "M3U8: paths from the playlist's folder (FILE's, or the current "
                              "folder) instead of absolute ones."};
  QCommandLineOption no_cache{"no-cache", "Neither read nor write the cache of analyses."};
  QCommandLineOption cache{"cache", "Use FILE as the cache of analyses.", "FILE"};
  QCommandLineOption check{"check",
                           "Check every frame of every listed file (the Check column, 16); "
                           "exit status 3 when one is damaged."};
  QCommandLineOption duplicates{
      "duplicates",
      "List only the files that are the same recording twice, grouped, the copy to keep "
      "first: by the same audio (its frames' fingerprint; files not yet checked are "
      "checked) or the same song (artist and title, durations within --duplicate-seconds). "
      "The group is column 17.",
      "audio|song"};
  QCommandLineOption duplicate_seconds{
      "duplicate-seconds", "How far apart the durations of one song may be (default: 2).", "S"};
  QCommandLineOption problems_only{
      "problems-only", "List only the files whose check found damage or a note."};
  QCommandLineOption passed_over{"passed-over",
                                 "Instead of the list, write what the search passed over: "
                                 "one line each, the path, a tab and the reason."};
  QCommandLineOption follow{"follow",
                            "After the list, watch the folders and print each change as a JSON "
                            "line ({\"event\":\"added\"|\"removed\"|\"changed\",\"path\":...,"
                            "\"row\":{...}}, the row as --format jsonl writes it) until "
                            "interrupted."};

  // In the order --help lists them.
  void add_to(QCommandLineParser& parser) const {
    for (const auto* o : {&output, &settings, &subdirs, &no_subdirs, &only_mp3, &all_files,
                          &folders, &files, &columns, &separator, &header, &no_header, &totals,
                          &no_totals, &sort, &jobs, &format, &bom, &csv_raw, &relative,
                          &no_cache, &cache, &check, &problems_only, &duplicates, &duplicate_seconds, &passed_over, &follow}) {
      parser.addOption(*o);
    }
  }
};

// The command line as Qt's parser can read it without losing a byte: each
// byte becomes the character of that code, and toLatin1() gives it back.
// (QCoreApplication::arguments() decodes them as text, and a name that is
// not valid UTF-8 would no longer name its file.)
QStringList byte_arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLatin1(argv[i]);
  return arguments;
}

std::string bytes_of(const QString& argument) { return argument.toLatin1().toStdString(); }

// What --help and --version print. Qt's own printing says nothing when the
// text cannot be written (a full disk, a closed pipe); a script must hear it.
[[noreturn]] void print_and_exit(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  ::signal(SIGPIPE, SIG_IGN);
  const SaveOutcome outcome = write_to_descriptor(STDOUT_FILENO, [&](const ByteSink& sink) {
    return sink(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  });
  if (outcome.status == SaveStatus::saved) std::exit(0);
  std::fprintf(stderr, "kavelmund-list: cannot write to standard output: %s\n",
               std::strerror(outcome.error));
  std::exit(1);
}

// Each step below reads its options into the request and, on a usage error,
// replaces parsed.error: when several options are wrong, the last step's
// error is the one told.

// Pairs of opposite flags: the one given, or an error when both are.
void read_flag_pairs(const QCommandLineParser& parser, const CommandOptions& o,
                     ParsedArguments& parsed) {
  const auto pick = [&](const QCommandLineOption& on, const QCommandLineOption& off,
                        std::optional<bool>& into) {
    if (parser.isSet(on) && parser.isSet(off)) {
      parsed.error = "--" + on.names().last().toStdString() + " and --" +
                     off.names().last().toStdString() + " contradict each other";
    } else if (parser.isSet(on) || parser.isSet(off)) {
      into = parser.isSet(on);
    }
  };
  ListRequest& r = parsed.request;
  pick(o.subdirs, o.no_subdirs, r.subdirectories);
  pick(o.only_mp3, o.all_files, r.only_mp3);
  pick(o.folders, o.files, r.folder_mode);
  pick(o.header, o.no_header, r.header);
  pick(o.totals, o.no_totals, r.totals);
}

// The folder, files and texts, kept as the bytes given.
void read_texts(const QCommandLineParser& parser, const CommandOptions& o, ParsedArguments& parsed) {
  ListRequest& r = parsed.request;
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) parsed.error = "give at most one FOLDER";
  if (positional.size() == 1) r.folder = bytes_of(positional.front());
  if (parser.isSet(o.output)) r.output = bytes_of(parser.value(o.output));
  if (parser.isSet(o.settings)) r.settings_file = bytes_of(parser.value(o.settings));
  if (parser.isSet(o.columns)) r.columns = bytes_of(parser.value(o.columns));
  if (parser.isSet(o.separator)) r.separator = bytes_of(parser.value(o.separator));
}

// "3,-3" to header clicks: N is one click on column N (numbered as in
// --columns), -N two clicks, which sort descending. Empty when any part is
// not such a number.
std::optional<std::vector<Column>> read_sort_clicks(const QString& text) {
  std::vector<Column> clicks;
  for (const QString& part : text.split(',')) {
    bool ok = false;
    const int number = part.trimmed().toInt(&ok);
    const std::optional<Column> column = column_at(std::abs(number) - 1);
    if (!ok || number == 0 || !column) return std::nullopt;
    clicks.push_back(*column);
    if (number < 0) clicks.push_back(*column);
  }
  return clicks;
}

void read_sort(const QCommandLineParser& parser, const CommandOptions& o, ParsedArguments& parsed) {
  if (!parser.isSet(o.sort)) return;
  const auto clicks = read_sort_clicks(parser.value(o.sort));
  if (!clicks) {
    parsed.error = sort_usage_error();
  } else {
    parsed.request.sort_clicks = *clicks;
  }
}

void read_jobs(const QCommandLineParser& parser, const CommandOptions& o, ParsedArguments& parsed) {
  if (!parser.isSet(o.jobs)) return;
  bool ok = false;
  const int n = parser.value(o.jobs).toInt(&ok);
  if (!ok || n < 1 || n > kMaxJobs) {
    parsed.error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs);
  } else {
    parsed.request.jobs = n;
  }
}

// The format, and the options that belong to one format only.
void read_format(const QCommandLineParser& parser, const CommandOptions& o, ParsedArguments& parsed) {
  ListRequest& r = parsed.request;
  if (parser.isSet(o.format)) {
    const std::string name = bytes_of(parser.value(o.format));
    const auto known = std::find_if(std::begin(kFormats), std::end(kFormats),
                                    [&](const FormatInfo& info) { return info.name == name; });
    if (known == std::end(kFormats)) {
      parsed.error = "--format takes " + format_names();
      return;
    }
    r.format = known->format;
  }
  r.bom = parser.isSet(o.bom);
  r.csv_raw = parser.isSet(o.csv_raw);
  r.relative = parser.isSet(o.relative);
  if ((r.bom || r.csv_raw) && r.format != ListFormat::Csv)
    parsed.error = "--bom and --csv-raw go with --format csv";
  if (r.relative && !format_info(r.format).playlist)
    parsed.error = "--relative goes with --format m3u8";
}

void read_cache(const QCommandLineParser& parser, const CommandOptions& o, ParsedArguments& parsed) {
  if (parser.isSet(o.no_cache) && parser.isSet(o.cache))
    parsed.error = "--no-cache and --cache contradict each other";
  parsed.request.no_cache = parser.isSet(o.no_cache);
  if (parser.isSet(o.cache)) parsed.request.cache_file = bytes_of(parser.value(o.cache));
  parsed.request.passed_over = parser.isSet(o.passed_over);
  parsed.request.follow = parser.isSet(o.follow);
}

}  // namespace

ParsedArguments parse_arguments(int argc, char** argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromStdString(list_description()));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("FOLDER", "The folder to search.", "[FOLDER]");
  const CommandOptions options;
  options.add_to(parser);

  ParsedArguments parsed;
  if (!parser.parse(byte_arguments(argc, argv))) {
    parsed.error = bytes_of(parser.errorText());
    return parsed;
  }
  if (parser.isSet("help")) print_and_exit(parser.helpText());
  if (parser.isSet("version")) {
    print_and_exit(QCoreApplication::applicationName() + ' ' +
                   QCoreApplication::applicationVersion() + '\n');
  }

  read_flag_pairs(parser, options, parsed);
  read_texts(parser, options, parsed);
  read_sort(parser, options, parsed);
  read_jobs(parser, options, parsed);
  read_format(parser, options, parsed);
  read_cache(parser, options, parsed);
  parsed.request.check = parser.isSet(options.check);
  parsed.request.problems_only = parser.isSet(options.problems_only);
  if (parser.isSet(options.duplicates)) {
    parsed.request.duplicates = duplicate_way_named(bytes_of(parser.value(options.duplicates)));
    if (!parsed.request.duplicates) parsed.error = "--duplicates takes audio or song";
  }
  if (parser.isSet(options.duplicate_seconds)) {
    parsed.request.duplicate_ms = read_seconds_ms(bytes_of(parser.value(options.duplicate_seconds)));
    if (!parsed.request.duplicate_ms) parsed.error = "--duplicate-seconds takes a number of seconds, such as 2 or 1.5";
  }
  return parsed;
}

}  // namespace kav
