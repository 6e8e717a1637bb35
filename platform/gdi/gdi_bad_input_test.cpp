// Sizes, positions and counts at the ends of their ranges: every call gives
// its neutral result or draws only what lies on the bitmap, never more.
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/gdi_test_support.h"

namespace {

// The final checks count pixels of exactly these two colours, so anything drawn in another colour,
// or any pixel left in neither, shows up as a count short of the bitmap's size.
constexpr gdi_color kWhite = 0xFFFFFF, kRed = gdi_rgb(255, 0, 0);
// Four dash lengths (on 5, off 3, on 2, off 6) stay inside the 1 to 16 a user style allows, so the
// pen built from them is not refused.
constexpr uint32_t kDashes[4] = {5, 3, 2, 6};

TEST(GdiBadInput, RectanglesAtTheEndsOfTheIntegerRange) {
  gdi_canvas src(8, 8, 32, kRed), dst(8, 8);
  gdi_canvas mask(8, 8, 1, kWhite);
  gdi_scoped<gdi_brush> brush(dst.dc, gdi_create_solid_brush(kRed));
  gdi_scoped<gdi_pen> pen(dst.dc, gdi_create_pen(GDI_PS_SOLID, 1, kRed, 0, nullptr));
  struct rect_case {
    // Each case pairs a destination box with a source origin; w and h also serve as the far corner
    // of regions, lines and the parallelogram below.
    int x, y, w, h, sx, sy;
  } cases[] = {
      {INT_MAX - 2, 0, 100, 4, 0, 0},        {0, INT_MAX - 2, 4, 100, 0, 0},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0}, {2, 2, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
      {0, 0, 4, 4, INT_MAX, INT_MAX},        {0, 0, 4, 4, INT_MIN, INT_MIN},
      {INT_MIN, 0, -1, 4, 0, 0},             {0, 0, INT_MIN, INT_MIN, 0, 0},
  };
  // Return values are ignored here: the loop only requires that no call writes outside the 8 x 8
  // bitmap or crashes, whatever it accepts or refuses.
  for (const rect_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << ","
                                    << c.sy);
    gdi_pat_blt(dst.dc, c.x, c.y, c.w, c.h, GDI_PATCOPY);
    gdi_bit_blt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, GDI_SRCCOPY);
    gdi_mask_blt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, mask.bitmap, c.sx, c.sy, GDI_MASK_COPY_OR_PAINT);
    // Corners taken from x, w and h put the parallelogram's upper-right and lower-left at the
    // extremes when those are INT_MIN or INT_MAX.
    const gdi_point p[3] = {{c.x, c.y}, {c.w, c.y}, {c.x, c.h}};
    gdi_plg_blt(dst.dc, p, src.dc, c.sx, c.sy, c.w, c.h, mask.bitmap, c.sx, c.sy);
    const uint8_t pixels[4] = {0, 0, 255, 0};
    // A 1 x 1 bottom-up 24-bit image: gdi_dib_stride(1, 24) = ((24 + 31) / 32) * 4 = 4 bytes per
    // row, and the bytes 0, 0, 255 are blue, green, red, so the one pixel is red.
    const gdi_dib_header h{40, 1, 1, 1, 24, 0, 0, 0, 0, 0, 0};
    gdi_stretch_dib_bits(dst.dc, c.x, c.y, c.w, c.h, c.sx, c.sy, c.w, c.h, pixels, sizeof pixels, &h, nullptr,
                         GDI_SRCCOPY);
    gdi_region* r = gdi_create_rect_region(c.x, c.y, c.w, c.h);
    gdi_select_clip_region(dst.dc, r);
    gdi_select_clip_region(dst.dc, nullptr);
    gdi_delete_object(r);
    gdi_region* polygon = gdi_create_polygon_region(p, 3, GDI_ALTERNATE);
    gdi_select_clip_region(dst.dc, polygon);
    gdi_select_clip_region(dst.dc, nullptr);
    gdi_delete_object(polygon);
    gdi_begin_path(dst.dc);
    gdi_polyline(dst.dc, p, 3);
    gdi_close_figure(dst.dc);
    gdi_end_path(dst.dc);
    gdi_fill_path(dst.dc);
    gdi_set_pixel(dst.dc, c.x, c.y, kRed);
    gdi_point line[2] = {{c.x, c.y}, {c.w, c.h}};
    gdi_polyline(dst.dc, line, 2);
    // A geometric dashed pen of width 3 widens the line, so its shape reaches beyond the thin
    // line's end points; it lives only for this iteration.
    gdi_scoped<gdi_pen> wide(dst.dc, gdi_create_pen(GDI_PS_GEOMETRIC | GDI_PS_USERSTYLE, 3, kRed, 4, kDashes));
    gdi_polyline(dst.dc, line, 2);
    // Converting the extreme points under a y-up mode multiplies and negates them; the converted
    // values are not used afterwards, and text mode is restored for the next case.
    gdi_set_map_mode(dst.dc, GDI_MM_LOENGLISH);
    gdi_lp_to_dp(dst.dc, line, 2);
    gdi_set_map_mode(dst.dc, GDI_MM_TEXT);
  }
  // Everything drawn was red, and it all landed on the bitmap.
  EXPECT_EQ(dst.count(kRed) + dst.count(kWhite), 64);
  EXPECT_GT(dst.count(kRed), 0);
}

