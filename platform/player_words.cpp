/*
 * Walks the text once, building the current word and pushing it at each blank and at the end;
 * quoting only decides which characters reach the word.
 */
#include "platform/player_words.h"

namespace kav {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool escapable_in_double_quotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n'; }

}  // namespace

std::vector<std::string> split_command_words(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // "" is a word of its own, so track this apart from word.empty()
  const size_t n = command.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = command[i];
    if (blank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      // The closing quote stops this loop and the outer ++i steps past it, so it is never kept.
      for (++i; i < n && command[i] != '\''; ++i) word.push_back(command[i]);
    } else if (c == '"') {
      for (++i; i < n && command[i] != '"'; ++i) {
        if (command[i] == '\\' && i + 1 < n && escapable_in_double_quotes(command[i + 1])) ++i;
        word.push_back(command[i]);
      }
    } else if (c == '\\') {
      // A backslash that ends the text adds nothing but still opens a word, so a lone backslash
      // yields an empty word.
      if (i + 1 < n) word.push_back(command[++i]);
    } else {
      word.push_back(c);
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace kav
