/*
 * Moves the stored points of primitive display objects for the Drive_* routines, and puts a
 * primitive back to its generated shape for Reset_Primobj. Each public function hands its
 * arguments to AR_CALL, and its handler below gets them back in an ar_call, with the numeric
 * values from index 2 on, after frame and object. ar_drive_primitive checks that the object has a
 * description and is of the kind the kinds table gives the routine, then drive picks the setter by
 * routine id. The polygon-wide routines and the reset have their own handlers. A redraw notice
 * goes out only when a setter reports a change, except after a reset, which always sends one.
 */
#include "actions/primitives.h"

#include <algorithm>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/primitive.h"
#include "kernel/events/events.h"
#include "support/util/msg.h"

namespace {

// An object of the class that has lost its description is left alone.
gobject* described(const ar_call& c) { return KX_primobj_description(c.object) ? c.object : nullptr; }

// Reads argument i as a float; frame and object take slots 0 and 1, so every numeric read in this
// file starts at 2.
float f(const ar_call& c, int i) { return c.args[i].f; }
// Angles travel as whole numbers in the integer slot, since the public routines take int16_t, and
// the setters get them as floats: 30 becomes 30.0f.
float deg(const ar_call& c, int i) { return float(c.args[i].i); }

// The kind each routine works on.
struct kind_row {
  ar_id id;
  // The KX_PRIM_* kind the object must have before the routine may touch it.
  int32_t kind;
};
// One row per routine handled in this file, 25 in all; the two polygon-wide rows are listed here,
// but their handler checks KX_PRIM_POLYGON directly instead of looking them up.
constexpr kind_row kinds[] = {
    {AR_Drive_Circle, KX_PRIM_CIRCLE},       {AR_Drive_Circle_Radius, KX_PRIM_CIRCLE},
    {AR_Drive_Circle_Center, KX_PRIM_CIRCLE}, {AR_Drive_Rect_Pt1, KX_PRIM_RECTANGLE},
    {AR_Drive_Rect_Pt2, KX_PRIM_RECTANGLE},   {AR_Drive_Rect_Size, KX_PRIM_RECTANGLE},
    {AR_Drive_Rect_Corners, KX_PRIM_RECTANGLE}, {AR_Drive_Rect_Extent, KX_PRIM_RECTANGLE},
    {AR_Drive_Line_Pt1, KX_PRIM_LINE},       {AR_Drive_Line_Pt2, KX_PRIM_LINE},
    {AR_Drive_Line_Polar_Extent, KX_PRIM_LINE}, {AR_Drive_Line_Points, KX_PRIM_LINE},
    {AR_Drive_Line_Polar, KX_PRIM_LINE},     {AR_Drive_Arc_Radius, KX_PRIM_ARC},
    {AR_Drive_Arc_Center, KX_PRIM_ARC},      {AR_Drive_Arc_Start_Ang, KX_PRIM_ARC},
    {AR_Drive_Arc_Rel_Ang, KX_PRIM_ARC},     {AR_Drive_Arc_Abs_Ang, KX_PRIM_ARC},
    {AR_Drive_Arc_Rel, KX_PRIM_ARC},         {AR_Drive_Arc_Abs, KX_PRIM_ARC},
    {AR_Drive_Text_Start, KX_PRIM_TEXT},     {AR_Drive_Polygon_Vertex_Rel, KX_PRIM_POLYGON},
    {AR_Drive_Polygon_Vertex_Abs, KX_PRIM_POLYGON}, {AR_Drive_Polygon_All_Vtx_Rel, KX_PRIM_POLYGON},
    {AR_Drive_Polygon_All_Vtx_Abs, KX_PRIM_POLYGON},
};

// Linear search of kinds; an id with no row gives -1, which ar_drive_primitive passes unchanged to
// KX_primobj_check_kind.
int32_t kind_of(int16_t id) {
  for (const kind_row& k : kinds) {
    if (k.id == id) return k.kind;
  }
  return -1;
}

// Calls the setter that matches the routine id and returns whether it reports a changed stored
// value; ids without a case, such as the polygon-wide ones, return false without touching the
// object.
bool drive(ar_call& c, gobject* o) {
  switch (c.row->id) {
    case AR_Drive_Circle: {
      // The radius result is kept first and or-ed in after the centre is set, so both setters
      // always run; writing the two calls as one || expression would skip the centre whenever the
      // radius changed.
      const bool r = KX_primobj_set_radius(o, f(c, 4));
      return KX_primobj_set_center(o, f(c, 2), f(c, 3)) || r;
    }
    case AR_Drive_Circle_Radius:
    case AR_Drive_Arc_Radius:
      // Circle and arc routines share the radius and centre setters, so only the kind check before
      // drive keeps a circle routine off an arc.
      return KX_primobj_set_radius(o, f(c, 2));
    case AR_Drive_Circle_Center:
    case AR_Drive_Arc_Center:
      return KX_primobj_set_center(o, f(c, 2), f(c, 3));
    case AR_Drive_Rect_Pt1:
    case AR_Drive_Line_Pt1:
      return KX_primobj_set_point1(o, f(c, 2), f(c, 3));
    case AR_Drive_Rect_Pt2:
    case AR_Drive_Line_Pt2:
      return KX_primobj_set_point2(o, f(c, 2), f(c, 3));
    case AR_Drive_Rect_Corners:
    case AR_Drive_Line_Points:
      return KX_primobj_set_points(o, f(c, 2), f(c, 3), f(c, 4), f(c, 5));
    case AR_Drive_Rect_Size:
      return KX_primobj_set_size(o, f(c, 2), f(c, 3));
    case AR_Drive_Rect_Extent:
      return KX_primobj_set_extent(o, f(c, 2), f(c, 3), f(c, 4), f(c, 5));
    case AR_Drive_Line_Polar_Extent:
      // Length and an integer angle, passed as an int rather than through deg; in the test, a
      // length of 4 at 180 degrees from point1 (0, 0) puts point2 at (-4, 0).
      return KX_primobj_set_polar_extent(o, f(c, 2), c.args[3].i);
    case AR_Drive_Line_Polar:
      return KX_primobj_set_polar(o, f(c, 2), f(c, 3), f(c, 4), c.args[5].i);
    case AR_Drive_Arc_Start_Ang:
      return KX_primobj_set_start_angle(o, deg(c, 2));
    case AR_Drive_Arc_Rel_Ang:
      // The sweep counts from the start angle: with start 30, a sweep of 45 leaves the stored end
      // at 75.
      return KX_primobj_set_sweep_angle(o, deg(c, 2));
    case AR_Drive_Arc_Abs_Ang:
      return KX_primobj_set_end_angle(o, deg(c, 2));
    case AR_Drive_Arc_Rel:
      // Centre, radius, start and sweep: 3, 4, 5, 10, 20 store an end angle of 30.
      return KX_primobj_set_arc_rel(o, f(c, 2), f(c, 3), f(c, 4), deg(c, 5), deg(c, 6));
    case AR_Drive_Arc_Abs:
      return KX_primobj_set_arc_abs(o, f(c, 2), f(c, 3), f(c, 4), deg(c, 5), deg(c, 6));
    case AR_Drive_Text_Start:
      return KX_primobj_set_text_start(o, f(c, 2), f(c, 3));
    case AR_Drive_Polygon_Vertex_Rel:
      // Vertex numbers from args[2] are 1-based; in the test, vertex 1 is taken relative to the
      // last vertex, and numbers 0 or count + 1 change nothing.
      return KX_primobj_set_vertex_rel(o, c.args[2].i, f(c, 3), f(c, 4));
    case AR_Drive_Polygon_Vertex_Abs:
      return KX_primobj_set_vertex(o, c.args[2].i, f(c, 3), f(c, 4));
    default:
      return false;
  }
}

}  // namespace

