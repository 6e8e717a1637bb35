#include "graphics/kxgl/wingdi/dc_pattern_fill.h"

#include <cmath>
#include <vector>

#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"

namespace {

using dc_test::count;
using dc_test::picture;
using dc_test::pixel;
using dc_test::WinGdiTest;

constexpr int kStipple = 7, kImage = 8;

class DcPatternFill : public WinGdiTest {
 protected:
  void SetUp() override {
    WinGdiTest::SetUp();
    dc_reset_transparency_mode();
    ASSERT_NE(open(120, 100), nullptr);
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
  }
  void TearDown() override {
    dc_reset_transparency_mode();
    WinGdiTest::TearDown();
  }
  // A 16 x 16 stipple with one set pixel per tile, at the tile's top-left.
  void define_dot_stipple() {
    uint16_t rows[16] = {};
    rows[15] = 0x0080;  // the last row given is the top row on the surface
    ASSERT_TRUE(kxgl_define_bitmap_pattern(kStipple, 16, rows));
  }
  // A 20 x 20 image of four 10 x 10 quadrants: red, green / blue, white.
  void define_quadrants(uint8_t green_alpha = 255) {
    image_.assign(20 * 20 * 4, 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        uint8_t* p = &image_[size_t(y * 20 + x) * 4];
        const int q = (y >= 10) * 2 + (x >= 10);
        const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, green_alpha}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        memcpy(p, colours[q], 4);
      }
    ASSERT_TRUE(kxgl_define_texture(kImage, 20, 20, image_.data()));
  }
  // World point to the device pixel it lands on.
  gdi_point device(float x, float y) {
    kxgl_world_to_device(&x, &y);
    return {int32_t(x), int32_t(back()->height - 1 - int32_t(y))};
  }
  void world_square(float x0, float y0, float x1, float y1) { kxgl_test::fill_world_rect(x0, y0, x1, y1); }
  std::vector<uint8_t> image_;
};

TEST_F(DcPatternFill, StipplePhaseIsFixedToTheSurface) {
  define_dot_stipple();
  kxgl_set_fill_pattern(kStipple);
  kxgl_set_color(RED);
  polygon({{37, 21}, {80, 21}, {80, 70}, {37, 70}});
  // Dots every 16 pixels from (32, 16), not from the polygon's corner.
  EXPECT_EQ(pixel(back(), 48, 32), kRed);
  EXPECT_EQ(pixel(back(), 64, 48), kRed);
  EXPECT_EQ(pixel(back(), 53, 37), kBlack);
  EXPECT_EQ(pixel(back(), 32, 16), kBlack);  // outside the polygon
  // Only the dots inside are painted: x 48, 64 (80 is the right edge, outside
  // the region) and y 32, 48, 64.
  EXPECT_EQ(count(back(), kRed), 2 * 3);
  // A second, smaller fill reuses the tiled bitmap.
  Kxgl_Pattern* p = debugw_get_graphics_system()->pattern_table->fill_pattern(debugw_get_graphics_system()->pattern_table, kStipple);
  ASSERT_NE(dc_surface_of(p->cached_surface), nullptr);
  gdi_bitmap* tiled = dc_surface_of(p->cached_surface)->own_bitmap;
  polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(dc_surface_of(p->cached_surface)->own_bitmap, tiled);
  EXPECT_EQ(pixel(back(), 0, 0), kRed);
}

TEST_F(DcPatternFill, StippleUnderATurnedPolygonStaysOnTheSurfaceGrid) {
  define_dot_stipple();
  kxgl_set_fill_pattern(kStipple);
  kxgl_set_color(GREEN);
  kxgl_translate(60, 50, 0);
  kxgl_rotate(450, 'z');  // 45 degrees
  world_square(-30, -30, 30, 30);
  // Every painted pixel lies on the 16-pixel grid of the surface and inside
  // the turned square.
  int painted = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x)
      if (pixel(back(), x, y) == kGreen) {
        ++painted;
        EXPECT_EQ(x % 16, 0) << x << "," << y;
        EXPECT_EQ(y % 16, 0) << x << "," << y;
        EXPECT_LE(std::abs(x - 60) + std::abs(y - 49), 43);
      }
  EXPECT_GE(painted, 8);
}

