#include "catalogue/folder_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "catalogue/folder_entries.h"
#include "common/paths.h"

namespace kav {
namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                           IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct Kind {
  unsigned long magic;
  const char* name;
};
// File systems whose changes made on another machine (or by the process
// behind FUSE) never reach inotify.
constexpr Kind kRemote[] = {
    {0x6969, "NFS"},        {0x517B, "SMB"},          {0xFF534D42, "CIFS"},
    {0xFE534D42, "SMB2"},   {0x65735546, "FUSE"},     {0x01021997, "9P"},
    {0x73757245, "Coda"},   {0x564c, "NCP"},          {0x47504653, "GPFS"},
};

bool is_folder_entry(const std::string& parent, const FolderEntry& entry) {
  if (entry.type == DT_DIR) return true;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
  struct stat st;
  return stat(path_join(parent, entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string at_path(const std::string& path) { return path.empty() ? std::string(".") : path; }

// A folder's walked path below a tree's, or the tree's own.
bool within(const std::string& folder, const std::string& tree) {
  if (folder == tree) return true;
  if (tree.empty()) return true;  // the current folder's tree: every relative path
  if (folder.compare(0, tree.size(), tree) != 0) return false;
  return tree.back() == '/' || (folder.size() > tree.size() && folder[tree.size()] == '/');
}

// The folder above a path; "/" above itself.
std::string folder_above(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return {};
  std::string out = cwd;
  if (!path.empty() && path != ".") {
    if (out.back() != '/') out += '/';
    out += path;
  }
  return out;
}

}  // namespace

std::string remote_file_system(const std::string& folder) {
  struct statfs fs {};
  if (statfs(at_path(folder).c_str(), &fs) != 0) return {};
  for (const Kind& kind : kRemote)
    if (static_cast<unsigned long>(fs.f_type) == kind.magic) return kind.name;
  return {};
}

int64_t changes_seen_from() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<int64_t>(now.tv_sec) - 1) * 1'000'000'000 + now.tv_nsec;
}

uint64_t system_watch_limit() {
  // The user's limit, and that of the user namespace the process runs in
  // (a container's), whichever is lower.
  uint64_t lowest = 0;
  for (const char* file : {"/proc/sys/fs/inotify/max_user_watches", "/proc/sys/user/max_inotify_watches"}) {
    FILE* f = std::fopen(file, "re");
    if (!f) continue;
    unsigned long long limit = 0;
    if (std::fscanf(f, "%llu", &limit) == 1 && limit > 0 && (lowest == 0 || limit < lowest)) lowest = limit;
    std::fclose(f);
  }
  return lowest;
}

std::vector<std::string> watch_limit_texts(const WatchReport& report, int recheck_seconds) {
  std::vector<std::string> texts;
  std::string every(" looked at every ");
  every += std::to_string(recheck_seconds);
  every += " s";
  if (report.over_limit > 0) {
    std::string text = "too few folder watches (";
    text += std::to_string(report.limit);
    text += ", fs.inotify.max_user_watches): ";
    text += std::to_string(report.over_limit);
    text += report.over_limit == 1 ? " folder is" : " folders are";
    text += every;
    texts.push_back(std::move(text));
  }
  if (!report.remote.empty()) {
    const bool one = report.remote.size() == 1;
    std::string text = one ? std::string("1 folder tree") : std::to_string(report.remote.size()) + " folder trees";
    text += " on ";
    text += report.remote_kind;
    text += one ? " reports no changes made elsewhere: it is" : " report no changes made elsewhere: they are";
    text += every;
    texts.push_back(std::move(text));
  }
  return texts;
}

std::string unreadable_folder_text(const std::string& folder, int error) {
  std::string text = folder.empty() ? std::string(".") : folder;
  text += " cannot be read (";
  text += std::strerror(error);
  text += "): what changes in it is not followed until it can";
  return text;
}

FolderWatch::FolderWatch() {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  // One descriptor to wait on for the events and, while the root is gone,
  // for the mount table; without epoll, the events alone.
  wait_fd_ = epoll_create1(EPOLL_CLOEXEC);
  epoll_event ready{};
  ready.events = EPOLLIN;
  ready.data.fd = fd_;
  if (wait_fd_ >= 0 && epoll_ctl(wait_fd_, EPOLL_CTL_ADD, fd_, &ready) != 0) {
    close(wait_fd_);
    wait_fd_ = -1;
  }
  if (wait_fd_ < 0) wait_fd_ = fd_;
}

FolderWatch::~FolderWatch() {
  if (mounts_fd_ >= 0) close(mounts_fd_);
  if (wait_fd_ >= 0 && wait_fd_ != fd_) close(wait_fd_);
  if (fd_ >= 0) close(fd_);
}

WatchReport FolderWatch::add_tree(const std::string& folder, const WatchOptions& options) {
  WatchReport report;
  if (!rooted_) {
    rooted_ = true;
    options_ = options;
    limit_ = options.max_watches ? options.max_watches : system_watch_limit();
    root_ = folder;
  }
  report.limit = limit_;
  if (fd_ < 0 || waiting_) return report;
  std::set<std::pair<dev_t, ino_t>> entered;
  // Each folder with its parent's device: only a folder on another device
  // than its parent can lie on another kind of file system.
  std::vector<std::pair<std::string, dev_t>> stack{{folder, 0}};
  while (!stack.empty() && !(options.stop && *options.stop)) {
    auto [path, parent_dev] = std::move(stack.back());
    stack.pop_back();
    const int dir = open(at_path(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (dir < 0) continue;  // the search passed it over too
    struct stat st;
    if (fstat(dir, &st) != 0 || !entered.insert({st.st_dev, st.st_ino}).second) {
      close(dir);
      continue;
    }
    const int64_t changed_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (options.changed_since_ns != 0 && changed_ns >= options.changed_since_ns) report.changed.push_back(path);
    const std::string remote = options.remote ? (options.remote(path) ? "remote" : "")
                               : st.st_dev != parent_dev ? remote_file_system(path)
                                                         : std::string();
    if (!remote.empty()) {
      // Looked at again as a whole on a timer; nothing below it is watched.
      close(dir);
      if (report.remote.empty()) report.remote_kind = remote;
      report.remote.push_back(path);
      continue;
    }
    int wd = -1;
    if (limit_ == 0 || paths_.size() < limit_) {
      // Through the open folder, so that it is the one listed below.
      char proc[64];
      std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", dir);
      wd = inotify_add_watch(fd_, proc, kMask);
      if (wd < 0 && errno != ENOSPC) wd = inotify_add_watch(fd_, at_path(path).c_str(), kMask);
    }
    if (wd < 0) {
      report.over_limit += 1;
      report.over.push_back(path);
    } else {
      // A folder met again under another name keeps its first: a link
      // loop is walked once, as the search walks it.
      const bool again = !paths_.emplace(wd, path).second && paths_[wd] != path;
      if (path == root_) root_wd_ = wd;
      if (again) {
        close(dir);
        continue;
      }
    }
    bool complete = false;
    const std::vector<FolderEntry> entries = read_folder(dir, &complete);
    close(dir);
    if (!options.walk.subfolders) continue;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (enters_folder(it->name, options.walk) && is_folder_entry(path, *it))
        stack.emplace_back(path_join(path, it->name), st.st_dev);
  }
  report.watched = paths_.size();
  return report;
}

void FolderWatch::remove_tree(const std::string& folder) {
  for (auto it = paths_.begin(); it != paths_.end();) {
    if (it->first != root_wd_ && within(it->second, folder)) {
      inotify_rm_watch(fd_, it->first);
      it = paths_.erase(it);
    } else {
      ++it;
    }
  }
}

void FolderWatch::translate(int wd, uint32_t mask, const std::string& name,
                            std::vector<FolderEvent>& out) {
  if (mask & IN_Q_OVERFLOW) {
    out.push_back({FolderEvent::Kind::overflow, root_, {}, -1});
    return;
  }
  if (wd == ancestor_wd_ && wd >= 0) {
    if (mask & IN_IGNORED) ancestor_wd_ = -1;
    look_for_root(out);
    return;
  }
  const auto at = paths_.find(wd);
  if (at == paths_.end()) return;
  const std::string folder = at->second;
  if (mask & IN_IGNORED) {
    paths_.erase(at);
    if (wd == root_wd_) root_wd_ = -1;
    return;
  }
  if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
    // A subfolder's going is told by its parent, by name.
    if (wd == root_wd_) {
      out.push_back({FolderEvent::Kind::root_gone, folder, {}, -1});
      wait_for_root((mask & IN_UNMOUNT) != 0, out);
    }
    return;
  }
  if (name.empty()) return;
  const std::string path = path_join(folder, name);
  struct stat st;
  const bool there = stat(path.c_str(), &st) == 0;
  const bool is_dir = (mask & IN_ISDIR) || (there && S_ISDIR(st.st_mode));
  if (is_dir) {
    if (!enters_folder(name, options_.walk)) return;
    if (mask & (IN_DELETE | IN_MOVED_FROM)) remove_tree(path);
    // Its coming and going, and a change of its rights (it may no longer
    // be readable, or be readable again), are news for all below it.
    if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB))
      out.push_back({FolderEvent::Kind::tree, path, {}, -1});
    return;
  }
  if (!offers_file(name, options_.walk)) return;
  out.push_back({FolderEvent::Kind::file, folder, name,
                 there && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1});
}

