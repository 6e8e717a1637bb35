/*
 * Checks the primitives against the recording driver: each test starts from an opened, started
 * layer, draws, and compares the recorded calls as strings such as "draw_polygon(layer0; 0,0 4,0
 * 2,3)". drawn keeps only the three draw slots, while calls with other names shows how line width
 * and smoothing settings interleave with them. kxgl_record_clear drops what earlier steps
 * recorded, so each comparison sees only the calls after it.
 */
#include <gtest/gtest.h>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_test_support.h"

namespace {

using gil_test::Lines;

class GilPrims : public gil_test::GilTest {
 protected:
  void SetUp() override {
    GilTest::SetUp();
    open_started();
  }
  // What was drawn: the draw slots with their points.
  static Lines drawn() { return calls({"draw_polyline", "draw_closed_polyline", "draw_polygon"}); }
};

// Each primitive also costs exactly one add_vertices call, since its points go out as one run.
TEST_F(GilPrims, LinesAndRectanglesBecomeOnePrimitiveEach) {
  KX_prim_draw_line(1, 2, 3, 4);
  KX_prim_draw_rect(0, 0, 10, 5);
  KX_prim_fill_rect(0, 0, 10, 5);
  EXPECT_EQ(drawn(), (Lines{"draw_polyline(layer0; 1,2 3,4)", "draw_closed_polyline(layer0; 0,0 0,5 10,5 10,0)",
                            "draw_polygon(layer0; 0,0 0,5 10,5 10,0)"}));
  // A run of points goes to the vertex entry in one call.
  EXPECT_EQ(calls({"add_vertices"}).size(), 3u);
}

// Point i lies at (i, 0), so each recorded point shows its index; the tables hold entries for 1 to
// 8 points and 3 to 8 points, hence the n - 1 and n - 3 offsets.
TEST_F(GilPrims, FixedCountEntriesTakeTheirPointsInPlace) {
  const float pts[16] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0};
  using Entry = void (*)(const float*);
  const Entry polylines[] = {KX_prim_draw_polyline1, KX_prim_draw_polyline2, KX_prim_draw_polyline3,
                             KX_prim_draw_polyline4, KX_prim_draw_polyline5, KX_prim_draw_polyline6,
                             KX_prim_draw_polyline7, KX_prim_draw_polyline8};
  const Entry outlines[] = {KX_prim_draw_polygon3, KX_prim_draw_polygon4, KX_prim_draw_polygon5,
                            KX_prim_draw_polygon6, KX_prim_draw_polygon7, KX_prim_draw_polygon8};
  const Entry fills[] = {KX_prim_fill_polygon3, KX_prim_fill_polygon4, KX_prim_fill_polygon5,
                         KX_prim_fill_polygon6, KX_prim_fill_polygon7, KX_prim_fill_polygon8};
  auto expect_points = [&](Entry entry, int n, const char* slot) {
    kxgl_record_clear();
    entry(pts);
    std::string expected = std::string(slot) + "(layer0;";
    for (int i = 0; i < n; i++) expected += " " + std::to_string(i) + ",0";
    EXPECT_EQ(drawn(), (Lines{expected + ")"}));
  };
  for (int n = 1; n <= 8; n++) expect_points(polylines[n - 1], n, "draw_polyline");
  for (int n = 3; n <= 8; n++) expect_points(outlines[n - 3], n, "draw_closed_polyline");
  for (int n = 3; n <= 8; n++) expect_points(fills[n - 3], n, "draw_polygon");
}

// Every call fails a guard before any begin call, so the recording holds no call of any kind.
TEST_F(GilPrims, TooFewPointsDrawNothing) {
  const float pts[6] = {0, 0, 1, 1, 2, 0};
  KX_prim_draw_polyline(0, pts);
  KX_prim_draw_polygon(0, pts);
  KX_prim_draw_polygon(-3, pts);
  KX_prim_fill_polygon(2, pts);
  KX_prim_draw_polygons(0, nullptr, pts);
  EXPECT_TRUE(kxgl_record_calls().empty());
}

