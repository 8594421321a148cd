/*
 * Reads argv against a table of OptionSpec and writes the --help text for the same table.
 * parse_command_line goes through the arguments once. It sends "--name" arguments through
 * Reading::note and take_value, and "-abc" arguments through read_letters. Reading gathers the set
 * flags, the values, the unknown names and the last value error. help_text turns each names line
 * and description into UTF-16 so that append_wrapped counts widths in code units, then writes the
 * result back as UTF-8. sequence_length is the one UTF-8 check shared by utf16 and as_shown_utf8.
 */
#include "tools/kavelmund-list/command_line.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace kav {
namespace {

// The option of the table with this name.
std::optional<size_t> option_named(std::span<const OptionSpec> options, std::string_view name) {
  // Looks at every name of every option in table order, so if two options share a name, the
  // earlier option always gets it.
  for (size_t i = 0; i < options.size(); ++i)
    for (const std::string& n : options[i].names)
      if (n == name) return i;
  return std::nullopt;
}

// State of one parse. parse_command_line sizes found.set and found.values to one slot per option
// before any note, so every index that option_named returns fits.
struct Reading {
  std::span<const OptionSpec> options;
  FoundOptions found;
  std::vector<std::string> unknown;

  // Notes an option found by name; false for a name no option has.
  bool note(std::string_view name) {
    // Unknown names are kept in order with repeats, so "--x --x" later reads "Unknown options: x,
    // x.".
    const std::optional<size_t> option = option_named(options, name);
    if (!option) {
      unknown.emplace_back(name);
      return false;
    }
    found.set[*option] = true;
    return true;
  }

  // The value of the option `name` found in `argument`: after its first
  // "=", else the next argument; an option without a value must have no
  // "=". False on an error, which is then the one told.
  bool take_value(std::string_view name, std::string_view argument, int& at, int argc,
                  const char* const* argv) {
    // An unknown name gives true here because note has already recorded it, so it adds no second
    // error. Only read_letters can pass such a name.
    const std::optional<size_t> option = option_named(options, name);
    if (!option) return true;
    // Only the first "=" splits, so "--out=a=b" gives the value "a=b". For a letter option, "-v=1"
    // reaches this point with argument "-v=1".
    const size_t assign = argument.find('=');
    if (options[*option].value_name.empty()) {
      if (assign == std::string_view::npos) return true;
      // The message quotes the argument up to the "=", e.g. "--verbose=1" gives "Unexpected value
      // after '--verbose'.". Each such error replaces the one before, so the last one is what gets
      // told.
      found.error = "Unexpected value after '";
      found.error.append(argument.substr(0, assign));
      found.error += "'.";
      return false;
    }
    if (assign != std::string_view::npos) {
      found.values[*option].emplace_back(argument.substr(assign + 1));
      return true;
    }
    // The next argument is taken even when it starts with "-", e.g. "--out --help" stores "--help"
    // as the value. Advancing `at` makes the caller's loop skip it.
    if (++at == argc) {
      found.error = "Missing value after '";
      found.error.append(argument);
      found.error += "'.";
      return false;
    }
    found.values[*option].emplace_back(argv[at]);
    return true;
  }

