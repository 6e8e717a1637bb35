// The WinGDI back-end given sizes, clips, points and patterns that make no
// sense: surfaces without pixels, empty polygons, clip rectangles at the ends
// of the integer range. Nothing is drawn where nothing can be, and nothing
// outside the surface changes.
#include <climits>
#include <cmath>
#include <vector>

#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/wingdi/dc_pattern_fill.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

using dc_test::count;
using dc_test::WinGdiTest;

class DcBadInput : public WinGdiTest {
 protected:
  void SetUp() override {
    WinGdiTest::SetUp();
    ASSERT_TRUE(open_cleared(40, 30));
  }
};

TEST_F(DcBadInput, SurfacesWithoutPixelsDrawNothing) {
  for (int32_t side : {0, -5, 100000}) {
    SCOPED_TRACE(side);
    for (uint8_t kind : {KXGL_SURFACE_BACK, KXGL_SURFACE_RENDERER, KXGL_SURFACE_LAYER, KXGL_SURFACE_MASK}) {
      Kxgl_Surface* s = driver_->make_surface(driver_, colors(), kind, 0, 0, side, side, 0, 0);
      ASSERT_NE(s, nullptr);
      kxgl_ref(s);
      EXPECT_EQ(dc_surface_of(s)->own_bitmap, nullptr);
      s->set_clip_region(s, 1, 1, 5, 5);
      s->clear(s, renderer());
      const Kxgl_Rect all{0, 0, 39, 29, 1};
      s->copy_area(s, 0, 0, renderer(), back(), &all);
      back()->copy_area(back(), 0, 0, renderer(), s, &all);
      EXPECT_EQ(dc_surface_resize(s, 0, 0, -1, 10, 0), 0);
      // The renderer's points drawn on the surface, then on its own.
      kxgl_set_color(RED);
      kxgl_begin_polygon();
      kxgl_add_point(1, 1);
      kxgl_add_point(20, 1);
      kxgl_add_point(20, 20);
      dc_renderer_draw_polygon(renderer(), s);
      dc_renderer_draw_closed_polyline(renderer(), s);
      dc_renderer_draw_polyline(renderer(), s);
      dc_renderer_draw_point(renderer(), s, 3, 3);
      kxgl_end_polygon();
      kxgl_unref(s);
    }
  }
  EXPECT_EQ(count(back(), kRed), 20 * 21 / 2);  // the triangle on the back buffer alone, edges included
}

TEST_F(DcBadInput, ClipRectanglesAtTheEndsOfTheRange) {
  struct clip_case {
    int32_t x, y, w, h;
    bool clipped;
  } cases[] = {
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, true},  // ends at -1: nothing is visible
      {INT_MIN, INT_MIN, -1, -1, true},
      {-10, -10, INT_MAX, INT_MAX, false},         // covers the surface
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, true},
      {5, 5, 0, 0, true},
  };
  for (const clip_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    dc_surface_set_clip_region(back(), c.x, c.y, c.w, c.h);
    EXPECT_EQ(dc_surface_of(back())->clip != nullptr, c.clipped);
    kxgl_set_color(RED);
    polygon({{0, 0}, {39, 0}, {39, 29}, {0, 29}});
    EXPECT_EQ(count(back(), kRed), c.clipped ? 0 : 40 * 30);
    dc_surface_set_clip_region(back(), 0, 0, 40, 30);
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
  }
}

TEST_F(DcBadInput, EmptyPolygonsAndPointsThatAreNoNumbers) {
  kxgl_set_color(RED);
  kxgl_begin_polygon();
  kxgl_end_polygon();
  kxgl_begin_polygon();
  kxgl_add_point(1, 1);
  kxgl_add_point(10, 10);
  kxgl_end_polygon();
  kxgl_begin_polyline();
  kxgl_add_point(5, 5);
  kxgl_end_polyline();
  kxgl_begin_closed_polyline();
  kxgl_end_closed_polyline();
  EXPECT_EQ(count(back(), kRed), 0);
  // Coordinates that are not numbers or lie beyond any range land somewhere
  // on the 16-bit device plane, and only the surface's pixels can change.
  const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
  for (float v : odd) {
    polygon({{0, 0}, {10, 0}, {10, 10}});
    kxgl_begin_polygon();
    kxgl_add_point(v, 3);
    kxgl_add_point(20, v);
    kxgl_add_point(v, v);
    kxgl_add_point(4, 20);
    kxgl_end_polygon();
    kxgl_begin_polyline();
    kxgl_add_point(v, 3);
    kxgl_add_point(20, v);
    kxgl_end_polyline();
  }
  EXPECT_EQ(count(back(), kRed) + count(back(), kBlack), 40 * 30);
}

