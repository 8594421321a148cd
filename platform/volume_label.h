#pragma once
#include <functional>
#include <string>

namespace kav {

// The label of the file system that holds a path Qt can name; "" when it
// has none or cannot be read. Qt's own storage information by default;
// tests put a source of their own in its place.
using LabelSource = std::function<std::string(const std::string& nameable_path)>;

// The label of the file system that holds path ("" means the current
// folder); "" when it has none or cannot be read.
std::string volume_label(const std::string& path);
std::string volume_label(const std::string& path, const LabelSource& source);

}  // namespace kav
