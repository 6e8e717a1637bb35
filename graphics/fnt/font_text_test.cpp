/*
 * Checks font_name_matches against a table of names and texts. It also checks that two stamps
 * taken within one second differ by exactly the seeded rand() values, retrying when the clock
 * crosses a second.
 */
#include "graphics/fnt/font_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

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
    // Repeats font_time_stamp's own formula, so the expected raw stamp is known.
    int32_t stamp = (local.tm_year - 99) * 31536000 + (local.tm_yday + local.tm_mday) * 86400 +
                    local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // Seeding twice with 7 makes r1 and r2 exactly the values the two calls will draw.
    srand(7);
    int32_t r1 = rand(), r2 = rand();
    srand(7);
    int32_t first = font_time_stamp();
    int32_t second = font_time_stamp();
    if (time(nullptr) != now) continue;  // a second boundary fell between
    // The first call may repeat the stamp of an earlier test's call.
    if (first == stamp) {
      // The first call did not repeat the previous stamp, so it drew no rand(), and the second
      // call drew r1.
      EXPECT_EQ(second, stamp - r1);
    } else {
      EXPECT_EQ(first, stamp - r1);
      EXPECT_EQ(second, stamp - r2);
    }
    // Stops after the first attempt that stayed within one second; if all three attempts cross a
    // second, nothing is checked.
    return;
  }
}

}  // namespace
