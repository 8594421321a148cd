/*
 * Moves test code from root to the ids of the ordinary user. as_ordinary_user runs a function in a
 * forked child that first calls become_ordinary_user, and carries the function's text back through
 * a pipe. program_for_ordinary_user asks such a child whether a program can be executed; when it
 * cannot, the program and its libraries are copied into one process-wide folder under /tmp, which
 * a static object removes at exit.
 */
#include "tests/support/ordinary_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kav::test {

bool become_ordinary_user() {
  if (geteuid() != 0) return true;
  // Groups first: once the user id has changed they can no longer be dropped.
  return setgroups(0, nullptr) == 0 && setgid(kOrdinaryGroup) == 0 &&
         setuid(kOrdinaryUser) == 0 && geteuid() == kOrdinaryUser;
}

void open_to_others(const std::string& folder) {
  struct stat st;
  // Keeps the existing bits, special ones included, and adds read and search for owner, group and
  // others; when stat fails the folder is left as it is.
  if (stat(folder.c_str(), &st) == 0) chmod(folder.c_str(), (st.st_mode & 07777) | 0555);
}

std::string as_ordinary_user(const std::function<std::string()>& fn) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "child failed: no pipe";
  const pid_t child = fork();
  if (child < 0) {
    close(out[0]);
    close(out[1]);
    return "child failed: no fork";
  }
  if (child == 0) {
    close(out[0]);
    if (!become_ordinary_user()) _exit(3);
    const std::string text = fn();
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = write(out[1], text.data() + at, text.size() - at);
      if (n <= 0) _exit(4);
      at += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  // Reads to end of file before waiting: a child whose text outruns the pipe's buffer would block
  // in write forever if the parent waited first.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "child failed: ended by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) == 3) return "child failed: cannot become the ordinary user";
  if (WEXITSTATUS(status) != 0) return "child failed: status " + std::to_string(WEXITSTATUS(status));
  return text;
}

namespace {

// Removes the copies when the test program ends.
struct CopyFolder {
  std::string path;
  ~CopyFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

ProgramForOrdinaryUser program_for_ordinary_user(const std::string& program,
                                                 const std::vector<std::string>& libraries) {
  if (geteuid() != 0) return {program, ""};
  // Access as nobody needs search rights on every folder above the program, so this answers "no"
  // for a build under a folder closed to others.
  const bool reachable =
      as_ordinary_user([&] { return std::string(access(program.c_str(), X_OK) == 0 ? "yes" : "no"); }) ==
      "yes";
  if (reachable) return {program, ""};
  // One folder for the whole process, made by the first call that needs it; later calls copy into
  // the same folder, overwriting files of the same name.
  static CopyFolder folder;
  if (folder.path.empty()) {
    char name[] = "/tmp/kav-program-XXXXXX";
    if (mkdtemp(name) == nullptr) return {program, ""};
    folder.path = name;
    chmod(name, 0755);
  }
  namespace fs = std::filesystem;
  const auto copy = [](const std::string& from, const std::string& to) {
    std::error_code ignored;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ignored);
    chmod(to.c_str(), 0755);
  };
  const std::string copied = folder.path + "/" + fs::path(program).filename().string();
  copy(program, copied);
  for (const std::string& library : libraries)
    copy(library, folder.path + "/" + fs::path(library).filename().string());
  return {copied, folder.path};
}

}  // namespace kav::test
