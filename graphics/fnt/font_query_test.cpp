#include "graphics/fnt/font_query.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {

class FontQuery : public kxgl_test::RecordTest {};

TEST_F(FontQuery, WithoutAFontTheNeutralValues) {
  debugw_parts.font_manager_new = nullptr;
  EXPECT_EQ(font_count(), 0);
  EXPECT_EQ(font_find("x"), -1);
  EXPECT_EQ(font_get_kind(0), KXGL_FONT_KIND_PLAIN);
  EXPECT_EQ(font_load_all(), 1);
  int16_t cell[2];
  font_current_cell(cell);
  EXPECT_EQ(cell[0], 9);
  EXPECT_EQ(cell[1], 16);
  EXPECT_EQ(font_text_width("abc"), 0);
  EXPECT_EQ(font_get_name(0), nullptr);
}

TEST_F(FontQuery, TheDefaultFontThroughTheManager) {
  open();
  // The OpenGL default font: its glyph kind needs no device to measure.
  debugw_get_graphics_system()->driver_index = KXGL_DRIVER_OPENGL;
  ASSERT_GE(font_count(), 1);
  int32_t id = font_find(KXGL_DEFAULT_FONT_NAME);
  EXPECT_GE(id, 0);
  font_select(id, 0);
  ASSERT_NE(kxgl_get_font(), nullptr);
  int16_t cell[2];
  font_current_cell(cell);
  EXPECT_EQ(cell[0], 18);
  EXPECT_EQ(cell[1], 28);
  EXPECT_EQ(font_text_width("ab"), 10 + 8);  // the advance of 'a', then the width of 'b'
  float w = 0, h = 0, d = 1;
  font_text_extent(id, 0, "i", 0, &w, &h, &d);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(font_char_count(id, 0), 128);
  EXPECT_FALSE(font_is_wide(id, 0));
  EXPECT_STREQ(font_get_name(id), KXGL_DEFAULT_FONT_NAME);
  EXPECT_EQ(font_query_1024(), 1024);
}

// A font file's metrics come as they stand: ones that are no number or lie
// beyond any integer still give a cell and a width. In the 32-bit range the
// truncated value wraps into the 16-bit cell.
TEST_F(FontQuery, MetricsBeyondAnyIntegerStillMeasure) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float width, gap, height, line_gap;
    int16_t cell[2];
    int32_t text_width;
  } cases[] = {
      {10, 2, 20, 4, {12, 24}, 34},
      {nan, 0, 1e20f, 0, {0, -1}, 0},
      {1e20f, 1e20f, -inf, 0, {-1, 0}, INT32_MAX},
      {-3e9f, 0, 40000.5f, 0, {0, -25536}, INT32_MIN},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.height);
    Kxgl_Font* font = kxgl_font_new(sizeof(Kxgl_Font), "metrics", KXGL_DEVICE_ANY);
    ASSERT_NE(font, nullptr);
    font->metrics = {c.height, c.width, 0, 0, c.gap, c.line_gap};
    font->char_count = 256;
    kxgl_ref(font);
    kxgl_set_font(font);
    int16_t cell[2];
    font_current_cell(cell);
    EXPECT_EQ(cell[0], c.cell[0]);
    EXPECT_EQ(cell[1], c.cell[1]);
    EXPECT_EQ(font_text_width("abc"), c.text_width);
    kxgl_set_font(nullptr);
    kxgl_unref(font);
  }
}

}  // namespace
