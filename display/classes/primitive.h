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
#include "display/model/object_desc.h"

struct class_record;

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

// Points by kind: Line and Rectangle x1, y1, x2, y2; Polygon n (x, y)
// pairs and one more pair; Arc centre x, y, radius, start and end angle
// (degrees); Circle centre x, y, radius; Text start x, y.
struct primobj_desc {
  object_desc head;
  int32_t kind;
  const float* points;
  int32_t vertex_count;  // polygons
  int32_t contour_count;  // polygons: contour 0 the outline, the others holes
  const int32_t* contour_counts;
};

struct primobj_object : gobject {
  uint8_t geometry_changed;
  uint8_t scaled_or_rotated;
  node_transform own_transform;  // the node's transform points here
  float* points;  // storage given at creation, the size the kind needs
  int32_t* triangles;  // cached triangulation, index triples
  int32_t triangle_count;
  int32_t classification;
  float polygon_count;  // the last plug-4 command
  float polygon_operation;
};

extern const class_record KX_primobj_class;

// storage holds the values the kind needs (2n + 2 for a polygon).
void KX_primobj_create(primobj_object* object, const primobj_desc* desc, float* storage);
void KX_primobj_init(primobj_object* object, const primobj_desc* desc);
// The number of floats an object of the description keeps.
int32_t KX_primobj_value_count(const primobj_desc* desc);
const primobj_desc* KX_primobj_description(const gobject* object);

bool KX_primobj_check_kind(gobject* object, int32_t kind);
// false (and the point unchanged) when a scale is 0 or a value not finite.
bool KX_primobj_untransform_point(float* x, float* y, const node_transform* transform);
void KX_primobj_transform_point(float* x, float* y, const node_transform* transform);
void KX_primobj_geometry_changed(primobj_object* object);
void KX_primobj_recenter(primobj_object* object);

// Setters: true when a stored value changed. Neither marks the object
// dirty nor re-derives the geometry.
bool KX_primobj_set_point1(primobj_object* object, float x, float y);
bool KX_primobj_set_point2(primobj_object* object, float x, float y);
bool KX_primobj_set_points(primobj_object* object, float x1, float y1, float x2, float y2);
bool KX_primobj_set_center(primobj_object* object, float x, float y);
bool KX_primobj_set_radius(primobj_object* object, float r);
bool KX_primobj_set_start_angle(primobj_object* object, float a);
bool KX_primobj_set_end_angle(primobj_object* object, float a);
bool KX_primobj_set_sweep_angle(primobj_object* object, float s);
bool KX_primobj_set_arc_rel(primobj_object* object, float x, float y, float r, float start, float sweep);
bool KX_primobj_set_arc_abs(primobj_object* object, float x, float y, float r, float start, float end);
bool KX_primobj_set_text_start(primobj_object* object, float x, float y);
bool KX_primobj_set_vertex(primobj_object* object, int32_t k, float x, float y);
bool KX_primobj_set_vertex_rel(primobj_object* object, int32_t k, float dx, float dy);
bool KX_primobj_set_vertices(primobj_object* object, int32_t start, int32_t count, const float* pairs);
bool KX_primobj_set_vertices_rel(primobj_object* object, int32_t start, int32_t count, const float* pairs);

// Back to the generated points and transform; drops the cached polygon.
void KX_primobj_reset(primobj_object* object);

void KX_primobj_receive_plugs(gobject* object);
// For generated drawing routines: fills the polygon of n points.
void KX_primobj_fill_polygon(int32_t n, gobject* object);
