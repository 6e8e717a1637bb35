// The layer's drawing on pixels, through the WinGDI back-end off-screen.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_test_support.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"

namespace {

using dc_test::count;
using dc_test::picture;
using dc_test::pixel;

using gil_test::checker_rows;
using gil_test::stripe_rows;

class GilPixels : public dc_test::WinGdiTest {
 protected:
  static constexpr int W = 64, H = 48;
  static constexpr gdi_color kTeal = gdi_rgb(30, 60, 90);

  void SetUp() override {
    WinGdiTest::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    WinGdiTest::TearDown();
  }
  static void reset() {
    KX_gil_reset_for_tests();
    KX_options_reset_for_tests();
    KX_trace_colors = 0;
  }
  // A driver W x H whose model coordinates are its pixels from the bottom
  // row; the application's colours 1 to 4 red, green, blue and white.
  void start(bool rgb = false) {
    ASSERT_NE(open(W, H), nullptr);
    if (rgb) kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
    KX_init_gil_tables();
    KX_def_color(0, 0, 0, 0);
    KX_def_color(RED, 255, 0, 0);
    KX_def_color(GREEN, 0, 255, 0);
    KX_def_color(BLUE, 0, 0, 255);
    KX_def_color(WHITE, 255, 255, 255);
    KX_def_color(7, 30, 60, 90);
    KX_def_linestyle(0, 0xFFFF, 1.0f);
    KX_def_linestyle(1, 0x00FF, 1.0f);
    KX_def_linestyle(2, 0xFFFF, 3.0f);
    KX_def_texture(0, std::vector<uint16_t>(16, 0xFFFF).data());
    KX_def_texture(1, stripe_rows);
    KX_def_texture(2, checker_rows);
    KX_init_device_attributes();
    KX_update_colormap();
    KX_reset_draw_attributes();
    KX_set_pen_linestyle(0);
    KX_set_texture(0);
    clear();
  }
  // The back buffer cleared to black; the layer's cached colour is
  // forgotten, since the clear went past it.
  void clear() {
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    KX_reset_draw_attributes();
  }
  // A row of the back buffer, counted from the bottom as model y is.
  std::string row(int y, int x0, int x1, gdi_color ink) { return picture(back(), x0, H - 1 - y, x1, H - y, ink); }
  gdi_color at(int x, int y) { return pixel(back(), x, H - 1 - y); }
};

TEST_F(GilPixels, LinesTakeThePenColourAndLineStyle) {
  start();
  KX_set_pen_color(RED);
  KX_prim_draw_line(0, 5, 31, 5);
  // The device leaves out a line's last pixel.
  EXPECT_EQ(row(5, 0, 32, kRed), "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.\n");
  KX_set_pen_linestyle(1);  // eight on, eight off
  KX_set_pen_color(GREEN);
  KX_prim_draw_line(0, 10, 31, 10);
  EXPECT_EQ(row(10, 0, 32, kGreen), "XXXXXXXX........XXXXXXXX........\n");
  KX_set_pen_linestyle(2);  // three pixels wide
  KX_set_pen_color(BLUE);
  KX_prim_draw_line(4, 20, 27, 20);
  for (int y : {19, 20, 21}) EXPECT_EQ(at(15, y), kBlue) << y;
  EXPECT_NE(at(15, 23), kBlue);
  EXPECT_NE(at(15, 17), kBlue);
}

TEST_F(GilPixels, RectanglesAndPolygonsOutlineInThePenAndFillInTheFillColour) {
  start();
  KX_set_pen_color(RED);
  KX_prim_draw_rect(2, 2, 12, 8);
  EXPECT_EQ(count(back(), kRed), 2 * 11 + 2 * 5);
  KX_set_fill_color(GREEN);
  KX_prim_fill_rect(20, 2, 30, 7);
  EXPECT_EQ(count(back(), kGreen), 11 * 6);
  const float tri[6] = {40, 2, 60, 2, 50, 12};
  KX_set_fill_color(BLUE);
  KX_prim_fill_polygon3(tri);
  EXPECT_EQ(at(50, 5), kBlue);
  EXPECT_NE(at(41, 10), kBlue);
  const float zigzag[8] = {2, 30, 10, 40, 18, 30, 26, 40};
  KX_set_pen_color(WHITE);
  KX_prim_draw_polyline4(zigzag);
  EXPECT_EQ(at(6, 35), kWhite);
  EXPECT_NE(at(14, 40), kWhite);  // open: no closing edge drawn across the top
}

TEST_F(GilPixels, FillsTakeTheCurrentTexture) {
  start();
  KX_set_fill_color(GREEN);
  KX_set_texture(1);  // vertical stripes, eight on and eight off
  KX_prim_fill_rect(0, 0, 31, 3);
  // Patterned fills leave out the right and top edges as the device does.
  EXPECT_EQ(row(1, 0, 32, kGreen), "........XXXXXXXX........XXXXXXX.\n");
  KX_set_texture(2);  // a checker board: neighbours differ
  KX_set_fill_color(RED);
  KX_prim_fill_rect(0, 20, 16, 36);
  EXPECT_EQ(count(back(), kRed), 16 * 16 / 2);
  EXPECT_NE(at(5, 25) == kRed, at(6, 25) == kRed);
  EXPECT_NE(at(5, 25) == kRed, at(5, 26) == kRed);
  KX_set_texture(0);
  KX_set_fill_color(BLUE);
  KX_prim_fill_rect(40, 20, 47, 27);
  EXPECT_EQ(count(back(), kBlue), 64);
}

TEST_F(GilPixels, AnObjectsOverridesWinOverItsDrawCodeUntilPopped) {
  start();
  // What the display model does around an object's draw: push its overrides.
  KX_push_fill_color(BLUE);
  KX_push_texture(0);
  KX_set_fill_color(RED);  // the object's own draw code
  KX_set_texture(2);
  KX_prim_fill_rect(0, 0, 7, 7);
  EXPECT_EQ(count(back(), kBlue), 64);
  EXPECT_EQ(count(back(), kRed), 0);
  KX_pop_texture();
  KX_pop_fill_color();
  KX_set_fill_color(RED);
  KX_set_texture(0);
  KX_prim_fill_rect(10, 0, 17, 7);
  EXPECT_EQ(count(back(), kRed), 64);
}

TEST_F(GilPixels, CirclesFollowTheResolution) {
  start();
  struct Case {
    int32_t resolution;
    int min_area, max_area;
    bool corner_of_square;  // (x + 6, y + 6) lies inside
  };
  // Radius 9: a diamond (area 2 r^2 = 162) at 4 segments, an octagon (229)
  // at 8, close to the circle (254) at 40 and 120; the device's edge pixels
  // come on top.
  const Case cases[] = {{4, 150, 200, false}, {8, 220, 275, true}, {40, 240, 300, true}, {120, 240, 300, true}};
  for (const Case& c : cases) {
    clear();
    KX_set_fill_color(GREEN);
    KX_prim_set_circle_resolution(c.resolution);
    KX_prim_fill_circle(30, 20, 9);
    const int area = count(back(), kGreen);
    EXPECT_GE(area, c.min_area) << c.resolution;
    EXPECT_LE(area, c.max_area) << c.resolution;
    EXPECT_EQ(at(30, 20), kGreen);
    EXPECT_EQ(at(38, 20), kGreen) << c.resolution;
    EXPECT_EQ(at(36, 26) == kGreen, c.corner_of_square) << c.resolution;
    EXPECT_NE(at(40, 20), kGreen);
  }
  clear();
  KX_set_pen_color(RED);
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(30, 20, 9);
  EXPECT_EQ(at(30, 20), kBlack);  // an outline only
  EXPECT_EQ(at(39, 20), kRed);
  EXPECT_EQ(at(30, 29), kRed);
}

TEST_F(GilPixels, ArcsAndPieSectorsCoverTheirAngles) {
  start();
  for (int32_t resolution : {8, 40, 120}) {
    clear();
    KX_prim_set_circle_resolution(resolution);
    KX_set_fill_color(GREEN);
    KX_prim_fill_sector(30, 24, 15, 0, 90);  // the upper right quarter
    EXPECT_EQ(at(36, 30), kGreen) << resolution;
    EXPECT_NE(at(24, 30), kGreen) << resolution;
    EXPECT_NE(at(36, 18), kGreen) << resolution;
    EXPECT_NE(at(24, 18), kGreen) << resolution;
    // Three quarters, from 90 around to 360: cut into pieces, none missing.
    KX_set_fill_color(BLUE);
    KX_prim_fill_sector(30, 24, 15, 90, 360);
    EXPECT_EQ(at(24, 30), kBlue) << resolution;
    EXPECT_EQ(at(24, 18), kBlue) << resolution;
    EXPECT_EQ(at(36, 18), kBlue) << resolution;
    EXPECT_EQ(at(36, 30), kGreen) << resolution;
  }
  clear();
  KX_set_pen_color(RED);
  KX_prim_draw_arc(30, 24, 15, 0, 90);
  // Red only in the upper right quarter, on the circle and not on the radii.
  const int on_arc = count(back(), kRed);
  EXPECT_GE(on_arc, 15 * 3 / 2);
  int upper_right = 0;
  for (int y = 24; y < H; y++)
    for (int x = 30; x < W; x++) upper_right += at(x, y) == kRed;
  EXPECT_EQ(upper_right, on_arc);
  EXPECT_EQ(at(45, 24), kRed);
  EXPECT_NE(at(40, 24), kRed);
  EXPECT_NE(at(30, 30), kRed);
  KX_set_pen_color(WHITE);
  KX_prim_draw_sector(30, 24, 15, 180, 270);
  EXPECT_EQ(at(20, 24), kWhite);  // the radii close the pie
  EXPECT_EQ(at(30, 14), kWhite);
}

TEST_F(GilPixels, CirclesAndSectorsTakeTheLineStyleAndTexture) {
  start();
  KX_prim_set_circle_resolution(40);
  KX_set_pen_color(RED);
  KX_prim_draw_circle(30, 24, 15);
  const int solid = count(back(), kRed);
  clear();
  KX_set_pen_color(RED);
  KX_set_pen_linestyle(1);  // eight on, eight off
  KX_prim_draw_circle(30, 24, 15);
  const int dashed = count(back(), kRed);
  EXPECT_GT(dashed, solid * 3 / 10);
  EXPECT_LT(dashed, solid * 7 / 10);
  clear();
  KX_set_pen_color(RED);
  KX_set_pen_linestyle(2);  // three pixels wide
  KX_prim_draw_arc(30, 24, 15, -45, 45);
  for (int x : {44, 45, 46}) EXPECT_EQ(at(x, 24), kRed) << x;
  EXPECT_NE(at(42, 24), kRed);
  EXPECT_NE(at(15, 24), kRed);  // the other side of the circle
  clear();
  KX_set_fill_color(GREEN);
  KX_set_texture(2);  // a checker board
  KX_prim_fill_circle(30, 24, 10);
  EXPECT_NE(at(30, 24) == kGreen, at(31, 24) == kGreen);
  EXPECT_NE(at(30, 24) == kGreen, at(30, 25) == kGreen);
  const int checkered = count(back(), kGreen);
  EXPECT_GT(checkered, 130);  // about half of the disc's 314 pixels
  EXPECT_LT(checkered, 190);
  clear();
  KX_set_fill_color(BLUE);
  KX_set_texture(2);
  KX_prim_fill_sector(30, 24, 10, 0, 90);
  EXPECT_NE(at(34, 28) == kBlue, at(35, 28) == kBlue);
  int left_of_centre = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < 29; x++) left_of_centre += at(x, y) == kBlue;
  EXPECT_EQ(left_of_centre, 0);
  EXPECT_GT(count(back(), kBlue), 25);  // about half of the quarter's 78 pixels
}

