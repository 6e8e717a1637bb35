/*
 * Checks the display colour table that the graphics system builds under a simulated screen. A test
 * chooses the screen's size and depth with ScopedScreen, and may set KIVO_PSEUDO_COLOR with
 * ScopedEnv. It then reads the table through the system, through the object's slots or through the
 * flat kxgl_ calls.
 */
#include "graphics/kxgl/display_colors.h"

#include <gtest/gtest.h>

#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {

using kxgl_test::ScopedEnv;
using kxgl_test::ScopedScreen;

class DisplayColors : public kxgl_test::SystemTest {
 protected:
  Kxgl_Display_Colors* colors() {
    Kxgl_System* system = debugw_get_graphics_system();
    return system ? system->display_colors : nullptr;
  }
  // The outputs start at 999, so a get_color that refuses the index shows up as (999, 999, 999).
  std::tuple<uint16_t, uint16_t, uint16_t> rgb(int32_t index) {
    uint16_t r = 999, g = 999, b = 999;
    colors()->get_color(colors(), index, &r, &g, &b);
    return {r, g, b};
  }
};

// Depths below 2 (0 and 1) fall back to the 12-bit table just as deep screens do, and the
// pseudo-colour variable forces 8 bits even on a 24-bit screen.
TEST_F(DisplayColors, ScreenDepthDecidesBetweenPaletteAndTrueColour) {
  struct {
    int32_t screen_depth;
    const char* pseudo;
    int32_t depth, count, last_user;
    bool palette;
  } const cases[] = {
      {24, nullptr, 12, 4096, 4091, false}, {16, nullptr, 12, 4096, 4091, false},
      {8, nullptr, 8, 256, 251, true},      {24, "1", 8, 256, 251, true},
      {0, nullptr, 12, 4096, 4091, false},  {1, nullptr, 12, 4096, 4091, false},
  };
  for (const auto& c : cases) {
    ScopedScreen screen(1024, 768, c.screen_depth);
    ScopedEnv pseudo("KIVO_PSEUDO_COLOR", c.pseudo);
    Kxgl_Display_Colors* d = colors();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->depth, c.depth) << c.screen_depth;
    EXPECT_EQ(d->color_count, c.count) << c.screen_depth;
    EXPECT_EQ(d->last_user_color, c.last_user) << c.screen_depth;
    EXPECT_EQ(d->palette != nullptr, c.palette) << c.screen_depth;
    EXPECT_EQ(d->no_palette, c.palette ? 0 : 1) << c.screen_depth;
    EXPECT_EQ(d->reserved_count, 4);
    EXPECT_EQ(d->log_palette->version, 0x300);
    EXPECT_EQ(d->log_palette->count, c.count);
    if (c.pseudo) {
      EXPECT_EQ(kxgl_get_setting(KXGL_KEY_PSEUDO_COLOR), 1);
    }
    // The system is ended inside the loop, so each case's screen and environment are in effect
    // when the next table is made.
    kxgl_terminate();
  }
}

TEST_F(DisplayColors, TheTopFourColoursAreReserved) {
  ScopedScreen screen(1024, 768, 8);
  Kxgl_Display_Colors* d = colors();
  // On a 256-colour table the reserved four are 252 (black) and 253 to 255 (white); white has HSV
  // value 1.
  EXPECT_EQ(rgb(252), std::make_tuple(0, 0, 0));
  for (int32_t index : {253, 254, 255}) {
    EXPECT_EQ(rgb(index), std::make_tuple(255, 255, 255));
    EXPECT_FLOAT_EQ(d->hsv[3 * index + 2], 1.0f);
  }
  for (int32_t index = 252; index < 256; index++) EXPECT_EQ(d->log_palette->entries[index].flags, KXGL_PC_NOCOLLAPSE);
  // An ordinary index keeps the zero flags it got from calloc.
  EXPECT_EQ(d->log_palette->entries[10].flags, 0);
  EXPECT_EQ(kxgl_first_reserved_color(), 252);
  EXPECT_EQ(kxgl_fourth_reserved_color(), 255);
}

TEST_F(DisplayColors, DeviceColoursArePaletteIndicesOrPackedRgb) {
  {
    ScopedScreen screen(1024, 768, 24);
    // The variable only has to be set, so this block has an 8-bit palette table on a 24-bit
    // screen, and device colours are palette indices.
    ScopedEnv pseudo("KIVO_PSEUDO_COLOR", "");
    Kxgl_Display_Colors* d = colors();
    EXPECT_EQ(d->device_color(d, 10), 0x0100000Au);
    // -2 is kept as its low 16 bits, 0xFFFE.
    EXPECT_EQ(d->device_color(d, -2), 0x0100FFFEu);
    kxgl_terminate();
  }
  ScopedScreen screen(1024, 768, 24);
  Kxgl_Display_Colors* d = colors();
  d->set_color(d, 10, 0x12, 0x34, 0x56);
  // Packed as red | green << 8 | blue << 16: 0x12 | 0x3400 | 0x560000 = 0x563412.
  EXPECT_EQ(d->device_color(d, 10), 0x563412u);
  EXPECT_EQ(d->packed_rgb[10], 0x563412u);
  // Negative indices count from the top: -2 is the third reserved colour.
  EXPECT_EQ(d->device_color(d, -2), 0xFFFFFFu);
  // -4 counts down to index 4092, the reserved black; 5000 lies outside the 4096-entry table and
  // also gives 0.
  EXPECT_EQ(d->device_color(d, -4), 0u);
  EXPECT_EQ(d->device_color(d, 5000), 0u);
}

