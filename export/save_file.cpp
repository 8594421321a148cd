#include "export/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace kav {
namespace {

// The temporary file of the save under way, for remove_unfinished_save: its
// folder's descriptor (-1 when none) and its name, short enough for any
// file system whatever the target's name.
std::atomic<int> g_unfinished_folder{-1};
char g_unfinished_name[48];

constexpr int kMaxLinks = 40;  // as the kernel's own limit on links in a path

// A write that a signal interrupts goes on, unless the signal asked for a
// stop: a reader that stopped reading must not hold a stopped run.
bool write_fully(int fd, std::string_view bytes, const std::atomic<bool>* stop = nullptr) {
  while (!bytes.empty()) {
    if (stop && stop->load()) {
      errno = EINTR;
      return false;
    }
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // nothing taken and no reason given
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// Runs the writer into fd, looking at the stop flag before each chunk.
SaveOutcome write_chunks(int fd, const ByteWriter& write, const std::atomic<bool>* stop) {
  SaveOutcome outcome;
  bool stopped = false;
  int error = 0;
  const bool written = write([&](std::string_view chunk) {
    if (stop && stop->load()) {
      stopped = true;
      return false;
    }
    if (write_fully(fd, chunk, stop)) return true;
    error = errno;
    return false;
  });
  if (stopped || (stop && stop->load())) {
    outcome.status = SaveStatus::stopped;
  } else if (!written || error != 0) {
    outcome.error = error != 0 ? error : EIO;
  } else {
    outcome.status = SaveStatus::saved;
  }
  return outcome;
}

SaveOutcome failed(int error) { return {SaveStatus::failed, error}; }

// "/dev/fd/N", "/proc/self/fd/N" and the like name a descriptor this process
// holds: the list goes into that descriptor as it is (opening the name anew
// would start at the file's beginning, wiping what an ">>" kept).
std::optional<int> descriptor_named(std::string_view path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                  std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = path.substr(prefix.size());
    int n = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) return n;
  }
  return std::nullopt;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the bytes go: a file name with what it holds now, or a descriptor.
struct Target {
  std::string path;  // symbolic links followed to the last name
  bool exists = false;
  struct stat st {};
  std::optional<int> descriptor;
  int error = 0;  // the name cannot be followed
};

// Follows symbolic links one by one, so that a link to a name that does not
// exist yet still leads to that name (realpath gives up there).
Target resolve(const std::string& path) {
  Target t;
  t.path = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    if ((t.descriptor = descriptor_named(t.path))) return t;
    if (::lstat(t.path.c_str(), &t.st) != 0) {
      if (errno != ENOENT) t.error = errno;
      return t;
    }
    if (!S_ISLNK(t.st.st_mode)) {
      t.exists = true;
      return t;
    }
    std::string link(static_cast<size_t>(t.st.st_size > 0 ? t.st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(t.path.c_str(), link.data(), link.size());
    if (n < 0) {
      t.error = errno;
      return t;
    }
    link.resize(static_cast<size_t>(n));
    if (link.empty()) {
      t.error = ENOENT;
      return t;
    }
    t.path = link.front() == '/' || t.path.find('/') == std::string::npos
                 ? link
                 : folder_of(t.path) + "/" + link;
  }
  t.error = ELOOP;
  return t;
}

// A device or a FIFO cannot be replaced by a file (and must not be: renaming
// a file over /dev/null would break the system), so the list is written into
// it. Opened without blocking so that a FIFO nobody reads is told, not waited
// for.
SaveOutcome save_into(const std::string& path, const ByteWriter& write,
                      const std::atomic<bool>* stop) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed(errno);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  SaveOutcome outcome = write_chunks(fd, write, stop);
  if (::close(fd) != 0 && outcome.status == SaveStatus::saved) outcome = failed(errno);
  return outcome;
}

// The folder refuses a new file, the earlier file may be written: the bytes
// are gathered first, so that a stop or a writer's failure leaves the file
// untouched, and then written over it.
SaveOutcome save_in_place(const Target& target, const ByteWriter& write,
                          const std::atomic<bool>* stop, int why) {
  std::string bytes;
  bool stopped = false;
  const bool gathered = write([&](std::string_view chunk) {
    if (stop && stop->load()) {
      stopped = true;
      return false;
    }
    bytes.append(chunk);
    return true;
  });
  if (stopped) return {SaveStatus::stopped, 0};
  if (!gathered) return failed(EIO);
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed(errno);
  const bool ok = write_fully(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  const int error = errno;
  if (::close(fd) != 0 && ok) return failed(errno);
  if (!ok) return failed(error);
  return {SaveStatus::saved_in_place, why};
}

// Made under a name that remove_unfinished_save knows before the file
// exists, so that no moment is left when a signal would miss it.
int create_temporary(int folder) {
  static std::atomic<unsigned> counter{0};
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    g_unfinished_folder.store(-1);
    std::snprintf(g_unfinished_name, sizeof g_unfinished_name, ".kavelmund-%d-%u.tmp",
                  static_cast<int>(::getpid()), counter.fetch_add(1));
    g_unfinished_folder.store(folder);
    const int fd = ::openat(folder, g_unfinished_name,
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    g_unfinished_folder.store(-1);
    if (errno != EEXIST) return -1;
  }
  return -1;
}

SaveOutcome save_replacing(const Target& target, const ByteWriter& write,
                           const std::atomic<bool>* stop) {
  const int folder = ::open(folder_of(target.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return failed(errno);
  const int fd = create_temporary(folder);
  if (fd < 0) {
    const int why = errno;
    ::close(folder);
    if (target.exists && (why == EACCES || why == EPERM || why == EROFS)) {
      return save_in_place(target, write, stop, why);
    }
    return failed(why);
  }
  const char* const name = g_unfinished_name;

  if (target.exists) {
    // The owner first: a change of owner clears the set-id bits.
    if (target.st.st_uid != ::geteuid() || target.st.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd, target.st.st_uid, target.st.st_gid);
    }
    ::fchmod(fd, target.st.st_mode & 07777);
  }
  SaveOutcome outcome = write_chunks(fd, write, stop);
  if (::close(fd) != 0 && outcome.status == SaveStatus::saved) outcome = failed(errno);
  if (outcome.status == SaveStatus::saved &&
      ::renameat(folder, name, folder, name_of(target.path).c_str()) != 0) {
    outcome = failed(errno);
  }
  if (outcome.status != SaveStatus::saved) ::unlinkat(folder, name, 0);
  g_unfinished_folder.store(-1);
  ::close(folder);
  return outcome;
}

}  // namespace

SaveOutcome write_to_descriptor(int fd, const ByteWriter& write, const std::atomic<bool>* stop) {
  return write_chunks(fd, write, stop);
}

SaveOutcome save_file(const std::string& path, const ByteWriter& write,
                      const std::atomic<bool>* stop) {
  if (stop && stop->load()) return {SaveStatus::stopped, 0};
  if (path.empty()) return failed(ENOENT);
  const Target target = resolve(path);
  if (target.error != 0) return failed(target.error);
  if (target.descriptor) return write_to_descriptor(*target.descriptor, write, stop);
  if (target.exists) {
    if (S_ISDIR(target.st.st_mode)) return failed(EISDIR);
    if (!S_ISREG(target.st.st_mode)) return save_into(target.path, write, stop);
    // As the shell's ">" would: a file the process may not write is not
    // replaced behind its back.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return failed(errno);
  }
  return save_replacing(target, write, stop);
}

void remove_unfinished_save() {
  const int folder = g_unfinished_folder.load();
  if (folder >= 0) ::unlinkat(folder, g_unfinished_name, 0);
}

}  // namespace kav
