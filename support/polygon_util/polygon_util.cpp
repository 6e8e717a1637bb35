/*
 * Implements the planar polygon checks: point-in-polygon by ray crossing, segment-against-edge
 * crossing, containment and self crossing on double points, a concavity test on float points
 * through truncated integer turns, a validity test that copies contours into double arrays and
 * checks each pair of contours, and triangulation. poly_triangulate orients the caller's contours
 * in place, hands a copy to tri_triangulate, then calls poly_unreverse_indices for each contour it
 * reversed. poly_unreverse_indices reads total_vertices and contour_count, which only
 * poly_triangulate sets, so its index count is right only inside such a call.
 */
#include "support/polygon_util/polygon_util.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "support/tri/tri.h"
#include "support/util/mem.h"
#include "support/util/real_to_int.h"

namespace {

// Relative tolerance for float_compare, used for point equality and for the collinearity test in
// poly_segment_crosses.
constexpr float TOL = 1e-5f;
// The trapezoids' unbounded extents lie at 2^30: coordinates must stay well
// inside them.
constexpr double MAX_COORDINATE = 1.0e9;
// 2^22 = 4194304: the largest vertex sum poly_total_count accepts.
constexpr int32_t MAX_VERTICES = 1 << 22;

// Read by poly_unreverse_indices: the call in progress.
int32_t total_vertices = 0;
int32_t contour_count = 0;

// Both coordinates must agree within TOL, so (1, 1) and (1.000001, 1) count as the same point.
bool same_point(float ax, float ay, float bx, float by) {
  return float_compare(ax, bx, TOL) == 0 && float_compare(ay, by, TOL) == 0;
}

bool in_box(const poly_point& p, double x0, double x1, double y0, double y1) {
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// True when v lies between 0 and f inclusive, whatever the sign of f: f = -4 accepts v = -1. With
// f = 0 the else branch accepts only v = 0.
bool within(double v, double f) { return f > 0.0 ? (v >= 0.0 && v <= f) : (v <= 0.0 && v >= f); }

// Arguments are passed in reverse order, k, j, i, so the sign is that of poly_turn on the points
// taken backwards.
int32_t t3(const poly_float_point* p, int i, int j, int k) { return poly_turn(p[k], p[j], p[i]); }

bool finite(float v) { return std::isfinite(v); }

}  // namespace

// The difference is divided by the larger magnitude plus one. 1000 against 1000.005 gives about
// -5e-6, inside 1e-5, so 0. 0 against 0.00002 gives about -2e-5, so -1. A NaN fails both tests and
// gives 0.
int float_compare(float a, float b, float tol) {
  const float m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
  const float d = (a - b) / (m + 1.0f);
  if (d < -tol) return -1;
  if (d > tol) return 1;
  return 0;
}

// Sums the counts before contour k, so the cost is linear in k: counts {4, 4, 3} and k = 2 give 8.
int32_t poly_contour_start(int32_t k, const int32_t* counts) {
  int32_t start = 0;
  for (int32_t i = 0; i < k; ++i) start += counts[i];
  return start;
}

// Even-odd ray cast towards +x. An edge counts only when its ends lie on opposite sides of p's
// row, taking y >= p.y as the upper side. So a point on a right edge is inside and a point on a
// left edge is not. An empty polygon gives 0.
uint8_t poly_point_inside(int32_t n, const poly_point* points, const poly_point* p) {
  if (n < 1) return 0;
  bool inside = false;
  const poly_point* e0 = &points[n - 1];
  bool high0 = e0->y >= p->y;
  for (int32_t i = 0; i < n; ++i) {
    const poly_point* e1 = &points[i];
    const bool high1 = e1->y >= p->y;
    if (high0 != high1) {
      // Both ends at or right of p: the crossing is at or right of p without computing it.
      if (e0->x >= p->x && e1->x >= p->x) {
        inside = !inside;
      } else if (e0->x < p->x && e1->x < p->x) {
        // entirely to the left
      } else {
        // The x where the edge meets p's row. The ends differ in side, so e0.y and e1.y differ and
        // the divisor is nonzero.
        const double x = e1->x - (e1->y - p->y) * (e0->x - e1->x) / (e0->y - e1->y);
        if (x >= p->x) inside = !inside;
      }
    }
    e0 = e1;
    high0 = high1;
  }
  return inside ? 1 : 0;
}

// Walks edges i to i+1 from range[0] and stops after the edge that ends at range[1]. A null range
// starts and stops at 0, so every edge is tested. Returns 1 at the first edge that meets the
// segment, ends included, or overlaps it while collinear.
uint8_t poly_segment_crosses(int32_t n, const poly_point* points, const poly_point* p, const poly_point* q,
                             const int32_t* range) {
  if (n < 1) return 0;
  int32_t i = range ? range[0] : 0;
  const int32_t stop = range ? range[1] : 0;
  // Indices outside [0, n) give 0 without testing any edge.
  if (i < 0 || i >= n || stop < 0 || stop >= n) return 0;
  const double x0 = std::fmin(p->x, q->x), x1 = std::fmax(p->x, q->x);
  const double y0 = std::fmin(p->y, q->y), y1 = std::fmax(p->y, q->y);
  for (;;) {
    const int32_t j = i + 1 == n ? 0 : i + 1;
    const poly_point* vi = &points[i];
    const poly_point* vj = &points[j];
    // Boxes that do not overlap cannot meet, so the arithmetic below is skipped.
    const bool skip_box = (vi->x < x0 && vj->x < x0) || (vi->x > x1 && vj->x > x1) || (vi->y < y0 && vj->y < y0) ||
                          (vi->y > y1 && vj->y > y1);
    const bool same_edge = (p == vi && q == vj) || (p == vj && q == vi);
    if (!skip_box && !same_edge) {
      // Set when an edge end is p or q by address, as for neighbouring edges of one contour. Such
      // a shared end alone is not a crossing.
      const poly_point* shared = (p == vi || p == vj) ? p : (q == vi || q == vj) ? q : nullptr;
      const double ax = vi->x - vj->x, ay = vi->y - vj->y;
      const double bx = q->x - p->x, by = q->y - p->y;
      const double rx = p->x - vi->x, ry = p->y - vi->y;
      // f is the cross product of the two directions; 0 means parallel. Otherwise d/f is the
      // meeting point's position along the segment from p and e/f its position along the edge from
      // vi; both in [0, 1] means they meet.
      const double f = by * ax - bx * ay;
      const double d = ay * rx - ax * ry;
      const double e = bx * ry - by * rx;
      if (f == 0.0) {
        // Parallel case: projects vi onto the segment's line, and the edge is collinear when that
        // foot equals vi within TOL.
        const double t = ((vi->x - p->x) * bx + (vi->y - p->y) * by) / (bx * bx + by * by);
        const double fx = p->x + t * bx, fy = p->y + t * by;
        const bool collinear = float_compare(float(vi->x), float(fx), TOL) == 0 &&
                               float_compare(float(vi->y), float(fy), TOL) == 0;
        if (collinear) {
          // The boxes overlap, so a collinear edge with no shared end overlaps the segment.
          if (!shared) return 1;
          const poly_point* far_edge = shared == vi ? vj : vi;
          const poly_point* far_segment = shared == p ? q : p;
          const double ex0 = std::fmin(vi->x, vj->x), ex1 = std::fmax(vi->x, vj->x);
          const double ey0 = std::fmin(vi->y, vj->y), ey1 = std::fmax(vi->y, vj->y);
          // With a shared end, there is overlap only when the far end of either one falls inside
          // the other's box, as when an edge runs back over the previous one.
          if (in_box(*far_edge, x0, x1, y0, y1) || in_box(*far_segment, ex0, ex1, ey0, ey1)) return 1;
        }
      } else if (within(d, f) && !shared && within(e, f)) {
        return 1;
      }
    }
    i = j;
    // Stopping after the edge that ends at stop lets range {i, 0} run to the closing edge, and a
    // null range make one full turn.
    if (j == stop) return 0;
  }
}

// Each edge of a is tested against every edge of b. Touching at a vertex counts, since segment
// ends are included.
uint8_t poly_edges_cross(int32_t na, const poly_point* a, int32_t nb, const poly_point* b) {
  for (int32_t i = 0; i < na; ++i) {
    const int32_t j = i + 1 == na ? 0 : i + 1;
    if (poly_segment_crosses(nb, b, &a[i], &a[j], nullptr)) return 1;
  }
  return 0;
}

// b lies in a when each vertex of b is inside a and no edges meet. Because touching counts as
// meeting, a hole touching the outline is not contained.
uint8_t poly_contains(int32_t na, const poly_point* a, int32_t nb, const poly_point* b) {
  for (int32_t i = 0; i < nb; ++i) {
    if (!poly_point_inside(na, a, &b[i])) return 0;
  }
  return poly_edges_cross(na, a, nb, b) ? 0 : 1;
}

// For each edge j to i, a repeat of point j among points i onward rejects at once. The edge is
// then tested against the edges from i to the closing edge, so each pair of edges is met once.
// Neighbouring edges share vertices by address and count only when they overlap.
uint8_t poly_self_crossing(int32_t n, const poly_point* points) {
  for (int32_t i = 1; i < n; ++i) {
    const int32_t j = i - 1;
    const float xj = float(points[j].x), yj = float(points[j].y);
    for (int32_t k = i; k < n; ++k) {
      if (same_point(xj, yj, float(points[k].x), float(points[k].y))) return 1;
    }
    const int32_t range[2] = {i, 0};
    if (poly_segment_crosses(n, points, &points[j], &points[i], range)) return 1;
  }
  return 0;
}

// The sum equals twice the signed area, positive counter-clockwise. For the unit square (0,0),
// (1,0), (1,1), (0,1) only the third term is nonzero, (1+1)*(1-0) = 2, so 1. An area within about
// 1e-5 of zero gives 0.
int32_t poly_contour_orientation(int32_t k, const int32_t* counts, const poly_point* points) {
  const int32_t first = poly_contour_start(k, counts);
  const int32_t last = first + counts[k] - 1;
  double s = 0.0;
  for (int32_t m = first; m < last; ++m) s += (points[m + 1].y + points[m].y) * (points[m].x - points[m + 1].x);
  s += (points[first].y + points[last].y) * (points[last].x - points[first].x);
  return float_compare(float(s), 0.0f, TOL);
}

void poly_reverse_contour(int32_t k, const int32_t* counts, poly_point* points) {
  int32_t a = poly_contour_start(k, counts);
  int32_t b = a + counts[k] - 1;
  for (; a < b; ++a, --b) {
    const poly_point t = points[a];
    points[a] = points[b];
    points[b] = t;
  }
}

// Maps each index of contour k to its mirror, first + end - 1 - v, so indices into the reversed
// contour point at the caller's order again. It scans the 3 * (n + 2c - 4) corners of a full
// triangulation.
void poly_unreverse_indices(int32_t k, const int32_t* counts, int32_t* triangles) {
  const int32_t first = poly_contour_start(k, counts);
  const int32_t end = first + counts[k];
  const int32_t corners = 3 * ((total_vertices - 4) + 2 * contour_count);
  for (int32_t i = 0; i < corners; ++i) {
    const int32_t v = triangles[i];
    if (v >= first && v < end) triangles[i] = (end - 1 - v) + first;
  }
}

uint8_t poly_has_duplicates(int32_t n, const poly_float_point* points) {
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      if (same_point(points[i].x, points[i].y, points[j].x, points[j].y)) return 1;
    }
  }
  return 0;
}

