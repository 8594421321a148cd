// kavelmund-list with names that are bytes, not text: a folder, a list file,
// a settings file and a separator that are not valid UTF-8, given on the
// command line as they are, and file names holding line breaks and escape
// sequences, which must not break a line of the list or reach the terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/mpeg_writer.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tool_run.h"

namespace kav {
namespace {

namespace fs = std::filesystem;

using test::ToolRun;

ToolRun run_bytes(const std::vector<std::string>& args, const std::string& cwd) {
  test::ToolCall call;
  call.program = KAVELMUND_LIST;
  call.args = args;
  // The tool reads Kavelmund.ini of its working folder.
  call.cwd = cwd;
  return test::run_tool(call);
}

// File names in the order the search lists them (case ignored, then bytes).
const char* const kNames[] = {
    "-dash.mp3",           // no option to anyone
    "cr\r\nlf.mp3",        // would forge a row
    "esc\x1b[31mred.mp3",  // would colour a terminal
    "latin\xe9ok.mp3",     // Latin-1
    "\xff.mp3",            // never valid UTF-8
};
// The same names as the list writes them.
const char* const kWritten[] = {"-dash.mp3", "cr  lf.mp3", "esc [31mred.mp3", "latin\xe9ok.mp3",
                                "\xff.mp3"};

class ListNames : public testing::Test {
 protected:
  void SetUp() override {
    base_ = tree_.root();
    folder_ = base_ + "/caf\xe9";
    fs::create_directories(folder_);
    test::StreamShape stream;
    stream.frames = 200;
    for (const char* name : kNames) ASSERT_TRUE(test::write_file(folder_ + "/" + name, test::make_stream(stream)));
  }

  // Every file's name and folder, one line each, as written.
  std::string expected_list(const std::string& separator) const {
    std::string list;
    for (const char* name : kWritten) list += std::string(name) + separator + folder_ + "\r\n";
    return list;
  }

  test::TempTree tree_;
  std::string base_, folder_;
};

TEST_F(ListNames, PathsAndSeparatorAreTheBytesGiven) {
  const std::string settings = base_ + "/set\xe9.ini";
  std::ofstream(settings, std::ios::binary) << "Columns=1,14\rSeparator=;\r";
  const std::string output = base_ + "/out\xff.txt";
  const ToolRun r = run_bytes(
      {"--settings", settings, "--separator", "\xff|", "-o", output, folder_}, base_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("5 Mp3 files"), std::string::npos) << r.err;
  EXPECT_EQ(test::read_file(output), expected_list("\xff|"));
}

TEST_F(ListNames, ControlCharactersOfNamesNeverReachTheTerminal) {
  std::ofstream(base_ + "/Kavelmund.ini", std::ios::binary) << "Columns=1,14\r";
  const ToolRun r = run_bytes({folder_}, base_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected_list(";"));
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);

  // A path in a message keeps its bytes, its controls written as spaces.
  const ToolRun unsaved = run_bytes({folder_, "-o", base_ + "/gone\x1b[2J\xe9/list"}, base_);
  EXPECT_EQ(unsaved.status, 1);
  const std::string told =
      "kavelmund-list: List not saved: " + base_ + "/gone [2J\xe9/list: No such file or directory\n";
  EXPECT_TRUE(unsaved.err.ends_with(told)) << unsaved.err;
}

TEST_F(ListNames, AFolderNamedLikeAnOptionAfterTheEndOfOptions) {
  fs::rename(folder_, base_ + "/-caf\xe9");
  std::ofstream(base_ + "/Kavelmund.ini", std::ios::binary) << "Columns=1\r";
  const ToolRun r = run_bytes({"--", "-caf\xe9"}, base_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (const char* name : kWritten) expected += std::string(name) + "\r\n";
  EXPECT_EQ(r.out, expected);
}

// A playlist entry must name its own file: a path with a control character
// or bytes that are not UTF-8 is written as a file:// URI, its bytes
// percent-encoded, which players read, and each such entry is said. Here the
// folder's Latin-1 name makes every path one.
TEST_F(ListNames, PlaylistEntriesThatAreNoPlainTextAreFileUris) {
  const char* const encoded[] = {"-dash.mp3", "cr%0D%0Alf.mp3", "esc%1B%5B31mred.mp3", "latin%E9ok.mp3",
                                 "%FF.mp3"};
  char* real = realpath(base_.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string real_base = real;
  free(real);
  for (const bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "-o FILE" : "standard output");
    const std::string output = base_ + "/list.m3u8";
    std::vector<std::string> args{"--format", "m3u8", "--no-cache", folder_};
    if (to_file) args.insert(args.end(), {"-o", output});
    const ToolRun r = run_bytes(args, base_);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string paths;
    std::istringstream lines(to_file ? test::read_file(output) : r.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line.front() != '#') paths += line + "\n";
    std::string expected, told;
    for (size_t i = 0; i < std::size(kNames); ++i) {
      expected += "file://" + real_base + "/caf%E9/" + encoded[i] + "\n";
      told += "kavelmund-list: entry written as a file:// URI (its path is not plain UTF-8 text): " +
              real_base + "/caf\xe9/" + kWritten[i] + "\n";
    }
    EXPECT_EQ(paths, expected);
    EXPECT_TRUE(r.err.ends_with(told)) << r.err;
  }
}

}  // namespace
}  // namespace kav
