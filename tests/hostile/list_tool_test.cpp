// kavelmund-list as a process over the hostile tree: it ends by itself,
// writes every stream it can reach and the right totals, exits 0.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hostile/hostile_tree.h"

namespace kav {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, '\n');) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(HostileListTool, EndsAndListsEveryReachableStream) {
  test::HostileTree tree;
  const std::string settings = tree.dir.path + "/settings.ini";
  std::ofstream(settings, std::ios::binary) << "FormatBytes=1\rFormatDuration=4\rFormatDirectory=1\r";

  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(tree.dir.path));
  p.start(KAVELMUND_LIST, {"--settings", QString::fromStdString(settings), "--files", "--subdirs",
                           "--only-mp3", "--columns", "14,1,2,3", "--separator", "|", "--totals",
                           QString::fromStdString(tree.root)});
  ASSERT_TRUE(p.waitForFinished(120000)) << "still running";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  std::vector<std::string> lines = lines_of(p.readAllStandardOutput().toStdString());
  ASSERT_FALSE(lines.empty());
  const std::string totals = lines.back();
  lines.pop_back();
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected;
  for (const test::ListedFile& f : tree.listed)
    expected.push_back(f.folder + "|" + f.name + "|" + std::to_string(f.bytes) + "|" +
                       std::to_string(f.seconds));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(totals, "||" + std::to_string(tree.total_bytes()) + "|" +
                        std::to_string(tree.total_seconds()));
}

}  // namespace
}  // namespace kav