// Handler for each single-value routine; it returns 0 in every case, leaves an undescribed object
// or one of another kind unchanged, and calls KX_primobj_changed only when drive reports a change,
// so setting a value the object already has draws nothing.
intptr_t ar_drive_primitive(ar_call& c) {
  gobject* o = described(c);
  if (!o || !KX_primobj_check_kind(o, kind_of(c.row->id))) return 0;
  if (drive(c, o)) KX_primobj_changed(o);
  return 0;
}

// One header line, then one line per pair; the pairs a polygon cannot take
// are neither read nor printed.
intptr_t ar_drive_polygon_all(ar_call& c) {
  gobject* o = described(c);
  // The routine id alone tells the two forms apart; in relative form, pairs (1, 1), (2, 0), (0, 2)
  // make the first three vertices (1, 1), (3, 1) and (3, 3).
  const bool relative = c.row->id == AR_Drive_Polygon_All_Vtx_Rel;
  const int32_t count = c.args[2].i;
  const auto* pairs = static_cast<const float*>(c.args[3].data);
  // At most min(count, vertex count) pairs are ever read, so count 0 with a null array reads
  // nothing and a count of 1000000 on a four-vertex polygon reads four pairs.
  const int32_t shown = std::min(count, KX_primobj_vertex_count(o));
  if (KX_ar_trace_on(*c.row)) {
    for (int32_t i = 0; i < shown; ++i) {
      // Each pair gets its own trace line, indented to sit under the routine's header line.
      KX_print_trace_prefix();
      const char* end = i + 1 < count ? "," : ")";
      if (relative)
        KX_MSG_TRACE(40, 27, "                              %f, %f%s\n", pairs[2 * i], pairs[2 * i + 1], end);
      else
        KX_MSG_TRACE(40, 25, "                              %f, %f%s\n", pairs[2 * i], pairs[2 * i + 1], end);
    }
  }
  // The kind check comes after the trace, so the pairs are listed even for a call that is then
  // refused.
  if (!o || !KX_primobj_check_kind(o, KX_PRIM_POLYGON)) return 0;
  // Vertices are written from index 0 for the shown pairs only; the rest keep their points, as
  // when three relative pairs leave vertex 4 at (0, 4).
  const bool moved = relative ? KX_primobj_set_vertices_rel(o, 0, shown, pairs) : KX_primobj_set_vertices(o, 0, shown, pairs);
  if (moved) KX_primobj_changed(o);
  return 0;
}