TEST(GdiBadInput, ImageHeadersAtTheEndsOfTheRange) {
  gdi_canvas dst(4, 4);
  const uint8_t pixels[64] = {};
  // The image is one 24-bit pixel wide, so each row takes 4 bytes; 40000 rows would need 160000
  // bytes against the 64 given, INT_MIN has no positive counterpart, and 0 has no rows.
  for (int32_t height : {INT_MIN, INT_MIN + 1, -40000, 0, 40000, INT_MAX}) {
    SCOPED_TRACE(height);
    const gdi_dib_header h{40, 1, height, 1, 24, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(gdi_create_dib_bitmap(dst.dc, &h, pixels, sizeof pixels, nullptr), nullptr);
    EXPECT_EQ(gdi_stretch_dib_bits(dst.dc, 0, 0, 4, 4, 0, 0, 1, 1, pixels, sizeof pixels, &h, nullptr, GDI_SRCCOPY),
              0);
    EXPECT_EQ(gdi_set_dib_bits(dst.dc, dst.bitmap, 0, 1, pixels, sizeof pixels, &h, nullptr), 0);
  }
  // A header without pixels still gives a bitmap of its size.
  const gdi_dib_header plain{40, 3, -2, 1, 32, 0, 0, 0, 0, 0, 0};
  gdi_bitmap* b = gdi_create_dib_bitmap(dst.dc, &plain, nullptr, 0, nullptr);
  int w = 0, h = 0;
  // A null pointer for bits per pixel is accepted: only the fields asked for are filled in.
  EXPECT_TRUE(gdi_get_bitmap_size(b, &w, &h, nullptr));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  gdi_delete_object(b);
}

TEST(GdiBadInput, NullObjectsGiveNeutralResults) {
  gdi_canvas c(4, 4);
  EXPECT_EQ(gdi_select_object(nullptr, gdi_get_stock_object(GDI_BLACK_PEN)), nullptr);
  EXPECT_EQ(gdi_select_object(c.dc, nullptr), nullptr);
  EXPECT_FALSE(gdi_delete_object(nullptr));
  EXPECT_FALSE(gdi_delete_dc(nullptr));
  EXPECT_FALSE(gdi_release_dc(nullptr, nullptr));
  EXPECT_EQ(gdi_set_bk_mode(nullptr, GDI_TRANSPARENT), 0);
  EXPECT_EQ(gdi_set_stretch_mode(nullptr, GDI_COLORONCOLOR), 0);
  EXPECT_EQ(gdi_get_device_caps(nullptr, GDI_CAP_BITSPIXEL), 0);
  EXPECT_FALSE(gdi_move_to(nullptr, 0, 0, nullptr));
  EXPECT_FALSE(gdi_line_to(nullptr, 1, 1));
  EXPECT_FALSE(gdi_polyline(c.dc, nullptr, 3));
  EXPECT_FALSE(gdi_polyline_to(c.dc, nullptr, 0));
  EXPECT_FALSE(gdi_begin_path(nullptr));
  EXPECT_FALSE(gdi_fill_path(c.dc));  // no path
  EXPECT_FALSE(gdi_stroke_path(nullptr));
  EXPECT_EQ(gdi_set_pixel(nullptr, 0, 0, kRed), GDI_CLR_INVALID);
  EXPECT_EQ(gdi_create_polygon_region(nullptr, 3, GDI_WINDING), nullptr);
  const gdi_point two[2] = {{0, 0}, {3, 3}};
  // Two points enclose no area, so no polygon region results.
  EXPECT_EQ(gdi_create_polygon_region(two, 2, GDI_WINDING), nullptr);
  EXPECT_EQ(gdi_combine_region(nullptr, nullptr, nullptr, GDI_RGN_AND), GDI_REGION_ERROR);
  EXPECT_EQ(gdi_get_region_box(nullptr, nullptr), GDI_REGION_ERROR);
  EXPECT_EQ(gdi_create_palette(nullptr, 4), nullptr);
  EXPECT_EQ(gdi_realize_palette(nullptr), 0);
  EXPECT_EQ(gdi_create_bitmap(0, 4, 1, nullptr), nullptr);
  EXPECT_EQ(gdi_create_bitmap(-4, 4, 1, nullptr), nullptr);
  EXPECT_EQ(gdi_create_compatible_bitmap(c.dc, 4, -1), nullptr);
  EXPECT_FALSE(gdi_get_bitmap_size(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(gdi_get_dib_bits(c.dc, nullptr, 0, 1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(gdi_create_cursor(0, 0, nullptr, nullptr), nullptr);
  EXPECT_FALSE(gdi_destroy_cursor(nullptr));
  // None of the calls above drew, so all 16 pixels keep the canvas's starting white.
  EXPECT_EQ(c.count(kWhite), 16);
}

}  // namespace