  // "-abc": letters each an option until one takes a value, which is the
  // rest of the argument (after an "=") or the next argument.
  bool read_letters(std::string_view argument, int& at, int argc, const char* const* argv) {
    // Turns false on an unknown letter, but the loop goes on so that every letter is noted.
    bool good = true;
    std::string_view name;
    for (size_t pos = 1; pos < argument.size(); ++pos) {
      name = argument.substr(pos, 1);
      if (!note(name)) {
        good = false;
        continue;
      }
      // note has just found this name, so the lookup is sure to have a value.
      const size_t option = *option_named(options, name);
      if (!options[option].value_name.empty()) {
        if (pos + 1 < argument.size()) {
          // "-oFILE" gives "FILE" and "-o=FILE" skips the "=" and also gives "FILE". The value is
          // stored here and take_value is not reached.
          if (argument[pos + 1] == '=') ++pos;
          found.values[option].emplace_back(argument.substr(pos + 1));
          return good;
        }
        // A value-taking letter at the end of the argument leaves `name` set to it, so take_value
        // reads the next argument.
        break;
      }
      // A "=" after a letter that takes no value stops the loop, and take_value then reports the
      // unexpected value, e.g. "-v=1".
      if (pos + 1 < argument.size() && argument[pos + 1] == '=') break;
    }
    // take_value runs before `&& good` is checked, so it always runs. It checks the last letter
    // for a value, and its result is combined with any unknown letter seen.
    return take_value(name, argument, at, argc, argv) && good;
  }
};

// Blanks are the space and the bytes from tab to carriage return: tab, LF, VT, FF, CR.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Qt's QChar::isSpace() for the UTF-16 code unit c.
bool is_space(char16_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The length of the well-formed UTF-8 sequence at text[at], 0 when none
// starts there.
size_t sequence_length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // Continuation bytes 80..BF, C0, C1 and F5..FF cannot start a sequence and give 0. For example,
  // E0 9F 80 is rejected as overlong and ED A0 80 is rejected as a surrogate.
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the second byte's range
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The length is checked against the text before any byte past the lead is read. After that the
  // second byte's range is checked, then the remaining continuation bytes.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
  return length;
}

// UTF-8 to UTF-16 and back, for the wrapping, which counts as Qt counts:
// in UTF-16 code units. Our texts are valid UTF-8.
std::u16string utf16(std::string_view utf8) {
  std::u16string out;
  for (size_t at = 0; at < utf8.size();) {
    // A byte that starts no sequence is taken as one unit holding its own value, e.g. 0xFF becomes
    // U+00FF.
    const size_t length = std::max<size_t>(sequence_length(utf8, at), 1);
    char32_t c = static_cast<unsigned char>(utf8[at]);
    if (length > 1) {
      // The mask keeps the lead's payload bits: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4. For
      // example, C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
      c &= 0x7fu >> length;
      for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3f);
    }
    if (c >= 0x10000) {
      // Example: U+1F600 minus 0x10000 is 0xF600. Shifted right by 10 it gives 0x3D, so the high
      // unit is D83D. Its low 10 bits are 0x200, so the low unit is DE00.
      out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      out += static_cast<char16_t>(c);
    }
    at += length;
  }
  return out;
}

void append_utf8(std::string& out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate with a unit after it is joined with that unit into one code point and both
    // are used up.
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
}

// One option's lines: its names in the first column (cut into pieces of
// the column's width when longer), its description wrapped beside them.
// Step by step what Qt does, quirks included: a line is cut at its last
// blank once it runs past the width, or where it reaches the width with no
// blank; the character after a cut is never counted.
void append_wrapped(std::string& out, std::u16string_view names, size_t width,
                    std::u16string_view description) {
  const std::u16string_view indentation = u"  ";
  size_t name_at = 0;
  const auto next_names = [&] {
    // Names longer than the width are handed out width units at a time, one piece per output line.
    // Once all pieces are used, the pieces are empty and get padded.
    const std::u16string_view piece = names.substr(std::min(name_at, names.size()), width);
    name_at += piece.size();
    return piece;
  };
  std::u16string text;
  // Positions as Qt keeps them, -1 for none.
  const auto length = static_cast<long>(description.size());
  long line_start = 0;
  long last_blank = -1;
  // Units left for the description column. For example, width 20 gives 79 - (2 + 20 + 1) = 56.
  const long max = 79 - static_cast<long>(indentation.size() + width + 1);
  long x = 0;
  for (long i = 0; i < length; ++i) {
    ++x;
    const char16_t c = description[static_cast<size_t>(i)];
    if (is_space(c)) last_blank = i;
    long cut = -1, next_start = -1;
    // Once past max with a blank seen, the line ends at that blank and the blank itself is not
    // written.
    if (x > max && last_blank != -1) {
      cut = last_blank;
      next_start = last_blank + 1;
    } else if ((x > max - 1 && last_blank == -1) || i == length - 1) {
      cut = i + 1;
      next_start = cut;
    } else if (c == u'\n') {
      cut = i;
      next_start = i + 1;
    }
    if (cut == -1) continue;
    text += indentation;
    const std::u16string_view piece = next_names();
    text += piece;
    if (piece.size() < width) text.append(width - piece.size(), u' ');
    text += u' ';
    text += description.substr(static_cast<size_t>(line_start), static_cast<size_t>(cut - line_start));
    text += u'\n';
    x = 0;
    last_blank = -1;
    line_start = next_start;
    // One more blank right after the cut is skipped too, so two spaces at a cut both disappear.
    if (line_start < length && is_space(description[static_cast<size_t>(line_start)])) ++line_start;
    // The loop's ++i moves past line_start, which is how the character after a cut goes uncounted
    // in x.
    i = line_start;
  }
  // An empty description writes no line in the loop above, so the names then come out here alone,
  // without padding.
  while (name_at < names.size()) {
    text += indentation;
    text += next_names();
    text += u'\n';
  }
  append_utf8(out, text);
}

}  // namespace

