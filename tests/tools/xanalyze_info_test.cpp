// xanalyze-info as a process: its header, one line per file with the
// library's figures and tag texts, and its exit status.
#include <gtest/gtest.h>

#include <QProcess>
#include <string>

#include "tests/support/mpeg_writer.h"
#include "tests/support/stream_shapes.h"
#include "tests/support/temp_tree.h"

namespace {

using kav::test::SimpleTag;
using kav::test::StreamShape;

// Holds one run's outcome; status stays -1, with out and err empty, when the program did not end
// normally within the wait, so such a run fails every check on status.
struct InfoRun {
  int status = -1;
  std::string out, err;
};

// Starts the program in cwd with env and waits up to 60000 ms; output is read only after the
// process has finished, and a timeout or crash returns the -1 record.
InfoRun run_info(const QStringList& args, const std::string& cwd,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(cwd));
  p.start(XANALYZE_INFO, args);
  InfoRun r;
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return r;
  r.status = p.exitCode();
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

// Every file line, whatever its status, carries these 17 tab-separated columns, so the expected
// lines below put empty fields and zeros where the library gave nothing.
const char kHeader[] =
    "path\tstatus\tmpeg_version\tlayer\tbitrate\tsample_rate\tchannel_mode\tmono\t"
    "title\tartist\talbum\tyear\tcomment\tgenre\tgenre_text\tvalid\tduration_ms\n";

TEST(XanalyzeInfo, OneLinePerFileWhateverItsStatus) {
  kav::test::TempTree tree;
  StreamShape mono;  // MPEG2 layer 3, 64 kbps, 22 050 Hz, one channel
  mono.version = 2;
  mono.kbps = 64;
  mono.sample_rate = 22050;
  mono.mode = 3;
  mono.frames = 500;  // 500 x 576 samples / 22 050 Hz = 13.061 s
  ASSERT_TRUE(kav::test::write_file(
      tree.path("song.mp3"),
      kav::test::join({kav::test::id3v2_tag(SimpleTag{"Two\tWords", "Band", "LP", "1987", "c", "(9)"}),
                       kav::test::make_stream(mono)})));
  // Tags around no audio at all: the texts still come.
  ASSERT_TRUE(kav::test::write_file(
      tree.path("noise.mp3"),
      kav::test::join({kav::test::id3v2_tag(SimpleTag{"Only Tag", "", "", "", "", ""}),
                       kav::test::Bytes(4000, 0x55)})));
  // A folder named like an audio file gets its own line with status 7 instead of stopping the run.
  tree.folder("folder.mp3");

  // Lines come in argument order: song 0, noise 4 with its title kept, missing 3, folder 7; the
  // tab inside the title comes out as a space, and genre "(9)" as 9 with empty genre_text.
  const InfoRun r = run_info({"song.mp3", "noise.mp3", "missing.mp3", "folder.mp3"}, tree.root());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string(kHeader) +
                       "song.mp3\t0\t2\t3\t64000\t22050\t3\t1\tTwo Words\tBand\tLP\t1987\tc\t9\t\t1\t13061\n"
                       "noise.mp3\t4\t0\t0\t0\t0\t0\t0\tOnly Tag\t\t\t\t\t0\t\t0\t0\n"
                       "missing.mp3\t3\t0\t0\t0\t0\t0\t0\t\t\t\t\t\t0\t\t0\t0\n"
                       "folder.mp3\t7\t0\t0\t0\t0\t0\t0\t\t\t\t\t\t0\t\t0\t0\n");
}

