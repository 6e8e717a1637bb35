/*
 * Checks the item parser against a table of accepted and refused texts, the formatting of each
 * member type, and the reading of tab-separated text with its stopping rules and narrowing.
 */
#include "channels/dde/dde_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "channels/table/chan_convert.h"

namespace {

TEST(DdeText, Items) {
  struct item_case {
    const char* text;
    bool ok;
    const char* member;
    int32_t dimensions, count;
    std::vector<int32_t> indices;
  };
  // Refused rows leave the later fields zero; only the text and the verdict matter for them.
  const item_case cases[] = {
      {"rpm", true, "rpm", 1, 1, {0}},
      {"rpm[2]:3", true, "rpm", 1, 3, {2}},
      {"grid[1][2]", true, "grid", 2, 1, {1, 2}},
      {"cube[1][2][3]:2", true, "cube", 3, 2, {1, 2, 3}},
      {"a:4", true, "a", 1, 4, {0}},
      {"[3]", false},                 // starts with an index
      {"", false},
      {"rpm[", false},
      {"rpm[2", false},
      {"rpm[-1]", false},
      {"rpm[x]", false},
      {"rpm[1][2][3][4]", false},     // four indices
      {"rpm:0", false},
      {"rpm:", false},
      {"rpm:3x", false},
      {"rpm[1]x", false},
      {"rpm[99999999999]", false},    // past int32
      {"rpm:4294967297", false},
  };
  for (const item_case& c : cases) {
    dcdde_item item;
    // ASSERT ends the test at the first wrong verdict, before the fields of a wrongly accepted
    // item are compared.
    ASSERT_EQ(dcdde_parse_item(c.text, &item), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_STREQ(item.member, c.member) << c.text;
    EXPECT_EQ(item.dimensions, c.dimensions) << c.text;
    EXPECT_EQ(item.count, c.count) << c.text;
    // Only the listed indices are compared; an item without brackets lists its single index 0.
    for (size_t i = 0; i < c.indices.size(); ++i) EXPECT_EQ(item.indices[i], c.indices[i]) << c.text;
  }
  dcdde_item item;
  // The name array holds 60 bytes including the terminator, so 59 is the longest name.
  EXPECT_TRUE(dcdde_parse_item(std::string(59, 'm').c_str(), &item));
  EXPECT_FALSE(dcdde_parse_item(std::string(60, 'm').c_str(), &item)) << "the name field holds 59";
  EXPECT_FALSE(dcdde_parse_item(nullptr, &item));
}

TEST(DdeText, ValuesAsText) {
  std::string text;
  const int16_t shorts[] = {-3, 7};
  ASSERT_TRUE(dcdde_format_values(shorts, 2, KX_CHAN_SHORT, &text));
  EXPECT_EQ(text, "-3\t7");
  const int32_t ints[] = {2400, -1, 5};
  ASSERT_TRUE(dcdde_format_values(ints, 3, KX_CHAN_INT, &text));
  EXPECT_EQ(text, "2400\t-1\t5");
  const float floats[] = {1.5f};
  ASSERT_TRUE(dcdde_format_values(floats, 1, KX_CHAN_FLOAT, &text));
  EXPECT_EQ(text, "1.500000");
  const char chars[] = {'o', 'n', 'x'};
  // A count of 2 takes 'o' and 'n' only; the 0 follows as a third byte.
  ASSERT_TRUE(dcdde_format_values(chars, 2, KX_CHAN_CHAR, &text));
  EXPECT_EQ(text, std::string("on\0", 3)) << "its bytes, then a 0";
  // "%lf" of 1e300 takes over 300 bytes: refused, not cut.
  const double doubles[] = {2.25, 1e300};
  EXPECT_TRUE(dcdde_format_values(doubles, 1, KX_CHAN_DOUBLE, &text));
  EXPECT_EQ(text, "2.250000");
  // The first element fits but the second does not, so the whole call fails and the text is
  // cleared.
  EXPECT_FALSE(dcdde_format_values(doubles, 2, KX_CHAN_DOUBLE, &text));
  EXPECT_TRUE(text.empty());
  // 9 is no member type.
  EXPECT_FALSE(dcdde_format_values(ints, 1, 9, &text));
}

TEST(DdeText, TextAsValues) {
  int32_t ints[4] = {};
  // A field that does not convert ends the reading.
  EXPECT_EQ(dcdde_read_values("1\t2\tx\t4", 7, KX_CHAN_INT, ints, 4), 2);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], 2);
  // The third field stops the loop, so ints[2] keeps its 0.
  EXPECT_EQ(ints[2], 0);
  // At most max values; the text's size and a 0 bound it.
  EXPECT_EQ(dcdde_read_values("5\t6\t7", 5, KX_CHAN_INT, ints, 2), 2);
  // A size of 1 lets only "8" be seen.
  EXPECT_EQ(dcdde_read_values("8\t9", 1, KX_CHAN_INT, ints, 4), 1);
  // The embedded 0 ends the text before the size does.
  EXPECT_EQ(dcdde_read_values(std::string("3\0" "4", 3).c_str(), 3, KX_CHAN_INT, ints, 4), 1);
  EXPECT_EQ(dcdde_read_values("\t1", 2, KX_CHAN_INT, ints, 4), 0) << "an empty first field";
  EXPECT_EQ(dcdde_read_values("99999999999", 11, KX_CHAN_INT, ints, 1), 1);
  EXPECT_EQ(ints[0], INT32_MAX);
  // Narrow members keep the low-order bytes.
  int16_t shorts[2] = {};
  // 65537 is 0x10001; its low 16 bits give 1.
  EXPECT_EQ(dcdde_read_values("65537\t-2", 8, KX_CHAN_SHORT, shorts, 2), 2);
  EXPECT_EQ(shorts[0], 1);
  EXPECT_EQ(shorts[1], -2);
  char chars[2] = {};
  EXPECT_EQ(dcdde_read_values("321\t65", 6, KX_CHAN_CHAR, chars, 2), 2);
  EXPECT_EQ(static_cast<unsigned char>(chars[0]), 321 & 0xFF);
  EXPECT_EQ(chars[1], 'A');
  double doubles[2] = {};
  EXPECT_EQ(dcdde_read_values("2.5\t-1e3", 8, KX_CHAN_DOUBLE, doubles, 2), 2);
  EXPECT_EQ(doubles[1], -1000.0);
  float floats[1] = {};
  // strtod skips the leading spaces.
  EXPECT_EQ(dcdde_read_values("  0.25", 6, KX_CHAN_FLOAT, floats, 1), 1);
  EXPECT_EQ(floats[0], 0.25f);
  // Type 9 converts the "1" but has nowhere to store it.
  EXPECT_EQ(dcdde_read_values("1", 1, 9, ints, 1), 0);
  EXPECT_EQ(dcdde_read_values(nullptr, 1, KX_CHAN_INT, ints, 1), 0);
}

}  // namespace
