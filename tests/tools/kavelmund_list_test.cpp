/*
 * Tests the kavelmund-list program by running it as a child process over a small tree of generated
 * MP3 files, then checking its exit status, standard output, standard error and the files it
 * writes. One fixture builds the tree once for the whole suite. The table-driven tests rebuild the
 * same list through the window's search, header-click sorting and export code, and require the
 * program's bytes to match. The other tests cover usage errors, stop signals, empty and unreadable
 * roots, job counts, when the Qt library gets loaded, --check and --duplicates. Tests run in turn
 * and can add files under the shared base folder that later tests also see.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QProcess>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "catalogue/search.h"
#include "export/export.h"
#include "list_actions/sort.h"
#include "tests/support/mpeg_writer.h"
#include "tests/support/permission_guard.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tool_run.h"

namespace kav {
namespace {

namespace fs = std::filesystem;
using test::StreamShape;

// Binary mode writes "\r\n" and bare "\r" in settings text exactly as given; an existing file is
// truncated, and a failed write is not reported.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

using test::ToolRun;

// Each argument left empty is passed on empty to test::ToolCall; cwd is where the program runs, so
// a Kavelmund.ini there becomes its default settings.
ToolRun run_tool(const std::vector<std::string>& args, const fs::path& cwd,
                 const std::string& stdout_file = {}, const std::vector<std::string>& environment = {},
                 const std::function<bool()>& prepare = {}) {
  test::ToolCall call;
  call.program = KAVELMUND_LIST;
  call.args = args;
  call.cwd = cwd.string();
  call.stdout_file = stdout_file;
  call.environment = environment;
  call.prepare = prepare;
  return test::run_tool(call);
}

// Whether text holds line as one whole line of its own.
bool has_line(const std::string& text, const std::string& line) {
  // The leading "\n" lets the first line match like any other, and the trailing one demands a line
  // end: for text "a\nb\n", both "a" and "b" are found, while in "ab\n" the line "b" is not.
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// What standard error says for a wrong command line.
std::string usage_error(const std::string& text) {
  // The whole standard error for a usage error: the message line, then the hint line.
  return "kavelmund-list: " + text + "\nTry 'kavelmund-list --help'.\n";
}

// A small tree: files of different lengths, rates and tags, a file that is
// not MP3, and names whose order depends on case.
class KavelmundList : public testing::Test {
 protected:
  // Built once for every test of this fixture and of SameAsWindow. b.mp3 carries an ID3v2 tag that
  // the playlist test reads as "Artist - Zeta". sub/c.mp3 is the longest file and ends in an ID3v1
  // tag. A.mp3 and sub/deeper/d.MP3 share one shape.
  static void SetUpTestSuite() {
    tree_ = std::make_unique<test::TempTree>();
    base_ = tree_->root();
    root_ = base_ / "music";
    fs::create_directories(root_ / "sub" / "deeper");
    fs::create_directories(base_ / "cwd");
    StreamShape mono;
    mono.version = 2;
    mono.kbps = 64;
    mono.sample_rate = 22050;
    mono.mode = 3;
    mono.frames = 400;
    StreamShape joint;
    // Only frames is changed here, so every other field keeps StreamShape's defaults; the same
    // shape then serves b.mp3 and notes.txt.
    joint.frames = 250;
    test::write_file((root_ / "b.mp3").string(),
                     test::join({test::id3v2_tag({"Zeta", "Artist", "Album", "1999", "", "Rock"}),
                                 test::make_stream(joint)}));
    test::write_file((root_ / "A.mp3").string(), test::make_stream(mono));
    // A valid stream under a .txt name, so only a run that asks for all files can list it.
    test::write_file((root_ / "notes.txt").string(), test::make_stream(joint));
    // Raised after b.mp3 and notes.txt are written, so c.mp3 alone gets 1200 frames.
    joint.frames = 1200;
    test::write_file((root_ / "sub" / "c.mp3").string(),
                     test::join({test::make_stream(joint),
                                 test::id3v1_tag({"Gamma", "Other", "", "2001", "", ""}, 17)}));
    // The upper-case extension is still listed, as the expected output of
    // OptionsOverTheSettingsFile shows with d.MP3.
    test::write_file((root_ / "sub" / "deeper" / "d.MP3").string(), test::make_stream(mono));
  }
  // The paths in base_ and root_ are left as they are, but no test runs after this.
  static void TearDownTestSuite() { tree_.reset(); }

  // Static so the tree outlives each test object: every test reads root_, and several add folders
  // or files under base_.
  static std::unique_ptr<test::TempTree> tree_;
  static fs::path base_, root_;
};
std::unique_ptr<test::TempTree> KavelmundList::tree_;
fs::path KavelmundList::base_;
fs::path KavelmundList::root_;

// What the window shows and saves for the same search, through the same
// code the window calls.
std::string window_list(const ScanRequest& scan, const DisplayOptions& display,
                        const ListOptions& options, const std::vector<Column>& clicks,
                        const fs::path& target) {
  Catalogue catalogue(kDefaultWidths, display);
  EXPECT_TRUE(run_search(catalogue, scan, real_analyzer()).ok);
  SortState sort;
  // A fresh SortState for each list. The clicks are replayed in order. The table pairs {Duration,
  // Duration} with "--sort -3" and {Bytes, Title} with "--sort 2,8".
  for (Column c : clicks) on_header_click(catalogue, sort, c);
  EXPECT_TRUE(export_list(catalogue, options, target.string()).saved);
  return test::read_file(target);
}

// One case of the comparison: the program's settings file and command line on one side, and on the
// other what the window is given for the same search.
struct Scenario {
  const char* name;
  std::string settings;  // Kavelmund.ini in the working folder ("" none)
  std::vector<std::string> args;
  ScanRequest scan;  // folder "" stands for the tree's root
  DisplayOptions display;
  ListOptions list;
  std::vector<Column> clicks;  // as the window's header would be clicked
};

// "ROOT" in settings and arguments becomes the tree's root when the test runs. Settings lines may
// end in "\r\n" or a bare "\r". With two Columns keys, the window is given the first, "1,2,0,3".
// In FlagsOverrideSettings the flags win over Header=1 and SubDirectories=0, Totals=1 stays, and
// FormatDuration=2 matches DurationFormat::Colons. "Columns=x" is handed to the window as "x".
const Scenario kScenarios[] = {
    {"Defaults", "", {"ROOT"}, {"", true, true, false}, {},
     {"1,2,3,5,6,8,9,10,11,15", ";", false, false}, {}},
    {"SettingsFileOfTheWorkingFolder",
     "Columns=1,2,0,3\r\nColumns=8\r\nSeparator=\t\r\nHeader=1\r\nTotals=1\r\n"
     "OnlyDirectories=1\r\nFormatBytes=1\r\nStartingFolder=ROOT\r\n",
     {},
     {"", true, true, true},
     {.bytes = BytesFormat::Plain},
     {"1,2,0,3", "\t", true, true},
     {}},
    {"FlagsOverrideSettings", "Header=1\rTotals=1\rSubDirectories=0\rFormatDuration=2",
     {"ROOT", "--subdirs", "--all-files", "--no-header", "--columns", "15,1,3,8", "--separator",
      "", "--sort", "-3"},
     {"", true, false, false},
     {.duration = DurationFormat::Colons},
     {"15,1,3,8", "", false, true},
     {Column::Duration, Column::Duration}},
    {"FolderModeSortedWithHeaderAndTotals", "",
     {"--folders", "--header", "--totals", "--columns", "1,8,14,2,3,0", "--sort", "2,8", "ROOT"},
     {"", true, true, true}, {}, {"1,8,14,2,3,0", ";", true, true}, {Column::Bytes, Column::Title}},
    {"Csv", "Header=1\r\nFormatDuration=2",
     {"ROOT", "--format", "csv", "--bom", "--columns", "1,2,3,8,9,0,7", "--totals"},
     {"", true, true, false}, {.duration = DurationFormat::Colons},
     {"1,2,3,8,9,0,7", ";", true, true, ListFormat::Csv, true}, {}},
    {"JsonLinesOfFolders", "",
     {"ROOT", "--folders", "--format", "jsonl", "--columns", "1,8,14,2,3,5,7,9"},
     {"", true, true, true}, {},
     {"1,8,14,2,3,5,7,9", ";", false, false, ListFormat::JsonLines}, {}},
    {"Playlist", "Columns=x",
     {"ROOT", "--format", "m3u8", "--sort", "-3"},
     {"", true, true, false}, {},
     {"x", ";", false, false, ListFormat::M3u8}, {Column::Duration, Column::Duration}},
};

// Lets gtest print a failing scenario by its name instead of its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Derives from KavelmundList to share the tree built once in SetUpTestSuite.
class SameAsWindow : public KavelmundList, public testing::WithParamInterface<Scenario> {};

// The window's list is computed first. The program then runs twice, writing to standard output and
// then to a file with -o, and both runs must give exactly those bytes.
TEST_P(SameAsWindow, ListIsByteForByteTheWindowsExport) {
  const Scenario& s = GetParam();
  const fs::path cwd = base_ / "cwd";
  // Replaces every "ROOT", searching from the start again after each replacement.
  auto with_root = [&](std::string text) {
    for (size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root_.string());
    return text;
  };
  // The working folder is shared by all scenarios, so one scenario's settings file would otherwise
  // be read by the next scenario, which is meant to run without one.
  fs::remove(cwd / "Kavelmund.ini");
  if (!s.settings.empty()) write_text(cwd / "Kavelmund.ini", with_root(s.settings));
  std::vector<std::string> args;
  for (const auto& a : s.args) args.push_back(with_root(a));

  // Scenarios leave the folder empty because the tree's path is only known at run time.
  ScanRequest scan = s.scan;
  scan.folder = root_.string();
  const std::string expected =
      window_list(scan, s.display, s.list, s.clicks, base_ / "window-list.txt");
  // Without a list to compare, an empty output from the program would count as a match.
  ASSERT_FALSE(expected.empty());

  const ToolRun to_stdout = run_tool(args, cwd);
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, expected);
  // The summary line goes to standard error, so it never mixes into the list.
  EXPECT_NE(to_stdout.err.find("Mp3 files"), std::string::npos) << to_stdout.err;

  // -o goes after all other arguments. The run must then print nothing to standard output and
  // write the same bytes to the file.
  args.insert(args.end(), {"-o", (base_ / "tool-list.txt").string()});
  const ToolRun to_file = run_tool(args, cwd);
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(test::read_file(base_ / "tool-list.txt"), expected);

  // Read, never written; and not created where it was absent.
  EXPECT_EQ(fs::exists(cwd / "Kavelmund.ini"), !s.settings.empty());
}

// Names each instance after its scenario, for example
// Table/SameAsWindow.ListIsByteForByteTheWindowsExport/Csv; these names hold only letters, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Table, SameAsWindow, testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// --settings takes the place of the working folder's file. Columns=1 gives file names only,
// SubDirectories=0 keeps out sub/, and Header=1 adds the "File Name" line, with every line ending
// in "\r\n".
TEST_F(KavelmundList, SettingsFileNamedOnTheCommandLine) {
  write_text(base_ / "other.ini", "Columns=1\rSubDirectories=0\rHeader=1");
  const ToolRun r = run_tool({"--settings", (base_ / "other.ini").string(), root_.string()}, base_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "File Name\r\nA.mp3\r\nb.mp3\r\n");
}

TEST_F(KavelmundList, UsageErrorsAndFailuresHaveTheirStatus) {
  const std::string root = root_.string();
  // Shared by four cases: 18 and -18 are past the range, 0 is inside it but refused, and "1,x" is
  // not a number.
  const std::string sort = usage_error(
      "--sort takes column numbers from 1 to 17, or -17 to -1, separated by commas");
  const std::string unsaved = (base_ / "no-folder" / "list.txt").string();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string told;  // standard error, whole
  } cases[] = {
      {{"--bogus"}, 2, usage_error("Unknown option 'bogus'.")},
      {{root, root}, 2, usage_error("give at most one FOLDER")},
      {{"--sort", "18", root}, 2, sort},
      {{"--sort", "0", root}, 2, sort},
      {{"--sort", "-18", root}, 2, sort},
      {{"--sort", "1,x", root}, 2, sort},
      {{"--header", "--no-header", root}, 2,
       usage_error("--header and --no-header contradict each other")},
      {{"--columns", "18,x", root}, 2, "kavelmund-list: the column list \"18,x\" names no column\n"},
      {{"--settings", (base_ / "missing.ini").string(), root}, 2,
       "kavelmund-list: cannot read the settings: " + (base_ / "missing.ini").string() +
           ": No such file or directory\n"},
      {{"--settings", base_.string(), root}, 2,
       "kavelmund-list: cannot read the settings: " + base_.string() + ": not a regular file\n"},
      {{"--format", "xml", root}, 2, usage_error("--format takes text, csv, m3u8 or jsonl")},
      {{"--bom", root}, 2, usage_error("--bom and --csv-raw go with --format csv")},
      {{"--format", "csv", "--relative", root}, 2, usage_error("--relative goes with --format m3u8")},
      {{"--format", "m3u8", "--folders", root}, 2,
       "kavelmund-list: an M3U8 playlist lists files: --format m3u8 cannot be used in folder mode "
       "(--folders, or OnlyDirectories=1 in the settings; --files overrides it)\n"},
  };
  // Each bad command line must give status 2, exactly the expected standard error, and nothing on
  // standard output.
  for (const auto& c : cases) {
    const ToolRun r = run_tool(c.args, base_);
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.told);
    EXPECT_EQ(r.out, "");
  }
  // After the search's own line.
  const ToolRun r = run_tool({root, "-o", unsaved, "--no-cache"}, base_);
  // The search runs and says its own line first, so the save error only needs to be one whole line
  // of standard error.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(has_line(r.err, "kavelmund-list: List not saved: " + unsaved + ": No such file or directory"))
      << r.err;
  EXPECT_EQ(r.out, "");
  // The program does not create a missing parent folder for -o.
  EXPECT_FALSE(fs::exists(base_ / "no-folder"));
}

// The playlist lives in root/sub, so every path is relative to that folder: files from the root
// get "../" and the file in deeper/ gets "deeper/".
TEST_F(KavelmundList, RelativePlaylistStartsFromItsFolder) {
  const fs::path playlist = root_ / "sub" / "all.m3u8";
  const ToolRun r = run_tool({root_.string(), "--format", "m3u8", "--relative", "-o",
                              playlist.string()}, base_);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string text = test::read_file(playlist);
  // Removed before the checks run, so later tests in the suite see the tree as it was built.
  fs::remove(playlist);
  // Each name is framed by newlines, so "c.mp3" must start a line and cannot be matched inside a
  // longer path.
  for (const char* line : {"\n../A.mp3\n", "\n../b.mp3\n", "\nc.mp3\n", "\ndeeper/d.MP3\n",
                           "#EXTINF:6,Artist - Zeta\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

// Every write to /dev/full fails, so a program that ignored failed output writes would end with 0
// here.
TEST_F(KavelmundList, FullStandardOutputIsAFailure) {
  const ToolRun r = run_tool({root_.string()}, base_, "/dev/full");
  EXPECT_EQ(r.status, 1) << r.err;
}

// The program must end with status 1 and the exact message, and must not create the -o target.
TEST_F(KavelmundList, AnalyzerThatCannotStartIsAFailure) {
  const fs::path target = base_ / "refused.txt";
  const ToolRun r = run_tool({root_.string(), "-o", target.string(), "--no-cache"}, base_, {},
                             {std::string("LD_PRELOAD=") + REFUSING_ANALYZER,
                              "ASAN_OPTIONS=verify_asan_link_order=0"});  // for the sanitizer build
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "kavelmund-list: Error 5 calling xAnalyzer\n");
  EXPECT_FALSE(fs::exists(target));
}

// The signal mask a process catches, from its status in /proc.
uint64_t caught_signals(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

// SIGINT and SIGTERM stop the search: no list, the earlier one kept, and
// the status a shell gives a command that the signal ended. The analyzer
// holds the first file until the signal has been handled on its thread, so
// the search is certainly under way and the handler certainly installed; a
// stop that did not stop the search would offer the other three files.
TEST_F(KavelmundList, StopSignalsEndTheSearchAndWriteNoList) {
  // The expected statuses are 128 plus the signal number: 128 + 2 = 130 and 128 + 15 = 143.
  for (const auto& [signal, status, told] :
       {std::tuple{SIGINT, 130, "interrupted: no list written"},
        std::tuple{SIGTERM, 143, "terminated: no list written"}}) {
    SCOPED_TRACE(signal);
    // A separate gate folder for each signal, so the second pass starts with a fresh FIFO and an
    // empty "offered" file; mkfifo would fail if "held" already existed.
    const fs::path gate = base_ / ("gate-" + std::to_string(signal));
    fs::create_directories(gate);
    ASSERT_EQ(mkfifo((gate / "held").c_str(), 0600), 0);
    // Opened before the child starts, and without blocking, which succeeds with no writer yet. The
    // analyzer's blocking open for writing then finds a reader instead of waiting forever.
    const int held = open((gate / "held").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const fs::path target = base_ / "stopped.txt";
    // Gives the test a way to see that the list was not replaced.
    write_text(target, "earlier");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", HELD_ANALYZER);
    env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");  // for the sanitizer build
    env.insert("KAV_GATE", QString::fromStdString(gate.string()));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(base_.string()));
    // With --jobs 1, files are offered one at a time, so while the first is held no other file can
    // have been offered.
    p.start(KAVELMUND_LIST, {QString::fromStdString(root_.string()), "-o",
                             QString::fromStdString(target.string()), "--jobs", "1", "--no-cache"});
    ASSERT_TRUE(p.waitForStarted());
    pollfd ready{held, POLLIN, 0};
    // Returns 1 once the held thread has written its id, which only happens after the first file
    // has been offered.
    ASSERT_EQ(poll(&ready, 1, 60000), 1) << "the analyzer was never reached";
    char tid[32] = {};
    // At most 31 bytes are read into a zeroed buffer, so atoi always sees a terminated string.
    ASSERT_GT(read(held, tid, sizeof tid - 1), 0);
    close(held);
    // Without the handler installed, the signal's default action would kill the process, and the
    // normal exit with 130 or 143 could not be checked.
    ASSERT_TRUE(caught_signals(p.processId()) & (uint64_t{1} << (signal - 1)));
    // tgkill aims at the held thread itself, using the process id as the thread group, so its
    // sigsuspend returns only after the handler has run there.
    ASSERT_EQ(syscall(SYS_tgkill, static_cast<pid_t>(p.processId()), std::atoi(tid), signal), 0);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), status);
    EXPECT_EQ(p.readAllStandardError().toStdString(), std::string("kavelmund-list: ") + told + "\n");
    EXPECT_EQ(test::read_file(target), "earlier");
    EXPECT_EQ(test::read_file(gate / "offered"), "A.mp3\n");  // b, c and d never offered
  }
}

// A stale list never survives: a fine root with nothing found writes the
// empty list; a root that cannot be walked is told and writes nothing.
TEST_F(KavelmundList, EmptySearchWritesTheEmptyListABadRootWritesNothing) {
  // The folders are created in the shared base; "locked" loses all permissions so it cannot be
  // read.
  fs::create_directories(base_ / "empty");
  fs::create_directories(base_ / "locked");
  write_text(base_ / "a-file", "x");
  fs::permissions(base_ / "locked", fs::perms::none);
  // The empty root gives the header and a zero totals line, with an empty name column in it; each
  // root that cannot be walked gives status 1 and leaves the target holding "earlier".
  const struct {
    std::string folder;
    int status;
    std::string told;  // standard error, whole
    std::string list;  // "": the earlier list stays
  } cases[] = {
      {"empty", 0, "0 Mp3 files detected. Total: 0 bytes (0,00 Mb)  Duration: 0m00s",
       "File Name;Bytes;Duration\r\n;0;0m00s\r\n"},
      {"nowhere", 1, "Folder not found: " + (base_ / "nowhere").string(), ""},
      {"a-file", 1, "Not a folder: " + (base_ / "a-file").string(), ""},
      {"locked", 1, "Folder cannot be read: " + (base_ / "locked").string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path target = base_ / "earlier.txt";
    write_text(target, "earlier");
    // Root reads any folder: the program runs without that override.
    const ToolRun r = run_tool({(base_ / c.folder).string(), "-o", target.string(), "--columns",
                                "1,2,3", "--header", "--totals", "--no-cache"},
                               base_, {}, {}, test::drop_permission_override_for_good);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, "kavelmund-list: " + c.told + "\n");
    // An empty expected list means the earlier content must still be there.
    EXPECT_EQ(test::read_file(target), c.list.empty() ? "earlier" : c.list);
  }
  // Gives the owner back access so the TempTree can remove the folder; the checks above only
  // EXPECT, so this line is always reached.
  fs::permissions(base_ / "locked", fs::perms::owner_all);
}

// The list is the same whatever the number of files analysed at once.
TEST_F(KavelmundList, SameListForAnyNumberOfJobs) {
  // Within each mode, every job count must give the same bytes as the first run, which uses one
  // job.
  const std::vector<std::string> base = {root_.string(), "--columns", "1,2,3,4,5,6,7,8,14",
                                         "--header", "--totals"};
  std::map<std::string, std::string> one_job;  // by mode
  for (const char* jobs : {"1", "3", "16"}) {
    for (const char* mode : {"--files", "--folders"}) {
      std::vector<std::string> args = base;
      args.insert(args.end(), {"--jobs", jobs, mode});
      const ToolRun r = run_tool(args, base_);
      ASSERT_EQ(r.status, 0) << r.err;
      // The first job count fills the entry for each mode, and each later run is compared with it.
      if (!one_job.count(mode)) one_job[mode] = r.out;
      EXPECT_EQ(r.out, one_job[mode]) << jobs << mode;
    }
  }
  // Makes sure the compared list reaches into subfolders and is not trivially equal.
  EXPECT_NE(one_job["--files"].find("c.mp3"), std::string::npos);
  // 16 is accepted above, while 0, a non-number and 65 are usage errors.
  for (const char* bad : {"0", "x", "65"}) {
    const ToolRun r = run_tool({root_.string(), "--jobs", bad}, base_);
    EXPECT_EQ(r.status, 2) << bad;
  }
}

// Options that undo a setting, "-o -" and --version, with the settings of
// the working folder asking for the opposite.
TEST_F(KavelmundList, OptionsOverTheSettingsFile) {
  // The working folder's settings turn on subfolders and totals. With only column 1, the totals
  // line is empty, which is the trailing "\r\n".
  const fs::path cwd = base_ / "options-cwd";
  fs::create_directories(cwd);
  write_text(cwd / "Kavelmund.ini", "Columns=1\rSubDirectories=1\rTotals=1\rSeparator=;");
  const std::string root = root_.string();
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{root}, "A.mp3\r\nb.mp3\r\nc.mp3\r\nd.MP3\r\n\r\n"},
      {{root, "-o", "-"}, "A.mp3\r\nb.mp3\r\nc.mp3\r\nd.MP3\r\n\r\n"},
      {{root, "--no-subdirs"}, "A.mp3\r\nb.mp3\r\n\r\n"},
      {{root, "--no-totals"}, "A.mp3\r\nb.mp3\r\nc.mp3\r\nd.MP3\r\n"},
      {{root, "--no-subdirs", "--no-totals", "--output", "-"}, "A.mp3\r\nb.mp3\r\n"},
      {{"--version"}, "kavelmund-list " KAV_PROJECT_VERSION "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolRun r = run_tool(c.args, cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // "-o -" and "--output -" mean standard output and must not create a file named "-".
  EXPECT_FALSE(fs::exists(cwd / "-"));
}

// Qt Core takes longer to load than the rest of a short run: only a step
// that needs it (a sort, same songs, a volume label shown) loads it, with
// libkavelmund-qt.so. The dynamic loader says what it loads.
TEST_F(KavelmundList, QtIsLoadedOnlyForAStepThatNeedsIt) {
  // LD_DEBUG=files makes the glibc dynamic loader report each library it loads on standard error,
  // so the expected library names show whether Qt was loaded.
  fs::create_directories(base_ / "nothing");
  const std::string root = root_.string(), empty = (base_ / "nothing").string();
  const struct {
    std::vector<std::string> args;
    bool loads;
  } cases[] = {
      {{"--version"}, false},
      {{"--help"}, false},
      {{"--bogus"}, false},
      {{empty, "--no-cache"}, false},
      {{empty, "--no-cache", "--sort", "3"}, false},  // no rows to sort
      {{root, "--no-cache", "--columns", "1,2,3,8"}, false},
      {{root, "--no-cache", "--columns", "1,2", "--duplicates", "audio"}, false},
      {{root, "--no-cache", "--columns", "1,2,3", "--sort", "3"}, true},
      {{root, "--no-cache", "--columns", "1,2", "--duplicates", "song"}, true},
      {{root, "--no-cache", "--columns", "1,15"}, true},             // the label in each row
      {{empty, "--no-cache", "--columns", "1,15", "--totals"}, true},  // and in the totals line
  };
  // The cases cover runs that load Qt and runs that must not: a sort over no rows does not load
  // it, "--duplicates audio" does not, "song" does, and column 15 loads it for the rows and also
  // for a totals line over an empty folder.
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    const ToolRun r = run_tool(c.args, base_, {}, {"LD_DEBUG=files"});
    EXPECT_GE(r.status, 0) << r.err;  // ended by itself
    EXPECT_EQ(r.err.find("libQt6Core.so") != std::string::npos, c.loads) << r.err;
    EXPECT_EQ(r.err.find("libkavelmund-qt.so") != std::string::npos, c.loads);
  }
}

// A library that cannot be loaded, found before the real one: a step that
// needs it ends the run with the loader's reason, before anything is
// written; a run that needs none is not troubled.
TEST_F(KavelmundList, WithoutItsQtLibraryAStepThatNeedsItFails) {
  // "broken" holds an empty file, which the loader rejects as too short. "foreign" holds a
  // loadable shared object that lacks the expected symbol. LD_LIBRARY_PATH puts each folder ahead
  // of the real library.
  const fs::path broken = base_ / "broken-library", foreign = base_ / "foreign-library";
  fs::create_directories(broken);
  fs::create_directories(foreign);
  write_text(broken / "libkavelmund-qt.so", "");
  fs::copy_file(REFUSING_ANALYZER, foreign / "libkavelmund-qt.so", fs::copy_options::overwrite_existing);
  fs::create_directories(base_ / "nothing");
  const std::string root = root_.string(), empty = (base_ / "nothing").string();
  const fs::path target = base_ / "never.txt";
  const std::string told = "kavelmund-list: cannot load what sorting, same songs and volume labels need: ";
  const std::string too_short = (broken / "libkavelmund-qt.so").string() + ": file too short";
  const struct {
    fs::path library;
    std::vector<std::string> args;
    std::string reason;  // "": the run needs no library
  } cases[] = {
      {broken, {root, "--columns", "1,3", "--sort", "3"}, too_short},
      {broken, {root, "--columns", "1,8", "--duplicates", "song"}, too_short},
      {broken, {root, "--columns", "1,15"}, too_short},
      {broken, {empty, "--columns", "15", "--totals"}, too_short},
      {foreign, {root, "--columns", "1,3", "--sort", "3"},
       "libkavelmund-qt.so is not this version's: it lacks kav_qt_functions_2"},
      {broken, {root, "--columns", "1,2"}, ""},
  };
  // The one run that needs no library writes the target and removes it, so the failing cases can
  // require that it is absent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--no-cache", "-o", target.string()});
    const ToolRun r = run_tool(args, base_, {}, {"LD_LIBRARY_PATH=" + c.library.string()});
    if (c.reason.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(fs::exists(target));
      fs::remove(target);
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.err.ends_with(told + c.reason + "\n")) << r.err;
    // The failure must come before any duplicate groups are reported.
    EXPECT_EQ(r.err.find("groups of duplicates"), std::string::npos) << "nothing said of groups never found";
    EXPECT_FALSE(fs::exists(target));
  }
}

// Each option name, plus the words "SIGINT" and "Exit status", must appear in --help; --help-all
// must print exactly the same text.
TEST_F(KavelmundList, HelpSaysEveryOption) {
  const ToolRun r = run_tool({"--help"}, base_);
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--settings", "--subdirs", "--no-subdirs", "--only-mp3", "--all-files",
                             "--folders", "--columns", "--separator", "--header", "--totals",
                             "--sort", "--output", "--jobs", "--format", "--bom", "--csv-raw",
                             "--relative", "SIGINT", "Exit status"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  const ToolRun all = run_tool({"--help-all"}, base_);
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out, r.out);
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// --check: the Check column joins the list, scripts read the status and the
// problems, --problems-only keeps the files with any, and a damaged file is
// exit status 3; a later run without --check shows what the cache kept.
TEST(KavelmundListCheck, ChecksShowInEachFormatAndDamageIsStatusThree) {
  // a.mp3 is whole and b.mp3 loses its last 100 bytes, so the check reports b.mp3 as truncated and
  // damaged.
  test::TempTree tree;
  const fs::path music = tree.path("music");
  fs::create_directories(music);
  const test::Bytes whole = test::make_stream(StreamShape{});
  test::write_file((music / "a.mp3").string(), whole);
  test::write_file((music / "b.mp3").string(), test::Bytes(whole.begin(), whole.end() - 100));
  const std::string cache = tree.path("cache.sqlite");
  // Later runs add a second --columns, and the output has the Check column, so the later value
  // wins.
  const std::vector<std::string> base = {music.string(), "--cache", cache, "--columns", "1"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return run_tool(args, tree.root());
  };

  const ToolRun text = with({"--check"});
  EXPECT_EQ(text.status, 3) << text.err;
  // Only the first line is compared: "a.mp3" followed by the "\r" of its "\r\n" ending.
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "a.mp3\r");  // --columns holds: no Check column
  const ToolRun jsonl = with({"--check", "--columns", "1,16", "--format", "jsonl"});
  EXPECT_EQ(jsonl.status, 3);
  EXPECT_TRUE(has_line(jsonl.out, R"({"file_name":"a.mp3","check":"sound","problems":[]})")) << jsonl.out;
  EXPECT_NE(jsonl.out.find(R"({"file_name":"b.mp3","check":"damaged","problems":[{"kind":"truncated","offset":)"),
            std::string::npos) << jsonl.out;
  const ToolRun csv = with({"--check", "--problems-only", "--columns", "1,16", "--format", "csv", "--header"});
  EXPECT_EQ(csv.status, 3);
  EXPECT_TRUE(csv.out.starts_with("File Name,Check,Problems\r\nb.mp3,damaged,truncated@")) << csv.out;
  // Two line ends mean the header plus b.mp3 alone: --problems-only dropped a.mp3.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 2) << csv.out;

  // Without --check: no status 3, and the Check column shows only what the
  // cache kept of files unchanged for long enough to be believed.
  const ToolRun unchecked = run_tool({music.string(), "--no-cache", "--problems-only"}, tree.root());
  // Without --check the damaged file does not give status 3, and --problems-only finds no file to
  // list.
  EXPECT_EQ(unchecked.status, 0) << unchecked.err;
  EXPECT_EQ(unchecked.out, "");
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

// --duplicates lists only the groups, the group in column 17; a wrong way
// or tolerance is a usage error.
TEST(KavelmundListDuplicates, OnlyTheGroupsAreListed) {
  // a.mp3 and b.mp3 share one audio stream, and a.mp3 and c.mp3 share the tags "T" and "A" over
  // streams of different bit rates.
  test::TempTree tree;
  const fs::path music = tree.path("music");
  fs::create_directories(music);
  const test::Bytes audio = test::make_stream(StreamShape{});
  StreamShape other;
  other.kbps = 192;
  test::write_file((music / "a.mp3").string(), test::join({test::id3v2_tag({"T", "A", "", "", "", ""}), audio}));
  test::write_file((music / "b.mp3").string(), audio);
  test::write_file((music / "c.mp3").string(),
                   test::join({test::id3v2_tag({"T", "A", "", "", "", ""}), test::make_stream(other)}));
  // Puts the folder and --no-cache in front of each call's own arguments.
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {music.string(), "--no-cache"});
    return run_tool(args, tree.root());
  };
  const ToolRun audio_run = run({"--duplicates", "audio", "--columns", "1,17"});
  EXPECT_EQ(audio_run.status, 0) << audio_run.err;
  // "1 (2)" reads as group 1, which has two members, a.mp3 and b.mp3; c.mp3 has different audio
  // and is left out.
  EXPECT_EQ(audio_run.out, "a.mp3;1 (2)\r\nb.mp3;1 (2)\r\n");
  // Grouped by song, a.mp3 and c.mp3 match through their tags, and c.mp3 at 192 kbps comes first.
  const ToolRun song = run({"--duplicates", "song", "--columns", "1,17", "--format", "jsonl"});
  EXPECT_EQ(song.out, "{\"file_name\":\"c.mp3\",\"group\":1}\n{\"file_name\":\"a.mp3\",\"group\":1}\n")
      << "the higher bit rate first";
  // An unknown way to find duplicates and a negative tolerance are both usage errors, with status
  // 2.
  EXPECT_EQ(run({"--duplicates", "tags"}).status, 2);
  EXPECT_EQ(run({"--duplicates", "song", "--duplicate-seconds", "-1"}).status, 2);
}

}  // namespace
}  // namespace kav
