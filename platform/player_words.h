#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kav {

// Splits a command line into words the way a POSIX shell quotes them:
// blanks separate words; '...' keeps everything literally; "..." keeps
// everything but a backslash before $ ` " \ or a line break; a backslash
// outside quotes keeps the next character. Nothing is expanded: $HOME, ~ and
// * stay as written. A quote left open closes at the end of the text.
std::vector<std::string> split_command_words(std::string_view command);

}  // namespace kav
