// Reading the settings file from disk. Whatever goes wrong, the caller gets
// usable settings: a file that cannot be read leaves the defaults.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/paths.h"
#include "settings/settings.h"

namespace kav {
namespace {

std::string problem_text(const std::string& path, std::string_view reason) {
  return path + ": " + std::string(reason);
}

// A byte-order mark of UTF-16, or the zero bytes that ASCII text in UTF-16
// has in every other place.
bool looks_utf16(std::string_view text) {
  if (text.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(text[0]);
  const auto b1 = static_cast<unsigned char>(text[1]);
  if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return true;
  return (b0 == 0) != (b1 == 0);
}

}  // namespace

Settings default_settings() {
  Settings s;
  std::error_code ec;
  const auto here = std::filesystem::current_path(ec);
  if (!ec) s.starting_folder = here.string();
  return s;
}

SettingsRead read_settings_file(const std::string& path, const Settings& defaults,
                                bool create_if_missing) {
  SettingsRead result;
  // Non-blocking so that a FIFO in the file's place cannot hang the start;
  // anything that is not a regular file is refused below.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (create_if_missing) flags |= O_CREAT;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    result.problem = problem_text(path, std::strerror(errno));
    result.settings = parse_settings({}, defaults);
    return result;
  }

  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.problem = problem_text(path, std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    result.problem = problem_text(path, "not a regular file");
  } else {
    // A file larger than the limit is read up to it; the file may also
    // grow or shrink while it is read, so the size is only a hint.
    const auto hint = static_cast<size_t>(st.st_size > 0 ? st.st_size : 0);
    text.resize(std::min(hint + 1, kSettingsReadLimit));
    size_t got = 0;
    while (got < kSettingsReadLimit) {
      if (got == text.size()) text.resize(std::min(text.size() * 2, kSettingsReadLimit));
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.problem = problem_text(path, std::strerror(errno));
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
    result.read = result.problem.empty();
    if (result.read && got == kSettingsReadLimit) {
      char more = 0;
      ssize_t n;
      do n = ::read(fd, &more, 1);
      while (n < 0 && errno == EINTR);
      result.cut = n > 0;
    }
    result.looks_utf16 = looks_utf16(text);
  }
  ::close(fd);

  result.settings = parse_settings(text, defaults);
  return result;
}

Settings load_settings(const std::string& folder) {
  return read_settings_file(path_join(folder, kSettingsFileName), default_settings(), true)
      .settings;
}

}  // namespace kav
