// kavelmund-list as a process over the hostile tree: it ends by itself,
// writes every stream it can reach and the right totals, exits 0.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hostile/hostile_tree.h"

namespace kav {
namespace {

// Splits on '\n' and drops one trailing '\r', so CRLF output compares as bare lines; a last line
// without a newline is still kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, '\n');) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct ToolRun {
  bool ended = false;
  int status = -1;
  std::string out, err;
};

// The settings file uses bare CR line ends.
ToolRun run_tool(const test::HostileTree& tree, const QStringList& extra) {
  const std::string settings = tree.dir.root() + "/settings.ini";
  std::ofstream(settings, std::ios::binary) << "FormatBytes=1\rFormatDuration=4\rFormatDirectory=1\r";
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(tree.dir.root()));
  p.start(KAVELMUND_LIST, QStringList{"--settings", QString::fromStdString(settings), "--files",
                                      "--subdirs", "--only-mp3", "--columns", "14,1,2,3",
                                      "--separator", "|", "--totals"}
                              << extra << QString::fromStdString(tree.root));
  ToolRun r;
  // Waits at most 120 s. A tool that hangs or crashes leaves `ended` false.
  r.ended = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
  r.status = p.exitCode();
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

TEST(HostileListTool, EndsAndListsEveryReachableStream) {
  test::HostileTree tree;
  const ToolRun r = run_tool(tree, {});
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0) << r.err;

  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_FALSE(lines.empty());
  // The totals line comes last and is taken off before sorting. The file lines are sorted on both
  // sides because the test does not fix their order.
  const std::string totals = lines.back();
  lines.pop_back();
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected;
  for (const test::ListedFile& f : tree.listed)
    expected.push_back(f.folder + "|" + f.name + "|" + std::to_string(f.bytes) + "|" +
                       std::to_string(f.seconds));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  // Totals have empty path and name fields, then the summed bytes and seconds.
  EXPECT_EQ(totals, "||" + std::to_string(tree.total_bytes()) + "|" +
                        std::to_string(tree.total_seconds()));
}

// A list that does not fit on a nearly full file system: the tool says so,
// fails, and the earlier list of that name is as it was, with no leftovers.
TEST(HostileListTool, FullDiskKeepsTheEarlierList) {
  test::HostileTree tree;
  const std::string small = tree.dir.root() + "/small";
  std::filesystem::create_directory(small);
  // Mounting needs privileges; without them the test is skipped, not failed.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  const std::string target = small + "/list.txt";
  std::ofstream(target, std::ios::binary) << "earlier\r\n";
  {  // fills what is left
    std::ofstream filler(small + "/filler", std::ios::binary);
    const std::string block(1024, 'f');
    // Writes 1 KiB blocks until a write or flush fails, which leaves the 64 KiB file system all
    // but full.
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }

  const ToolRun r = run_tool(tree, {"-o", QString::fromStdString(target)});
  std::ifstream in(target, std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> names;
  // The folder is listed after the run to show that no temporary file was left behind.
  for (const auto& e : std::filesystem::directory_iterator(small))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ::umount2(small.c_str(), MNT_DETACH);

  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("kavelmund-list: List not saved: " + target + ": No space left on device\n"))
      << r.err;
  EXPECT_EQ(after, "earlier\r\n");
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "list.txt"}));
}

}  // namespace
}  // namespace kav
