// Lines, rectangles, polylines and polygons as point-buffer operations of the
// graphics library, with culling against the cull box, the smoothing rule of
// filled shapes and the fan split of convex fills.
#include <initializer_list>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_internal.h"
#include "graphics/kxgl/flat_api.h"

namespace {

// Callers pass coordinates as flat x, y float arrays, and as_points reads them as point arrays
// without copying; this check makes any other layout of the point type fail to compile.
static_assert(sizeof(Kxgl_Point) == 2 * sizeof(float), "points are read in place as float pairs");

// The primitives' shared settings, read by every entry below and cleared by
// gil_reset_primitives_for_tests; quad splitting starts off.
struct prim_state {
  // The caller's array is kept, not copied, so it must stay valid while set; null turns culling
  // off and every overlap test then passes.
  const float* cull_box = nullptr;  // x min, x max, y min, y max
  bool quad_split = false;
};

prim_state p;

const Kxgl_Point* as_points(const float* points) { return reinterpret_cast<const Kxgl_Point*>(points); }

// No count check in this helper or the two below; the public entries that take a count check it
// first, and the fixed-count entries pass a constant.
void polyline(int32_t count, const float* points) {
  kxgl_begin_polyline();
  kxgl_add_vertices(as_points(points), count);
  kxgl_end_polyline();
}

void outline(int32_t count, const float* points) {
  kxgl_begin_closed_polyline();
  kxgl_add_vertices(as_points(points), count);
  kxgl_end_closed_polyline();
}

// The whole run goes to the library in one add_vertices call, unlike piece, which adds points one
// at a time.
void polygon(int32_t count, const float* points) {
  kxgl_begin_polygon();
  kxgl_add_vertices(as_points(points), count);
  kxgl_end_polygon();
}

// One piece of a split fill, assembled point by point.
void piece(const float* points, std::initializer_list<int32_t> indices) {
  // Adding vertex by vertex lets the indices pick points in any order, as the fan split and the
  // triangulated fill need.
  kxgl_begin_polygon();
  for (int32_t i : indices) kxgl_add_vertex(&as_points(points)[i]);
  kxgl_end_polygon();
}

// A convex fill: one polygon, or with the quad-split flag a fan of
// quadrilaterals around the first point closed by a triangle when the count
// is odd.
void convex_fill(int32_t count, const float* points, bool may_split) {
  // Unsplit when the caller forbids it (the fixed 3- and 4-point fills) or the quad-split flag is
  // off.
  if (!may_split || !p.quad_split) {
    polygon(count, points);
    return;
  }
  int32_t k = 1;
  // For 7 points: k = 1 gives {0,1,2,3}, k = 3 gives {0,3,4,5}, k = 5 stops since 7 < 7 fails, and
  // the odd count adds {0,5,6}; for 8, k = 5 gives {0,5,6,7} and no triangle follows; for 3, the
  // loop never runs and only {0,1,2} is drawn.
  for (; k + 2 < count; k += 2) piece(points, {0, k, k + 1, k + 2});
  if (count % 2 == 1) piece(points, {0, count - 2, count - 1});
}

// With smoothed lines a fill first draws its outline at width 1 and then
// fills unsmoothed, so that the smoothing of the outline hides the fill's
// jagged edge.
template <typename Outline, typename Fill>
void fill_with_smoothing(Outline draw_outline, Fill draw_fill) {
  // Only mode 1 takes the outline path; any other mode, such as 2 for smoothed polygons, fills
  // directly.
  if (kxgl_get_smoothing() != 1) {
    draw_fill();
    return;
  }
  // The width is saved and restored around the outline, so the pen's own width (3 for a wide line
  // style) is current again before the fill.
  const float width = KX_get_line_width();
  kxgl_set_line_width(1.0f);
  draw_outline();
  kxgl_set_line_width(width);
  // This path is only reached with smoothing at 1, so setting it back to 1 restores the earlier
  // state.
  kxgl_set_smoothing(0);
  draw_fill();
  kxgl_set_smoothing(1);
}

void fill_convex(int32_t count, const float* points, bool may_split) {
  fill_with_smoothing([&] { outline(count, points); }, [&] { convex_fill(count, points, may_split); });
}

// The corners are ordered before the test, so (5,0)-(0,5) becomes x 0..5, y 0..5; true means the
// shape lies wholly outside the cull box.
bool culled(float x1, float y1, float x2, float y2) {
  return !KX_prim_box_overlaps_clip(x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, y1 < y2 ? y1 : y2, y1 < y2 ? y2 : y1);
}

}  // namespace

void gil_reset_primitives_for_tests() { p = prim_state{}; }

void KX_prim_set_cull_box(const float* box) { p.cull_box = box; }
const float* KX_prim_get_cull_box() { return p.cull_box; }
// Any nonzero value turns splitting on.
void KX_prim_set_quad_split(uint8_t on) { p.quad_split = on != 0; }

void KX_prim_draw_line(float x1, float y1, float x2, float y2) {
  const float points[4] = {x1, y1, x2, y2};
  polyline(2, points);
}