TEST_F(GilPixels, TriangulatedFillLeavesTheHoleOpen) {
  start();
  const float points[16] = {0, 0, 20, 0, 20, 20, 0, 20, 6, 6, 6, 14, 14, 14, 14, 6};
  const int32_t counts[2] = {4, 4};
  const int32_t triangles[24] = {0, 1, 4, 1, 7, 4, 1, 2, 7, 2, 6, 7, 2, 3, 6, 3, 5, 6, 3, 0, 5, 0, 4, 5};
  KX_set_fill_color(RED);
  KX_prim_fill_triangulated(2, counts, points, triangles);
  EXPECT_EQ(at(3, 10), kRed);
  EXPECT_EQ(at(17, 10), kRed);
  EXPECT_EQ(at(10, 10), kBlack);
}

TEST_F(GilPixels, RoundedRectangleCutsItsCorners) {
  start();
  KX_set_fill_color(WHITE);
  KX_prim_fill_round_rect(10, 10, 40, 30, 0, 6, 6, 6);
  EXPECT_EQ(at(10, 10), kWhite);  // the sharp bottom-left corner
  EXPECT_NE(at(40, 30), kWhite);
  EXPECT_NE(at(10, 30), kWhite);
  EXPECT_EQ(at(25, 20), kWhite);
}