// The cross product of b - a and c - b in double, with the sign flipped: a left turn from (0,0)
// through (1,0) to (1,1) gives -1. real_to_int32_saturated turns a magnitude under 1, such as
// -0.25, into 0.
int32_t poly_turn(poly_float_point a, poly_float_point b, poly_float_point c) {
  const double v = (double(c.x) - b.x) * (double(b.y) - a.y) - (double(c.y) - b.y) * (double(b.x) - a.x);
  return real_to_int32_saturated(v);
}

uint8_t poly_turns_differ(int32_t s, int32_t t) { return s != 0 && t != 0 && ((s > 0) != (t > 0)) ? 1 : 0; }

// s is the first nonzero turn among the early triples. The prefix of k points is concave when the
// turn at its last three points, at its closing corner, or the first nonzero fan turn from point 0
// has the opposite sign. All-zero turns give 0.
uint8_t poly_prefix_concave(const poly_float_point* p, int32_t k) {
  if (k < 4) return 0;
  int32_t s = 0;
  for (int32_t i = 0; i + 3 < k && s == 0; ++i) s = t3(p, i, i + 1, i + 2);
  if (s == 0) return 0;
  if (poly_turns_differ(s, t3(p, k - 3, k - 2, k - 1))) return 1;
  if (poly_turns_differ(s, t3(p, 0, k - 2, k - 1))) return 1;
  int32_t u = 0;
  for (int32_t i = 1; i <= k - 2 && u == 0; ++i) u = t3(p, 0, i, k - 1);
  return poly_turns_differ(s, u);
}

