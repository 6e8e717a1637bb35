// Primitive polygons drawn on pixels through the WinGDI back-end,
// off-screen: a concave polygon with two holes fills exactly its area, and
// a self-crossing one is only outlined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "display/classes/primitive_private.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/test_support/gil_pixels_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "support/polygon_util/polygon_util.h"

namespace {

constexpr int kSize = 200;
constexpr int16_t kFill = 1;

// An L-shaped outline, a square hole in its corner and a triangular one in
// its upper arm; 13 vertices in 3 contours, then the extra pair.
const float shape[] = {20, 20, 180, 20, 180, 100, 100, 100, 100, 180, 20, 180, 40, 40, 40, 80, 80, 80, 80, 40,
                       40, 120, 60, 160, 80, 120, 0, 0};
const int32_t shape_contours[] = {6, 4, 3};
const float bow_tie[] = {20, 20, 180, 180, 180, 20, 20, 180, 0, 0};

template <int32_t N>
void fill_routine(gnode* node) {
  // One current colour serves fills and outlines alike.
  KX_set_fill_color(kFill);
  KX_primobj_fill_polygon(N, static_cast<gobject*>(node->parent));
}

// Distance from p to the segment a-b.
double distance(double px, double py, const float* a, const float* b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  double t = ((px - a[0]) * dx + (py - a[1]) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(px - (a[0] + t * dx), py - (a[1] + t * dy));
}

class PrimitivePixels : public GilPixelsTest {
 protected:
  void SetUp() override {
    GilPixelsTest::SetUp();
    ASSERT_TRUE(open_instr(kSize, {{kFill, 255, 0, 0}}));
  }
  void load(const float* points, int32_t n, int32_t contours, const int32_t* counts, gnode_draw_fn draw) {
    desc = primobj_desc{};
    desc.head.name = "poly";
    desc.head.box[1] = desc.head.box[3] = kSize;
    desc.kind = KX_PRIM_POLYGON;
    desc.points = points;
    desc.vertex_count = n;
    desc.contour_count = contours;
    desc.contour_counts = counts;
    load_instr([&] {
      KX_primobj_create(&object, &desc, storage);
      add_static(1, draw);
      KX_end_object_gnode();
    });
  }
  primobj_desc desc{};
  primobj_object object{};
  float storage[32] = {};
};

TEST_F(PrimitivePixels, AConcavePolygonWithHolesFillsExactlyItsArea) {
  load(shape, 13, 3, shape_contours, fill_routine<13>);
  redraw(root);
  ASSERT_EQ(object.classification, KX_PRIM_FILL_TRIANGLES);
  std::vector<poly_point> contour[3];
  int32_t start = 0;
  for (int k = 0; k < 3; ++k) {
    for (int v = 0; v < shape_contours[k]; ++v) contour[k].push_back({shape[2 * (start + v)], shape[2 * (start + v) + 1]});
    start += shape_contours[k];
  }
  int filled = 0, empty = 0, wrong = 0;
  std::string where;
  for (int y = 2; y < kSize - 2; y += 3) {
    for (int x = 2; x < kSize - 2; x += 3) {
      // Pixel centres; those within 1.5 pixels of an edge may go either way.
      const double px = x + 0.5, py = y + 0.5;
      double nearest = 1e9;
      start = 0;
      for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < shape_contours[k]; ++v) {
          const int w = (v + 1) % shape_contours[k];
          nearest = std::min(nearest, distance(px, py, &shape[2 * (start + v)], &shape[2 * (start + w)]));
        }
        start += shape_contours[k];
      }
      if (nearest < 1.5) continue;
      const poly_point p{px, py};
      const bool inside = poly_point_inside(6, contour[0].data(), &p) && !poly_point_inside(4, contour[1].data(), &p) &&
                          !poly_point_inside(3, contour[2].data(), &p);
      const gdi_color got = at(x, y);
      (inside ? filled : empty)++;
      if (got != (inside ? kRed : kBlack)) {
        if (wrong++ < 5) where += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  EXPECT_GT(filled, 1000);
  EXPECT_GT(empty, 1000);
  EXPECT_EQ(wrong, 0) << "pixels off:" << where << "\n" << dc_test::picture(back(), 0, 0, kSize, kSize, kRed);

  // The second draw reuses the triangles: a list emptied behind its back
  // draws nothing.
  std::memset(object.triangles, 0, sizeof(int32_t) * 3 * size_t(object.triangle_count));
  KX_set_gnode_dirty(&object, 16);
  redraw(root);
  EXPECT_EQ(at(30, 30), kBlack) << "filled again from a new triangulation";
}

TEST_F(PrimitivePixels, ASelfCrossingPolygonIsOnlyOutlined) {
  load(bow_tie, 4, 1, nullptr, fill_routine<4>);
  redraw(root);
  EXPECT_EQ(object.classification, KX_PRIM_OUTLINE);
  EXPECT_EQ(at(50, 100), kBlack) << "inside the left lobe: not filled";
  EXPECT_EQ(at(150, 100), kBlack) << "inside the right lobe";
  int crossing = 0;
  for (int y = 98; y <= 102; ++y)
    for (int x = 98; x <= 102; ++x) crossing += at(x, y) == kRed;
  EXPECT_GT(crossing, 2) << "where the outline crosses itself";
  int edge = 0;
  for (int x = 18; x <= 22; ++x) edge += at(x, 100) == kRed;
  EXPECT_GT(edge, 0) << "the left edge";
}

}  // namespace
