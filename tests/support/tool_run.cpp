/*
 * Starts a program with fork and execve and gathers its output and exit status. Argument and
 * environment strings, and the pointer arrays execve needs, are all built before the fork. The
 * child only rewires its descriptors, changes folder and runs prepare, while the parent drains
 * both pipes at once and then waits for it.
 */
#include "tests/support/tool_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace kav::test {
namespace {

std::string drain(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    // A read interrupted by a signal is retried; any other error ends the text as read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// This process's environment with the call's entries put over it, built
// before the fork: the child may only call what is safe after a fork.
std::vector<std::string> environment_of(const ToolCall& call) {
  std::vector<std::string> entries;
  const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // An entry is dropped when any change has its name. Example: PATH=/bin and HOME=/h with the
    // change PATH=/x give HOME=/h, PATH=/x.
    for (const std::string& change : call.environment) replaced = replaced || name_of(change) == name_of(entry);
    if (!replaced) entries.push_back(entry);
  }
  entries.insert(entries.end(), call.environment.begin(), call.environment.end());
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  // The pointers point into texts, so texts must outlive them and stay unchanged until execve.
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

ToolRun run_tool(const ToolCall& call) {
  std::vector<std::string> argv_texts{call.program};
  argv_texts.insert(argv_texts.end(), call.args.begin(), call.args.end());
  std::vector<std::string> env_texts = environment_of(call);
  const std::vector<char*> argv = pointers(argv_texts);
  const std::vector<char*> envp = pointers(env_texts);
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (call.stdout_file.empty()) {
      ::dup2(out[1], STDOUT_FILENO);
    } else {
      const int fd = ::open(call.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Exit codes tell the failing step apart: 121 here, 122 the folder, 120 prepare, 127 execve.
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(121);
    }
    ::dup2(err[1], STDERR_FILENO);
    if (!call.cwd.empty() && ::chdir(call.cwd.c_str()) != 0) ::_exit(122);
    if (call.prepare && !call.prepare()) ::_exit(120);
    ::execve(call.program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ToolRun r;
  if (pid > 0) {
    // Both pipes are read at once: a child that fills standard error while the parent blocks on
    // standard output would otherwise never finish.
    std::thread err_reader([&] { r.err = drain(err[0]); });
    r.out = drain(out[0]);
    err_reader.join();
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

}  // namespace kav::test