TEST(XanalyzeInfo, ExitStatus) {
  kav::test::TempTree tree;
  // No file at all, like "--" alone, is a usage error: status 2, the usage line on standard error,
  // nothing on standard output.
  const InfoRun none = run_info({}, tree.root());
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "usage: xanalyze-info [--check] [--] FILE...\n");
  EXPECT_EQ(none.out, "");
  const InfoRun only_end = run_info({"--"}, tree.root());
  EXPECT_EQ(only_end.status, 2);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The preloaded refusing analyzer makes every xanalyzer_new fail, so the program stops with
  // status 1 before reading a file and names the library's code in its message.
  env.insert("LD_PRELOAD", REFUSING_ANALYZER);
  env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");  // for the sanitizer build
  const InfoRun refused = run_info({"a.mp3"}, tree.root(), env);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "xanalyze-info: no analyzer instance (error 5)\n");
  EXPECT_EQ(refused.out, "");
}

// The options are read only first; any other argument is a file, even one
// named like an option.
TEST(XanalyzeInfo, HelpVersionAndFilesNamedLikeOptions) {
  kav::test::TempTree tree;
  ASSERT_TRUE(kav::test::write_file(tree.path("--help"), kav::test::Bytes(10, 0x55)));
  // Tails of a line for status 4 and status 3, appended to the file name as it was given.
  const std::string not_mpeg = "\t4\t0\t0\t0\t0\t0\t0\t\t\t\t\t\t0\t\t0\t0\n";
  const std::string missing = "\t3\t0\t0\t0\t0\t0\t0\t\t\t\t\t\t0\t\t0\t0\n";

  const InfoRun help = run_info({"--help"}, tree.root());
  EXPECT_EQ(help.status, 0);
  // rfind at position 0 finds only a match at the start, so this checks that the help text begins
  // with the usage line and a blank line.
  EXPECT_EQ(help.out.rfind("usage: xanalyze-info [--check] [--] FILE...\n\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  --version  the program's version\n"), std::string::npos) << help.out;

  const InfoRun version = run_info({"--version"}, tree.root());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "xanalyze-info " KAV_PROJECT_VERSION "\n");

  const InfoRun as_file = run_info({"--", "--help"}, tree.root());
  EXPECT_EQ(as_file.status, 0);
  EXPECT_EQ(as_file.out, std::string(kHeader) + "--help" + not_mpeg);

  // Once a file has been read, "--version" is a file name too and is reported missing.
  const InfoRun later = run_info({"a.mp3", "--version"}, tree.root());
  EXPECT_EQ(later.out, std::string(kHeader) + "a.mp3" + missing + "--version" + missing);
}

// --check: one line per problem, with where it starts; a file without any
// gets one line, and what cannot be checked says so.
TEST(XanalyzeInfo, CheckListsEachProblem) {
  kav::test::TempTree tree;
  kav::test::StreamShape shape = kav::test::constant_stream(1, 3, 128, 44100, 1, 100);
  // 417 is 144 × 128000 / 44100 rounded down, so the offsets below follow from whole frames.
  shape.padding = kav::test::StreamShape::Padding::never;  // every frame 417 bytes
  const kav::test::Bytes whole = kav::test::make_stream(shape);
  kav::test::Bytes cut = whole;
  // Cutting 17 bytes leaves 400 of the last frame's 417, the detail expected below.
  cut.resize(cut.size() - 17);
  ASSERT_TRUE(kav::test::write_file(tree.path("whole.mp3"), whole));
  ASSERT_TRUE(kav::test::write_file(tree.path("cut.mp3"), cut));
  // The last frame, number 99 counted from 0, starts one frame before the end; its time 2586 ms is
  // 99 × 1152 / 44100 s, rounded down.
  const uint64_t last = whole.size() - 417;
  // "--" ends the options, so the names after it are read only as files.
  const InfoRun r = run_info({"--check", "--", "whole.mp3", "cut.mp3", "missing.mp3"}, tree.root());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "path\tcheck\tkind\toffset\tframe\tms\tbytes\tdetail\n"
            "whole.mp3\tsound\t\t\t\t\t\t\n"
            "cut.mp3\tdamaged\ttruncated\t" + std::to_string(last) + "\t99\t2586\t17\t400 of 417 bytes of the last frame\n"
            "missing.mp3\tunreadable\t\t\t\t\t\t\n");
}

}  // namespace
