/*
 * Checks the global colour, line-style and texture tables that the graphics layer builds. The
 * fixture clears and rebuilds the layer tables around each test, and each test then calls
 * KX_init_color_table and reads entries back. The tests cover the ramp block 20 to 139 against a
 * formula, spot rows, the free indexes 17 to 19 that KX_find_or_add_color hands out, the
 * line-style and texture patterns, and the order of traced definitions.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/generated_app.h"
#include "graphics/gil/gil.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg_capture.h"

namespace {

class ColorTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset runs both before and after each test, so colours added by find-or-add in one test
    // cannot reach the next.
    KX_gil_reset_for_tests();
    KX_init_gil_tables();
  }
  void TearDown() override { KX_gil_reset_for_tests(); }
};

// The ramps follow one rule; the table is checked against it so that a typo
// in a row shows.
void expected_color(int index, int* r, int* g, int* b) {
  *r = *g = *b = 0;
  if (index >= 20 && index < 140) {
    static const int lit[6][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 0}};
    // Worked example, index 45: ramp 1 and k 5 give v = 255 * 15 / 20 = 191 in integer division,
    // and lit[1] makes it (191, 0, 0).
    const int ramp = (index - 20) / 20, k = (index - 20) % 20;
    int v = 255 * (20 - k) / 20;
    // Index 118 gives 255 * 2 / 20 = 25 while index 119 would give 12, so forcing 25 makes both
    // rows (0, 25, 25), matching the spot row for 118.
    if (index == 119) v = 25;  // the one step that repeats its neighbour
    *r = v * lit[ramp][0];
    *g = v * lit[ramp][1];
    *b = v * lit[ramp][2];
  }
}

TEST_F(ColorTable, DefinesTheRampsAndLeavesSeventeenToNineteenFree) {
  KX_init_color_table();
  int16_t r = 0, g = 0, b = 0;
  for (int i = 17; i <= 19; ++i) EXPECT_NE(KX_get_color(i, &r, &g, &b), 0) << i;
  for (int i = 20; i < 140; ++i) {
    int er, eg, eb;
    expected_color(i, &er, &eg, &eb);
    ASSERT_EQ(KX_get_color(i, &r, &g, &b), 0) << i;
    EXPECT_EQ(r, er) << i;
    EXPECT_EQ(g, eg) << i;
    EXPECT_EQ(b, eb) << i;
  }
  struct row {
    int index, r, g, b;
  };
  const row spot[] = {{0, 0, 0, 0},       {7, 255, 255, 255}, {11, 50, 128, 200},  {16, 255, 128, 0},
                      {118, 0, 25, 25},   {140, 255, 128, 0}, {149, 25, 11, 0},    {183, 106, 178, 106},
                      {213, 102, 48, 102}, {239, 255, 64, 0}};
  for (const row& s : spot) {
    ASSERT_EQ(KX_get_color(s.index, &r, &g, &b), 0) << s.index;
    // Packing the three channels into one value reports a mismatch once per index, with all
    // channels shown together.
    EXPECT_EQ((r << 16) | (g << 8) | b, (s.r << 16) | (s.g << 8) | s.b) << s.index;
  }
  EXPECT_NE(KX_get_color(240, &r, &g, &b), 0);
}

TEST_F(ColorTable, FrameColoursFindEqualRowsOrTakeTheFreeIndexes) {
  KX_init_color_table();
  // Frame MAIN's rows 2 to 5, in the order display start-up adds them.
  EXPECT_EQ(KX_find_or_add_color(255, 255, 255), 7);
  EXPECT_EQ(KX_find_or_add_color(115, 115, 115), 17);
  EXPECT_EQ(KX_find_or_add_color(185, 185, 185), 18);
  EXPECT_EQ(KX_find_or_add_color(30, 30, 30), 19);
  // White already sits at index 7, so it uses no free slot. The next three new colours take 17, 18
  // and 19 in call order, and the all -1 row yields 0.
  EXPECT_EQ(KX_find_or_add_color(-1, -1, -1), 0);
}

TEST_F(ColorTable, LineStylesPatternsAndOverflowCharacter) {
  KX_init_color_table();
  uint16_t mask = 0;
  float width = 0;
  struct ls {
    int index;
    uint16_t mask;
    float width;
  };
  for (const ls& l : {ls{0, 0xFFFF, 1}, ls{5, 0xFFFF, 8}, ls{6, 0x6666, 1}, ls{11, 0xFC3F, 1}, ls{14, 0x3C3C, 3},
                      ls{15, 0x0F0F, 1}}) {
    ASSERT_EQ(KX_get_linestyle_def(l.index, &mask, &width), 0) << l.index;
    EXPECT_EQ(mask, l.mask) << l.index;
    EXPECT_FLOAT_EQ(width, l.width) << l.index;
  }
  uint16_t rows[16];
  ASSERT_EQ(KX_get_texture_def(1, rows), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rows[i], i == 7 ? 0x0100 : 0) << i;
  ASSERT_EQ(KX_get_texture_def(6, rows), 0);
  const uint16_t six[4] = {0x0000, 0x2222, 0x0000, 0x8888};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rows[i], six[i % 4]) << i;
  ASSERT_EQ(KX_get_texture_def(0, rows), 0);
  EXPECT_TRUE(KX_texture_is_solid(rows));
  EXPECT_EQ(KX_get_field_overflow_char(), '*');
}

TEST_F(ColorTable, ColourTracingListsEveryDefinitionInIndexOrder) {
  msg_capture trace(msg_trace_hook);
  const int32_t saved = KX_trace_colors;
  KX_trace_colors = 1;
  KX_init_color_table();
  KX_trace_colors = saved;
  const std::string& text = trace.text();
  size_t count = 0, at = 0;
  int last = -1;
  bool ordered = true;
  while ((at = text.find("KX_def_color(", at)) != std::string::npos) {
    at += 13;
    // Here at points just past the 13-character prefix, and std::stoi reads the leading digits up
    // to the comma.
    const int index = std::stoi(text.substr(at));
    ordered = ordered && index > last;
    last = index;
    ++count;
  }
  // 237 is the 240 indices 0 to 239 less the three free indexes 17 to 19.
  EXPECT_EQ(count, 237u);
  EXPECT_TRUE(ordered);
  EXPECT_NE(text.find("KX_def_color(119, 0, 25, 25)\n"), std::string::npos);
}

}  // namespace