// Unlike the drive handlers, the reset sends the redraw notice without asking whether anything
// changed, so resetting an unchanged object still draws it.
intptr_t ar_reset_primobj(ar_call& c) {
  gobject* o = c.object;
  if (!KX_primobj_description(o)) return 0;
  KX_primobj_reset(o);
  KX_primobj_changed(o);
  return 0;
}

// Each public routine only forwards its arguments to AR_CALL in this order; the handlers read them
// back by position, so the order must match the indexes used in drive.
void Drive_Circle(const char* frame, const char* object, float x, float y, float radius) {
  return AR_CALL(Drive_Circle, frame, object, x, y, radius);
}
void Drive_Circle_Radius(const char* frame, const char* object, float radius) {
  return AR_CALL(Drive_Circle_Radius, frame, object, radius);
}
void Drive_Circle_Center(const char* frame, const char* object, float x, float y) {
  return AR_CALL(Drive_Circle_Center, frame, object, x, y);
}
void Drive_Rect_Pt1(const char* frame, const char* object, float x, float y) {
  return AR_CALL(Drive_Rect_Pt1, frame, object, x, y);
}
void Drive_Rect_Pt2(const char* frame, const char* object, float x, float y) {
  return AR_CALL(Drive_Rect_Pt2, frame, object, x, y);
}
void Drive_Rect_Size(const char* frame, const char* object, float width, float height) {
  return AR_CALL(Drive_Rect_Size, frame, object, width, height);
}
void Drive_Rect_Corners(const char* frame, const char* object, float x1, float y1, float x2, float y2) {
  return AR_CALL(Drive_Rect_Corners, frame, object, x1, y1, x2, y2);
}
void Drive_Rect_Extent(const char* frame, const char* object, float x, float y, float width, float height) {
  return AR_CALL(Drive_Rect_Extent, frame, object, x, y, width, height);
}
void Drive_Line_Pt1(const char* frame, const char* object, float x, float y) {
  return AR_CALL(Drive_Line_Pt1, frame, object, x, y);
}
void Drive_Line_Pt2(const char* frame, const char* object, float x, float y) {
  return AR_CALL(Drive_Line_Pt2, frame, object, x, y);
}
// The int16_t angle travels in the integer slot that drive reads as c.args[3].i.
void Drive_Line_Polar_Extent(const char* frame, const char* object, float length, int16_t angle) {
  return AR_CALL(Drive_Line_Polar_Extent, frame, object, length, angle);
}
void Drive_Line_Points(const char* frame, const char* object, float x1, float y1, float x2, float y2) {
  return AR_CALL(Drive_Line_Points, frame, object, x1, y1, x2, y2);
}
void Drive_Line_Polar(const char* frame, const char* object, float x, float y, float length, int16_t angle) {
  return AR_CALL(Drive_Line_Polar, frame, object, x, y, length, angle);
}
void Drive_Arc_Radius(const char* frame, const char* object, float radius) {
  return AR_CALL(Drive_Arc_Radius, frame, object, radius);
}
void Drive_Arc_Center(const char* frame, const char* object, float x, float y) {
  return AR_CALL(Drive_Arc_Center, frame, object, x, y);
}
// Whole degrees as int16_t; deg turns them back into a float for the setter.
void Drive_Arc_Start_Ang(const char* frame, const char* object, int16_t start) {
  return AR_CALL(Drive_Arc_Start_Ang, frame, object, start);
}
void Drive_Arc_Rel_Ang(const char* frame, const char* object, int16_t sweep) {
  return AR_CALL(Drive_Arc_Rel_Ang, frame, object, sweep);
}
void Drive_Arc_Abs_Ang(const char* frame, const char* object, int16_t end) {
  return AR_CALL(Drive_Arc_Abs_Ang, frame, object, end);
}
void Drive_Arc_Rel(const char* frame, const char* object, float x, float y, float radius, int16_t start,
                   int16_t sweep) {
  return AR_CALL(Drive_Arc_Rel, frame, object, x, y, radius, start, sweep);
}
void Drive_Arc_Abs(const char* frame, const char* object, float x, float y, float radius, int16_t start,
                   int16_t end) {
  return AR_CALL(Drive_Arc_Abs, frame, object, x, y, radius, start, end);
}
void Drive_Text_Start(const char* frame, const char* object, float x, float y) {
  return AR_CALL(Drive_Text_Start, frame, object, x, y);
}
void Drive_Polygon_Vertex_Rel(const char* frame, const char* object, int32_t vertex, float dx, float dy) {
  return AR_CALL(Drive_Polygon_Vertex_Rel, frame, object, vertex, dx, dy);
}
void Drive_Polygon_Vertex_Abs(const char* frame, const char* object, int32_t vertex, float x, float y) {
  return AR_CALL(Drive_Polygon_Vertex_Abs, frame, object, vertex, x, y);
}
// pairs must hold at least min(count, vertex count) pairs, because that is how many the handler
// reads.
void Drive_Polygon_All_Vtx_Rel(const char* frame, const char* object, int32_t count, const float* pairs) {
  return AR_CALL(Drive_Polygon_All_Vtx_Rel, frame, object, count, pairs);
}
void Drive_Polygon_All_Vtx_Abs(const char* frame, const char* object, int32_t count, const float* pairs) {
  return AR_CALL(Drive_Polygon_All_Vtx_Abs, frame, object, count, pairs);
}
// Takes only frame and object; ar_reset_primobj restores the points and always redraws.
void Reset_Primobj(const char* frame, const char* object) { return AR_CALL(Reset_Primobj, frame, object); }
