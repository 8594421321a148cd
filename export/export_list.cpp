#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "export/formats.h"

namespace kav {
namespace {

// Hands every byte of the list to the sink, in chunks.
using ListWriter = std::function<bool(const ListSink&)>;

std::string not_saved(const std::string& path, std::string_view reason) {
  return " List not saved: " + path + ": " + std::string(reason);
}

bool write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // nothing taken and no reason given
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// The target a name stands for: a symbolic link is followed, so that the
// list replaces the file it points at and the link stays.
std::string resolved_target(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string target(real);
  std::free(real);
  return target;
}

// A new file beside the target, made with the same permissions a file of
// that name would get (those of the earlier file, else the umask's).
int create_beside(const std::string& target, std::string& temporary) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temporary = target + ".kav" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The usual case: the list goes to a temporary file beside the target, which
// takes the target's place only once written whole, so a list cut short by
// a full disk never replaces an earlier one. Plain system calls on the
// path's bytes: a name that is not valid UTF-8 is still the same name.
std::string save_replacing(const ListWriter& write, const std::string& path) {
  const std::string target = resolved_target(path);
  struct stat earlier {};
  const bool existed = ::stat(target.c_str(), &earlier) == 0;
  if (existed && S_ISDIR(earlier.st_mode)) return not_saved(path, std::strerror(EISDIR));
  std::string temporary;
  const int fd = create_beside(target, temporary);
  if (fd < 0) return not_saved(path, std::strerror(errno));
  if (existed) ::fchmod(fd, earlier.st_mode & 07777);
  int error = 0;
  const bool written = write([&](std::string_view chunk) {
    if (write_fully(fd, chunk)) return true;
    error = errno;
    return false;
  });
  if (::close(fd) != 0 && error == 0) error = errno;
  if (!written && error == 0) error = EIO;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return not_saved(path, std::strerror(error));
  }
  return {};
}

// A device or a FIFO cannot be replaced by a file (and must not be: renaming
// a file over /dev/null would break the system), so the list is written into
// it as it is. Opened without blocking so that a FIFO nobody reads is told,
// not waited for.
std::string save_into_special(const ListWriter& write, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return not_saved(path, std::strerror(errno));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int error = 0;
  const bool written = write([&](std::string_view chunk) {
    if (write_fully(fd, chunk)) return true;
    error = errno;
    return false;
  });
  if (::close(fd) != 0 && written) error = errno;
  if (!written || error != 0) return not_saved(path, std::strerror(error != 0 ? error : EIO));
  return {};
}

}  // namespace

ExportResult export_list(const Catalogue& catalogue, const ExportOptions& options,
                         const std::string& path, bool even_empty) {
  ExportResult result;
  const ListChoice choice = make_choice(catalogue, options, path);
  result.check = check_list(catalogue, choice.layout, options.format);
  const bool wanted = result.check == ListCheck::Ready ||
                      (even_empty && result.check == ListCheck::EmptyTable &&
                       (options.format == ListFormat::M3u8 || !choice.layout.entries.empty()));
  if (!wanted) return result;

  const std::vector<int> rows = table_order(catalogue.table);
  const ListWriter write = [&](const ListSink& sink) {
    return write_choice_chunks(catalogue, choice, rows, sink);
  };
  struct stat target {};  // follows symbolic links
  const bool special = ::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) &&
                       !S_ISDIR(target.st_mode);
  result.message = special ? save_into_special(write, path) : save_replacing(write, path);
  result.saved = result.message.empty();
  return result;
}

}  // namespace kav
