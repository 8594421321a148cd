#pragma once
// The command line read as Qt's command-line parser reads it (the tool's
// usage errors, --help's layout and which arguments are options have been
// Qt's since the first release, and scripts see them), without loading Qt:
// a run that needs no Qt starts in a few milliseconds. The arguments stay
// the bytes given.
//
// The rules: "--name" and "--name=value"; "-abc" is -a -b -c, and the
// first letter that takes a value takes the rest ("-oFILE", "-o=FILE") or
// else the next argument; "-" is positional, "--" makes every argument
// after it positional; options may follow positional arguments. Every
// argument is read even after an error; the error told is the last value
// error, else the unknown options.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

struct OptionSpec {
  std::vector<std::string> names;  // one letter: "-x"; longer: "--name"
  std::string value_name;          // "" for an option without a value
  std::string description;         // one paragraph; --help wraps it
};

struct ArgumentSpec {
  std::string name;         // in the Arguments section
  std::string description;
  std::string syntax;       // in the usage line
};

struct FoundOptions {
  std::vector<bool> set;                          // per option of the table
  std::vector<std::vector<std::string>> values;   // per option, in the order given
  std::vector<std::string> positional;
  std::string error;  // "" when every argument was understood

  bool is_set(size_t option) const { return set[option]; }
  // The last value given; "" when none was.
  std::string value(size_t option) const {
    return values[option].empty() ? std::string() : values[option].back();
  }
};

// Reads the arguments after the program's name.
FoundOptions parse_command_line(std::span<const OptionSpec> options, int argc, const char* const* argv);

struct HelpLayout {
  std::string program;      // as it was started: argv[0]
  std::string description;  // before the options
  std::span<const OptionSpec> options;
  std::span<const ArgumentSpec> arguments;
};

// The text of --help: the usage line, the description, the options with
// their descriptions wrapped beside the names, the arguments.
std::string help_text(const HelpLayout& layout);

// A program name as Qt gives it back: a byte that cannot be read as UTF-8
// becomes U+FFFD.
std::string as_shown_utf8(std::string_view bytes);

// A whole number as Qt's toInt() reads one: ASCII blanks around it, a sign,
// decimal digits, within int's range; false when the text is not one.
bool read_int(std::string_view text, int& value);

}  // namespace kav
