// The records of a Primitive Object, for the class's own files, its tests and
// the frames that lay objects out; action routines reach it through
// primitive.h.
#pragma once

#include <cstdint>

#include "display/classes/primitive.h"
#include "display/model/object_desc.h"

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

// storage holds the values the kind needs (2n + 2 for a polygon).
void KX_primobj_create(primobj_object* object, const primobj_desc* desc, float* storage);
void KX_primobj_init(primobj_object* object, const primobj_desc* desc);
// The number of floats an object of the description keeps.
int32_t KX_primobj_value_count(const primobj_desc* desc);
void KX_primobj_geometry_changed(primobj_object* object);
void KX_primobj_recenter(primobj_object* object);
