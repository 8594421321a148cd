#pragma once
// Runs one of our programs as a process, to its end, with argument bytes
// exactly as given (QProcess would take them as text and change every byte
// that is not UTF-8).

#include <functional>
#include <string>
#include <vector>

namespace kav::test {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out, err;
};

struct ToolCall {
  std::string program;
  std::vector<std::string> args;
  std::string cwd;          // "" keeps this process's folder
  std::string stdout_file;  // "" gathers standard output into ToolRun::out
  // "NAME=value" entries put into the program's environment over this
  // process's own.
  std::vector<std::string> environment;
  // Runs in the child just before the program starts, e.g. to lower its
  // rights or limits; false when it could not (the child then exits 120).
  std::function<bool()> prepare;
};

ToolRun run_tool(const ToolCall& call);

}  // namespace kav::test
