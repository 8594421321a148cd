#include "platform/player.h"
#include "platform/player_words.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/recording_player.h"
#include "tests/support/temp_tree.h"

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

// Costs by hand: "p" and "-e" with their terminators are 5 bytes, and three
// pointers (theirs and the closing null) 24: 29 before the paths; each
// one-letter path costs 2 + 8 = 10, "-x" goes as "./-x" for 5 + 8 = 13. A
// path too long for any run gets a run of its own.
TEST(Player, RunsKeepOrderAndStayWithinTheBudget) {
  const PlayerCommand command{"p", {"-e"}};
  const Strings five = {"a", "b", "c", "d", "e"};
  const std::string huge(5000, 'x');
  const struct {
    Strings paths;
    size_t budget;
    std::vector<Strings> runs;
  } cases[] = {
      {five, 79, {{"-e", "a", "b", "c", "d", "e"}}},
      {five, 78, {{"-e", "a", "b", "c", "d"}, {"-e", "e"}}},
      {five, 59, {{"-e", "a", "b", "c"}, {"-e", "d", "e"}}},
      {five, 58, {{"-e", "a", "b"}, {"-e", "c", "d"}, {"-e", "e"}}},
      {{"-x", "a"}, 52, {{"-e", "./-x", "a"}}},
      {{"-x", "a"}, 51, {{"-e", "./-x"}, {"-e", "a"}}},
      {{"a", huge, "b"}, 100, {{"-e", "a"}, {"-e", huge}, {"-e", "b"}}},
      {{}, 100, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(player_runs(command, c.paths, c.budget), c.runs) << c.budget;
}

// More paths than one run of a program may take on this machine: the player
// is run as often as needed, each run is accepted by the system, and the
// paths arrive whole and in order.
TEST(Player, PathsBeyondTheSystemsArgumentLimitArriveInSeveralRuns) {
  test::TempTree tree;
  test::RecordingPlayer player(tree.root());
  const size_t limit = static_cast<size_t>(sysconf(_SC_ARG_MAX));
  Strings paths;
  size_t bytes = 0;
  for (int i = 0; bytes < limit + limit / 2; ++i) {
    paths.push_back("/music/" + std::to_string(i) + std::string(1000, 'n') + ".mp3");
    bytes += paths.back().size() + 1;
  }
  ASSERT_EQ(enqueue_paths("'" + player.program() + "'", paths).outcome, EnqueueResult::Outcome::started);
  const std::vector<test::Call> calls = player.calls(paths.size(), paths);
  ASSERT_GE(calls.size(), 2u);
  Strings arrived;
  for (const test::Call& call : calls) arrived.insert(arrived.end(), call.begin(), call.end());
  EXPECT_EQ(arrived, paths);
}

// A player's enqueue call hands its paths to the running player and exits;
// calls started together would reach it in any order. Each run starts when
// the one before has ended: no two overlap, and they come in the paths' order.
TEST(Player, RunsFollowOneAnotherInOrder) {
  test::TempTree tree;
  const std::string log = tree.path("log"), running = tree.path("running");
  const std::string program = tree.path("slow-player");
  std::ofstream(program) << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                         << "[ -e '" << running << "' ] && echo overlap >> '" << log << "'\n"
                         << ": > '" << running << "'\nsleep 0.2\n"
                         << "printf '%s\\n' \"$1\" >> '" << log << "'\n"
                         << "rm -f '" << running << "'\n";
  chmod(program.c_str(), 0755);
  const size_t limit = static_cast<size_t>(sysconf(_SC_ARG_MAX));
  Strings paths;
  for (size_t bytes = 0, i = 0; bytes < 2 * limit; ++i) {
    paths.push_back("/music/" + std::to_string(i) + std::string(1000, 'n') + ".mp3");
    bytes += paths.back().size() + 1;
  }
  const auto runs = player_runs({program, {}}, paths, argument_budget());
  ASSERT_GE(runs.size(), 3u);
  std::string expected;
  for (const Strings& run : runs) expected += run.front() + "\n";

  ASSERT_EQ(enqueue_paths("'" + program + "'", paths).outcome, EnqueueResult::Outcome::started);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::string logged;
  while (std::chrono::steady_clock::now() < until) {
    logged = test::read_file(log);
    if (std::count(logged.begin(), logged.end(), '\n') >= static_cast<long>(runs.size())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(logged, expected);
}

TEST(Player, BudgetLeavesRoomForTheEnvironment) {
  const size_t budget = argument_budget();
  EXPECT_GE(budget, 4096u);
  EXPECT_LT(budget, static_cast<size_t>(sysconf(_SC_ARG_MAX)));
}

}  // namespace
}  // namespace kav
