/*
 * Checks counting and copying under the C.UTF-8 locale. Each test restores the previous LC_CTYPE
 * afterwards and is skipped where that locale is missing.
 */
#include "graphics/port/mb_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// UTF-8: "é" takes two bytes; "€" takes three, more than a character may.
class MbText : public ::testing::Test {
 protected:
  std::string saved;
  void SetUp() override {
    saved = setlocale(LC_CTYPE, nullptr);
    if (!setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { setlocale(LC_CTYPE, saved.c_str()); }
};

TEST_F(MbText, CountsCharactersUpToTheEndOrAnInvalidSequence) {
  struct count_case {
    const char* text;
    int32_t count;
    bool multibyte;
  };
  // Counting stops at "€": its three bytes are more than the two that mblen may read, so "ab€cd"
  // counts 2 characters.
  const count_case cases[] = {
      {"abc", 3, false}, {"a\xC3\xA9z", 3, true}, {"ab\xE2\x82\xAC" "cd", 2, true}, {"", 0, false}, {nullptr, 0, false},
  };
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    EXPECT_EQ(KX_mb_char_count(c.text), c.count);
    EXPECT_EQ(KX_has_multibyte_chars(c.text), c.multibyte);
  }
}

TEST_F(MbText, CopiesAtMostOneMoreCharacterThanAsked) {
  char out[16];
  // With n = 2, three characters are copied: a, é and b.
  EXPECT_EQ(KX_mb_copy_chars(out, "a\xC3\xA9" "bcd", 2), 3);
  EXPECT_STREQ(out, "a\xC3\xA9" "b");
  EXPECT_EQ(KX_mb_copy_chars(out, "x", 5), 1);
  EXPECT_STREQ(out, "x");
  EXPECT_EQ(KX_mb_copy_chars(out, "ab\xE2\x82\xAC", 5), 2);
  EXPECT_STREQ(out, "ab");
  // The marker shows that null pointers leave out untouched.
  out[0] = 'q';
  EXPECT_EQ(KX_mb_copy_chars(out, nullptr, 2), 0);
  EXPECT_EQ(KX_mb_copy_chars(nullptr, "ab", 2), 0);
  EXPECT_EQ(out[0], 'q');
}

}  // namespace
