#pragma once
#include <string>

namespace kav {

// The label of the file system that holds path ("" means the current
// folder); "" when it has none or cannot be read.
std::string volume_label(const std::string& path);

}  // namespace kav