// Fewer than 4 points give 0. Non-finite or coinciding points give 1 so the validity test sees
// them. Each prefix from 4 points to n is then tested, so every newly added vertex is checked
// against the first turn.
uint8_t poly_is_concave(int32_t n, const poly_float_point* points) {
  if (n < 4 || !points) return 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!finite(points[i].x) || !finite(points[i].y)) return 1;
  }
  if (poly_has_duplicates(n, points)) return 1;
  // Sized for the call: any number of points.
  std::vector<poly_float_point> table(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // Scaling by 10 multiplies turns by 100, so a turn of 0.0025 becomes 0.25 and still truncates
    // to 0. Only turns of at least 0.01 in the caller's units keep a sign.
    table[size_t(i)] = {points[i].x * 10.0f, points[i].y * 10.0f};
    // Too large to turn: left to the validity test.
    if (!finite(table[size_t(i)].x) || !finite(table[size_t(i)].y)) return 1;
  }
  for (int32_t k = 4; k <= n; ++k) {
    if (poly_prefix_concave(table.data(), k)) return 1;
  }
  return 0;
}

// Sums in 64 bits so that {4, INT32_MAX} cannot wrap and is refused by the MAX_VERTICES check.
int32_t poly_total_count(int32_t c, const int32_t* counts) {
  if (c < 1 || !counts) return -1;
  int64_t total = 0;
  for (int32_t k = 0; k < c; ++k) {
    if (counts[k] < 3) return -1;
    total += counts[k];
    if (total > MAX_VERTICES) return -1;
  }
  return int32_t(total);
}

