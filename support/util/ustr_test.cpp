/*
 * Tests check the 16-bit string helpers: recognising strings and texts, measuring size, and
 * converting units to text form and back, including the raw form and rejected lengths. Each
 * returned buffer is released with free().
 */
#include "support/util/ustr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Lead unit, 'A', 'B' and terminator; ab_text holds the same four units as 28 characters.
const uint16_t ab_string[] = {0xFEFF, 0x41, 0x42, 0};
const char ab_text[] = "0xfeff 0x0041 0x0042 0x0000 ";

TEST(SixteenBitStrings, RecognisesSixteenBitStrings) {
  const uint16_t swapped[] = {0xFFFE, 0x41, 0};
  EXPECT_TRUE(font_is_unicode_string(ab_string));
  EXPECT_FALSE(font_is_unicode_string(swapped));
  EXPECT_FALSE(font_is_unicode_string(nullptr));
  EXPECT_FALSE(font_is_unicode_string(""));
  EXPECT_FALSE(font_is_unicode_string("\xff"));
  EXPECT_FALSE(font_is_unicode_string("ab"));

  EXPECT_TRUE(font_is_unicode_text(ab_text));
  // The lead group must match exactly, so uppercase hex is refused.
  EXPECT_FALSE(font_is_unicode_text("0xFEFF 0x0041 "));
  EXPECT_FALSE(font_is_unicode_text("0xfeff"));
  EXPECT_FALSE(font_is_unicode_text(nullptr));

  // Four units of two bytes each give 8, with the terminator counted.
  EXPECT_EQ(font_unicode_string_size(ab_string), 8);
  EXPECT_EQ(font_unicode_string_size("abc"), 0);
  EXPECT_EQ(font_unicode_string_size(nullptr), 0);
}

TEST(SixteenBitStrings, ConvertsBothWays) {
  const uint16_t units[] = {0x41, 0x42};
  char* text = font_unicode_to_text(units, 2, false);
  EXPECT_STREQ(text, ab_text);
  free(text);
  text = font_unicode_to_text(units, 2, true);
  EXPECT_STREQ(text, "0x0041 0x0042 ");
  free(text);
  text = font_unicode_to_text(units, 0, false);
  EXPECT_STREQ(text, "0xfeff 0x0000 ");
  free(text);

  uint16_t* back = font_text_to_unicode(ab_text);
  ASSERT_NE(back, nullptr);
  for (int i = 0; i < 4; i++) EXPECT_EQ(back[i], ab_string[i]) << i;
  // The groups read back include lead and terminator, so the result is a complete 16-bit string.
  EXPECT_EQ(font_unicode_string_size(back), 8);
  free(back);

  const uint16_t wide[] = {0xFFFF, 0x1234};
  text = font_unicode_to_text(wide, 2, true);
  back = font_text_to_unicode(text);
  EXPECT_EQ(back[0], 0xFFFF);
  EXPECT_EQ(back[1], 0x1234);
  free(back);
  free(text);

  // Any length that is not a multiple of 7 gives null.
  EXPECT_EQ(font_text_to_unicode("0xfeff 0x0041 0x004"), nullptr);  // 20 characters
  EXPECT_EQ(font_text_to_unicode(""), nullptr);
  EXPECT_EQ(font_text_to_unicode(nullptr), nullptr);
  // One 7-character group with no hex digits reads as unit 0.
  back = font_text_to_unicode("zzzzzz ");
  EXPECT_EQ(back[0], 0);
  free(back);
}

}  // namespace