TEST_F(DcPatternFill, ImagesTurnAndScaleWithTheMatrix) {
  define_quadrants();
  kxgl_set_fill_pattern(kImage);
  // Twice the size and a 30 degree turn about (60, 50).
  kxgl_translate(60, 50, 0);
  kxgl_rotate(300, 'z');
  kxgl_scale(2, 2, 1);
  kxgl_translate(-10, -10, 0);
  world_square(0, 0, 20, 20);
  // The image's rows run from its top: world y 15 (upper half) is red/green.
  struct Probe {
    float x, y;
    gdi_color expected;
  } probes[] = {{5, 15, kRed}, {15, 15, kGreen}, {5, 5, kBlue}, {15, 5, kWhite}};
  for (const Probe& p : probes) {
    const gdi_point d = device(p.x, p.y);
    EXPECT_EQ(pixel(back(), d.x, d.y), p.expected) << p.x << "," << p.y;
  }
  // About 2 x 2 device pixels per image pixel, none outside the square.
  const int painted = count(back(), kRed) + count(back(), kGreen) + count(back(), kBlue) + count(back(), kWhite);
  EXPECT_NEAR(painted, 40 * 40, 160);
  const gdi_point corner = device(0.5f, 0.5f);
  const gdi_point outside = device(-2, -2);
  EXPECT_NE(pixel(back(), corner.x, corner.y), kBlack);
  EXPECT_EQ(pixel(back(), outside.x, outside.y), kBlack);
}

TEST_F(DcPatternFill, ImagesShearWithTheMatrix) {
  define_quadrants();
  kxgl_set_fill_pattern(kImage);
  // A shear along x (x' = x + 0.75 y) after a stretch of 2 along y: the
  // square becomes a slanted parallelogram and the image slants with it.
  const float shear[16] = {1, 0, 0, 0, 0.75f, 1, 0, 0, 0, 0, 1, 0, 30, 20, 0, 1};
  kxgl_multiply_matrix(shear);
  kxgl_scale(2, 2, 1);
  world_square(0, 0, 20, 20);
  struct Probe {
    float x, y;
    gdi_color expected;
  } probes[] = {{5, 15, kRed}, {15, 15, kGreen}, {5, 5, kBlue}, {15, 5, kWhite},
                // Where an image stretched upright over the bounding box
                // would show the other colour of the row.
                {8, 18, kRed}, {12, 2, kWhite}};
  for (const Probe& p : probes) {
    const gdi_point d = device(p.x, p.y);
    EXPECT_EQ(pixel(back(), d.x, d.y), p.expected) << p.x << "," << p.y;
  }
  // Left of the slanted left edge and right of the slanted right edge,
  // inside the square's bounding box on the surface, nothing is painted.
  for (float y : {3.0f, 17.0f}) {
    const gdi_point left = device(-1.5f, y), right = device(21.5f, y);
    EXPECT_EQ(pixel(back(), left.x, left.y), kBlack) << y;
    EXPECT_EQ(pixel(back(), right.x, right.y), kBlack) << y;
  }
  // A parallelogram keeps the area of the stretched square: 40 x 40 pixels.
  const int painted = count(back(), kRed) + count(back(), kGreen) + count(back(), kBlue) + count(back(), kWhite);
  EXPECT_NEAR(painted, 40 * 40, 160);
}

// A w-pixel image over a box of w - 1 world units at one pixel per unit,
// corners from the bottom-left clockwise as a raster gives them: the
// polygon's region and the quad both grow to w x h, and every image pixel
// must land on exactly one device pixel, no column or row lost or repeated.
TEST_F(DcPatternFill, AnImageAtScaleOneIsCopiedPixelForPixel) {
  const struct {
    int w, h;
  } sizes[] = {{20, 20}, {37, 11}, {101, 51}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    std::vector<uint8_t> image(size_t(s.w * s.h) * 4);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        uint8_t* p = &image[size_t(y * s.w + x) * 4];
        p[0] = uint8_t(x * 2 + 1), p[1] = uint8_t(y * 4 + 1), p[2] = 200, p[3] = 255;
      }
    ASSERT_TRUE(kxgl_define_texture(kImage, s.w, s.h, image.data()));
    kxgl_set_fill_pattern(kImage);
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    const float right = 5 + float(s.w - 1), top = 5 + float(s.h - 1);
    kxgl_begin_polygon();
    kxgl_add_point(5, 5);
    kxgl_add_point(5, top);
    kxgl_add_point(right, top);
    kxgl_add_point(right, 5);
    kxgl_end_polygon();
    // The image's first row is its top: device row of world y 5 + h - 1.
    const gdi_point top_left = device(5, top);
    int wrong = 0;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x)
        wrong += pixel(back(), top_left.x + x, top_left.y + y) != gdi_rgb(x * 2 + 1, y * 4 + 1, 200);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(count(back(), kBlack), 120 * 100 - s.w * s.h);
  }
}

