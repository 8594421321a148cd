#include "platform/player.h"

#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstring>
#include <iterator>

#include "platform/player_words.h"

extern char** environ;

namespace kav {

namespace {

constexpr size_t kPointer = sizeof(char*);
constexpr size_t kMinimumBudget = 4096;

size_t cost(std::string_view argument) { return argument.size() + 1 + kPointer; }

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QStringList qs(const std::vector<std::string>& list) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(list.size()));
  for (const std::string& s : list) out.append(qs(s));
  return out;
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
    if (!found.isEmpty()) return {found.toStdString(), player.arguments};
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

std::string enqueue_paths(std::string_view enqueue_command, const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  const PlayerCommand command = find_player(enqueue_command);
  if (command.program.empty()) return " No audio player found: set EnqueueCommand in Kavelmund.ini";
  const QString program = qs(command.program);
  for (const std::vector<std::string>& run : player_runs(command, paths, argument_budget())) {
    if (!QProcess::startDetached(program, qs(run)))
      return " Could not start the audio player " + command.program;
  }
  return {};
}

}  // namespace kav