// For each contour i: copy it to doubles, reject self crossing, then test it against every later
// contour j. The outer copy stays allocated for the whole loop; every other copy is freed once its
// pairs are checked. Any failed allocation gives 0.
uint8_t poly_is_valid(const poly_float_point* points, int32_t c, const int32_t* counts) {
  const int32_t n = poly_total_count(c, counts);
  if (n < 0 || !points) return 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!finite(points[i].x) || !finite(points[i].y)) return 0;
  }
  auto copy = [&](int32_t k) -> poly_point* {
    auto* d = static_cast<poly_point*>(mem_get(sizeof(poly_point) * size_t(counts[k])));
    if (!d) return nullptr;
    const poly_float_point* s = points + poly_contour_start(k, counts);
    for (int32_t v = 0; v < counts[k]; ++v) d[v] = {s[v].x, s[v].y};
    return d;
  };
  auto release = [&](poly_point* d, int32_t k) {
    if (d) mem_free(d, sizeof(poly_point) * size_t(counts[k]));
  };
  poly_point* outer = nullptr;
  for (int32_t i = 0; i < c; ++i) {
    poly_point* ci = copy(i);
    if (!ci) {
      if (i > 0) release(outer, 0);
      return 0;
    }
    if (i == 0) outer = ci;
    if (poly_self_crossing(counts[i], ci)) {
      release(ci, i);
      if (i > 0) release(outer, 0);
      return 0;
    }
    for (int32_t j = i + 1; j < c; ++j) {
      poly_point* cj = copy(j);
      bool invalid = !cj;
      if (cj) {
        // Contours may not meet; two holes may not contain each other; every later contour must
        // lie inside the outline. For i = 0 the containment pair is skipped because a hole always
        // lies inside the outline.
        invalid = poly_edges_cross(counts[i], ci, counts[j], cj) ||
                  (i > 0 && (poly_contains(counts[i], ci, counts[j], cj) || poly_contains(counts[j], cj, counts[i], ci))) ||
                  !poly_contains(counts[0], outer, counts[j], cj);
        release(cj, j);
      }
      if (invalid) {
        release(ci, i);
        if (i > 0) release(outer, 0);
        return 0;
      }
    }
    // The outer copy, made at i = 0, is kept because every later contour is tested against it.
    if (i > 0) release(ci, i);
  }
  release(outer, 0);
  return 1;
}

