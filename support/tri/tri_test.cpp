/*
 * Tests for the triangulation, from its parts up to the entry point. They check the seeded draws
 * and insertion orders, the phase counts, the point order and the bounded table accessor. They
 * also compare the exact triangle lists for small polygons. Polygons that break the input rules
 * are run against an output list with a guard past its end. The triangulation tables are
 * process-wide, so these tests run one call at a time, and each call's written count is read
 * before the next call.
 */
#include "support/tri/tri.h"
#include "support/tri/tri_internal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Tri = std::array<int32_t, 3>;

// Sizes the list to the documented bound of n + 2c - 4 triangles. Only the triangles reported
// written are returned, so the zero-filled tail of the list never shows up as triangles.
std::vector<Tri> triangulate(const std::vector<int32_t>& counts, const std::vector<tri_point>& points,
                             int* result = nullptr) {
  int32_t n = 0;
  for (int32_t c : counts) n += c;
  // Unit square: 4 + 2 - 4 = 2 triangles. Square with a square hole: 8 + 4 - 4 = 8, which is
  // exactly the length of its expected list.
  const int32_t expected = n + 2 * int32_t(counts.size()) - 4;
  std::vector<int32_t> out(size_t(3 * expected), 0);
  const int r = tri_triangulate(int(counts.size()), counts.data(), points.data(), out.data());
  if (result) *result = r;
  std::vector<Tri> tris;
  for (int i = 0; i < tri_triangles_written(); ++i) tris.push_back({out[3 * i], out[3 * i + 1], out[3 * i + 2]});
  return tris;
}

// The values are pinned. Any change to the generator or to how the seed is taken changes every
// insertion order and every triangle list below.
TEST(TriGenerator, SeededDrawsAreTheFixedSequence) {
  tri_seed(100);
  for (int32_t want : {365, 1216, 5415, 16704, 24504}) EXPECT_EQ(tri_draw(), want);
}

TEST(TriGenerator, InsertionOrdersFollowTheSeed) {
  struct Case {
    int n;
    std::vector<int> order;
  } cases[] = {{4, {2, 3, 4, 1}}, {8, {6, 7, 1, 8, 5, 2, 3, 4}}};
  for (const Case& c : cases) {
    std::vector<tri_segment> segs(size_t(c.n) + 1);
    // Every flag is set to 1 first, so the check after the call shows that tri_init_order cleared
    // entries 1..n.
    for (auto& s : segs) s.inserted = 1;
    ASSERT_EQ(tri_init_order(c.n, segs.data()), 1);
    for (int i = 1; i <= c.n; ++i) EXPECT_EQ(segs[size_t(i)].inserted, 0);
    std::vector<int> got;
    for (int i = 0; i < c.n; ++i) got.push_back(tri_next_segment());
    EXPECT_EQ(got, c.order) << "n = " << c.n;
    // A permutation: the cursor runs out after n draws.
    EXPECT_EQ(tri_next_segment(), 0);
  }
}

TEST(TriPhases, LogStarAndPhaseEnds) {
  // The expectations mark where each step falls: 2 gives 0 and 3 gives 1, 4 gives 1 and 5 gives 2,
  // 16 gives 2 and 17 gives 3, 65536 gives 3 and 65537 gives 4.
  const std::pair<int, int> log_star[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2},
                                          {16, 2}, {17, 3}, {65536, 3}, {65537, 4}};
  for (auto [n, want] : log_star) EXPECT_EQ(tri_log_star(n), want) << "n = " << n;
  struct Case {
    int n, h, want;
  } ends[] = {{16, 0, 1}, {16, 1, 5}, {16, 2, 9}, {100, 0, 1}, {100, 1, 16}, {100, 2, 37}, {100, 3, 69}, {4, 1, 3}};
  for (const Case& c : ends) EXPECT_EQ(tri_phase_end(c.n, c.h), c.want) << c.n << ", " << c.h;
}

TEST(TriPointOrder, HeightFirstThenX) {
  // Both offsets of near are half of TRI_EPS, and near is expected to compare equal to the origin.
  const tri_point a{0, 0}, right{1, 0}, up{-5, 1}, near{0.5e-7, 0.5e-7};
  EXPECT_TRUE(tri_point_above(up, a));
  EXPECT_TRUE(tri_point_above(right, a));  // equal height: the larger x is above
  EXPECT_FALSE(tri_point_above(a, a));
  EXPECT_TRUE(tri_point_above_or_equal(a, a));
  EXPECT_TRUE(tri_point_below(a, right));
  EXPECT_TRUE(tri_point_equal(a, near));
  EXPECT_FALSE(tri_point_equal(a, right));
}

