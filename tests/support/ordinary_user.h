#pragma once
// Root reads and writes everything whatever its mode, so the code under a
// test of a refusal runs as an ordinary user: a forked child, or a program
// the test starts, leaves root's ids for those of "nobody". For a user who
// is not root nothing changes: the refusals hold already.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kav::test {

constexpr uid_t kOrdinaryUser = 65534;   // nobody
constexpr gid_t kOrdinaryGroup = 65534;  // nogroup

// In a forked child, or before exec (QProcess::setChildProcessModifier):
// as root, takes nobody's ids for good. False when that failed; the caller
// must then not go on as root.
bool become_ordinary_user();

// Lets the ordinary user into a folder this test made (TempTree makes its
// root for its owner alone): search and read for others, on this folder.
void open_to_others(const std::string& folder);

// Runs fn in a forked child as the ordinary user and returns the text it
// returned, or "child failed: ..." when the child could not become that user
// or did not end normally. fn runs alone in the child: it must not wait for
// another thread of this process.
std::string as_ordinary_user(const std::function<std::string()>& fn);

// A program of the build as the ordinary user can start it. When the build
// lies under a folder others may not enter (a checkout in /root), the
// program and the shared libraries it needs from the build (their soname
// files) are copied once into a folder of their own under /tmp; the child
// must then find those libraries through LD_LIBRARY_PATH=library_path.
// Otherwise the program is returned as it is and library_path is empty.
struct ProgramForOrdinaryUser {
  std::string program;
  std::string library_path;
};
ProgramForOrdinaryUser program_for_ordinary_user(const std::string& program,
                                                 const std::vector<std::string>& libraries);

}  // namespace kav::test
