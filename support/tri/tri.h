// Triangulation of a polygon with holes: a trapezoidal decomposition built by
// randomised incremental insertion of the edges (trapezoid.cpp), then a split
// into monotone pieces along the trapezoids and a reflex-chain cut of each
// piece (triangulate.cpp).
//
// Input: c contours, their vertex counts, and the vertices as (x, y) doubles,
// contour after contour; the outer contour counter-clockwise and every hole
// clockwise. Output: triples of vertex indices counted from 0.
//
// Working memory comes from the process heap and is released by the end of
// each call, except the insertion order, which stays until the next build.
// Tables are process-wide: one call at a time, on the GUI thread.
#pragma once

#include <cstdint>

struct tri_point {
  double x, y;
};

// Segment v runs from vertex v to the start of the next segment of its
// contour; entry 0 of the array is never used.
struct tri_segment {
  tri_point start, end;
  int32_t inserted;
  int32_t root_start, root_end;  // query nodes the end points are located from
  int32_t next, prev;
};

enum : int32_t { TRI_XNODE = 1, TRI_YNODE = 2, TRI_SINK = 3 };

struct tri_query_node {
  int32_t kind = 0;
  int32_t segment = 0;
  tri_point point = {};
  int32_t trapezoid = 0;
  int32_t parent = 0;
  int32_t left = 0, right = 0;  // Y-node: below, above
};

// Neighbour and segment fields <= 0 mean none.
struct tri_trapezoid {
  int32_t left_segment, right_segment;
  tri_point top, bottom;
  int32_t up0, up1, down0, down1;
  int32_t sink;
  int32_t up_saved, up_saved_side;
  int32_t state;  // 1 valid, 2 merged into the one above
};

constexpr double TRI_EPS = 1e-7;
constexpr double TRI_INFINITY = 1073741824.0;

// Point order: y first, then x.
bool tri_point_above(tri_point a, tri_point b);
bool tri_point_above_or_equal(tri_point a, tri_point b);
bool tri_point_below(tri_point a, tri_point b);
bool tri_point_equal(tri_point a, tri_point b);

// The decomposition. n is the number of segments.
int tri_init_order(int n, tri_segment* segments);
int tri_build_trapezoids(int n, tri_segment* segments);
void tri_get_trapezoids(tri_trapezoid** table, int* next_free);
void tri_free_trapezoids();
bool tri_point_inside(tri_point p, const tri_segment* segments);

// Building blocks exposed for their own tests.
void tri_seed(uint32_t seed);
int32_t tri_draw();
int tri_next_segment();
int tri_log_star(int n);
int tri_phase_end(int n, int h);
int tri_node_count();  // next free query-node index of the last build

// 1 when the construction ran to its end, 0 after a failure. At most
// n + 2c - 4 triangles are written; tri_triangles_written tells how many.
int tri_triangulate(int c, const int32_t* counts, const tri_point* points, int32_t* triangles);
int tri_triangles_written();
