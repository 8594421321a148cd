#pragma once
// The texts of --help that speak of the columns and the formats, made from
// their tables (common/columns.h, export/list_format.h).

#include <string>

namespace kav {

// The text before the options.
std::string list_description();
// What --sort says of itself.
std::string sort_option_help();
// Why a --sort value is refused.
std::string sort_usage_error();
// "text, csv, m3u8 or jsonl".
std::string format_names();

}  // namespace kav
