#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstring>

#include "export/list_writer.h"

namespace kav {
namespace {

std::string not_saved(const std::string& path, std::string_view reason) {
  return " List not saved: " + path + ": " + std::string(reason);
}

// The usual case: the list goes to a temporary file beside the target, which
// takes the target's place only on commit, so a list cut short by a full disk
// never replaces an earlier one.
std::string save_replacing(const Catalogue& catalogue, const ListLayout& layout,
                           const std::string& path) {
  QSaveFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::WriteOnly)) return not_saved(path, file.errorString().toStdString());
  // A short write is not yet an error (a full disk takes what fits first):
  // the next write says why it stopped.
  const bool written = write_list_chunks(catalogue, layout, [&](std::string_view chunk) {
    while (!chunk.empty()) {
      const qint64 n = file.write(chunk.data(), qint64(chunk.size()));
      if (n <= 0) return false;
      chunk.remove_prefix(size_t(n));
    }
    return true;
  });
  // Not committed on failure: the temporary file goes with `file`. The last
  // bytes are flushed here rather than in commit(), which would report a
  // full disk without saying so.
  if (!written || !file.flush()) return not_saved(path, file.errorString().toStdString());
  if (!file.commit()) return not_saved(path, file.errorString().toStdString());
  return {};
}

bool write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// A device or a FIFO cannot be replaced by a file (and must not be: renaming
// a file over /dev/null would break the system), so the list is written into
// it as it is. Opened without blocking so that a FIFO nobody reads is told,
// not waited for.
std::string save_into_special(const Catalogue& catalogue, const ListLayout& layout,
                              const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return not_saved(path, std::strerror(errno));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int error = 0;
  const bool written = write_list_chunks(catalogue, layout, [&](std::string_view chunk) {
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
  const ListLayout layout = make_layout(options);
  result.check = check_list(catalogue, layout);
  const bool wanted = result.check == ListCheck::Ready ||
                      (even_empty && result.check == ListCheck::EmptyTable &&
                       !layout.entries.empty());
  if (!wanted) return result;

  // Paths are the file system's bytes, decoded as Qt decodes file names, so
  // that a name that is not valid UTF-8 still names the same file.
  const QFileInfo target(QFile::decodeName(path.c_str()));  // follows symbolic links
  const bool special = target.exists() && !target.isFile() && !target.isDir();
  result.message = special ? save_into_special(catalogue, layout, path)
                           : save_replacing(catalogue, layout, path);
  result.saved = result.message.empty();
  return result;
}

}  // namespace kav
