#pragma once
// Root reads and writes everything whatever its mode, so the code under a
// test of a refusal runs as an ordinary user: a forked child, or a program
// the test starts, leaves root's ids for those of "nobody". For a user who
// is not root nothing changes: the refusals hold already.

#include <sys/types.h>

#include <functional>
#include <string>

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

}  // namespace kav::test
