#pragma once
// Paths are the file system's bytes. Qt holds them as text decoded from
// UTF-8, and a byte that is not UTF-8 (a Latin-1 name from an old disk)
// becomes U+FFFD there: a path that comes back from a file dialog or a text
// box no longer names the file it showed.

#include <QString>
#include <string>

namespace kav {

// The text Qt shows for a path.
QString shown_path(const std::string& path);

// The path a text from Qt names. Where a name lost bytes to U+FFFD, its
// folder is listed and the one entry Qt shows as that text gives the bytes;
// where no entry or several do, the text's own UTF-8 is returned.
std::string path_bytes(const QString& shown);

// The path itself when Qt can name it, else its nearest ancestor on the same
// file system that Qt can name; "" when there is none.
std::string nameable_path(const std::string& path);

}  // namespace kav
