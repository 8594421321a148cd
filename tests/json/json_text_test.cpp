// JSON strings of table texts: which bytes are UTF-8 (the rest is written as
// U+FFFD, and the list's record gets the text's bytes in base64 under the
// key's "_b64" twin), and how control characters are escaped.

#include <gtest/gtest.h>

#include <string>

#include "export/json_text.h"

namespace kav {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::string json;  // as appended, quotes included
  bool valid;        // false: the record carries the bytes in base64
};

const Case kCases[] = {
    {"Ascii", "Abc 1", "\"Abc 1\"", true},
    {"TwoBytes", "caf\xC3\xA9", "\"caf\xC3\xA9\"", true},
    {"ThreeBytes", "\xE2\x82\xAC", "\"\xE2\x82\xAC\"", true},
    {"FourBytes", "\xF0\x9F\x8E\xB5", "\"\xF0\x9F\x8E\xB5\"", true},
    {"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\"", true},
    {"LastBeforeSurrogates", "\xED\x9F\xBF", "\"\xED\x9F\xBF\"", true},
    {"FirstAfterSurrogates", "\xEE\x80\x80", "\"\xEE\x80\x80\"", true},
    // Not UTF-8: each byte that starts no well-formed character is one U+FFFD.
    {"OverlongNul", std::string("\xC0\x80", 2), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"OverlongTwoByteLead", "\xC1\xBF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"OverlongThreeBytes", "\xE0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF",
     "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"FirstSurrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"LastSurrogate", "\xED\xBF\xBF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"AboveHighestCodePoint", "\xF4\x90\x80\x80",
     "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"LeadF5", "\xF5\x80\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"CutShort", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
    {"LoneContinuation", "\x80z", "\"\xEF\xBF\xBDz\"", false},
    // Escapes: the short ones, and \u00XX with lowercase hex digits.
    {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\"", true},
    {"ShortEscapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", true},
    {"Nul", std::string(1, '\0'), "\"\\u0000\"", true},
    {"VerticalTab", "\x0B", "\"\\u000b\"", true},
    {"Escape", "\x1B", "\"\\u001b\"", true},
    {"UnitSeparator", "\x1F", "\"\\u001f\"", true},
    {"Delete", "\x7F", "\"\x7F\"", true},
    {"Slash", "a/b", "\"a/b\"", true},
};

class JsonText : public testing::TestWithParam<Case> {};

TEST_P(JsonText, StringAndValidity) {
  const Case& c = GetParam();
  std::string out = "x";
  EXPECT_EQ(append_json_string(out, c.text), c.valid);
  EXPECT_EQ(out, "x" + c.json);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(JsonText, CharacterLengths) {
  const struct {
    std::string text;
    size_t length;
  } cases[] = {
      {"a", 1},          {"\xC2\x80", 2},      {"\xC0\x80", 0},     {"\xE0\xA0\x80", 3},
      {"\xE0\x9F\xBF", 0}, {"\xED\xA0\x80", 0}, {"\xF0\x90\x80\x80", 4}, {"\xF4\x90\x80\x80", 0},
      {"\xE2\x82", 0},   {"\xE2\x82\x41", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_char_length(c.text), c.length) << testing::PrintToString(c.text);
}

TEST(JsonText, Base64) {
  const struct {
    std::string bytes, base64;
  } cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"\xC0\x80", "wIA="}, {"\xFF\xFE\xFD", "//79"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_base64(out, c.bytes);
    EXPECT_EQ(out, c.base64) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace kav