TEST_F(DisplayColors, SetColorKeepsTheLowByteAndTheHsv) {
  ScopedScreen screen(1024, 768, 24);
  Kxgl_Display_Colors* d = colors();
  // 0x1FF & 0xFF = 255, so red is stored as 255.
  d->set_color(d, 5, 0x1FF, 0, 0);
  EXPECT_EQ(rgb(5), std::make_tuple(255, 0, 0));
  EXPECT_EQ(d->log_palette->entries[5].flags, KXGL_PC_NOCOLLAPSE);
  d->set_color(d, 6, 0, 0, 255);
  // Index 6 keeps its HSV at hsv[18..20]; pure blue has hue 240 with full saturation and value.
  EXPECT_FLOAT_EQ(d->hsv[18], 240.0f);
  EXPECT_FLOAT_EQ(d->hsv[19], 1.0f);
  EXPECT_FLOAT_EQ(d->hsv[20], 1.0f);
  d->set_color(d, 4096, 1, 1, 1);  // outside: refused
  d->set_color(d, -1, 1, 1, 1);
  EXPECT_EQ(rgb(4096), std::make_tuple(999, 999, 999));
}

TEST_F(DisplayColors, DimmingSetsTheValueOfTheDefinedHueAndSaturation) {
  ScopedScreen screen(1024, 768, 24);
  Kxgl_Display_Colors* d = colors();
  for (int32_t i = 0; i < 10; i++) d->set_color(d, i, 255, 100 + 10 * i, 0);
  EXPECT_EQ(kxgl_dim_colors(0, 9, 50.0f), 1);
  // At 50 percent, (255, 100, 0) keeps its hue and saturation with value 0.5: red 127, green 50.
  EXPECT_EQ(rgb(0), std::make_tuple(127, 50, 0));
  EXPECT_EQ(kxgl_dim_colors(0, 9, 100.0f), 1);
  // A dim to 100 restores the defined colours because hue and saturation were never overwritten.
  for (int32_t i = 0; i < 10; i++) EXPECT_EQ(rgb(i), std::make_tuple(255, 100 + 10 * i, 0)) << i;
  // The value is the percentage itself, whatever the defined colour's.
  d->set_color(d, 20, 0, 100, 0);
  kxgl_dim_colors(20, 20, 100.0f);
  EXPECT_EQ(rgb(20), std::make_tuple(0, 255, 0));
  EXPECT_EQ(kxgl_dim_colors(0, 9, 100.5f), 0);
  EXPECT_EQ(kxgl_dim_colors(5, 4, 50.0f), 0);
  EXPECT_EQ(kxgl_dim_colors(-1, 4, 50.0f), 0);
  // Indices 4090 to 4095 are set to value 0, which gives black, including the reserved whites.
  EXPECT_EQ(kxgl_dim_colors(4090, 99999, 0.0f), 1);  // last is cut to the table
  EXPECT_EQ(rgb(4095), std::make_tuple(0, 0, 0));
}

TEST_F(DisplayColors, SetColorsIsCutAtTheEndOfTheTable) {
  ScopedScreen screen(1024, 768, 24);
  // Five 4-byte groups; the 99 in each fourth byte is never read.
  const uint8_t groups[20] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99, 13, 14, 15, 99};
  int32_t count = kxgl_get_color_count();
  EXPECT_EQ(kxgl_set_palette_colors(count - 2, 5, groups), 2);
  // Only two groups fit, so the last index gets the second group, (4, 5, 6).
  EXPECT_EQ(rgb(count - 1), std::make_tuple(4, 5, 6));
  EXPECT_EQ(kxgl_set_palette_colors(count, 1, groups), 0);
  EXPECT_EQ(kxgl_set_palette_colors(0, 0, groups), 0);
  EXPECT_EQ(kxgl_set_palette_colors(0, 1, nullptr), 0);
  // groups + 8 is the third group, so index 7 becomes (7, 8, 9).
  EXPECT_EQ(kxgl_set_color_rgb(groups + 8, 7), 1);
  EXPECT_EQ(rgb(7), std::make_tuple(7, 8, 9));
  EXPECT_EQ(kxgl_set_color_rgb(groups, count), 0);
}

TEST_F(DisplayColors, FlatQueriesWithoutAGraphicsSystem) {
  debugw_parts.make_display_colors = nullptr;  // the system keeps its base constructor, which makes none
  // Without a table, the count and depth queries give 0 and the depth query gives -1.
  EXPECT_EQ(kxgl_get_color_count(), 0);
  EXPECT_EQ(kxgl_get_color_depth(), 0);
  EXPECT_EQ(kxgl_query_color_depth(), -1);
  EXPECT_EQ(kxgl_dim_colors(0, 1, 10.0f), 0);
  // Called with no table and no result checked; the test only needs it to return.
  kxgl_define_display_color(1, 2, 3, 4);
}

}  // namespace