// The corners go (x1,y1), (x1,y2), (x2,y2), (x2,y1), so 0,0 to 10,5 gives 0,0 0,5 10,5 10,0.
void KX_prim_draw_rect(float x1, float y1, float x2, float y2) {
  const float corners[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
  outline(4, corners);
}

void KX_prim_fill_rect(float x1, float y1, float x2, float y2) {
  const float corners[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
  fill_with_smoothing([&] { KX_prim_draw_rect(x1, y1, x2, y2); }, [&] { polygon(4, corners); });
}

void KX_prim_draw_line_culled(float x1, float y1, float x2, float y2) {
  if (!culled(x1, y1, x2, y2)) KX_prim_draw_line(x1, y1, x2, y2);
}

void KX_prim_draw_rect_culled(float x1, float y1, float x2, float y2) {
  if (!culled(x1, y1, x2, y2)) KX_prim_draw_rect(x1, y1, x2, y2);
}

void KX_prim_fill_rect_culled(float x1, float y1, float x2, float y2) {
  if (!culled(x1, y1, x2, y2)) KX_prim_fill_rect(x1, y1, x2, y2);
}

// A count below 1 or null points draws nothing, and no begin call is made either.
void KX_prim_draw_polyline(int32_t count, const float* points) {
  if (count >= 1 && points) polyline(count, points);
}

void KX_prim_draw_polyline1(const float* points) {
  kxgl_begin_polyline();
  kxgl_add_vertex(as_points(points));
  kxgl_end_polyline();
}

void KX_prim_draw_polyline2(const float* points) { polyline(2, points); }
void KX_prim_draw_polyline3(const float* points) { polyline(3, points); }
void KX_prim_draw_polyline4(const float* points) { polyline(4, points); }
void KX_prim_draw_polyline5(const float* points) { polyline(5, points); }
void KX_prim_draw_polyline6(const float* points) { polyline(6, points); }
void KX_prim_draw_polyline7(const float* points) { polyline(7, points); }
void KX_prim_draw_polyline8(const float* points) { polyline(8, points); }

void KX_prim_draw_polygon(int32_t count, const float* points) {
  if (count >= 1 && points) outline(count, points);
}

// Each contour's points follow the previous one's: with counts {3, 4} the second outline starts 6
// floats in; a zero count draws nothing and advances by nothing.
void KX_prim_draw_polygons(int32_t contours, const int32_t* counts, const float* points) {
  if (contours < 1 || !counts || !points) return;
  for (int32_t k = 0; k < contours; k++) {
    // A negative count ends the whole call; outlines drawn for earlier contours stay drawn.
    if (counts[k] < 0) return;
    if (counts[k] > 0) outline(counts[k], points);
    points += 2 * counts[k];
  }
}

void KX_prim_draw_polygon3(const float* points) { outline(3, points); }
void KX_prim_draw_polygon4(const float* points) { outline(4, points); }
void KX_prim_draw_polygon5(const float* points) { outline(5, points); }
void KX_prim_draw_polygon6(const float* points) { outline(6, points); }
void KX_prim_draw_polygon7(const float* points) { outline(7, points); }
void KX_prim_draw_polygon8(const float* points) { outline(8, points); }

// Fills need three points, outlines one.
void KX_prim_fill_polygon(int32_t count, const float* points) {
  if (count >= 3 && points) fill_convex(count, points, true);
}

// The 3- and 4-point fills pass false, so even with quad split they go out as one polygon in a
// single add_vertices call.
void KX_prim_fill_polygon3(const float* points) { fill_convex(3, points, false); }
void KX_prim_fill_polygon4(const float* points) { fill_convex(4, points, false); }
void KX_prim_fill_polygon5(const float* points) { fill_convex(5, points, true); }
void KX_prim_fill_polygon6(const float* points) { fill_convex(6, points, true); }
void KX_prim_fill_polygon7(const float* points) { fill_convex(7, points, true); }
void KX_prim_fill_polygon8(const float* points) { fill_convex(8, points, true); }

void KX_prim_fill_triangulated(int32_t contours, const int32_t* counts, const float* points,
                               const int32_t* triangles) {
  if (contours < 1 || !counts || !points || !triangles) return;
  // The sum is kept in 64 bits so many large counts cannot overflow it.
  int64_t total = 0;
  for (int32_t k = 0; k < contours; k++) {
    if (counts[k] < 0) return;
    total += counts[k];
  }
  // Points plus twice the contours, minus 4: a square with a square hole gives 8 + 4 - 4 = 8
  // triangles, and one quad gives 4 + 2 - 4 = 2; the triangles array must hold three indices for
  // each.
  const int64_t triangle_count = total + 2 * int64_t{contours} - 4;
  // Too few points, such as one 2-point contour (2 + 2 - 4 = 0), draws nothing.
  if (triangle_count <= 0) return;
  auto draw_triangles = [&] {
    for (int64_t t = 0; t < triangle_count; t++) {
      const int32_t* tri = &triangles[3 * t];
      // A triangle naming a point outside the array is skipped.
      if (tri[0] < 0 || tri[0] >= total || tri[1] < 0 || tri[1] >= total || tri[2] < 0 || tri[2] >= total)
        continue;
      // Indices run over the points of all contours together, which is why the check above
      // compares them with the total.
      piece(points, {tri[0], tri[1], tri[2]});
    }
  };
  // With smoothing the outline closes every contour, the holes' included.
  fill_with_smoothing([&] { KX_prim_draw_polygons(contours, counts, points); }, draw_triangles);
}

// Equal edges count as overlap; the range is taken as given, so 8..2 against a box of 0..10 still
// overlaps, while against 3..5 it does not, since 5 < 8.
uint8_t KX_prim_xrange_overlaps_clip(float xmin, float xmax) {
  const float* box = p.cull_box;
  return !box || !(box[1] < xmin || box[0] > xmax) ? 1 : 0;
}

uint8_t KX_prim_yrange_overlaps_clip(float ymin, float ymax) {
  const float* box = p.cull_box;
  return !box || !(box[3] < ymin || box[2] > ymax) ? 1 : 0;
}

// Overlap only when both ranges overlap; with no cull box both tests return 1.
uint8_t KX_prim_box_overlaps_clip(float xmin, float xmax, float ymin, float ymax) {
  return KX_prim_xrange_overlaps_clip(xmin, xmax) && KX_prim_yrange_overlaps_clip(ymin, ymax) ? 1 : 0;
}
