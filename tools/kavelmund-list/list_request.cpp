#include "tools/kavelmund-list/list_request.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "common/columns.h"

namespace kav {
namespace {

// More files at once than this only adds threads waiting on the same disk.
constexpr int kMaxJobs = 64;

const char* const kDescription =
    "Catalogues the MP3 files of FOLDER and writes a custom list of them, as the\n"
    "window's \"Save Custom List...\" would.\n"
    "\n"
    "Reads Kavelmund.ini of the current folder (or --settings FILE) as the window\n"
    "does, without creating it, and takes from it the search options\n"
    "(SubDirectories, OnlyMp3, OnlyDirectories, StartingFolder), the display formats\n"
    "and the list's layout: the first Columns entry, Separator, Header and Totals.\n"
    "The options below override the settings. FOLDER defaults to StartingFolder,\n"
    "else the current folder.\n"
    "\n"
    "The list goes to standard output, or to FILE with -o (replaced only once it is\n"
    "written whole; when nothing was found, with its header and totals lines only).\n"
    "The search's status line, and each subfolder that cannot be read, go to\n"
    "standard error. On SIGINT or SIGTERM the search stops and no list is written.\n"
    "\n"
    "Column numbers: 1 File Name (Path in folder mode), 2 Bytes, 3 Duration,\n"
    "4 MPEG Layer, 5 Kbps, 6 Mode, 7 KHz, 8 Title (Files), 9 Artist, 10 Album,\n"
    "11 Year, 12 Comment, 13 Genre, 14 Path (MBytes), 15 Label; 0 is an empty field.\n"
    "\n"
    "Exit status: 0 on success; 1 when FOLDER does not exist, is not a folder or\n"
    "cannot be read, when the analyzer cannot start or when the list cannot be\n"
    "written (no list is written then, and an earlier -o FILE stays as it was);\n"
    "2 on a usage error; 130 or 143 when stopped by SIGINT or SIGTERM.";

// "3,0,3" to column indexes; empty when any part is not an index.
std::optional<std::vector<int>> read_sort_clicks(const QString& text) {
  std::vector<int> clicks;
  for (const QString& part : text.split(',')) {
    bool ok = false;
    const int index = part.trimmed().toInt(&ok);
    if (!ok || !valid_column(index)) return std::nullopt;
    clicks.push_back(index);
  }
  return clicks;
}

}  // namespace

ParsedArguments parse_arguments(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(kDescription);
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("FOLDER", "The folder to search.", "[FOLDER]");

  const QCommandLineOption output({"o", "output"}, "Write the list to FILE (\"-\": standard output).",
                                  "FILE");
  const QCommandLineOption settings("settings", "Read the settings from FILE instead.", "FILE");
  const QCommandLineOption subdirs("subdirs", "Search the subfolders too.");
  const QCommandLineOption no_subdirs("no-subdirs", "Search the folder alone.");
  const QCommandLineOption only_mp3("only-mp3", "Offer only files ending in .mp3 to the analyzer.");
  const QCommandLineOption all_files("all-files", "Offer every file to the analyzer.");
  const QCommandLineOption folders("folders", "Folder mode: one row per folder.");
  const QCommandLineOption files("files", "File mode: one row per file.");
  const QCommandLineOption columns("columns", "The column list, e.g. 1,2,0,3 (see above).", "LIST");
  const QCommandLineOption separator("separator", "The text between fields (its first 15 bytes).",
                                     "TEXT");
  const QCommandLineOption header("header", "Add a header line of column captions.");
  const QCommandLineOption no_header("no-header", "No header line.");
  const QCommandLineOption totals("totals", "Add a totals line.");
  const QCommandLineOption no_totals("no-totals", "No totals line.");
  const QCommandLineOption sort(
      "sort",
      "Sort as clicks on the headers of these columns would, in order; a column given "
      "twice in a row sorts descending. Columns by index: 0 File Name ... 14 Label "
      "(the column number less one).",
      "N[,N...]");
  const QCommandLineOption jobs(
      "jobs", "Analyse N files at once (default: 4).",
      "N");
  for (const auto* o : {&output, &settings, &subdirs, &no_subdirs, &only_mp3, &all_files, &folders,
                        &files, &columns, &separator, &header, &no_header, &totals, &no_totals,
                        &sort, &jobs}) {
    parser.addOption(*o);
  }

  ParsedArguments parsed;
  if (!parser.parse(app.arguments())) {
    parsed.error = parser.errorText().toStdString();
    return parsed;
  }
  if (parser.isSet("help")) parser.showHelp(0);
  if (parser.isSet("version")) parser.showVersion();

  ListRequest& r = parsed.request;
  // A pair of opposite flags: the one given, or an error when both are.
  auto pick = [&](const QCommandLineOption& on, const QCommandLineOption& off,
                  std::optional<bool>& into) {
    if (parser.isSet(on) && parser.isSet(off)) {
      parsed.error = "--" + on.names().last().toStdString() + " and --" +
                     off.names().last().toStdString() + " contradict each other";
    } else if (parser.isSet(on) || parser.isSet(off)) {
      into = parser.isSet(on);
    }
  };
  pick(subdirs, no_subdirs, r.subdirectories);
  pick(only_mp3, all_files, r.only_mp3);
  pick(folders, files, r.folder_mode);
  pick(header, no_header, r.header);
  pick(totals, no_totals, r.totals);

  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) parsed.error = "give at most one FOLDER";
  // Paths back to the bytes the command line gave.
  auto path = [](const QString& text) { return QFile::encodeName(text).toStdString(); };
  if (positional.size() == 1) r.folder = path(positional.front());
  if (parser.isSet(output)) r.output = path(parser.value(output));
  if (parser.isSet(settings)) r.settings_file = path(parser.value(settings));
  if (parser.isSet(columns)) r.columns = parser.value(columns).toStdString();
  if (parser.isSet(separator)) r.separator = parser.value(separator).toStdString();
  if (parser.isSet(sort)) {
    const auto clicks = read_sort_clicks(parser.value(sort));
    if (!clicks) {
      parsed.error = "--sort takes column indexes from 0 to 14, separated by commas";
    } else {
      r.sort_clicks = *clicks;
    }
  }
  if (parser.isSet(jobs)) {
    bool ok = false;
    const int n = parser.value(jobs).toInt(&ok);
    if (!ok || n < 1 || n > kMaxJobs) {
      parsed.error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs);
    } else {
      r.jobs = n;
    }
  }
  return parsed;
}

}  // namespace kav