// The caller's points stay reordered after the call; only the triangle indices are mapped back.
uint8_t poly_triangulate(int32_t c, const int32_t* counts, poly_point* points, int32_t* triangles) {
  const int32_t n = poly_total_count(c, counts);
  if (n < 0 || !points || !triangles) return 0;
  for (int32_t i = 0; i < n; ++i) {
    // Written as a negated less-than so that NaN, for which every comparison is false, is refused
    // too.
    if (!(std::fabs(points[i].x) < MAX_COORDINATE) || !(std::fabs(points[i].y) < MAX_COORDINATE)) return 0;
  }
  // One flag per contour, sized for the call.
  std::vector<uint8_t> reversed(static_cast<size_t>(c), 0);
  // Set before any reversal so poly_unreverse_indices can size its scan.
  total_vertices = n;
  contour_count = c;
  for (int32_t k = c - 1; k >= 1; --k) {
    const int32_t o = poly_contour_orientation(k, counts, points);
    // A counter-clockwise hole is reversed to clockwise. A zero-area hole is refused only when all
    // n points, taken as one contour, cross themselves.
    if (o == 1) {
      poly_reverse_contour(k, counts, points);
      reversed[size_t(k)] = 1;
    } else if (o == 0 && poly_self_crossing(n, points)) {
      return 0;
    }
  }
  const int32_t o = poly_contour_orientation(0, counts, points);
  if (o == 0 && poly_self_crossing(n, points)) return 0;
  // The outline must run counter-clockwise, so a clockwise or zero-area outline is reversed.
  if (o != 1) {
    poly_reverse_contour(0, counts, points);
    reversed[0] = 1;
  }
  std::vector<tri_point> copy(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) copy[size_t(i)] = {points[i].x, points[i].y};
  const int result = tri_triangulate(c, counts, copy.data(), triangles);
  for (int32_t k = 0; k < c; ++k) {
    if (reversed[size_t(k)]) poly_unreverse_indices(k, counts, triangles);
  }
  // A full triangulation has n + 2c - 4 triangles: 2 for a square, 8 for a square with a square
  // hole.
  const int32_t expected = n + 2 * c - 4;
  if (!result || tri_triangles_written() != expected) return 0;
  // Indices are checked after unreversing, so each must name one of the caller's n vertices.
  for (int32_t i = 0; i < 3 * expected; ++i) {
    if (triangles[i] < 0 || triangles[i] >= n) return 0;
  }
  return 1;
}