// A line style's width can be any float a peer sends: one that is no number
// or lies beyond any pen still draws, on the surface's pixels only.
TEST_F(DcBadInput, LineWidthsBeyondAnyPen) {
  kxgl_set_color(RED);
  for (float width : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3e9f, 1e9f}) {
    SCOPED_TRACE(width);
    kxgl_set_line_width(width);
    kxgl_begin_polyline();
    kxgl_add_point(2, 2);
    kxgl_add_point(30, 20);
    kxgl_end_polyline();
    kxgl_begin_closed_polyline();
    kxgl_add_point(5, 5);
    kxgl_add_point(25, 5);
    kxgl_add_point(25, 25);
    kxgl_end_closed_polyline();
  }
  EXPECT_EQ(count(back(), kRed) + count(back(), kBlack), 40 * 30);
  EXPECT_GT(count(back(), kRed), 0);
}

TEST_F(DcBadInput, ImagesAndPatternsWithoutPixels) {
  kxgl_set_color(RED);
  const gdi_dib_header h{40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> image(sizeof h + 16, 0xFF);
  memcpy(image.data(), &h, sizeof h);
  dc_renderer_draw_image(renderer(), back(), 1, 1, 0, 2, image.data());
  dc_renderer_draw_image(renderer(), back(), 1, 1, 2, -2, image.data());
  dc_renderer_draw_image(renderer(), back(), 1, 1, 2, 2, nullptr);
  gdi_dib_header bad = h;
  bad.bit_count = 8;
  memcpy(image.data(), &bad, sizeof bad);
  dc_renderer_draw_image(renderer(), back(), 1, 1, 2, 2, image.data());
  EXPECT_EQ(count(back(), kBlack), 40 * 30);
  // Patterns of no size or without data fill nothing.
  const gdi_point quad[4] = {{2, 2}, {20, 2}, {20, 20}, {2, 20}};
  const Kxgl_Point vertices[4] = {{2, 27}, {20, 27}, {20, 9}, {2, 9}};
  for (uint32_t kind : {KXGL_PATTERN_RGBA, KXGL_PATTERN_STIPPLE}) {
    Kxgl_Pattern empty{};
    empty.kind = kind;
    empty.texture = kind == KXGL_PATTERN_RGBA;
    dc_surface_fill_pattern(back(), renderer(), &empty, 4, quad, 4, vertices);
    uint32_t pixel = 0xFFFFFFFF;
    if (kind == KXGL_PATTERN_RGBA) {
      empty.data = &pixel;  // an image of no width
      dc_surface_fill_pattern(back(), renderer(), &empty, 4, quad, 4, vertices);
    }
    dc_surface_fill_pattern(back(), renderer(), &empty, 0, nullptr, 0, nullptr);
    kxgl_release(empty.cached_surface);
  }
  EXPECT_EQ(count(back(), kBlack), 40 * 30);
}

TEST_F(DcBadInput, SavingAtScalesThatGiveNoPicture) {
  temp_dir_for_tests dir("dc_bad_input");
  const std::string file = dir.path() + "/shot.bmp";
  for (float scale : {0.0f, -1.0f, NAN, INFINITY, 1e-9f, 1e9f}) {
    EXPECT_EQ(dc_surface_save_image_scaled(back(), renderer(), file.c_str(), scale, 1.0f), 0) << scale;
    EXPECT_NE(osi_access(file.c_str(), 0), 0) << scale;
  }
  EXPECT_EQ(dc_surface_save_image(nullptr, renderer(), file.c_str()), 0);
  EXPECT_EQ(dc_surface_save_image(back(), renderer(), nullptr), 0);
  EXPECT_EQ(dc_surface_save_image_scaled(back(), renderer(), file.c_str(), 0.5f, 0.5f), 1);
}

}  // namespace