// The second box misses because the line's x max 5 is below 5.5, the third because its x max -1 is
// below 0, and the fourth because its y min 6 is above 5; the last box lies inside, and each drawn
// case records all three entries.
TEST_F(GilPrims, CullBoxSkipsWhatLiesWhollyOutside) {
  struct Case {
    float box[4];
    bool drawn;
  };
  // A line from (5, 0) to (0, 5): its box touches (5, 10, 5, 10) at a corner.
  const Case cases[] = {{{5, 10, 5, 10}, true}, {{5.5f, 10, 5.5f, 10}, false}, {{-10, -1, 0, 5}, false},
                        {{0, 1, 6, 9}, false}, {{1, 2, 1, 2}, true}};
  for (const Case& c : cases) {
    KX_prim_set_cull_box(c.box);
    kxgl_record_clear();
    KX_prim_draw_line_culled(5, 0, 0, 5);
    KX_prim_draw_rect_culled(5, 0, 0, 5);
    KX_prim_fill_rect_culled(5, 0, 0, 5);
    EXPECT_EQ(drawn().size(), c.drawn ? 3u : 0u) << c.box[0] << " " << c.box[2];
  }
  KX_prim_set_cull_box(nullptr);
  kxgl_record_clear();
  KX_prim_draw_line_culled(1e6f, 1e6f, 2e6f, 2e6f);
  EXPECT_EQ(drawn().size(), 1u);
}

// Against 0..10, the range 8..2 passes both tests, y 11..12 misses since 10 < 11, y -5..-1 misses
// since 0 > -1, and y -5..0 touches at 0 and passes.
TEST_F(GilPrims, RangeTestsTakeTheirArgumentsAsGiven) {
  EXPECT_EQ(KX_prim_xrange_overlaps_clip(8, 2), 1);  // no cull box
  EXPECT_EQ(KX_prim_box_overlaps_clip(8, 2, 9, 3), 1);
  const float wide[4] = {0, 10, 0, 10};
  KX_prim_set_cull_box(wide);
  EXPECT_EQ(KX_prim_xrange_overlaps_clip(8, 2), 1);
  EXPECT_EQ(KX_prim_yrange_overlaps_clip(11, 12), 0);
  EXPECT_EQ(KX_prim_box_overlaps_clip(2, 8, -5, -1), 0);
  EXPECT_EQ(KX_prim_box_overlaps_clip(2, 8, -5, 0), 1);
  const float narrow[4] = {3, 5, 0, 10};
  KX_prim_set_cull_box(narrow);
  EXPECT_EQ(KX_prim_xrange_overlaps_clip(8, 2), 0);
  EXPECT_EQ(KX_prim_get_cull_box(), narrow);
}

TEST_F(GilPrims, SmoothedLinesOutlineAFillAtWidthOneAndFillUnsmoothed) {
  KX_def_linestyle(1, 0xFFFF, 3.0f);
  KX_set_pen_linestyle(1);
  kxgl_set_smoothing(1);
  kxgl_record_clear();
  KX_prim_fill_rect(0, 0, 4, 4);
  // The order shows the outline at width 1 first, the style's width 3 restored, and the fill
  // between smoothing off and back on.
  EXPECT_EQ(calls({"set_line_width", "set_smoothing", "draw_closed_polyline", "draw_polygon"}),
            (Lines{"set_line_width(1)", "draw_closed_polyline(layer0; 0,0 0,4 4,4 4,0)", "set_line_width(3)",
                   "set_smoothing(0)", "draw_polygon(layer0; 0,0 0,4 4,4 4,0)", "set_smoothing(1)"}));
  EXPECT_EQ(kxgl_get_line_width(), 3.0f);
  EXPECT_EQ(kxgl_get_smoothing(), 1u);
  // Smoothed polygons (mode 2) fill alone.
  kxgl_set_smoothing(2);
  kxgl_record_clear();
  const float tri[6] = {0, 0, 4, 0, 2, 3};
  KX_prim_fill_polygon(3, tri);
  EXPECT_EQ(drawn(), (Lines{"draw_polygon(layer0; 0,0 4,0 2,3)"}));
}

TEST_F(GilPrims, QuadSplitCutsConvexFillsIntoAFan) {
  const float pts[16] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0};
  // The prefix is cut off so each expected piece lists only points, and as x equals the index, the
  // fan's indices can be read straight off.
  auto pieces = [&](int n) {
    kxgl_record_clear();
    KX_prim_fill_polygon(n, pts);
    Lines out;
    for (const std::string& line : drawn()) out.push_back(line.substr(std::string("draw_polygon(layer0; ").size()));
    return out;
  };
  KX_prim_set_quad_split(1);
  EXPECT_EQ(pieces(3), (Lines{"0,0 1,0 2,0)"}));
  EXPECT_EQ(pieces(4), (Lines{"0,0 1,0 2,0 3,0)"}));
  EXPECT_EQ(pieces(5), (Lines{"0,0 1,0 2,0 3,0)", "0,0 3,0 4,0)"}));
  EXPECT_EQ(pieces(6), (Lines{"0,0 1,0 2,0 3,0)", "0,0 3,0 4,0 5,0)"}));
  EXPECT_EQ(pieces(7), (Lines{"0,0 1,0 2,0 3,0)", "0,0 3,0 4,0 5,0)", "0,0 5,0 6,0)"}));
  EXPECT_EQ(pieces(8), (Lines{"0,0 1,0 2,0 3,0)", "0,0 3,0 4,0 5,0)", "0,0 5,0 6,0 7,0)"}));
  // The fixed-count fills of 3 and 4 points are never split.
  kxgl_record_clear();
  // A single add_vertices call shows this fill went out whole, not through the vertex-by-vertex
  // pieces.
  KX_prim_fill_polygon4(pts);
  EXPECT_EQ(calls({"add_vertices"}).size(), 1u);
  KX_prim_set_quad_split(0);
  EXPECT_EQ(pieces(7).size(), 1u);
}

