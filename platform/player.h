#pragma once
// The hand-over of files to the user's audio player, to be queued there.
//
// The player is the EnqueueCommand setting (a program and its arguments,
// split into words as a shell would, see player_words.h, but never run
// through a shell), else the
// first player with an enqueue option found on PATH. The paths follow as
// separate arguments, in order, as many per run as the argument limit allows.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

struct PlayerCommand {
  std::string program;  // as given, or the full path found on PATH
  std::vector<std::string> arguments;  // before the paths
};

// The players tried, in order, when EnqueueCommand is unset.
const std::vector<PlayerCommand>& known_players();

// The command to run: from the setting when it holds a word, else the first
// known player on PATH. program is empty when there is none.
PlayerCommand find_player(std::string_view enqueue_command);

// A path as the player must receive it: a relative path beginning with "-"
// gets "./" in front so that no player takes it for an option.
std::string player_argument(std::string_view path);

// Bytes that one run may spend on its arguments (pointers included), with
// the environment and a safety margin taken off the system's limit.
size_t argument_budget();

// Splits the paths into runs of the command: each run is the command's
// arguments followed by as many of the paths, in order, as fit in `budget`
// bytes (each argument costs its length, its terminator and a pointer). A
// path too long for any run still gets a run of its own.
std::vector<std::vector<std::string>> player_runs(const PlayerCommand& command,
                                                  const std::vector<std::string>& paths,
                                                  size_t budget);

struct EnqueueResult {
  enum class Outcome {
    started,      // the first run was started; the others follow it in turn
    nothing,      // there were no paths
    no_player,    // EnqueueCommand is unset and no known player is on PATH
    not_started,  // the player could not be started
  };
  Outcome outcome = Outcome::started;
  std::string program;  // the player that could not be started
};

// Starts the player detached for every run, handing it each path's bytes
// unchanged: the first run at once, each later one when the run before it
// has ended (or after a wait of seconds, when that run stays on as the
// player itself), so that the paths are queued in their order.
EnqueueResult enqueue_paths(std::string_view enqueue_command, const std::vector<std::string>& paths);

}  // namespace kav
