// Seeded random simple polygons with holes for the triangulation's tests,
// fuzz target and benchmark: a star-shaped outer contour around the origin
// and star-shaped holes, one per cell of a grid well inside it, every vertex
// on an integer grid so that horizontal edges and vertices of equal height
// occur. Contours come in a random orientation and from a random first
// vertex. Rounding can rarely fold a contour, so callers keep only polygons
// that poly_is_valid accepts.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/polygon_util/polygon_util.h"

struct random_polygon {
  std::vector<int32_t> counts;
  std::vector<poly_float_point> points;
  int32_t total() const { return int32_t(points.size()); }
};

inline void random_star(std::mt19937& rng, double cx, double cy, double r_min, double r_max, int n,
                        std::vector<poly_float_point>& out) {
  std::uniform_real_distribution<double> jitter(0.15, 0.85), radius(r_min, r_max);
  std::vector<poly_float_point> c;
  for (int i = 0; i < n; ++i) {
    const double a = (i + jitter(rng)) * 2.0 * M_PI / n;
    const double r = radius(rng);
    c.push_back({float(std::round(cx + r * std::cos(a))), float(std::round(cy + r * std::sin(a)))});
  }
  if (rng() % 2) std::reverse(c.begin(), c.end());
  std::rotate(c.begin(), c.begin() + rng() % c.size(), c.end());
  out.insert(out.end(), c.begin(), c.end());
}

// outer: vertices of the outer contour; holes: how many (placed on a grid of
// cells); hole_vertices: vertices of each hole. scale: grid units of the
// outer radius (small scales give many horizontal edges).
inline random_polygon make_random_polygon(uint32_t seed, int outer, int holes, int hole_vertices,
                                          double scale = 1000.0) {
  std::mt19937 rng(seed);
  random_polygon p;
  p.counts.push_back(outer);
  random_star(rng, 0, 0, 0.8 * scale, scale, outer, p.points);
  const int cells = holes > 0 ? int(std::ceil(std::sqrt(double(holes)))) : 0;
  const double span = 1.0 * scale;  // [-span/2, span/2]^2 lies inside radius 0.8 * scale
  const double cell = cells > 0 ? span / cells : 0;
  for (int h = 0; h < holes; ++h) {
    const double cx = -span / 2 + cell * (h % cells + 0.5), cy = -span / 2 + cell * (h / cells + 0.5);
    p.counts.push_back(hole_vertices);
    random_star(rng, cx, cy, 0.2 * cell, 0.45 * cell, hole_vertices, p.points);
  }
  return p;
}

inline double contour_area(const poly_float_point* p, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) {
    const poly_float_point a = p[i], b = p[(i + 1) % n];
    s += double(a.x) * b.y - double(b.x) * a.y;
  }
  return s / 2;
}

// The polygon's area: the outer contour's less the holes'.
inline double polygon_area(const random_polygon& p) {
  double area = 0;
  int start = 0;
  for (size_t k = 0; k < p.counts.size(); ++k) {
    const double a = std::fabs(contour_area(p.points.data() + start, p.counts[k]));
    area += k == 0 ? a : -a;
    start += p.counts[k];
  }
  return area;
}
