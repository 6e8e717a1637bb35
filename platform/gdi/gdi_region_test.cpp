/*
 * Checks regions pixel by pixel through gdi_region_contains: rectangles with exclusive right and
 * bottom edges, polygons sampled at pixel centres under both fill modes, combinations and the
 * kinds they report, bad input, and a clip selected on a canvas. Each test deletes the regions it
 * creates, and a clip is checked by counting the pixels a full-canvas fill sets through it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi_test_support.h"

namespace {

// One row of 'X' for member pixels and '.' for others per y, each ending in a newline; the
// rectangle (1,1,4,3) in a 5×4 grid gives ".....\n.XXX.\n.XXX.\n.....\n".
std::string membership(gdi_region* r, int w, int h) {
  std::string s;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s += gdi_region_contains(r, x, y) ? 'X' : '.';
    s += '\n';
  }
  return s;
}

TEST(GdiRegion, RectangleRegionsExcludeRightAndBottom) {
  gdi_region* r = gdi_create_rect_region(1, 1, 4, 3);
  EXPECT_EQ(membership(r, 5, 4), ".....\n.XXX.\n.XXX.\n.....\n");
  gdi_rect box;
  EXPECT_EQ(gdi_get_region_box(r, &box), GDI_SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.bottom, 3);
  gdi_delete_object(r);
  // Swapped corners are put in order; an empty rectangle is a null region.
  r = gdi_create_rect_region(4, 3, 1, 1);
  EXPECT_EQ(gdi_get_region_box(r, &box), GDI_SIMPLEREGION);
  gdi_delete_object(r);
  r = gdi_create_rect_region(2, 2, 2, 9);
  EXPECT_EQ(gdi_get_region_box(r, &box), GDI_NULLREGION);
  gdi_delete_object(r);
}

// In row 0 the crossings are 0 and 5.5, so pixels 0 to 4 are in; each row below loses one, and row
// 5 has crossings 0 and 0.5, both rounding to 0, so it is empty.
TEST(GdiRegion, PolygonRegionsHoldThePixelsWhoseCentreIsInside) {
  const gdi_point tri[] = {{0, 0}, {6, 0}, {0, 6}};
  gdi_region* r = gdi_create_polygon_region(tri, 3, GDI_WINDING);
  EXPECT_EQ(membership(r, 7, 7),
            "XXXXX..\n"
            "XXXX...\n"
            "XXX....\n"
            "XX.....\n"
            "X......\n"
            ".......\n"
            ".......\n");
  gdi_delete_object(r);
  const gdi_point square[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  r = gdi_create_polygon_region(square, 4, GDI_ALTERNATE);
  gdi_rect box;
  EXPECT_EQ(gdi_get_region_box(r, &box), GDI_SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 5);
  gdi_delete_object(r);
}

TEST(GdiRegion, WindingAndAlternateDifferOnOverlap) {
  // A figure that goes twice round the same square.
  const gdi_point twice[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}, {8, 0}, {8, 8}, {0, 8}};
  gdi_region* winding = gdi_create_polygon_region(twice, 8, GDI_WINDING);
  gdi_region* alternate = gdi_create_polygon_region(twice, 8, GDI_ALTERNATE);
  EXPECT_TRUE(gdi_region_contains(winding, 4, 4));
  EXPECT_FALSE(gdi_region_contains(alternate, 4, 4));
  gdi_delete_object(winding);
  gdi_delete_object(alternate);
}

TEST(GdiRegion, CombineAndGivesItsResultKind) {
  gdi_region* a = gdi_create_rect_region(0, 0, 10, 10);
  gdi_region* dst = gdi_create_rect_region(0, 0, 0, 0);
  // Overlapping rectangles intersect in one rectangle, disjoint ones in nothing, and the L shape
  // keeps its two bands (x 0–3 for rows 0–5, then 0–6) inside a, so it is complex.
  struct Case {
    gdi_region* b;
    int kind;
  } cases[] = {
      {gdi_create_rect_region(5, 5, 20, 20), GDI_SIMPLEREGION},
      {gdi_create_rect_region(20, 20, 30, 30), GDI_NULLREGION},
      {nullptr, GDI_COMPLEXREGION},
  };
  const gdi_point l_shape[] = {{0, 0}, {3, 0}, {3, 6}, {6, 6}, {6, 8}, {0, 8}};
  cases[2].b = gdi_create_polygon_region(l_shape, 6, GDI_WINDING);
  for (const Case& c : cases) {
    EXPECT_EQ(gdi_combine_region(dst, a, c.b, GDI_RGN_AND), c.kind);
    gdi_delete_object(c.b);
  }
  // Copy ignores b, so a null b is accepted there but is an error for AND.
  EXPECT_EQ(gdi_combine_region(dst, a, nullptr, GDI_RGN_COPY), GDI_SIMPLEREGION);
  EXPECT_EQ(gdi_combine_region(dst, a, nullptr, GDI_RGN_AND), GDI_REGION_ERROR);
  EXPECT_EQ(gdi_combine_region(nullptr, a, a, GDI_RGN_AND), GDI_REGION_ERROR);
  EXPECT_EQ(gdi_combine_region(dst, a, a, 99), GDI_REGION_ERROR);
  gdi_region* b = gdi_create_rect_region(5, 0, 15, 10);
  // XOR of x 0–10 and 5–15 leaves 0–5 and 10–15, two rectangles; DIFF leaves 0–5 and OR gives
  // 0–15, one rectangle each.
  EXPECT_EQ(gdi_combine_region(dst, a, b, GDI_RGN_XOR), GDI_COMPLEXREGION);
  EXPECT_TRUE(gdi_region_contains(dst, 2, 2));
  EXPECT_FALSE(gdi_region_contains(dst, 7, 2));
  EXPECT_TRUE(gdi_region_contains(dst, 12, 2));
  EXPECT_EQ(gdi_combine_region(dst, a, b, GDI_RGN_DIFF), GDI_SIMPLEREGION);
  EXPECT_EQ(gdi_combine_region(dst, a, b, GDI_RGN_OR), GDI_SIMPLEREGION);
  gdi_delete_object(b);
  gdi_delete_object(a);
  gdi_delete_object(dst);
}

TEST(GdiRegion, BadPolygonsAndNulls) {
  const gdi_point two[] = {{0, 0}, {5, 5}};
  EXPECT_EQ(gdi_create_polygon_region(two, 2, GDI_WINDING), nullptr);
  EXPECT_EQ(gdi_create_polygon_region(nullptr, 5, GDI_WINDING), nullptr);
  // All three points share y = 0, so no row is walked and the result is an empty region, not
  // nullptr.
  const gdi_point flat[] = {{0, 0}, {5, 0}, {9, 0}};
  gdi_region* r = gdi_create_polygon_region(flat, 3, GDI_WINDING);
  gdi_rect box;
  EXPECT_EQ(gdi_get_region_box(r, &box), GDI_NULLREGION);
  gdi_delete_object(r);
  // Huge coordinates are bounded instead of walked.
  const gdi_point huge[] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}};
  r = gdi_create_polygon_region(huge, 3, GDI_WINDING);
  EXPECT_TRUE(gdi_region_contains(r, 0, 0));
  gdi_delete_object(r);
  EXPECT_EQ(gdi_get_region_box(nullptr, &box), GDI_REGION_ERROR);
  EXPECT_FALSE(gdi_region_contains(nullptr, 0, 0));
}

TEST(GdiRegion, SelectedClipIsACopyAndNullRemovesIt) {
  gdi_canvas canvas(10, 10);
  gdi_region* r = gdi_create_rect_region(2, 2, 4, 4);
  EXPECT_EQ(gdi_select_clip_region(canvas.dc, r), GDI_SIMPLEREGION);
  gdi_delete_object(r);  // the context keeps its own copy
  canvas.clear(0);       // clears with the clip removed
  gdi_scoped<gdi_brush> brush(canvas.dc, gdi_create_solid_brush(0xFF));
  r = gdi_create_rect_region(2, 2, 4, 4);
  gdi_select_clip_region(canvas.dc, r);
  gdi_delete_object(r);
  gdi_pat_blt(canvas.dc, 0, 0, 10, 10, GDI_PATCOPY);
  // The 2×2 clip lets exactly four pixels take the brush colour.
  EXPECT_EQ(canvas.count(0xFF), 4);
  EXPECT_EQ(gdi_select_clip_region(canvas.dc, nullptr), GDI_SIMPLEREGION);
  gdi_pat_blt(canvas.dc, 0, 0, 10, 10, GDI_PATCOPY);
  EXPECT_EQ(canvas.count(0xFF), 100);
  // With no context there is nothing to select into, so this is an error rather than a clip
  // removal.
  EXPECT_EQ(gdi_select_clip_region(nullptr, nullptr), GDI_REGION_ERROR);
}

}  // namespace
