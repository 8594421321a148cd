#include "platform/player.h"
#include "platform/player_words.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kav {
namespace {

using Strings = std::vector<std::string>;

TEST(Player, CommandWordsAreQuotedAsAShellQuotesThem) {
  struct Case { const char* command; Strings words; };
  const Case cases[] = {
      {"vlc --one-instance  --playlist-enqueue", {"vlc", "--one-instance", "--playlist-enqueue"}},
      {"'/opt/My Player/run' -e", {"/opt/My Player/run", "-e"}},
      {"\"/opt/My Player/run\" \"a\\\"b\" \"\\x\"", {"/opt/My Player/run", "a\"b", "\\x"}},
      {"my\\ player it\\'s", {"my player", "it's"}},
      {"p '' \"\" x''y", {"p", "", "", "xy"}},
      {"p $HOME ~ * ;", {"p", "$HOME", "~", "*", ";"}},
      {"p 'open to the end", {"p", "open to the end"}},
      {" \t\n ", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_command_words(c.command), c.words) << c.command;
}

TEST(Player, PathsThatLookLikeOptionsStayPaths) {
  struct Case { const char* path; const char* argument; };
  for (const Case& c : {Case{"-x.mp3", "./-x.mp3"}, Case{"--", "./--"}, Case{"/m/-x.mp3", "/m/-x.mp3"},
                        Case{"a/-b.mp3", "a/-b.mp3"}, Case{"x.mp3", "x.mp3"}, Case{"", ""}})
    EXPECT_EQ(player_argument(c.path), c.argument) << c.path;
}

TEST(Player, RunsKeepOrderAndStayWithinTheBudget) {
  const PlayerCommand command{"/usr/bin/player", {"-e"}};
  Strings paths;
  for (int i = 0; i < 100; ++i) paths.push_back("/music/track" + std::to_string(i) + ".mp3");
  const size_t fixed = sizeof("/usr/bin/player") + sizeof("-e") + 3 * sizeof(char*);
  const size_t budget = 600;

  const auto runs = player_runs(command, paths, budget);
  ASSERT_GT(runs.size(), 1u);
  Strings joined;
  for (const Strings& run : runs) {
    ASSERT_GE(run.size(), 2u);
    EXPECT_EQ(run[0], "-e");
    size_t used = fixed;
    for (size_t i = 1; i < run.size(); ++i) used += run[i].size() + 1 + sizeof(char*);
    EXPECT_LE(used, budget);
    joined.insert(joined.end(), run.begin() + 1, run.end());
  }
  EXPECT_EQ(joined, paths);
  // With room enough, one run takes them all.
  EXPECT_EQ(player_runs(command, paths, 1 << 20).size(), 1u);
}

TEST(Player, OversizedPathGetsARunOfItsOwn) {
  const PlayerCommand command{"p", {}};
  const Strings paths = {"a", std::string(5000, 'x'), "b"};
  const auto runs = player_runs(command, paths, 100);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1], Strings{paths[1]});
  EXPECT_TRUE(player_runs(command, {}, 100).empty());
}

TEST(Player, BudgetLeavesRoomForTheEnvironment) {
  const size_t budget = argument_budget();
  EXPECT_GE(budget, 4096u);
  EXPECT_LT(budget, static_cast<size_t>(sysconf(_SC_ARG_MAX)));
}

}  // namespace
}  // namespace kav
