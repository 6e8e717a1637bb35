#include "graphics/fnt/font_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

const uint16_t ab_string[] = {0xFEFF, 0x41, 0x42, 0};
const char ab_text[] = "0xfeff 0x0041 0x0042 0x0000 ";

TEST(FontText, RecognisesSixteenBitStrings) {
  const uint16_t swapped[] = {0xFFFE, 0x41, 0};
  EXPECT_TRUE(font_is_unicode_string(ab_string));
  EXPECT_FALSE(font_is_unicode_string(swapped));
  EXPECT_FALSE(font_is_unicode_string(nullptr));
  EXPECT_FALSE(font_is_unicode_string(""));
  EXPECT_FALSE(font_is_unicode_string("\xff"));
  EXPECT_FALSE(font_is_unicode_string("ab"));

  EXPECT_TRUE(font_is_unicode_text(ab_text));
  EXPECT_FALSE(font_is_unicode_text("0xFEFF 0x0041 "));
  EXPECT_FALSE(font_is_unicode_text("0xfeff"));
  EXPECT_FALSE(font_is_unicode_text(nullptr));

  EXPECT_EQ(font_unicode_string_size(ab_string), 8);
  EXPECT_EQ(font_unicode_string_size("abc"), 0);
  EXPECT_EQ(font_unicode_string_size(nullptr), 0);
}

TEST(FontText, ConvertsBothWays) {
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
  EXPECT_EQ(font_unicode_string_size(back), 8);
  free(back);

  const uint16_t wide[] = {0xFFFF, 0x1234};
  text = font_unicode_to_text(wide, 2, true);
  back = font_text_to_unicode(text);
  EXPECT_EQ(back[0], 0xFFFF);
  EXPECT_EQ(back[1], 0x1234);
  free(back);
  free(text);

  EXPECT_EQ(font_text_to_unicode("0xfeff 0x0041 0x004"), nullptr);  // 20 characters
  EXPECT_EQ(font_text_to_unicode(""), nullptr);
  EXPECT_EQ(font_text_to_unicode(nullptr), nullptr);
  back = font_text_to_unicode("zzzzzz ");
  EXPECT_EQ(back[0], 0);
  free(back);
}

TEST(FontText, NameMatchesFirstWordAndWhatFollows) {
  struct row {
    const char* name;
    const char* text;
    bool matches;
  };
  const row rows[] = {
      {"courier", "courier", true},
      {"cour", "courier", false},
      {"courier", "courier bold", false},
      {"courier ", "courier bold", true},
      {"courier x", "courier bold", true},
      {"courier", "couriers", false},
      {"", "", true},
  };
  for (const row& r : rows) EXPECT_EQ(font_name_matches(r.name, r.text), r.matches) << r.name << "|" << r.text;
  EXPECT_FALSE(font_name_matches(nullptr, "a"));
}

TEST(FontText, TimeStampsDifferWithinOneSecond) {
  for (int attempt = 0; attempt < 3; attempt++) {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    int32_t stamp = (local.tm_year - 99) * 31536000 + (local.tm_yday + local.tm_mday) * 86400 +
                    local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    srand(7);
    int32_t r1 = rand(), r2 = rand();
    srand(7);
    int32_t first = font_time_stamp();
    int32_t second = font_time_stamp();
    if (time(nullptr) != now) continue;  // a second boundary fell between
    // The first call may repeat the stamp of an earlier test's call.
    if (first == stamp) {
      EXPECT_EQ(second, stamp - r1);
    } else {
      EXPECT_EQ(first, stamp - r1);
      EXPECT_EQ(second, stamp - r2);
    }
    return;
  }
}

}  // namespace
