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
#include "export/save_file.h"

namespace kav {
namespace {

// More files at once than this only adds threads waiting on the same disk.
constexpr int kMaxJobs = 64;

const char* const kDescription =
    "Catalogues the MP3 files of FOLDER and writes a custom list of them, as the\n"
    "window's \"Save Custom List...\" would (each line ended by CR LF), or the same\n"
    "rows as CSV, an M3U8 playlist or JSON Lines (--format).\n"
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
    "A link FILE is followed and kept; FILE keeps its mode; a FILE you may not write\n"
    "is refused; a device or FIFO is written into. In a folder that refuses new\n"
    "files, a writable FILE is written in place, which is told (not atomic).\n"
    "The search's status line, each file and folder that cannot be read (with the\n"
    "reason) and notes on the settings file go to standard error. On SIGINT,\n"
    "SIGTERM, SIGHUP or SIGQUIT the search, the sort or the writing stops and no\n"
    "list is written; a second signal ends the program at once, removing the\n"
    "unfinished file.\n"
    "\n"
    "Analyses are kept in a cache, shared with the window, so that a search of\n"
    "files unchanged since the last one reads none of them again:\n"
    "$XDG_CACHE_HOME/kavelmund/analyses.sqlite (~/.cache/kavelmund/ without the\n"
    "variable). A file is read again whenever its size, times, inode or device\n"
    "differ, so the list is the same with or without the cache. Cache=0 in the\n"
    "settings or --no-cache turns it off; deleting the file is always safe. A cache\n"
    "that cannot be used is said once on standard error and changes nothing else.\n"
    "\n"
    "Column numbers: 1 File Name (Path in folder mode), 2 Bytes, 3 Duration,\n"
    "4 MPEG Layer, 5 Kbps, 6 Mode, 7 KHz, 8 Title (Files), 9 Artist, 10 Album,\n"
    "11 Year, 12 Comment, 13 Genre, 14 Path (MBytes), 15 Label; 0 is an empty field.\n"
    "--sort takes the same numbers.\n"
    "\n"
    "Formats: text, the custom list (the default). csv: RFC 4180, commas, CR LF,\n"
    "the header with --header, no totals; numbers plain (bytes, seconds, kbit/s,\n"
    "kHz); a text starting with = + - @ gets a ' in front (not with --csv-raw).\n"
    "m3u8: #EXTINF:<seconds>,<Artist> - <Title> and the path of each file; file\n"
    "mode only. jsonl: one JSON object per row, keys file_name, bytes, duration_s,\n"
    "mpeg_layer, kbps, mode, khz, title, artist, album, year, comment, genre, path,\n"
    "label (path, files, mbytes in folder mode); a text that is not UTF-8 gets\n"
    "its bytes in base64 beside it as <key>_b64. The name given to -o never\n"
    "decides the format. For example:\n"
    "  kavelmund-list /media/cdrom --format csv --columns 1,2,3,9,8 --header -o cd.csv\n"
    "  kavelmund-list ~/Music --files --format m3u8 --relative -o ~/Music/all.m3u8\n"
    "  kavelmund-list ~/Music --format jsonl --columns 1,5,14 | jq .kbps\n"
    "\n"
    "Exit status: 0 on success; 1 when FOLDER does not exist, is not a folder or\n"
    "cannot be read, when the analyzer cannot start or when the list cannot be\n"
    "written (no list is written then, and an earlier -o FILE stays as it was);\n"
    "2 on a usage error; 130, 143, 129 or 131 when stopped by SIGINT, SIGTERM,\n"
    "SIGHUP or SIGQUIT. --help and --version exit 1 when their text cannot be\n"
    "written.";

// The options, each declared once; the steps below read them.
struct ListOptions {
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
  QCommandLineOption sort{
      "sort",
      "Sort as clicks on the headers of these columns would, in order, the columns "
      "numbered as in --columns (1 File Name ... 15 Label). N is one click (ascending), "
      "-N two clicks on N (descending). E.g. -3: longest first; 10,9: by artist, and each "
      "artist's rows by album (the last click decides first).",
      "N[,N...]"};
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

  // In the order --help lists them.
  void add_to(QCommandLineParser& parser) const {
    for (const auto* o : {&output, &settings, &subdirs, &no_subdirs, &only_mp3, &all_files,
                          &folders, &files, &columns, &separator, &header, &no_header, &totals,
                          &no_totals, &sort, &jobs, &format, &bom, &csv_raw, &relative,
                          &no_cache, &cache}) {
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
void read_flag_pairs(const QCommandLineParser& parser, const ListOptions& o,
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
void read_texts(const QCommandLineParser& parser, const ListOptions& o, ParsedArguments& parsed) {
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

void read_sort(const QCommandLineParser& parser, const ListOptions& o, ParsedArguments& parsed) {
  if (!parser.isSet(o.sort)) return;
  const auto clicks = read_sort_clicks(parser.value(o.sort));
  if (!clicks) {
    parsed.error = "--sort takes column numbers from 1 to 15, or -15 to -1, separated by commas";
  } else {
    parsed.request.sort_clicks = *clicks;
  }
}

void read_jobs(const QCommandLineParser& parser, const ListOptions& o, ParsedArguments& parsed) {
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
void read_format(const QCommandLineParser& parser, const ListOptions& o, ParsedArguments& parsed) {
  ListRequest& r = parsed.request;
  if (parser.isSet(o.format)) {
    const std::string name = bytes_of(parser.value(o.format));
    const auto known = std::find_if(std::begin(kFormats), std::end(kFormats),
                                    [&](const FormatInfo& info) { return info.name == name; });
    if (known == std::end(kFormats)) {
      parsed.error = "--format takes text, csv, m3u8 or jsonl";
      return;
    }
    r.format = known->format;
  }
  r.bom = parser.isSet(o.bom);
  r.csv_raw = parser.isSet(o.csv_raw);
  r.relative = parser.isSet(o.relative);
  if ((r.bom || r.csv_raw) && r.format != ListFormat::Csv)
    parsed.error = "--bom and --csv-raw go with --format csv";
  if (r.relative && r.format != ListFormat::M3u8) parsed.error = "--relative goes with --format m3u8";
}

void read_cache(const QCommandLineParser& parser, const ListOptions& o, ParsedArguments& parsed) {
  if (parser.isSet(o.no_cache) && parser.isSet(o.cache))
    parsed.error = "--no-cache and --cache contradict each other";
  parsed.request.no_cache = parser.isSet(o.no_cache);
  if (parser.isSet(o.cache)) parsed.request.cache_file = bytes_of(parser.value(o.cache));
}

}  // namespace

ParsedArguments parse_arguments(int argc, char** argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription(kDescription);
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("FOLDER", "The folder to search.", "[FOLDER]");
  const ListOptions options;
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
  return parsed;
}

}  // namespace kav