FoundOptions parse_command_line(std::span<const OptionSpec> options, int argc, const char* const* argv) {
  // found.set and found.values get one slot per option, matching the indices from option_named.
  Reading r{options, {}, {}};
  r.found.set.assign(options.size(), false);
  r.found.values.resize(options.size());
  bool good = true;
  bool only_positional = false;
  // Starts at 1 to skip the program name. take_value and read_letters may move `at` forward when
  // they use up the next argument.
  for (int at = 1; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (only_positional) {
      r.found.positional.emplace_back(argument);
    } else if (argument.starts_with("--")) {
      if (argument.size() == 2) {
        only_positional = true;
        continue;
      }
      // With no "=", find returns npos and substr clamps, so "--out" gives "out" and "--out=x"
      // also gives "out".
      const std::string_view name = argument.substr(2, argument.find('=', 2) - 2);
      // Short-circuit: take_value runs only for a name note found.
      if (!r.note(name) || !r.take_value(name, argument, at, argc, argv)) good = false;
    } else if (argument.starts_with('-') && argument.size() > 1) {
      if (!r.read_letters(argument, at, argc, argv)) good = false;
    } else {
      r.found.positional.emplace_back(argument);
    }
  }
  // A value error hides unknown names. For example, "--bogus -o" with -o taking a value tells only
  // "Missing value after '-o'.".
  if (!good && r.found.error.empty()) {
    if (r.unknown.size() == 1) {
      r.found.error = "Unknown option '" + r.unknown.front() + "'.";
    } else if (r.unknown.size() > 1) {
      r.found.error = "Unknown options: ";
      for (size_t i = 0; i < r.unknown.size(); ++i) {
        if (i > 0) r.found.error += ", ";
        r.found.error += r.unknown[i];
      }
      r.found.error += '.';
    }
  }
  return std::move(r.found);
}

std::string help_text(const HelpLayout& layout) {
  // The program name is shown as as_shown_utf8 gives it, so a byte that is not UTF-8 appears as
  // U+FFFD.
  std::string text = "Usage: " + as_shown_utf8(layout.program);
  if (!layout.options.empty()) text += " [options]";
  for (const ArgumentSpec& argument : layout.arguments) {
    text += ' ';
    text += argument.syntax;
  }
  text += '\n';
  if (!layout.description.empty()) {
    text += layout.description;
    text += '\n';
  }
  text += '\n';
  if (!layout.options.empty()) text += "Options:\n";
  std::vector<std::u16string> names;
  size_t longest = 0;
  for (const OptionSpec& option : layout.options) {
    std::string line;
    for (const std::string& name : option.names) {
      if (!line.empty()) line += ", ";
      // For example, names {"o", "output"} with value "FILE" give "-o, --output <FILE>".
      line += name.size() == 1 ? "-" : "--";
      line += name;
    }
    if (!option.value_name.empty()) line += " <" + option.value_name + '>';
    names.push_back(utf16(line));
    longest = std::max(longest, names.back().size());
  }
  // One unit more than the longest names line, capped at 50. So only names lines longer than 50
  // UTF-16 units are split across lines.
  const size_t width = std::min<size_t>(50, longest + 1);
  for (size_t i = 0; i < layout.options.size(); ++i)
    append_wrapped(text, names[i], width, utf16(layout.options[i].description));
  if (!layout.arguments.empty()) {
    if (!layout.options.empty()) text += '\n';
    text += "Arguments:\n";
    for (const ArgumentSpec& argument : layout.arguments)
      append_wrapped(text, utf16(argument.name), width, utf16(argument.description));
  }
  return text;
}

std::string as_shown_utf8(std::string_view bytes) {
  // Only a byte-order mark at the very start is dropped.
  if (bytes.starts_with("\xef\xbb\xbf")) bytes.remove_prefix(3);  // a byte-order mark is dropped
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = sequence_length(bytes, at);
    if (length == 0) {
      // Each byte that starts no well-formed sequence becomes one U+FFFD and reading resumes at
      // the next byte. So a cut-off "\xe2\x82" gives two replacement characters.
      out += "\xef\xbf\xbd";
      ++at;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

bool read_int(std::string_view text, int& value) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  long long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
    // Stopping at INT_MAX + 1 keeps the long long from overflowing on long inputs, and still lets
    // "-2147483648" through.
    if (number > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) number = -number;
  // This catches "2147483648" without a minus sign, which got past the digit loop.
  if (number < INT_MIN || number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace kav
