/*
 * Checks the text helpers against worked cases. Each multibyte case sets a UTF-8 LC_CTYPE for its
 * own scope, and the new texts are freed after they are compared.
 */
#include "support/util/text_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "support/util/mem.h"

namespace {

class Utf8Locale {
 public:
  // The name setlocale returns may be overwritten by the next call, so it is copied before the
  // switch and restored when the object is destroyed.
  Utf8Locale() : saved_(setlocale(LC_CTYPE, nullptr)) { setlocale(LC_CTYPE, "C.UTF-8"); }
  ~Utf8Locale() { setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

// Frees the block with the strlen + 1 size it was allocated with; "(null)" lets a null result show
// in a failed comparison.
std::string take(char* heap) {
  std::string s = heap ? heap : "(null)";
  if (heap) mem_free(heap, strlen(heap) + 1);
  return s;
}

TEST(TextUtil, MultibyteLengthAndCopyCountCharacters) {
  Utf8Locale utf8;
  struct { const char* text; size_t chars; bool multibyte; } cases[] = {
      {"", 0, false}, {"abc", 3, false}, {"caf\xc3\xa9", 4, true},
      {"\xe2\x82\xac" "5", 2, true},         // a three-byte character
      {"ab\xff" "cd", 2, true},              // counting stops at an invalid byte
      {"ab\xc3", 2, true},                   // and at a cut-off sequence
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mb_strlen(c.text), c.chars) << c.text;
    EXPECT_EQ(mb_has_multibyte(c.text), c.multibyte) << c.text;
  }
  EXPECT_EQ(mb_strlen(nullptr), 0u);

  char out[32];
  EXPECT_EQ(mb_strncpy(out, "abc", 10), 3u);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(mb_strncpy(out, "\xc3\xa9t\xc3\xa9", 2), 2u);  // whole characters only
  EXPECT_STREQ(out, "\xc3\xa9t");
  EXPECT_EQ(mb_strncpy(out, "ab\xff" "cd", 10), 2u);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(mb_strncpy(nullptr, "abc", 3), 0u);
  EXPECT_EQ(mb_strncpy(out, nullptr, 3), 0u);
}

TEST(TextUtil, CaseMappingInPlace) {
  char text[] = "Mixed Case 42_x";
  str_to_upper(text);
  EXPECT_STREQ(text, "MIXED CASE 42_X");
  str_to_lower(text);
  EXPECT_STREQ(text, "mixed case 42_x");
  str_map_chars(text, [](int c) { return c == ' ' ? '_' : c; });
  EXPECT_STREQ(text, "mixed_case_42_x");
  str_to_lower(nullptr);
}

TEST(TextUtil, SplittingWords) {
  char text[] = "  one,two  three,,four ";
  // Every slot starts non-null, so the checks below can see that the slots were cleared.
  char* words[3] = {text, text, text};
  // The text holds four words, but only three slots are filled.
  EXPECT_EQ(str_split_words(text, words, 3, " ,"), 3);  // no more than the slots
  EXPECT_STREQ(words[0], "one");
  EXPECT_STREQ(words[2], "three");
  char blank[] = "   ";
  EXPECT_EQ(str_split_words(blank, words, 3, " "), 0);
  EXPECT_EQ(words[0], nullptr);  // every slot cleared
  // With no slots nothing is touched and 0 is returned.
  EXPECT_EQ(str_split_words(blank, words, 0, " "), 0);

  struct { const char* in; bool ok; const char* name; const char* value; } cases[] = {
      {"key = value", true, "key", "value"}, {"key=value extra", true, "key", "value"},
      {"\tkey\t=\t1", true, "key", "1"},      {"novalue =", false, nullptr, nullptr},
      {"no assignment", false, nullptr, nullptr}, {"=", false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::string buffer = c.in;
    char *name = nullptr, *value = nullptr;
    EXPECT_EQ(str_split_assignment(buffer.data(), &name, &value), c.ok) << c.in;
    if (c.ok) {
      EXPECT_STREQ(name, c.name);
      EXPECT_STREQ(value, c.value);
    }
  }
}

TEST(TextUtil, BreakingLongWordsAndWrappingLines) {
  // 19 is below the smallest width accepted, so the result is null.
  EXPECT_EQ(str_split_long_words("short", 19), nullptr);
  EXPECT_EQ(take(str_split_long_words("  a\tb  c ", 20)), "a b c");
  // Broken after the last backslash within the width, with a blank inserted.
  EXPECT_EQ(take(str_split_long_words("C:\\program\\data\\channels\\x.cha next", 20)),
            "C:\\program\\data\\ channels\\x.cha next");
  // Without a backslash the pieces follow each other unchanged.
  const std::string long_word(45, 'w');
  // The 45 bytes are cut at 20 and 40 with no blank added, so the output equals the input.
  EXPECT_EQ(take(str_split_long_words(long_word.c_str(), 20)), long_word);

  char text[] = "aa bb,cc\tdd ee";
  EXPECT_EQ(take(str_wrap_lines(text, 6)), "aa bb \ncc dd \nee ");
  char with_long[] = "a verylongword b";
  // The long word stands on a line of its own, with a newline before it and another after it,
  // because a word follows.
  EXPECT_EQ(take(str_wrap_lines(with_long, 5)), "a \nverylongword\nb ");
  char only_long[] = "verylongword";
  EXPECT_EQ(take(str_wrap_lines(only_long, 5)), "verylongword");
}

TEST(TextUtil, OutsideTextIsPrintedWithItsControlsEscaped) {
  struct { const char* text; const char* shown; } cases[] = {
      {"plain name 1", "plain name 1"},
      {"\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},
      {"name\nForged: admitted\r", "name\\nForged: admitted\\r"},
      {"tab\there", "tab\\there"},
      {"C:\\data\\x1b", "C:\\data\\x1b"},
      {"\x7f\x9b\xff", "\\x7f\\x9b\\xff"},
      // Well-formed UTF-8 stays; the C1 controls, overlong forms, surrogates,
      // code points past U+10FFFF and cut sequences do not.
      {"Z\xc3\xbcrich \xe2\x9c\x93 \xf0\x9f\x98\x80", "Z\xc3\xbcrich \xe2\x9c\x93 \xf0\x9f\x98\x80"},
      {"\xc2\x9b[2J\xc2\x85", "\\xc2\\x9b[2J\\xc2\\x85"},
      {"\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut \xe2\x9c", "cut \\xe2\\x9c"},
      {"\x01", "\\x01"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(str_escape_controls(c.text), c.shown) << c.shown;
  EXPECT_EQ(str_escape_controls(nullptr), "");
  // Only the first three bytes are read.
  EXPECT_EQ(str_escape_controls("abcdef", 3), "abc");
  // Escaping what was escaped already changes nothing.
  for (const auto& c : cases) EXPECT_EQ(str_escape_controls(c.shown), c.shown);
}

}  // namespace
