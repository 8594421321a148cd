#include "catalogue/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/folder_entries.h"
#include "common/paths.h"

namespace kav {
namespace {

// Folders on the walk's stack that keep their descriptor open. Deeper stacks
// close the descriptors of the folders far above and open them again on the
// way back, so a tree thousands of levels deep stays within the process's
// limit on open files.
constexpr size_t kOpenFolders = 64;

using FolderId = std::pair<dev_t, ino_t>;

struct Frame {
  std::shared_ptr<OpenFolder> folder;  // null while closed to save descriptors
  FolderId id;
  std::string name;  // as entered; the root's is the folder text
  std::vector<FolderEntry> entries;
  size_t next = 0;
};

// Folders open in this process, those the walk keeps and those its steps
// hold until their files are done.
std::atomic<int> g_open_folders{0};

int open_folder_at(int parent, const char* name) {
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

bool out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// Through ".", so that a folder that can be listed but not entered (read
// permission without search permission) fails here, with its reason in
// errno, rather than give names none of which can be opened.
bool id_of(int fd, FolderId& id) {
  struct stat st;
  if (fstatat(fd, ".", &st, 0) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// Folders the walk and its steps may hold open at once: half the
// descriptors still free when the walk starts, so that the workers always
// find one for their file. Never fewer than a folder, its parent and one
// more.
int folder_budget() { return std::max(3, free_descriptors() / 2); }

}  // namespace

int free_descriptors() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  int open_now = 16;  // a guess, where /proc is missing
  if (DIR* d = opendir("/proc/self/fd")) {
    open_now = 0;
    // ".", ".." and the listing's own descriptor are no descriptors of ours.
    while (readdir(d)) ++open_now;
    closedir(d);
    open_now -= 3;
  }
  const long free_now = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - open_now;
  return static_cast<int>(std::max(0L, free_now));
}

OpenFolder::OpenFolder(int descriptor) : fd(descriptor) { g_open_folders.fetch_add(1); }

OpenFolder::~OpenFolder() {
  if (fd >= 0) close(fd);
  g_open_folders.fetch_sub(1);
}


struct FolderWalk::State {
  WalkOptions options;
  RootProblem problem = RootProblem::none;
  int error = 0;
  std::vector<Frame> stack;
  std::set<FolderId> entered;
  // Worked out when the walk starts, not when the root is opened: what the
  // search opens in between (the cache's files) is no longer free.
  int budget = 3;
  WalkSink* sink = nullptr;  // while run() runs

  // Folders open only for steps already handed on.
  int held_by_steps() const {
    int kept = 0;
    for (const Frame& f : stack) kept += f.folder != nullptr;
    return g_open_folders.load() - kept;
  }

  // Closes the folders kept open only for speed (all but the root and the
  // deepest open one); they are opened again on the way back. False when
  // there were none.
  bool give_back_kept() {
    size_t deepest = stack.size();
    while (deepest > 0 && !stack[deepest - 1].folder) --deepest;
    bool gave = false;
    for (size_t i = 1; i + 1 < deepest; ++i) {
      if (stack[i].folder) {
        stack[i].folder.reset();
        gave = true;
      }
    }
    return gave;
  }

  bool may_wait() const { return held_by_steps() > 0 && (!sink || sink->go_on()); }

  // Keeps the folders open within the budget before one more is opened.
  void make_room() {
    if (g_open_folders.load() < budget) return;
    give_back_kept();
    while (g_open_folders.load() >= budget && may_wait()) std::this_thread::sleep_for(kDescriptorWait);
  }

  // openat, which at the limit on open files first waits for what the steps
  // hold and gives back what the walk keeps; -1 with errno when even then
  // no descriptor is free.
  int open_at(int parent, const char* name) {
    for (;;) {
      const int fd = open_folder_at(parent, name);
      if (fd >= 0 || !out_of_descriptors(errno)) return fd;
      const int error = errno;
      if (may_wait()) {
        std::this_thread::sleep_for(kDescriptorWait);
      } else if (!give_back_kept()) {
        errno = error;
        return -1;
      }
    }
  }

  std::string path_of(size_t depth) const {
    std::string path = stack[0].name;
    for (size_t i = 1; i <= depth; ++i) path = path_join(path, stack[i].name);
    return path;
  }

  // Opens the folder of stack[depth] again, from the folder below it if
  // that is its parent, else down the names from the nearest open folder
  // above. False when it is no longer the folder that was entered.
  bool reopen(size_t depth, int child_fd) {
    Frame& frame = stack[depth];
    FolderId id;
    if (child_fd >= 0) {
      const int fd = open_at(child_fd, "..");
      if (fd >= 0 && id_of(fd, id) && id == frame.id) {
        frame.folder = std::make_shared<OpenFolder>(fd);
        return true;
      }
      if (fd >= 0) close(fd);
    }
    size_t from = depth;
    while (!stack[from].folder) --from;  // the root never closes
    std::shared_ptr<OpenFolder> at = stack[from].folder;
    for (size_t i = from + 1; i <= depth; ++i) {
      const int fd = open_at(at->fd, stack[i].name.c_str());
      if (fd < 0) return false;
      at = std::make_shared<OpenFolder>(fd);
      if (!id_of(fd, id) || id != stack[i].id) return false;
      if (i + kOpenFolders >= depth) stack[i].folder = at;
    }
    return true;
  }

  void push(int fd, const FolderId& id, std::string name, std::vector<FolderEntry> entries) {
    stack.push_back({std::make_shared<OpenFolder>(fd), id, std::move(name), std::move(entries), 0});
    // Never the root (index 0): it is where a folder is found again from.
    if (stack.size() > kOpenFolders + 1) stack[stack.size() - 1 - kOpenFolders].folder.reset();
  }

  // The entry is a folder (following links); false for files and for links
  // that lead nowhere.
  static bool is_folder(int dirfd, const FolderEntry& entry) {
    if (entry.type == DT_DIR) return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
    struct stat st;
    return fstatat(dirfd, entry.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
  }

  // Steps into the subfolder `name` of the folder on top; false with an
  // unreadable step when it cannot be read, and false in silence when it
  // was entered before.
  bool enter(std::string name, WalkSink& sink, bool& go_on) {
    make_room();
    const int parent = stack.back().folder->fd;
    const int fd = open_at(parent, name.c_str());
    FolderId id;
    if (fd < 0 || !id_of(fd, id)) {
      const int error = errno;
      if (fd >= 0) close(fd);
      go_on = sink.take(
          {WalkStep::Kind::unreadable, path_join(path_of(stack.size() - 1), name), {}, error});
      return false;
    }
    if (!entered.insert(id).second) {
      close(fd);
      return false;
    }
    bool complete = false;
    std::vector<FolderEntry> entries = read_folder(fd, &complete);
    if (!complete) {
      const int error = errno;
      close(fd);
      go_on = sink.take(
          {WalkStep::Kind::unreadable, path_join(path_of(stack.size() - 1), name), {}, error});
      return false;
    }
    push(fd, id, name, std::move(entries));
    go_on = sink.take({WalkStep::Kind::enter, std::move(name), {}});
    return true;
  }
};

FolderWalk::FolderWalk(const std::string& root, const WalkOptions& options)
    : state_(std::make_unique<State>()) {
  state_->options = options;
  const int fd = open_folder_at(AT_FDCWD, root.empty() ? "." : root.c_str());
  if (fd < 0) {
    state_->error = errno;
    state_->problem = errno == ENOENT   ? RootProblem::missing
                      : errno == ENOTDIR ? RootProblem::not_folder
                                         : RootProblem::unreadable;
    return;
  }
  FolderId id;
  bool complete = false;
  std::vector<FolderEntry> entries;
  errno = 0;
  if (id_of(fd, id)) entries = read_folder(fd, &complete);
  if (!complete) {
    state_->error = errno != 0 ? errno : EIO;
    close(fd);
    state_->problem = RootProblem::unreadable;
    return;
  }
  state_->entered.insert(id);
  state_->stack.push_back({std::make_shared<OpenFolder>(fd), id, root, std::move(entries), 0});
}

FolderWalk::~FolderWalk() = default;

RootProblem FolderWalk::root_problem() const { return state_->problem; }

int FolderWalk::root_error() const { return state_->error; }

void FolderWalk::count_as_entered(const std::string& folder) {
  struct stat st;
  if (stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    state_->entered.insert({st.st_dev, st.st_ino});
}

void FolderWalk::run(WalkSink& sink) {
  State& s = *state_;
  if (s.problem != RootProblem::none || s.stack.empty()) return;
  s.sink = &sink;
  s.budget = folder_budget();
  if (!sink.take({WalkStep::Kind::enter, s.stack[0].name, {}})) return;
  while (!s.stack.empty()) {
    Frame& frame = s.stack.back();
    if (frame.next == frame.entries.size()) {
      sink.may_wait_on_disk();  // the folder above may have to be opened again
      Frame done = std::move(frame);
      s.stack.pop_back();
      if (!s.stack.empty() && !s.stack.back().folder &&
          !s.reopen(s.stack.size() - 1, done.folder->fd)) {
        // Moved or removed since it was entered: what is left of it is
        // passed over, as an unreadable folder is. Out of descriptors even
        // after waiting: passed over too, but told.
        const int error = errno;
        s.stack.back().next = s.stack.back().entries.size();
        if (out_of_descriptors(error) &&
            !sink.take({WalkStep::Kind::unreadable, s.path_of(s.stack.size() - 1), {}, error})) {
          return;
        }
      }
      if (!sink.take({WalkStep::Kind::leave, {}, {}})) return;
      continue;
    }
    const FolderEntry& entry = frame.entries[frame.next++];
    const int dirfd = frame.folder->fd;
    // Only a plain file is passed on without a look at the disk.
    if (entry.type != DT_REG) sink.may_wait_on_disk();
    if (State::is_folder(dirfd, entry)) {
      if (!enters_folder(entry.name, s.options)) continue;
      bool go_on = true;
      s.enter(entry.name, sink, go_on);  // may move the stack: `frame` is stale now
      if (!go_on) return;
      continue;
    }
    if (!offers_file(entry.name, s.options)) continue;
    if (!sink.take({WalkStep::Kind::file, entry.name, frame.folder})) return;
  }
}

int open_error(int dirfd, const char* name) {
  const int fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

}  // namespace kav
