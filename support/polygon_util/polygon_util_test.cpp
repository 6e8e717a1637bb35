/*
 * Google Test checks for polygon_util. Table tests cover float_compare, the crossing and
 * containment predicates, orientation, turns, the concavity and validity tests, and triangulation
 * refusals. Property tests triangulate random polygons with holes from the test-support generator
 * and check each triangle through check_triangulation. They check index range, counter-clockwise
 * winding in the caller's coordinates, centroids inside the outline and outside the holes, total
 * area, edge sharing and repeatability. classify chains the concavity and validity tests as the
 * fill decision does.
 */
#include "support/polygon_util/polygon_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "support/polygon_util/random_polygon_test_support.h"

namespace {

using F = poly_float_point;
using D = poly_point;

// Widens float points to the double form the predicates take.
std::vector<D> to_double(const std::vector<F>& f) {
  std::vector<D> d;
  for (F p : f) d.push_back({p.x, p.y});
  return d;
}

// The whole fill path's decision: 0 fill directly, 1 from triangles, 2 outline.
int classify(const std::vector<int32_t>& counts, const std::vector<F>& pts) {
  // A polygon poly_is_concave rejects is filled directly; otherwise poly_is_valid picks triangles
  // or an outline.
  if (!poly_is_concave(int32_t(pts.size()), pts.data())) return 0;
  return poly_is_valid(pts.data(), int32_t(counts.size()), counts.data()) ? 1 : 2;
}

TEST(PolyFloatCompare, RelativeForLargeAbsoluteForSmall) {
  struct Case {
    float a, b;
    int want;
  } cases[] = {{1000.0f, 1000.005f, 0}, {0.0f, 0.00002f, -1}, {0.00002f, 0.0f, 1}, {5.0f, 5.0f, 0},
               {1e6f, 1.00002e6f, -1}, {NAN, 1.0f, 0}};
  // 1e6 against 1.00002e6 differ by 20 over about 1000021, about -2e-5, outside the tolerance, so
  // -1. NaN gives 0 because both of float_compare's tests are false.
  for (const Case& c : cases) EXPECT_EQ(float_compare(c.a, c.b, 1e-5f), c.want) << c.a << " vs " << c.b;
}

TEST(PolyPredicates, PointInsideCountsTheRightEdgeOnly) {
  const std::vector<D> sq = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const D right{1, 0.5}, left{0, 0.5}, in{0.5, 0.5}, out{2, 0.5};
  // (1, 0.5): the right edge has both ends at x = 1 >= 1 and toggles, so inside. For (0, 0.5) the
  // left and right edges both toggle, so outside.
  EXPECT_TRUE(poly_point_inside(4, sq.data(), &right));
  EXPECT_FALSE(poly_point_inside(4, sq.data(), &left));
  EXPECT_TRUE(poly_point_inside(4, sq.data(), &in));
  EXPECT_FALSE(poly_point_inside(4, sq.data(), &out));
}

TEST(PolyPredicates, PointOnASlantedEdgeCountsTheRightEdgeOnly) {
  // A diamond: every edge slanted, so the crossing is computed, not read off
  // a vertex.
  const std::vector<D> diamond = {{0, 0}, {2, 2}, {0, 4}, {-2, 2}};
  const struct {
    D p;
    bool inside;
  } cases[] = {{{1, 1}, true}, {{1, 3}, true}, {{-1, 1}, false}, {{-1, 3}, false}, {{0.5, 0.5}, true},
               {{0, 2}, true}, {{1.5, 1}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(poly_point_inside(4, diamond.data(), &c.p), c.inside ? 1 : 0) << c.p.x << "," << c.p.y;
}

TEST(PolyPredicates, CrossingContoursAndSelfCrossing) {
  const std::vector<D> sq = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::vector<D> inner = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
  const std::vector<D> touching = {{0, 0}, {1, 2}, {2, 1}};
  const std::vector<D> bow = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  const std::vector<D> fold = {{0, 0}, {4, 0}, {2, 0}, {2, 3}};  // the third edge runs back over the first
  EXPECT_FALSE(poly_edges_cross(4, sq.data(), 4, inner.data()));
  EXPECT_TRUE(poly_contains(4, sq.data(), 4, inner.data()));
  EXPECT_FALSE(poly_contains(4, inner.data(), 4, sq.data()));
  // touching shares the corner (0,0) with sq; a shared end counts as meeting between separate
  // arrays.
  EXPECT_TRUE(poly_edges_cross(4, sq.data(), 3, touching.data()));
  EXPECT_FALSE(poly_self_crossing(4, sq.data()));
  EXPECT_TRUE(poly_self_crossing(4, bow.data()));
  // Edge (4,0)-(2,0) shares (4,0) with the first edge by address, is collinear with it, and its
  // far end (2,0) lies in the first edge's box, so 1.
  EXPECT_TRUE(poly_self_crossing(4, fold.data()));
}

TEST(PolyPredicates, OrientationByArea) {
  const std::vector<D> pts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {1, 0}, {2, 0}};
  const int32_t counts[] = {4, 4, 3};
  EXPECT_EQ(poly_contour_orientation(0, counts, pts.data()), 1);
  EXPECT_EQ(poly_contour_orientation(1, counts, pts.data()), -1);
  // Contour 2 is three collinear points: twice-area 0, so 0. Contour 1 is the unit square
  // clockwise, so -1.
  EXPECT_EQ(poly_contour_orientation(2, counts, pts.data()), 0);
  EXPECT_EQ(poly_contour_start(2, counts), 8);
}

TEST(PolyTurn, TruncatesAndSaturates) {
  // (0-1)*(0-1) - (0-0)*(1-1) = 1.
  EXPECT_EQ(poly_turn({1, 1}, {1, 0}, {0, 0}), 1);
  EXPECT_EQ(poly_turn({0, 0}, {1, 0}, {1, 1}), -1);
  // The turn is -0.25, which truncates to 0.
  EXPECT_EQ(poly_turn({0, 0}, {0.5f, 0}, {0.5f, 0.5f}), 0);
  EXPECT_EQ(poly_turn({0, 0}, {NAN, 0}, {1, 1}), 0);
  // The turn is -(3e38 * 3e38), about -9e76, which saturates to INT32_MIN.
  EXPECT_EQ(poly_turn({0, 0}, {3e38f, 0}, {3e38f, 3e38f}), INT32_MIN);
  EXPECT_EQ(poly_turn({0, 0}, {INFINITY, 0}, {1, 1}), 0);  // inf - inf
  EXPECT_TRUE(poly_turns_differ(3, -1));
  EXPECT_FALSE(poly_turns_differ(0, -1));
  EXPECT_FALSE(poly_turns_differ(2, 5));
}

TEST(PolyIsConcave, TheShapesOfTheFillDecision) {
  struct Case {
    const char* name;
    std::vector<F> pts;
    bool want;
  } cases[] = {
      {"three points", {{0, 0}, {1, 0}, {0, 1}}, false},
      {"three equal points", {{1, 1}, {1, 1}, {1, 1}}, false},
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
      {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false},
      {"square with a vertex pushed in", {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}, true},
      {"square with a repeated vertex", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
      {"nearly straight inward turn", {{0, 0}, {10, 0}, {10, 5}, {10.0005f, 10}, {0, 10}}, false},
      {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, true},
      {"star in one stroke", {{0, 10}, {6, -8}, {-9, 3}, {9, 3}, {-6, -8}}, true},
      {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
      {"nan", {{0, 0}, {1, 0}, {NAN, 1}, {0, 1}}, true},
      {"infinity", {{0, 0}, {1, 0}, {INFINITY, 1}, {0, 1}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(poly_is_concave(int32_t(c.pts.size()), c.pts.data()), c.want ? 1 : 0) << c.name;
  }
}

// Larger than any fixed table: a convex 1000-gon is not concave, and the
// same with one vertex pulled in is.
TEST(PolyIsConcave, AnyNumberOfPoints) {
  std::vector<F> ring;
  for (int i = 0; i < 1000; ++i) {
    const double a = i * 2 * M_PI / 1000;
    ring.push_back({float(10000 * std::cos(a)), float(10000 * std::sin(a))});
  }
  EXPECT_FALSE(poly_is_concave(1000, ring.data()));
  // Pulling vertex 700 to the center makes its neighbouring turns change sign.
  ring[700] = {0, 0};
  EXPECT_TRUE(poly_is_concave(1000, ring.data()));
}

TEST(PolyIsValid, HolesMustLieApartInsideTheOutline) {
  const std::vector<F> outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Builds a polygon whose first four points are the 10 by 10 outline, followed by the hole points
  // given.
  auto with = [&](std::vector<F> rest) {
    std::vector<F> all = outer;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  struct Case {
    const char* name;
    std::vector<int32_t> counts;
    std::vector<F> pts;
    bool want;
  } cases[] = {
      {"square with a square hole", {4, 4}, with({{2, 2}, {2, 4}, {4, 4}, {4, 2}}), true},
      {"two separate holes", {4, 3, 3}, with({{1, 1}, {1, 3}, {3, 1}, {6, 6}, {8, 8}, {8, 6}}), true},
      {"hole touching the outline at a vertex", {4, 3}, with({{0, 0}, {3, 5}, {5, 3}}), false},
      {"hole partly outside", {4, 3}, with({{5, 5}, {15, 5}, {5, 8}}), false},
      {"hole wholly outside", {4, 3}, with({{20, 20}, {21, 20}, {20, 21}}), false},
      {"a hole inside another hole", {4, 4, 3}, with({{1, 1}, {9, 1}, {9, 9}, {1, 9}, {4, 4}, {5, 4}, {4, 5}}), false},
      {"two coinciding vertices", {5}, {{0, 0}, {10, 0}, {5, 5}, {10, 0}, {0, 10}}, false},
      {"bow tie", {4}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
      {"crossing holes", {4, 3, 3}, with({{1, 1}, {5, 1}, {1, 5}, {2, 2}, {6, 2}, {2, 6}}), false},
      {"a contour of two points", {4, 2}, with({{2, 2}, {3, 3}}), false},
      {"counts larger than the points given", {4, -1}, with({}), false},
      {"nan", {4}, {{0, 0}, {1, 0}, {NAN, 1}, {0, 1}}, false},
      {"infinity", {4}, {{0, 0}, {1, 0}, {1, INFINITY}, {0, 1}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(poly_is_valid(c.pts.data(), int32_t(c.counts.size()), c.counts.data()), c.want ? 1 : 0) << c.name;
  }
  // Zero contours make poly_total_count return -1.
  EXPECT_FALSE(poly_is_valid(outer.data(), 0, nullptr));
}

TEST(PolyTriangulate, MapsTrianglesBackToTheVerticesGiven) {
  std::vector<D> pts = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const int32_t counts[] = {4};
  int32_t tris[6] = {};
  ASSERT_EQ(poly_triangulate(1, counts, pts.data(), tris), 1);
  // The input runs clockwise, so the outline is reversed before tri_triangulate. The indices are
  // mapped back to the order given, while pts keeps the reversed order checked below.
  EXPECT_EQ(std::vector<int32_t>(tris, tris + 6), (std::vector<int32_t>{1, 3, 2, 1, 0, 3}));
  const std::vector<D> reordered = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pts[i].x, reordered[i].x);
    EXPECT_EQ(pts[i].y, reordered[i].y);
  }
}

TEST(PolyTriangulate, RefusesWhatItCannotTriangulate) {
  int32_t tris[64];
  struct Case {
    const char* name;
    int32_t c;
    std::vector<int32_t> counts;
    std::vector<D> pts;
  } cases[] = {
      {"no contour", 0, {4}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"a contour under three vertices", 2, {4, 2}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.2, 0.2}, {0.3, 0.3}}},
      {"a negative count", 2, {4, -4}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"counts overflowing", 2, {4, INT32_MAX}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"zero area, self-crossing", 1, {4}, {{0, 0}, {2, 0}, {1, 0}, {3, 0}}},
      {"nan", 1, {3}, {{0, 0}, {NAN, 0}, {0, 1}}},
      {"infinity", 1, {3}, {{0, 0}, {INFINITY, 0}, {0, 1}}},
      {"beyond the trapezoids' extent", 1, {3}, {{0, 0}, {2e9, 0}, {0, 1}}},
  };
  for (Case& c : cases) EXPECT_EQ(poly_triangulate(c.c, c.counts.data(), c.pts.data(), tris), 0) << c.name;
}

// Triangulates p and checks what a fill relies on.
void check_triangulation(const random_polygon& p, const char* what) {
  // want is the triangle count a full triangulation must have: n + 2c - 4.
  const int32_t n = p.total(), c = int32_t(p.counts.size());
  const int32_t want = n + 2 * c - 4;
  std::vector<D> d = to_double(p.points);
  std::vector<int32_t> tris(size_t(3 * want), 0);
  ASSERT_EQ(poly_triangulate(c, p.counts.data(), d.data(), tris.data()), 1) << what;

  // Contours in double form, in the caller's vertex order.
  const std::vector<D> orig = to_double(p.points);
  std::vector<int32_t> start(size_t(c) + 1, 0);
  for (int32_t k = 0; k < c; ++k) start[size_t(k) + 1] = start[size_t(k)] + p.counts[size_t(k)];
  std::map<std::pair<int32_t, int32_t>, int> edges;
  double sum = 0;
  // The point-in-contour test is linear: large polygons check a sample.
  const int32_t stride = std::max(1, want / 400);
  for (int32_t t = 0; t < want; ++t) {
    const int32_t a = tris[size_t(3 * t)], b = tris[size_t(3 * t + 1)], e = tris[size_t(3 * t + 2)];
    for (int32_t v : {a, b, e}) {
      ASSERT_GE(v, 0) << what;
      ASSERT_LT(v, n) << what;
    }
    const D pa = orig[size_t(a)], pb = orig[size_t(b)], pc = orig[size_t(e)];
    const double area = ((pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x)) / 2;
    // Area is half the cross product, positive counter-clockwise; a clockwise triangle would fill
    // with the wrong winding.
    EXPECT_GE(area, 0.0) << what << ": triangle " << t << " runs clockwise";
    sum += area;
    // Triangles of almost no area are skipped, since their centroid can lie on a contour, where
    // the inside test depends on the edge side.
    if (area > 1e-9 && t % stride == 0) {
      const D centroid{(pa.x + pb.x + pc.x) / 3, (pa.y + pb.y + pc.y) / 3};
      EXPECT_TRUE(poly_point_inside(p.counts[0], orig.data(), &centroid)) << what << ": triangle " << t << " outside";
      for (int32_t k = 1; k < c; ++k) {
        EXPECT_FALSE(poly_point_inside(p.counts[size_t(k)], orig.data() + start[size_t(k)], &centroid))
            << what << ": triangle " << t << " in hole " << k;
      }
    }
    // Edges are keyed by unordered index pair so both directions count as one edge.
    for (auto [u, v] : {std::pair{a, b}, std::pair{b, e}, std::pair{e, a}}) edges[{std::min(u, v), std::max(u, v)}]++;
  }
  const double area = polygon_area(p);
  // The triangles must tile the polygon: their areas sum to polygon_area(p) within a relative
  // 1e-9.
  EXPECT_NEAR(sum, area, 1e-9 * area) << what;
  std::map<std::pair<int32_t, int32_t>, int> contour_edges;
  for (int32_t k = 0; k < c; ++k) {
    for (int32_t v = start[size_t(k)]; v < start[size_t(k) + 1]; ++v) {
      const int32_t w = v + 1 == start[size_t(k) + 1] ? start[size_t(k)] : v + 1;
      contour_edges[{std::min(v, w), std::max(v, w)}] = 1;
    }
  }
  int wrong = 0;
  for (auto [e, count] : edges) {
    // A contour edge must belong to one triangle and any other edge to two, and each contour edge
    // must appear.
    if (count != (contour_edges.count(e) ? 1 : 2)) ++wrong;
  }
  for (auto [e, one] : contour_edges) {
    if (!edges.count(e)) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << what << ": edges not shared as a triangulation shares them";

  std::vector<D> again = to_double(p.points);
  std::vector<int32_t> tris2(tris.size(), 0);
  // A second run on a fresh copy must give the same indices.
  ASSERT_EQ(poly_triangulate(c, p.counts.data(), again.data(), tris2.data()), 1);
  EXPECT_EQ(tris2, tris) << what << ": equal inputs give different triangles";
}

TEST(PolyTriangulateProperty, RandomPolygonsWithHoles) {
  struct Shape {
    int outer, holes, hole_vertices;
    double scale;
  } shapes[] = {{5, 0, 0, 6},   {12, 0, 0, 10},  {30, 0, 0, 12}, {12, 1, 4, 40},
                {20, 4, 5, 60}, {40, 9, 6, 200}, {60, 16, 8, 1000}, {200, 25, 12, 5000}};
  int kept = 0, made = 0;
  for (const Shape& s : shapes) {
    // Shapes over 100 vertices get 12 seeds, others 40: {40, 9, 6} has 94 and gets 40; {60, 16, 8}
    // has 188 and gets 12.
    const uint32_t seeds = s.outer + s.holes * s.hole_vertices > 100 ? 12 : 40;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
      const random_polygon p = make_random_polygon(seed * 7919u + uint32_t(s.outer), s.outer, s.holes, s.hole_vertices,
                                                   s.scale);
      ++made;
      // The generator can make holes that cross or leave the outline; those are skipped and
      // counted against the ratio below.
      if (!poly_is_valid(p.points.data(), int32_t(p.counts.size()), p.counts.data())) continue;
      ++kept;
      const std::string what = "outer " + std::to_string(s.outer) + ", holes " + std::to_string(s.holes) +
                               ", seed " + std::to_string(seed);
      check_triangulation(p, what.c_str());
      // Stops at the first failing polygon so one fault does not repeat over every seed.
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
  EXPECT_GT(kept, made / 2) << "the generator makes too few valid polygons to test much";
}

// Two holes in a quadrilateral: more monotone pieces than vertices.
TEST(PolyTriangulateProperty, MorePiecesThanVertices) {
  random_polygon p;
  p.counts = {4, 3, 3};
  p.points = {{-100, -108}, {100, -100}, {100, 100}, {-100, 0}, {-10, -30}, {4, 3}, {3, -100}, {-50, -50}, {-2, -1}, {-1, 11}};
  ASSERT_TRUE(poly_is_valid(p.points.data(), 3, p.counts.data()));
  // n = 10 and c = 3, so 10 + 6 - 4 = 12 triangles are expected.
  check_triangulation(p, "two holes in a quadrilateral");
}

// Sized for the call: more vertices and contours than any fixed table.
TEST(PolyTriangulateProperty, TenThousandVerticesAndSixHundredContours) {
  const random_polygon many_vertices = make_random_polygon(5, 10000, 0, 0, 1e6);
  // 9998 triangles expected, checked with a stride of 24.
  check_triangulation(many_vertices, "10,000 vertices");
  const random_polygon many_holes = make_random_polygon(6, 400, 599, 8, 1e5);
  ASSERT_EQ(many_holes.counts.size(), 600u);
  // 400 + 599 * 8 = 5192 vertices and 5192 + 1200 - 4 = 6388 triangles.
  check_triangulation(many_holes, "600 contours");
}

TEST(PolyClassify, ConvexConcaveAndBroken) {
  struct Case {
    const char* name;
    std::vector<int32_t> counts;
    std::vector<F> pts;
    int want;
  } cases[] = {
      {"square", {4}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0},
      {"collinear: filled flat", {4}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0},
      {"arrow", {5}, {{0, 0}, {2, 1}, {4, 0}, {4, 4}, {0, 4}}, 1},
      {"bow tie", {4}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 2},
      {"equal points", {4}, {{0, 0}, {0, 0}, {1, 1}, {0, 1}}, 2},
      {"nan", {4}, {{0, 0}, {1, 0}, {NAN, 1}, {0, 1}}, 2},
  };
  // The arrow is concave yet valid, so 1. Equal points are concave through the duplicate check and
  // invalid, so 2. The collinear shape has no nonzero turn, so 0.
  for (const Case& c : cases) EXPECT_EQ(classify(c.counts, c.pts), c.want) << c.name;
}

}  // namespace
