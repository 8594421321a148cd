#include "platform/player.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#include "platform/player_words.h"
#include "platform/qt_paths.h"

extern char** environ;

namespace kav {

namespace {

constexpr size_t kPointer = sizeof(char*);
constexpr size_t kMinimumBudget = 4096;

size_t cost(std::string_view argument) { return argument.size() + 1 + kPointer; }

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Starts program with these arguments, as the bytes they are (a QString
// would lose every byte that is not UTF-8), in a session of its own so that
// it outlives the window like any program started from the desktop.
// Returns 0 or errno.
int start_program(const std::string& program, const std::vector<std::string>& arguments, pid_t& pid) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// The child is reaped when it ends, however long it runs.
void reap_when_ended(pid_t pid) {
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// A run that has not ended by then has most likely become the player
// itself (none was running to hand the paths to): the next run goes on.
constexpr auto kRunEndWait = std::chrono::seconds(10);
constexpr auto kRunEndPoll = std::chrono::milliseconds(5);

// Whether the run ended within kRunEndWait; it is reaped either way.
bool wait_for_run(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kRunEndWait;
  for (;;) {
    const pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(kRunEndPoll);
  }
  reap_when_ended(pid);
  return false;
}

// The later runs, each started once the one before has ended, so that the
// player queues the paths in the table's order: an enqueue call hands its
// paths to the running player and exits, and calls started together reach
// it in any order. Off the caller's thread, as a run may take seconds.
void start_later_runs(std::string program, std::vector<std::vector<std::string>> runs, pid_t first) {
  std::thread([program = std::move(program), runs = std::move(runs), first] {
    pid_t previous = first;
    for (size_t i = 1; i < runs.size(); ++i) {
      wait_for_run(previous);
      if (start_program(program, runs[i], previous) != 0) return;
    }
    reap_when_ended(previous);
  }).detach();
}

}  // namespace

const std::vector<PlayerCommand>& known_players() {
  static const std::vector<PlayerCommand> players = {
      {"audacious", {"-e"}},
      {"vlc", {"--one-instance", "--playlist-enqueue"}},
      {"strawberry", {"-a"}},
      {"clementine", {"-a"}},
      {"deadbeef", {"--queue"}},
      {"qmmp", {"-e"}},
  };
  return players;
}

PlayerCommand find_player(std::string_view enqueue_command) {
  std::vector<std::string> words = split_command_words(enqueue_command);
  if (!words.empty()) {
    PlayerCommand command{std::move(words.front()), {}};
    command.arguments.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
    return command;
  }
  for (const PlayerCommand& player : known_players()) {
    const QString found = QStandardPaths::findExecutable(qs(player.program));
    if (!found.isEmpty()) return {path_bytes(found), player.arguments};
  }
  return {};
}

std::string player_argument(std::string_view path) {
  if (!path.empty() && path.front() == '-') return "./" + std::string(path);
  return std::string(path);
}

size_t argument_budget() {
  const long limit = sysconf(_SC_ARG_MAX);
  const size_t total = limit > 0 ? static_cast<size_t>(limit) : 128 * 1024;
  size_t environment = kPointer;
  for (char** e = environ; e && *e; ++e) environment += std::strlen(*e) + 1 + kPointer;
  // A player may pass its arguments on to another process of its own, with
  // a few of its own added: keep an eighth of the limit in reserve.
  const size_t reserve = environment + total / 8;
  return total > reserve + kMinimumBudget ? total - reserve : kMinimumBudget;
}

std::vector<std::vector<std::string>> player_runs(const PlayerCommand& command,
                                                  const std::vector<std::string>& paths,
                                                  size_t budget) {
  size_t fixed = cost(command.program) + kPointer;  // the terminating null pointer too
  for (const std::string& a : command.arguments) fixed += cost(a);
  std::vector<std::vector<std::string>> runs;
  size_t used = 0;
  for (const std::string& path : paths) {
    const std::string argument = player_argument(path);
    const bool fits = !runs.empty() && used + cost(argument) <= budget;
    if (!fits) {
      runs.push_back(command.arguments);
      used = fixed;
    }
    used += cost(argument);
    runs.back().push_back(argument);
  }
  return runs;
}

EnqueueResult enqueue_paths(std::string_view enqueue_command, const std::vector<std::string>& paths) {
  using Outcome = EnqueueResult::Outcome;
  if (paths.empty()) return {Outcome::nothing, {}};
  const PlayerCommand command = find_player(enqueue_command);
  if (command.program.empty()) return {Outcome::no_player, {}};
  std::vector<std::vector<std::string>> runs = player_runs(command, paths, argument_budget());
  pid_t first = 0;
  // Only the first run can be told to fail: the later ones start after it
  // ends, by then the same program has been found and started once.
  if (start_program(command.program, runs.front(), first) != 0)
    return {Outcome::not_started, command.program};
  start_later_runs(command.program, std::move(runs), first);
  return {Outcome::started, {}};
}

}  // namespace kav