TEST_F(DcPatternFill, TransparentImagePixelsNeedTheTransparencyMode) {
  define_quadrants(0);  // the green quadrant is transparent
  kxgl_set_fill_pattern(kImage);
  kxgl_set_color(BLUE);
  {
    kxgl_test::ScopedEnv off("WINGDI_TRANSPARENCY", nullptr);
    world_square(10, 10, 30, 30);
    const gdi_point g = device(25, 25);
    EXPECT_EQ(pixel(back(), g.x, g.y), kGreen);  // drawn whatever its alpha
  }
  kxgl_set_color(0);
  kxgl_clear_back_buffer();
  dc_reset_transparency_mode();
  {
    kxgl_test::ScopedEnv on("WINGDI_TRANSPARENCY", "yes");
    world_square(10, 10, 30, 30);
    const gdi_point g = device(25, 25), r = device(15, 25);
    EXPECT_EQ(pixel(back(), g.x, g.y), kBlack);  // what was there shows
    EXPECT_EQ(pixel(back(), r.x, r.y), kRed);
  }
}

TEST_F(DcPatternFill, StippleOnALayerSetsOnlyItsBitsInTheMask) {
  define_dot_stipple();
  Kxgl_Surface* layer = draw_on_masked_layer();
  ASSERT_NE(layer, nullptr);
  Kxgl_Surface* mask = dc_surface_of(layer)->companion;
  kxgl_set_fill_pattern(kStipple);
  kxgl_set_color(RED);
  polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
  EXPECT_EQ(count(layer, kRed), 3 * 3);
  EXPECT_EQ(count(mask, kWhite), 3 * 3);
  EXPECT_EQ(pixel(mask, 16, 16), kWhite);
  EXPECT_EQ(pixel(mask, 17, 16), kBlack);
}

TEST_F(DcPatternFill, NothingOutsideTheSurfaceClip) {
  define_quadrants();
  kxgl_set_fill_pattern(kImage);
  dc_surface_set_clip_region(back(), 0, 0, 30, 30);  // bottom-left corner
  back()->clear_dirty(back());
  world_square(60, 60, 80, 80);
  EXPECT_EQ(count(back(), kBlack), 120 * 100);
  EXPECT_FALSE(back()->dirty.valid);
}

TEST_F(DcPatternFill, TilingHelpers) {
  // Stipple rows flipped and inverted into 32-pixel groups.
  uint8_t rows[32 * 4] = {};
  rows[31 * 4] = 0x80;  // row 31's leftmost pixel
  std::vector<uint8_t> bits(8 * 2);
  dc_expand_stipple(bits.data(), 64, 2, rows, true);
  EXPECT_EQ(bits[0], 0x7F);  // row 0 is row 31 inverted
  EXPECT_EQ(bits[4], 0x7F);  // the next 32-pixel group repeats it
  EXPECT_EQ(bits[8], 0xFF);
  // Alpha coverage, forced or from the pixels.
  const uint8_t image[2 * 4] = {1, 2, 3, 0, 4, 5, 6, 9};
  std::vector<uint8_t> mask(4);
  dc_build_alpha_mask(mask.data(), 32, 1, image, 2, 1, false, false);
  EXPECT_EQ(mask[0], 0x55);
  dc_build_alpha_mask(mask.data(), 32, 1, image, 2, 1, false, true);
  EXPECT_EQ(mask[0], 0xFF);
  uint32_t tiled[32];
  dc_tile_image(tiled, 32, 1, image, 2, 1, false);
  EXPECT_EQ(tiled[0], 0x010203u);
  EXPECT_EQ(tiled[3], 0x040506u);
  // Bounds start at the first point, one larger.
  gdi_rect box;
  const gdi_point one[1] = {{5, 6}};
  dc_point_bounds(&box, one, 1);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(box.bottom, 7);
  // A turned quad reaching off the screen becomes the whole screen.
  gdi_point quad[3] = {{-5, 10}, {50, -3}, {8, 70}};
  dc_clamp_quad(quad, 640, 480);
  EXPECT_EQ(quad[1].x, 640);
  EXPECT_EQ(quad[2].y, 480);
  gdi_point upright[3] = {{-5, 10}, {50, 10}, {-5, 70}};
  dc_clamp_quad(upright, 640, 480);
  EXPECT_EQ(upright[0].x, -5);
}

}  // namespace
