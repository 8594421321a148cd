#pragma once
// The walk of a folder tree, without recursion: a stack of folders, each
// entered at most once (by device and inode), files named relative to their
// open folder. Any depth and any path length work.

#include <chrono>
#include <memory>
#include <string>

#include "catalogue/walk_rules.h"

namespace kav {

// An open folder, closed when the last file that needs it is done.
struct OpenFolder {
  explicit OpenFolder(int descriptor);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  const int fd;
};

// What the walk meets, in walk order.
struct WalkStep {
  enum class Kind {
    enter,       // a folder, named by `name`, whose entries follow
    leave,       // the end of the folder entered last
    file,        // a candidate file `name` of `folder`
    unreadable,  // a subfolder that cannot be read; `name` is its full path
  };
  Kind kind;
  std::string name;
  std::shared_ptr<OpenFolder> folder;  // file only
  int error = 0;                       // unreadable only: the errno that refused it
};

// How long the walk, or a worker that opens a file, waits at a time for a
// descriptor that another file or folder of the search holds.
inline constexpr auto kDescriptorWait = std::chrono::milliseconds(1);

// Descriptors this process may still open: its limit less those open now.
int free_descriptors();

// Why the analyzer could not open the file `name` of the open folder dirfd,
// asked again: EMFILE or ENFILE when the process or the system was out of
// descriptors at that moment (it may try again), 0 when the file opens now.
int open_error(int dirfd, const char* name);

// Fewest descriptors a search needs free once its root is open: a folder
// below it, a file, and a look at why a file would not open.
inline constexpr int kSearchDescriptors = 3;

// A root that can be listed but not entered (read without search
// permission) is unreadable: none of its files could be opened.
enum class RootProblem { none, missing, not_folder, unreadable };

// Takes each step; returns false to end the walk early.
class WalkSink {
 public:
  virtual bool take(WalkStep step) = 0;
  // Asked while the walk waits for descriptors that steps already taken
  // hold: false ends the wait and the walk.
  virtual bool go_on() { return true; }
  // Told before the walk does what may wait on the disk (opening or reading
  // a folder, looking at an entry of unknown type): a sink that gathers
  // steps hands them on first, so that nothing waits behind the disk.
  virtual void may_wait_on_disk() {}

 protected:
  ~WalkSink() = default;
};

// Opens the root ("" is the current folder) and reads its entries; the walk
// itself is run by walk_tree.
class FolderWalk {
 public:
  FolderWalk(const std::string& root, const WalkOptions& options);
  ~FolderWalk();
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  RootProblem root_problem() const;
  // unreadable only: the errno that refused it.
  int root_error() const;
  // Counts a folder (by path) as entered already, as a walk from higher up
  // would have: a link below the root that leads back to it is not followed.
  void count_as_entered(const std::string& folder);
  // Walks the whole tree into sink, the root's own enter and leave included.
  // Each folder's entries in name order, a subfolder walked at once before
  // the next entry of its parent; which folders and files, walk_rules.h says.
  // Near the process's limit on open files, the walk gives back the folders
  // it keeps open for speed and waits for those its steps hold, rather than
  // pass a folder over: only a limit too small for one more folder is told,
  // as an unreadable step.
  void run(WalkSink& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kav
