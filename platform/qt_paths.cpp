/*
 * Converts paths between the file system's bytes and Qt's decoded text: path_bytes recovers bytes
 * lost to U+FFFD by matching folder entries part by part, and nameable_path climbs parents on one
 * device until a path survives decoding and encoding unchanged.
 */
#include "platform/qt_paths.h"

#include <QFile>
#include <QStringList>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace kav {
namespace {

bool round_trips(const std::string& path) {
  return QFile::encodeName(QFile::decodeName(path.c_str())).toStdString() == path;
}

// The name of the one entry of folder that Qt shows as `shown`.
std::optional<std::string> entry_shown_as(const std::string& folder, const QString& shown) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (QFile::decodeName(entry->d_name) != shown) continue;
    if (found) return std::nullopt;  // two names look alike: neither is sure
    found = entry->d_name;
  }
  return found;
}

// Trailing slashes go first, so "/a/b/" gives "/a" as "/a/b" does; a bare name gives "." and "/x"
// gives "/".
std::string parent_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

QString shown_path(const std::string& path) { return QFile::decodeName(path.c_str()); }

std::string path_bytes(const QString& shown) {
  const std::string direct = QFile::encodeName(shown).toStdString();
  if (!shown.contains(QChar::ReplacementCharacter)) return direct;
  struct stat st {};
  if (::lstat(direct.c_str(), &st) == 0) return direct;  // a name that does hold U+FFFD

  // Empty parts stay: a leading one is the root, doubled slashes stay doubled.
  const QStringList parts = shown.split(QLatin1Char('/'));
  std::string path;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // A leading empty part of an absolute path leaves path empty, so the next part is looked for
    // in the root.
    const std::string folder = i == 0 ? "." : path.empty() ? "/" : path;
    if (i > 0) path += '/';
    if (!parts[i].contains(QChar::ReplacementCharacter)) {
      path += QFile::encodeName(parts[i]).toStdString();
      continue;
    }
    const std::optional<std::string> name = entry_shown_as(folder, parts[i]);
    // One unmatched part abandons the whole rebuild for the plain encoding.
    if (!name) return direct;
    path += *name;
  }
  return path;
}

std::string nameable_path(const std::string& path) {
  if (round_trips(path)) return path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  const dev_t device = st.st_dev;
  for (std::string up = parent_of(path);; up = parent_of(up)) {
    // Crossing to another device stops the climb with "": that ancestor is on a different file
    // system.
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) return {};
    if (round_trips(up)) return up;
    // parent_of returns "/" and "." as their own parents, so without this check the loop would
    // never end.
    if (up == "/" || up == ".") return {};
  }
}

}  // namespace kav
