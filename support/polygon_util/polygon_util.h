// Planar predicates over polygons with holes, and the three operations
// behind a filled polygon's classification: concave or not, well formed or
// not, and its triangulation.
//
// A polygon with holes is a contour count c, c vertex counts and one vertex
// array holding the contours one after the other; contour 0 is the outer
// boundary, the others holes; each contour closes implicitly. Booleans are
// bytes (0 or 1).
#pragma once

#include <cstdint>

struct poly_float_point {
  float x, y;
};
struct poly_point {
  double x, y;
};

// -1, 0 or 1: a smaller than, equal to or larger than b within tol, which
// is absolute for small values and relative for large ones.
int float_compare(float a, float b, float tol);

int32_t poly_contour_start(int32_t k, const int32_t* counts);
uint8_t poly_point_inside(int32_t n, const poly_point* points, const poly_point* p);
// range: null (every edge), or {first edge, stop index}. p and q may be
// vertices of the same array: an edge sharing one by address is treated as
// adjacent.
uint8_t poly_segment_crosses(int32_t n, const poly_point* points, const poly_point* p, const poly_point* q,
                             const int32_t* range);
uint8_t poly_edges_cross(int32_t na, const poly_point* a, int32_t nb, const poly_point* b);
uint8_t poly_contains(int32_t na, const poly_point* a, int32_t nb, const poly_point* b);
uint8_t poly_self_crossing(int32_t n, const poly_point* points);
int32_t poly_contour_orientation(int32_t k, const int32_t* counts, const poly_point* points);
void poly_reverse_contour(int32_t k, const int32_t* counts, poly_point* points);
void poly_unreverse_indices(int32_t k, const int32_t* counts, int32_t* triangles);
uint8_t poly_has_duplicates(int32_t n, const poly_float_point* points);
// Saturates to the int32 range; not a number gives 0.
int32_t poly_turn(poly_float_point a, poly_float_point b, poly_float_point c);
uint8_t poly_turns_differ(int32_t s, int32_t t);
uint8_t poly_prefix_concave(const poly_float_point* points, int32_t k);
// True also when two points coincide or a coordinate is not finite, so that
// such a polygon goes on to the validity test, which refuses it.
uint8_t poly_is_concave(int32_t n, const poly_float_point* points);
uint8_t poly_is_valid(const poly_float_point* points, int32_t c, const int32_t* counts);
// Orients the contours (outer counter-clockwise, holes clockwise) in the
// caller's array, triangulates, and maps the indices back to the vertex
// order given. 1 only when all n + 2c - 4 triangles were written.
uint8_t poly_triangulate(int32_t c, const int32_t* counts, poly_point* points, int32_t* triangles);

// The vertex count of a polygon, or -1 when c < 1, a count is below 3 or the
// sum is larger than a triangulation can take.
int32_t poly_total_count(int32_t c, const int32_t* counts);