TEST(TriTriangulate, TheFixedTriangleLists) {
  struct Case {
    const char* name;
    std::vector<int32_t> counts;
    std::vector<tri_point> points;
    std::vector<Tri> want;
  } cases[] = {
      {"triangle", {3}, {{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}},
      {"unit square", {4}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 1, 2}, {3, 0, 1}}},
      {"square with a square hole",
       {4, 4},
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}},
       {{2, 3, 6}, {2, 6, 7}, {7, 4, 1}, {2, 7, 1}, {0, 1, 4}, {0, 4, 5}, {5, 6, 3}, {0, 5, 3}}},
  };
  for (const Case& c : cases) {
    int result = 0;
    // The comparison is exact: the order of the triangles and the rotation of each triple both
    // count.
    EXPECT_EQ(triangulate(c.counts, c.points, &result), c.want) << c.name;
    EXPECT_EQ(result, 1) << c.name;
  }
}

TEST(TriTriangulate, TheSameInputGivesTheSameNumbering) {
  const std::vector<int32_t> counts = {4, 4};
  const std::vector<tri_point> pts = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}};
  const auto first = triangulate(counts, pts);
  EXPECT_EQ(triangulate(counts, pts), first);
  // A zero count here shows that the query-node table of the second call has been released.
  EXPECT_EQ(tri_node_count(), 0);  // the tables are released after each call
}

// A contour that folds back over itself breaks the preconditions: whatever
// the construction makes of it, it neither reads nor writes outside its
// tables nor writes more triangles than the list holds.
TEST(TriTriangulate, BrokenPreconditionsNeverOverrunTheList) {
  struct Case {
    const char* name;
    std::vector<int32_t> counts;
    std::vector<tri_point> points;
  } cases[] = {
      {"bow tie", {4}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
      {"clockwise square", {4}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
      {"all on one point", {4}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
      {"collinear", {4}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"hole outside", {3, 3}, {{0, 0}, {1, 0}, {0, 1}, {5, 5}, {5, 6}, {6, 5}}},
      {"counter-clockwise hole", {4, 4}, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}}},
      {"repeated edge", {6}, {{0, 0}, {2, 0}, {2, 2}, {0, 0}, {2, 0}, {2, 2}}},
      {"star in one stroke", {5}, {{0, 10}, {6, -8}, {-9, 3}, {9, 3}, {-6, -8}}},
      {"nan", {3}, {{0, 0}, {NAN, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    int32_t n = 0;
    for (int32_t k : c.counts) n += k;
    // This is the room the documented bound allows. The extra triple filled with -7 must survive
    // untouched.
    const size_t room = size_t(3 * (n + 2 * int32_t(c.counts.size()) - 4));
    std::vector<int32_t> out(room + 3, -7);  // one guard triangle past the end
    const int r = tri_triangulate(int(c.counts.size()), c.counts.data(), c.points.data(), out.data());
    EXPECT_TRUE(r == 0 || r == 1) << c.name;
    EXPECT_LE(tri_triangles_written(), n + 2 * int32_t(c.counts.size()) - 4) << c.name;
    for (size_t i = room; i < room + 3; ++i) EXPECT_EQ(out[i], -7) << c.name;
    // Any triangle that was written, even by a failed run, must hold indices from 0 to n - 1.
    for (int i = 0; i < 3 * tri_triangles_written(); ++i) {
      EXPECT_GE(out[size_t(i)], 0) << c.name;
      EXPECT_LT(out[size_t(i)], n) << c.name;
    }
  }
}

// An index outside its table reaches a blank spare, never the memory past the
// table, and fails the build that used it.
TEST(TriRecord, AnIndexOutsideItsTableGivesABlankSpareAndFailsTheBuild) {
  int table[4] = {10, 11, 12, 13};
  struct Case {
    int i, first, end;
    bool inside;
  } cases[] = {{1, 1, 4, true}, {3, 1, 4, true}, {0, 0, 4, true},  {0, 1, 4, false},
               {4, 1, 4, false}, {-1, 0, 4, false}, {2, 1, 2, false}};
  for (const Case& c : cases) {
    bool failed = false;
    // The spare starts at 99, so reading 0 afterwards proves it was blanked.
    int spare = 99;
    int& got = tri_record(table, c.i, c.first, c.end, failed, spare);
    if (c.inside) {
      EXPECT_EQ(&got, &table[c.i]) << c.i;
      EXPECT_FALSE(failed) << c.i;
    } else {
      EXPECT_EQ(&got, &spare) << c.i;
      EXPECT_EQ(spare, 0) << c.i;
      EXPECT_TRUE(failed) << c.i;
    }
  }
}

TEST(TriTriangulate, RefusesEmptyAndShortInput) {
  int32_t out[12] = {};
  const tri_point pts[3] = {{0, 0}, {1, 0}, {0, 1}};
  const int32_t zero[1] = {0};
  // Zero contours, a contour of zero vertices and a null count array are all refused, and no
  // triangle is reported.
  EXPECT_EQ(tri_triangulate(0, zero, pts, out), 0);
  EXPECT_EQ(tri_triangulate(1, zero, pts, out), 0);
  EXPECT_EQ(tri_triangulate(1, nullptr, pts, out), 0);
}

}  // namespace
