// Primitive Objects: one geometric shape (line, rectangle, polygon with
// holes, arc, circle or the start of a text) whose points change at run
// time. Generated drawing routines read the points; plugs and action
// routines change them through setters that take coordinates in the
// parent's space. A moved shape that is scaled or rotated is re-centred on
// its centre so that later scaling and rotation act about it while the shape
// stays where it is.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct class_record;
struct primobj_desc;

enum primobj_kind : int32_t {
  KX_PRIM_LINE = 0,
  KX_PRIM_RECTANGLE = 1,
  KX_PRIM_POLYGON = 2,
  KX_PRIM_ARC = 4,
  KX_PRIM_CIRCLE = 5,
  KX_PRIM_TEXT = 6,
};

// Polygon classification.
enum : int32_t {
  KX_PRIM_UNCLASSIFIED = 0,
  KX_PRIM_FILL_TRIANGLES = 1,
  KX_PRIM_FILL_DIRECT = 2,
  KX_PRIM_OUTLINE = 3,
};

extern const class_record KX_primobj_class;

const primobj_desc* KX_primobj_description(const gobject* object);

bool KX_primobj_check_kind(gobject* object, int32_t kind);
// false (and the point unchanged) when a scale is 0 or a value not finite.
bool KX_primobj_untransform_point(float* x, float* y, const node_transform* transform);
void KX_primobj_transform_point(float* x, float* y, const node_transform* transform);

// Setters: true when a stored value changed. Neither marks the object
// dirty nor re-derives the geometry.
bool KX_primobj_set_point1(gobject* object, float x, float y);
bool KX_primobj_set_point2(gobject* object, float x, float y);
bool KX_primobj_set_points(gobject* object, float x1, float y1, float x2, float y2);
bool KX_primobj_set_center(gobject* object, float x, float y);
bool KX_primobj_set_radius(gobject* object, float r);
bool KX_primobj_set_start_angle(gobject* object, float a);
bool KX_primobj_set_end_angle(gobject* object, float a);
bool KX_primobj_set_sweep_angle(gobject* object, float s);
bool KX_primobj_set_arc_rel(gobject* object, float x, float y, float r, float start, float sweep);
bool KX_primobj_set_arc_abs(gobject* object, float x, float y, float r, float start, float end);
bool KX_primobj_set_text_start(gobject* object, float x, float y);
bool KX_primobj_set_vertex(gobject* object, int32_t k, float x, float y);
bool KX_primobj_set_vertex_rel(gobject* object, int32_t k, float dx, float dy);
bool KX_primobj_set_vertices(gobject* object, int32_t start, int32_t count, const float* pairs);
bool KX_primobj_set_vertices_rel(gobject* object, int32_t start, int32_t count, const float* pairs);

// A Rectangle's size from its first corner, and its corner and size, in the
// parent's space (divided by the object's scales).
bool KX_primobj_set_size(gobject* object, float width, float height);
bool KX_primobj_set_extent(gobject* object, float x, float y, float width, float height);
// A Line's second point at length and a whole-degree angle from its first,
// or both points.
bool KX_primobj_set_polar_extent(gobject* object, float length, int32_t degrees);
bool KX_primobj_set_polar(gobject* object, float x, float y, float length, int32_t degrees);
// A polygon's vertices; 0 for any other object.
int32_t KX_primobj_vertex_count(const gobject* object);
// After a change: the geometry derived again and the object redrawn.
void KX_primobj_changed(gobject* object);

// Back to the generated points and transform; drops the cached polygon.
void KX_primobj_reset(gobject* object);

void KX_primobj_receive_plugs(gobject* object);
// For generated drawing routines: fills the polygon of n points.
void KX_primobj_fill_polygon(int32_t n, gobject* object);