void FolderWatch::wait_for_root(bool unmounted, std::vector<FolderEvent>& out) {
  waiting_ = true;
  // What was below the root went with it (a root moved away is watched
  // still, under its new name).
  for (const auto& [wd, path] : paths_) inotify_rm_watch(fd_, wd);
  paths_.clear();
  root_wd_ = -1;
  mount_point_ = {0, 0};
  struct stat st;
  if (unmounted && stat(at_path(root_).c_str(), &st) == 0) mount_point_ = {st.st_dev, st.st_ino};
  if (mounts_fd_ < 0 && wait_fd_ != fd_) {
    // Ready (EPOLLPRI) at each change of the mount table.
    mounts_fd_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    epoll_event changed{};
    changed.events = EPOLLPRI;
    changed.data.fd = mounts_fd_;
    if (mounts_fd_ >= 0 && epoll_ctl(wait_fd_, EPOLL_CTL_ADD, mounts_fd_, &changed) != 0) {
      close(mounts_fd_);
      mounts_fd_ = -1;
    }
  }
  look_for_root(out);
}

void FolderWatch::look_for_root(std::vector<FolderEvent>& out) {
  if (!waiting_) return;
  struct stat st;
  if (stat(at_path(root_).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      mount_point_ != std::pair<uint64_t, uint64_t>{st.st_dev, st.st_ino}) {
    stop_waiting();
    out.push_back({FolderEvent::Kind::root_back, root_, {}, -1});
    return;
  }
  // The nearest folder above that is there, for the next name on the way
  // down to the root to come.
  std::string above = absolute(root_);
  if (above.empty()) return;
  do {
    above = folder_above(above);
  } while (above != "/" && !(stat(above.c_str(), &st) == 0 && S_ISDIR(st.st_mode)));
  const int wd = inotify_add_watch(fd_, above.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (ancestor_wd_ >= 0 && ancestor_wd_ != wd) inotify_rm_watch(fd_, ancestor_wd_);
  ancestor_wd_ = wd;
}

void FolderWatch::stop_waiting() {
  waiting_ = false;
  if (ancestor_wd_ >= 0) inotify_rm_watch(fd_, ancestor_wd_);
  ancestor_wd_ = -1;
  if (mounts_fd_ >= 0) {
    epoll_ctl(wait_fd_, EPOLL_CTL_DEL, mounts_fd_, nullptr);
    close(mounts_fd_);
    mounts_fd_ = -1;
  }
}

std::vector<FolderEvent> FolderWatch::read_events() {
  std::vector<FolderEvent> out;
  if (fd_ < 0) return out;
  // A change of the mounts is told by the wait alone: each wake-up while
  // the root is gone looks for it.
  if (waiting_) look_for_root(out);
  // A storm of events is taken in parts of about a thousand (each is a
  // look at its file), so that whoever waits on fd() gets to do something
  // else in between: a window paints.
  alignas(inotify_event) char buffer[64 * 1024];
  const ssize_t got = read(fd_, buffer, sizeof buffer);  // EAGAIN: nothing waits
  for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    const std::string name = event->len ? std::string(event->name, strnlen(event->name, event->len)) : std::string();
    translate(event->wd, event->mask, name, out);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  return out;
}

}  // namespace kav