TEST_F(GilPixels, CulledPrimitivesOutsideTheCullBoxDrawNothing) {
  start();
  const float box[4] = {0, 10, 0, 10};
  KX_prim_set_cull_box(box);
  KX_set_fill_color(RED);
  KX_prim_fill_rect_culled(20, 20, 30, 30);
  KX_prim_fill_circle_culled(40, 40, 5);
  KX_prim_fill_rect_culled(5, 5, 15, 15);
  KX_prim_set_cull_box(nullptr);
  EXPECT_EQ(count(back(), kRed), 11 * 11);
}

TEST_F(GilPixels, RgbModeDrawsInTheRowsColour) {
  start(true);
  ASSERT_EQ(KX_is_rgb_mode(), 1);
  KX_set_fill_color(7);
  KX_prim_fill_rect(0, 0, 9, 9);
  EXPECT_EQ(count(back(), kTeal), 100);
  // Colours added at run time draw too.
  const int32_t added = KX_find_or_add_color(200, 100, 0);
  KX_set_fill_color(static_cast<int16_t>(added));
  KX_prim_fill_rect(20, 0, 29, 9);
  EXPECT_EQ(count(back(), gdi_rgb(200, 100, 0)), 100);
  // A row beyond the display colours, and one on the index of a colour the
  // library keeps for itself.
  KX_def_color(6000, 10, 20, 30);
  KX_def_color(static_cast<int16_t>(kxgl_second_reserved_color()), 40, 50, 60);
  KX_set_pen_color(6000);
  KX_prim_draw_line(0, 20, 10, 20);
  EXPECT_EQ(count(back(), gdi_rgb(10, 20, 30)), 10);
  KX_set_fill_color(static_cast<int16_t>(kxgl_second_reserved_color()));
  KX_prim_fill_rect(40, 0, 44, 4);
  EXPECT_EQ(count(back(), gdi_rgb(40, 50, 60)), 25);
  // The redraw-rate display's text colour is white.
  KX_set_overlay_text_color();
  kxgl_draw_point(50, 30);
  EXPECT_EQ(at(50, 30), gdi_rgb(255, 255, 255));
}

}  // namespace