TEST_F(GilPrims, TriangulatedFillDrawsEachTriangleOfThePolygonWithHoles) {
  // A square with a square hole: 8 + 2 * 2 - 4 = 8 triangles.
  const float points[16] = {0, 0, 10, 0, 10, 10, 0, 10, 3, 3, 3, 7, 7, 7, 7, 3};
  const int32_t counts[2] = {4, 4};
  const int32_t triangles[24] = {0, 1, 4, 1, 7, 4, 1, 2, 7, 2, 6, 7, 2, 3, 6, 3, 5, 6, 3, 0, 5, 0, 4, 5};
  // Indices 0 to 3 name the outer square and 4 to 7 the hole, so the first triangle {0,1,4} is 0,0
  // 10,0 3,3 and the last {0,4,5} is 0,0 3,3 3,7.
  KX_prim_fill_triangulated(2, counts, points, triangles);
  const Lines pieces = drawn();
  ASSERT_EQ(pieces.size(), 8u);
  EXPECT_EQ(pieces[0], "draw_polygon(layer0; 0,0 10,0 3,3)");
  EXPECT_EQ(pieces[7], "draw_polygon(layer0; 0,0 3,3 3,7)");

  // With smoothed lines every contour is outlined first.
  kxgl_set_smoothing(1);
  kxgl_record_clear();
  KX_prim_fill_triangulated(2, counts, points, triangles);
  // The outlines follow the contours, not the triangles, and the hole is outlined too.
  EXPECT_EQ(calls({"draw_closed_polyline"}),
            (Lines{"draw_closed_polyline(layer0; 0,0 10,0 10,10 0,10)", "draw_closed_polyline(layer0; 3,3 3,7 7,7 7,3)"}));
}

TEST_F(GilPrims, TrianglesNamingPointsOutsideTheArrayAreSkipped) {
  const float points[8] = {0, 0, 10, 0, 10, 10, 0, 10};
  const int32_t counts[1] = {4};
  // Four points give 4 + 2 - 4 = 2 triangles; the second names point 99, beyond the 4 points, and
  // is skipped.
  const int32_t triangles[6] = {0, 1, 2, 0, 2, 99};
  KX_prim_fill_triangulated(1, counts, points, triangles);
  EXPECT_EQ(drawn(), (Lines{"draw_polygon(layer0; 0,0 10,0 10,10)"}));
  const int32_t bad_counts[1] = {-4};
  kxgl_record_clear();
  // A negative count stops the call before any triangle is drawn.
  KX_prim_fill_triangulated(1, bad_counts, points, triangles);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(GilPrims, SeparateOutlinesOfSeveralContours) {
  // The second contour's points start after the first contour's 3 points, six floats in.
  const float points[14] = {0, 0, 1, 0, 1, 1, 5, 5, 6, 5, 6, 6, 5, 6};
  const int32_t counts[2] = {3, 4};
  KX_prim_draw_polygons(2, counts, points);
  EXPECT_EQ(drawn(), (Lines{"draw_closed_polyline(layer0; 0,0 1,0 1,1)",
                            "draw_closed_polyline(layer0; 5,5 6,5 6,6 5,6)"}));
}

TEST_F(GilPrims, WithoutADriverNothingIsDrawn) {
  // With no current driver, no call of any kind reaches the recording.
  kxgl_clear_current_driver();
  const float pts[6] = {0, 0, 1, 1, 2, 0};
  KX_prim_draw_line(0, 0, 1, 1);
  KX_prim_fill_polygon(3, pts);
  KX_prim_fill_rect(0, 0, 1, 1);
  EXPECT_TRUE(kxgl_record_calls().empty());
}

}  // namespace
