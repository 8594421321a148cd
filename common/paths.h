#pragma once
#include <string>
#include <string_view>

#include "common/types.h"

namespace kav {

// b when a is empty; a + b when a ends in "/"; else a + "/" + b.
std::string path_join(std::string_view a, std::string_view b);

// The folder as shown in the table. FullPath: the path as walked. BelowRoot:
// the path less the scan root, and less one "/" more when the root does not
// end in "/" and something remains.
std::string display_path(std::string_view folder, std::string_view root, DirectoryFormat format);

// The folder a display path shows, found again from the scan root.
std::string shown_folder(std::string_view shown, std::string_view root, DirectoryFormat format);

// Whether a file name ends in ".mp3", the extension in any ASCII case.
bool ends_in_mp3(std::string_view name);

}  // namespace kav
