#pragma once
#include <functional>
#include <string>

namespace kav {

// The label of the file system that holds a path Qt can name; "" when it
// has none or cannot be read. Qt's own storage information by default;
// tests put a source of their own in its place.
using LabelSource = std::function<std::string(const std::string& nameable_path)>;

// The label of the file system that holds path ("" means the current
// folder); "" when it has none or cannot be read. Asked of Qt through
// libkavelmund-qt.so (platform/qt_library.h), which is loaded for it.
std::string volume_label(const std::string& path);

// The same from a source of labels. With Qt Core: the programs reach it
// through the library above.
std::string volume_label(const std::string& path, const LabelSource& source);
// Qt's storage information: the default source.
std::string storage_label(const std::string& nameable_path);

}  // namespace kav
