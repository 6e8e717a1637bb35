/*
 * Tests of circles, arcs, sectors and rounded rectangles. Each shape is parsed back from the
 * recording renderer's logged points, so its point count and positions can be checked against cos
 * and sin of the expected angles. The fixture opens and starts graphics at the default resolution
 * of 40, where table points lie 90 tenths of a degree apart. Several tests draw a circle after an
 * arc or sector to show that the replaced table points were put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_test_support.h"
#include "graphics/kxgl/sin_cos.h"

namespace {

using gil_test::Lines;

// A point read back from the log.
struct Pt {
  float x, y;
};
using Shape = std::vector<Pt>;

// The shapes drawn, from the draw slots' logged points ("layer0; x,y x,y").
std::vector<Shape> shapes(const char* slot) {
  // One shape per logged call in the given slot, in call order.
  std::vector<Shape> out;
  for (const Kxgl_Record_Call& call : kxgl_record_calls()) {
    if (call.slot != slot) continue;
    // Parsing starts after the first ';'. With none, find returns npos and npos + 1 wraps to 0, so
    // the whole text is read.
    std::istringstream in(call.args.substr(call.args.find(';') + 1));
    Shape shape;
    std::string pair;
    while (in >> pair) {
      const size_t comma = pair.find(',');
      // strtof stops at the comma for x, and y is read from just past it.
      shape.push_back({std::strtof(pair.c_str(), nullptr), std::strtof(pair.c_str() + comma + 1, nullptr)});
    }
    out.push_back(shape);
  }
  return out;
}

// The expected unit-circle point for an angle in tenths of a degree, in double precision; e.g.
// unit(900) is (0, 1).
Pt unit(double tenths) {
  const double a = tenths / 10.0 * M_PI / 180.0;
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}

// The tolerance allows for the table's sin and cos differing slightly from the library's.
void expect_near(const Pt& got, const Pt& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 2e-4) << what;
  EXPECT_NEAR(got.y, want.y, 2e-4) << what;
}

class GilCircles : public gil_test::GilTest {
 protected:
  void SetUp() override {
    GilTest::SetUp();
    open_started();
  }
};

// Any value outside 4 to 120 falls back to 40; values inside are kept.
TEST_F(GilCircles, ResolutionOutsideFourToHundredTwentyMeansForty) {
  const int32_t cases[][2] = {{3, 40}, {121, 40}, {4, 4}, {120, 120}, {-7, 40}, {57, 57}};
  for (const auto& c : cases) {
    KX_prim_set_circle_resolution(c[0]);
    EXPECT_EQ(KX_prim_get_circle_resolution(), c[1]) << c[0];
  }
}

// Resolution 41 gives 41 / 4 * 4 = 40 points. 68 gives a step of 3600 / 68 = 52 tenths, then 3600
// / 52 = 69 points. 88 gives a step of 40 and 90 points. The second point lies one step from the
// first.
TEST_F(GilCircles, TableRowsRoundTheResolutionToWholeSteps) {
  // resolution, points of a full turn
  const int32_t rows[][2] = {{4, 4}, {40, 40}, {41, 40}, {56, 56}, {68, 69}, {88, 90}, {120, 120}};
  for (const auto& row : rows) {
    KX_prim_set_circle_resolution(row[0]);
    kxgl_record_clear();
    KX_prim_draw_circle(0, 0, 1);
    const auto drawn = shapes("draw_closed_polyline");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].size(), static_cast<size_t>(row[1])) << row[0];
    expect_near(drawn[0][1], unit(3600 / row[1]), "second point");
  }
}

TEST_F(GilCircles, CircleIsTheTableUnderAMatrixOfCentreAndRadius) {
  // The table points go to the renderer untransformed, and the matrix places them. A zero radius
  // draws nothing and pushes no matrix either.
  KX_prim_fill_circle(10, 20, 5);
  EXPECT_EQ(calls({"push_matrix", "translate", "scale", "pop_matrix"}),
            (Lines{"push_matrix()", "translate(10, 20, 0)", "scale(5, 5, 1)", "pop_matrix()"}));
  ASSERT_EQ(shapes("draw_polygon").size(), 1u);
  EXPECT_EQ(shapes("draw_polygon")[0].size(), 40u);
  kxgl_record_clear();
  KX_prim_draw_circle(10, 20, 0);
  KX_prim_fill_circle(10, 20, 0);
  EXPECT_TRUE(kxgl_record_calls().empty());
}

TEST_F(GilCircles, CulledCirclesTestTheirBoundingSquare) {
  const float box[4] = {0, 10, 0, 10};
  KX_prim_set_cull_box(box);
  // The box spans x and y from 0 to 10. (13, 5, 3) reaches x = 10 and is drawn. (13.5, 5, -3)
  // starts at 10.5 and (5, -4, 3) ends at y = -1, so both are culled. Radius 100 covers the box
  // and is drawn, leaving two outlines and no fills.
  KX_prim_draw_circle_culled(13, 5, 3);   // touches x = 10
  KX_prim_fill_circle_culled(13.5f, 5, -3);  // negative radius counts by its size
  KX_prim_fill_circle_culled(5, -4, 3);
  KX_prim_draw_circle_culled(5, 5, 100);
  EXPECT_EQ(shapes("draw_closed_polyline").size(), 2u);
  EXPECT_EQ(shapes("draw_polygon").size(), 0u);
  KX_prim_set_cull_box(nullptr);
}

TEST_F(GilCircles, ArcPutsTheExactEndPointsInPlace) {
  // 10 to 100 degrees is 100 to 1000 tenths. At 90 tenths a step the run is table points 1 to 12,
  // whose first (90) and last (1080) are replaced by the exact ends: 12 points.
  KX_prim_draw_arc(0, 0, 1, 10, 100);
  auto arcs = shapes("draw_polyline");
  ASSERT_EQ(arcs.size(), 1u);
  ASSERT_EQ(arcs[0].size(), 12u);
  expect_near(arcs[0][0], unit(100), "start");
  for (int k = 1; k < 11; k++) expect_near(arcs[0][k], unit(90 * (k + 1)), "table point");
  expect_near(arcs[0][11], unit(1000), "end");

  // The table is whole again: the same arc draws the same points.
  kxgl_record_clear();
  KX_prim_draw_arc(0, 0, 1, 10, 100);
  auto again = shapes("draw_polyline");
  ASSERT_EQ(again.size(), 1u);
  expect_near(again[0][0], unit(100), "start again");
  kxgl_record_clear();
  // The circle's points 1 and 12 are the table's own again.
  KX_prim_draw_circle(0, 0, 1);
  expect_near(shapes("draw_closed_polyline")[0][1], unit(90), "circle after the arc");
  expect_near(shapes("draw_closed_polyline")[0][12], unit(1080), "circle after the arc");
}

TEST_F(GilCircles, ArcAnglesAreNormalisedIntoTheTable) {
  struct Case {
    float start, end;
    size_t points;
    double first, last;  // tenths
  };
  // {-90, 0}: -900 + 0.5 truncates to -899, and a one-turn shift gives 2701 to 3600, table points
  // 30 to 40, 11 points. {10, 1000}: the end is cut to 100 + 3600 = 3700, points 1 to 42. {700,
  // 710}: both shift down a turn to 3400 and 3500, points 37 to 39, at the same positions as 7000
  // and 7100.
  const Case cases[] = {
      {-90, 0, 11, 2701, 3600},   // start rounded towards zero, then a turn added
      {350, 10, 5, 3500, 3700},   // through 0 into the second turn
      {-45, 45, 11, 3151, 4050},
      {0, 360, 41, 0, 3600},
      {700, 710, 3, 7000, 7100},  // beyond a turn: the same angles
      {10, 1000, 42, 100, 3700},  // more than a turn: one full turn
  };
  for (const Case& c : cases) {
    kxgl_record_clear();
    KX_prim_draw_arc(0, 0, 1, c.start, c.end);
    auto arcs = shapes("draw_polyline");
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].size(), c.points) << c.start << " " << c.end;
    expect_near(arcs[0].front(), unit(c.first), "first");
    expect_near(arcs[0].back(), unit(c.last), "last");
  }
}

TEST_F(GilCircles, SectorOutlineClosesTheArcAtTheCentre) {
  // 0 to 90 degrees covers table points 0 to 10. The centre goes into point 11 for the call,
  // making 12 points, and afterwards point 11 holds 990 again.
  KX_prim_draw_sector(0, 0, 1, 0, 90);
  auto sectors = shapes("draw_closed_polyline");
  ASSERT_EQ(sectors.size(), 1u);
  ASSERT_EQ(sectors[0].size(), 12u);
  expect_near(sectors[0][10], unit(900), "arc end");
  expect_near(sectors[0][11], {0, 0}, "centre");
  kxgl_record_clear();
  KX_prim_draw_circle(0, 0, 1);
  expect_near(shapes("draw_closed_polyline")[0][11], unit(990), "table restored");
}

TEST_F(GilCircles, FilledSectorIsCutIntoConvexPieces) {
  // 45.04 degrees rounds to 450 tenths, the same as 45, so nothing is logged.
  KX_prim_fill_sector(0, 0, 1, 45.0f, 45.04f);
  EXPECT_TRUE(kxgl_record_calls().empty());

  // The full turn is points 0 to 40, cut into pieces of 20 (half of 40): 0 to 19, then 19 to 38
  // sharing point 19, then 38 to 40, each with the centre added.
  KX_prim_fill_sector(0, 0, 1, 0, 360);
  auto pieces = shapes("draw_polygon");
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 21u);  // table points 0-19 and the centre
  EXPECT_EQ(pieces[1].size(), 21u);  // 19-38
  EXPECT_EQ(pieces[2].size(), 4u);   // 38-40
  expect_near(pieces[1][0], unit(19 * 90), "shared point");
  expect_near(pieces[2][0], unit(38 * 90), "shared point");
  for (const Shape& piece : pieces) expect_near(piece.back(), {0, 0}, "centre");
}

TEST_F(GilCircles, EveryResolutionAndAngleStaysInsideTheTable) {
  // Angles that reach the far end of the table (ends just short of a full
  // turn past the start, starts past one turn) and angles that do not fit
  // 16 bits, at every resolution; the sanitizers watch the table.
  const float angles[][2] = {{359, 358},   {0.05f, 0},  {-359.9f, 359.9f}, {3000, -3000},
                             {1e7f, 2e7f}, {-1e9f, 5}, {0, std::numeric_limits<float>::quiet_NaN()}};
  // Runs every resolution against these angles, including NaN and values beyond 16 bits; nothing
  // is asserted in this loop.
  for (int32_t resolution = 4; resolution <= 120; resolution++) {
    KX_prim_set_circle_resolution(resolution);
    for (const auto& a : angles) {
      KX_prim_draw_arc(0, 0, 1, a[0], a[1]);
      KX_prim_draw_sector(0, 0, 1, a[0], a[1]);
      KX_prim_fill_sector(0, 0, 1, a[0], a[1]);
    }
    KX_prim_draw_round_rect(0, 0, 10, 10, 1, 2, 3, 4);
  }
  // At resolution 40 a sector from 359 to 358 degrees ends on point 80 and
  // puts the centre after it.
  KX_prim_set_circle_resolution(40);
  kxgl_record_clear();
  // Start 3590; end 3580 plus a turn is 7180. Points 39 to 80 make 42, and the centre at 81 makes
  // 43.
  KX_prim_draw_sector(0, 0, 1, 359, 358);
  auto sector = shapes("draw_closed_polyline");
  ASSERT_EQ(sector.size(), 1u);
  EXPECT_EQ(sector[0].size(), 43u);
  expect_near(sector[0][41], unit(7180), "end");
  expect_near(sector[0][42], {0, 0}, "centre");
}

TEST_F(GilCircles, RoundedRectangleRunsCounterClockwiseFromTheTopRight) {
  // With all radii 0, each corner is one sharp point, in the order top right, top left, bottom
  // left, bottom right.
  EXPECT_EQ(KX_prim_build_round_rect(0, 0, 10, 5, 0, 0, 0, 0), 4);
  const float* p = KX_prim_round_rect_points();
  const float sharp[8] = {10, 5, 0, 5, 0, 0, 10, 0};
  for (int k = 0; k < 8; k++) EXPECT_EQ(p[k], sharp[k]) << k;

  // Radii are given as bottom left, top left, top right, bottom right. A quarter turn is 10 steps
  // of 90 tenths, so each rounded corner gives 11 points: 44 in all.
  EXPECT_EQ(KX_prim_build_round_rect(0, 0, 10, 5, 1, 1, 2, 1), 44);
  p = KX_prim_round_rect_points();
  expect_near({p[0], p[1]}, {10, 3}, "top-right arc start");     // centre (8, 3), radius 2
  expect_near({p[20], p[21]}, {8, 5}, "top-right arc end");
  expect_near({p[22], p[23]}, {1, 5}, "top-left arc start");     // centre (1, 4)
  expect_near({p[86], p[87]}, {10, 1}, "bottom-right arc end");  // centre (9, 1)

  // At resolution 120 a step is 30 tenths, a corner 31 points and four corners 124, exactly the
  // buffer's capacity.
  KX_prim_set_circle_resolution(120);
  EXPECT_EQ(KX_prim_build_round_rect(0, 0, 10, 5, 1, 1, 1, 1), 124);
  KX_prim_fill_round_rect(0, 0, 10, 5, 1, 1, 1, 1);
  ASSERT_EQ(shapes("draw_polygon").size(), 1u);
  EXPECT_EQ(shapes("draw_polygon")[0].size(), 124u);
}

TEST_F(GilCircles, CulledRoundedRectanglesTestTheirBox) {
  const float box[4] = {0, 10, 0, 10};
  KX_prim_set_cull_box(box);
  // This box spans x from 11 to 20, beyond the cull box, and is skipped. The next touches the cull
  // box only at (0, 0), and the test expects it to be filled.
  KX_prim_draw_round_rect_culled(20, 0, 11, 5, 1, 1, 1, 1);
  KX_prim_fill_round_rect_culled(-5, -5, 0, 0, 1, 1, 1, 1);
  EXPECT_EQ(shapes("draw_closed_polyline").size(), 0u);
  EXPECT_EQ(shapes("draw_polygon").size(), 1u);
  KX_prim_set_cull_box(nullptr);
}

}  // namespace
