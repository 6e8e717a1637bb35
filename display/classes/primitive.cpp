/*
 * Primitive graphic objects (lines, rectangles, polygons, arcs, circles and text) keep their
 * geometry as a caller-owned float array whose length depends on the kind. Setters map a given
 * point back through the object's transform into its own coordinates, store only finite values
 * inside that array, and report whether anything changed. Receive plugs drive those setters; any
 * change ends in one geometry update, which recenters the points about their centre and moves that
 * offset into the object's own transform. When the queued transforms scale or rotate, the override
 * matrix is corrected as well. Concave polygons are triangulated lazily on their first fill after
 * a vertex change, and the resulting lists are freed when their frame unloads.
 */
#include "display/classes/primitive_private.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "display/classes/instrument.h"
#include "display/model/frame_instance.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/geometry.h"
#include "display/model/node_tree.h"
#include "display/model/attr_override.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "support/polygon_util/polygon_util.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// What plug 5 reads of a whole-polygon command at most.
constexpr int32_t kMaxPlugValues = 200;

// Pairs a kind code with the name used in a wrong-kind error.
struct kind_name {
  int32_t kind;
  const char* name;
};
// A kind missing from this table gets no error message in KX_primobj_check_kind, only the false
// result.
constexpr kind_name kind_names[] = {
    {KX_PRIM_LINE, "Line"}, {KX_PRIM_RECTANGLE, "Rectangle"}, {KX_PRIM_POLYGON, "Polygon"},
    {KX_PRIM_ARC, "Arc"},   {KX_PRIM_CIRCLE, "Circle"},       {KX_PRIM_TEXT, "Text"},
};

// The objects holding a triangle list, so that a frame's unloading releases
// the lists of its objects (whose memory goes with the frame).
std::vector<primobj_object*> holders;
// Set on the first init, so the unload listener is added once per run however many objects are
// built.
bool hooks_installed = false;

const primobj_desc* desc_of(const primobj_object* o) { return static_cast<const primobj_desc*>(o->class_descriptor); }

// Only a polygon with a positive vertex count has vertices; every other case reads 0, which makes
// each vertex setter refuse.
int32_t vertex_count(const primobj_object* o) {
  const primobj_desc* d = desc_of(o);
  return d && d->kind == KX_PRIM_POLYGON && d->vertex_count > 0 ? d->vertex_count : 0;
}

int32_t value_count(const primobj_object* o) { return KX_primobj_value_count(desc_of(o)); }

bool finite(float v) { return std::isfinite(v); }

// Frees with the size the list was allocated with (three indices per triangle) and removes the
// object from holders; it always leaves null and 0, so a second call does nothing.
void drop_triangles(primobj_object* o) {
  if (o->triangles) {
    mem_free(o->triangles, sizeof(int32_t) * 3 * size_t(o->triangle_count));
    holders.erase(std::remove(holders.begin(), holders.end(), o), holders.end());
  }
  o->triangles = nullptr;
  o->triangle_count = 0;
}

// The objects are collected first because drop_triangles erases from holders, which would
// invalidate iteration over it.
void forget_frame(frame_instance* frame) {
  std::vector<primobj_object*> going;
  for (primobj_object* o : holders) {
    if (o->frame == frame) going.push_back(o);
  }
  for (primobj_object* o : going) drop_triangles(o);
}

// Stores values first .. first + count - 1 when any differs; refused past
// the storage the kind was given.
bool store(primobj_object* o, int32_t first, std::initializer_list<float> values) {
  // The call is all or nothing: a range past the kind's values, missing storage or any non-finite
  // value stores nothing. For example, index 4 on a circle (3 values) is refused.
  if (first < 0 || first + int32_t(values.size()) > value_count(o) || !o->points) return false;
  for (float v : values) {
    if (!finite(v)) return false;
  }
  // Values equal to what is stored do not count, so an unchanged setter returns false and its
  // caller skips the redraw.
  bool changed = false;
  int32_t i = first;
  for (float v : values) {
    if (o->points[i] != v) {
      o->points[i] = v;
      changed = true;
    }
    ++i;
  }
  return changed;
}

// The given point is in the parent's coordinates and is untransformed before it is stored; a zero
// scale or a non-finite result refuses it.
bool store_point(primobj_object* o, int32_t first, float x, float y) {
  if (!KX_primobj_untransform_point(&x, &y, o->transform)) return false;
  return store(o, first, {x, y});
}

// A changed vertex marks the polygon unclassified, so the next fill classifies it again and
// rebuilds its triangles.
bool store_vertex(primobj_object* o, int32_t index, float x, float y) {
  const bool changed = store(o, 2 * index, {x, y});
  if (changed) o->classification = KX_PRIM_UNCLASSIFIED;
  return changed;
}

// The contours of the description when they add up to n, else one contour
// of n points.
struct contours {
  int32_t count;
  const int32_t* counts;
  int32_t single;
};
// The description's contour counts are summed in 64 bits and used only when they add up to n. For
// example, counts {4, 3} with n = 7 give two contours, while with n = 6 they give one contour of
// 6.
contours contours_of(const primobj_object* o, int32_t n) {
  const primobj_desc* d = desc_of(o);
  contours c{1, nullptr, n};
  c.counts = &c.single;
  if (d && d->contour_count >= 1 && d->contour_counts) {
    int64_t sum = 0;
    for (int32_t k = 0; k < d->contour_count; ++k) sum += d->contour_counts[k];
    if (sum == n) {
      c.count = d->contour_count;
      c.counts = d->contour_counts;
    }
  }
  return c;
}

// Any old triangle list is dropped first. A convex polygon is filled directly; a concave one is
// outlined unless it is valid and triangulates.
void classify(primobj_object* o, int32_t n, const contours& c) {
  const auto* pts = reinterpret_cast<const poly_float_point*>(o->points);
  drop_triangles(o);
  if (!poly_is_concave(n, pts)) {
    o->classification = KX_PRIM_FILL_DIRECT;
    return;
  }
  o->classification = KX_PRIM_OUTLINE;
  if (!poly_is_valid(pts, c.count, c.counts)) return;
  // For example, one contour of 5 points needs 5 + 2 - 4 = 3 triangles, and contours of 4 and 3
  // need 7 + 4 - 4 = 7.
  const int32_t triangles = n + 2 * c.count - 4;
  if (triangles < 1) return;
  std::vector<poly_point> scratch(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) scratch[size_t(i)] = {pts[i].x, pts[i].y};
  auto* list = static_cast<int32_t*>(mem_get(sizeof(int32_t) * 3 * size_t(triangles)));
  if (!list) return;
  // The list is zeroed before triangulation, so any slot left unwritten holds index 0 rather than
  // garbage.
  memset(list, 0, sizeof(int32_t) * 3 * size_t(triangles));
  // A half-written list is never filled from: the polygon is outlined.
  if (!poly_triangulate(c.count, c.counts, scratch.data(), list)) {
    mem_free(list, sizeof(int32_t) * 3 * size_t(triangles));
    return;
  }
  o->triangles = list;
  o->triangle_count = triangles;
  // Registered so that the frame's unloading frees the list through forget_frame.
  holders.push_back(o);
  o->classification = KX_PRIM_FILL_TRIANGLES;
}

// Yields null for null or for any object of another class, so the class hooks ignore foreign
// objects.
primobj_object* as_primitive(gobject* object) {
  return object && object->cls == &KX_primobj_class ? static_cast<primobj_object*>(object) : nullptr;
}

// The first code of a batch clears the flag; any scale or rotation in the batch sets it, while a
// translation alone leaves it clear.
void primobj_transform_queued(gobject* object, uint32_t code, bool first) {
  primobj_object* o = as_primitive(object);
  if (!o) return;
  if (first) o->scaled_or_rotated = 0;
  if (code == KX_QUEUE_SCALE_X || code == KX_QUEUE_SCALE_Y || code == KX_QUEUE_ROTATE) o->scaled_or_rotated = 1;
}

// Recenters only when the batch scaled or rotated and the points changed since the last recenter.
void primobj_apply_transforms(gobject* object) {
  primobj_object* o = as_primitive(object);
  if (o && o->scaled_or_rotated && o->geometry_changed) KX_primobj_recenter(o);
}

}  // namespace

// The values per kind: two points for a line or rectangle; centre, radius, start and end angle for
// an arc; centre and radius for a circle; a start point for text. A polygon takes its vertex pairs
// plus two more, so 5 vertices give 12.
int32_t KX_primobj_value_count(const primobj_desc* d) {
  if (!d) return 0;
  switch (d->kind) {
    case KX_PRIM_LINE:
    case KX_PRIM_RECTANGLE:
      return 4;
    case KX_PRIM_POLYGON:
      return d->vertex_count > 0 ? 2 * d->vertex_count + 2 : 0;
    case KX_PRIM_ARC:
      return 5;
    case KX_PRIM_CIRCLE:
      return 3;
    case KX_PRIM_TEXT:
      return 2;
    default:
      return 0;
  }
}

const primobj_desc* KX_primobj_description(const gobject* object) {
  return object && object->cls == &KX_primobj_class ? desc_of(static_cast<const primobj_object*>(object)) : nullptr;
}

// own_transform starts as a copy of the description's transform, or the identity, and the object's
// transform points at this copy.
void KX_primobj_init(primobj_object* o, const primobj_desc* desc) {
  KX_start_object(o, &KX_primobj_class, desc);
  if (!hooks_installed) {
    hooks_installed = true;
    KX_add_frame_unload_listener(forget_frame);
  }
  o->class_descriptor = desc;
  o->geometry_changed = 1;
  o->scaled_or_rotated = 0;
  o->triangles = nullptr;
  o->triangle_count = 0;
  o->classification = KX_PRIM_UNCLASSIFIED;
  o->own_transform = desc && desc->head.transform ? *desc->head.transform : KX_identity_transform;
  o->transform = &o->own_transform;
}

// storage belongs to the caller and must hold KX_primobj_value_count floats; the description's
// points are copied in. A polygon's count starts at -1, which plug 5's range check rejects.
void KX_primobj_create(primobj_object* o, const primobj_desc* desc, float* storage) {
  KX_primobj_init(o, desc);
  o->points = storage;
  o->polygon_count = 0;
  o->polygon_operation = 0;
  const int32_t n = KX_primobj_value_count(desc);
  if (storage && desc && desc->points && n > 0) memcpy(storage, desc->points, sizeof(float) * size_t(n));
  if (desc && desc->kind == KX_PRIM_POLYGON) {
    o->polygon_count = -1.0f;
    o->polygon_operation = 0.0f;
  }
}

// On a mismatch the article follows the name's first letter, for example "is not an Arc" but "is
// not a Line".
bool KX_primobj_check_kind(gobject* object, int32_t kind) {
  const primobj_desc* d = KX_primobj_description(object);
  if (d && d->kind == kind) return true;
  for (const kind_name& k : kind_names) {
    if (k.kind != kind) continue;
    const char first = k.name[0];
    const bool vowel = first == 'A' || first == 'E' || first == 'I' || first == 'O' || first == 'U';
    KX_MSG_ERROR(40, 1, "Run error : Object [%s] is not %s %s\n", object && object->name ? object->name : "",
                 vowel ? "an" : "a", k.name);
  }
  return false;
}

// This inverts KX_primobj_transform_point step by step: subtract the translation, rotate by minus
// the rotation, then divide by the scales. For example, x = 10 with scale 2 takes (14, 0) to (2,
// 0). On failure x and y are left untouched.
bool KX_primobj_untransform_point(float* x, float* y, const node_transform* t) {
  if (!finite(*x) || !finite(*y)) return false;
  if (!t) return true;
  if (t->scale_x == 0.0f || t->scale_y == 0.0f) return false;
  float px = *x, py = *y;
  if (t->x != 0.0f) px -= t->x;
  if (t->y != 0.0f) py -= t->y;
  if (t->rotation != 0) {
    float s, c;
    KX_sin_cos(-int32_t(t->rotation), &s, &c);
    const float rx = c * px - s * py, ry = s * px + c * py;
    px = rx;
    py = ry;
  }
  if (t->scale_x != 1.0f) px /= t->scale_x;
  if (t->scale_y != 1.0f) py /= t->scale_y;
  if (!finite(px) || !finite(py)) return false;
  *x = px;
  *y = py;
  return true;
}

// The order is scale, then rotate, then translate; a null transform leaves the point unchanged.
void KX_primobj_transform_point(float* x, float* y, const node_transform* t) {
  if (!t) return;
  float px = *x, py = *y;
  if (t->scale_x != 1.0f) px *= t->scale_x;
  if (t->scale_y != 1.0f) py *= t->scale_y;
  if (t->rotation != 0) {
    float s, c;
    KX_sin_cos(t->rotation, &s, &c);
    const float rx = c * px - s * py, ry = s * px + c * py;
    px = rx;
    py = ry;
  }
  if (t->x != 0.0f) px += t->x;
  if (t->y != 0.0f) py += t->y;
  *x = px;
  *y = py;
}

// The points are shifted so their centre lies at the origin (text keeps its description's start
// instead), and the centre, mapped through the old transform, becomes the new translation. For
// example, a line (2,0)-(6,0) under the identity becomes (-2,0)-(2,0) with translation (4,0). The
// old translation is replaced, not added to, because the mapped centre already includes it.
void KX_primobj_recenter(primobj_object* o) {
  const primobj_desc* d = desc_of(o);
  if (!d || !o->points) return;
  float* p = o->points;
  float cx = 0, cy = 0;
  switch (d->kind) {
    case KX_PRIM_LINE:
    case KX_PRIM_RECTANGLE:
      cx = (p[0] + p[2]) / 2;
      cy = (p[1] + p[3]) / 2;
      p[0] -= cx;
      p[2] -= cx;
      p[1] -= cy;
      p[3] -= cy;
      break;
    case KX_PRIM_POLYGON: {
      const int32_t n = vertex_count(o);
      if (n < 1) return;
      double sx = 0, sy = 0;
      for (int32_t i = 0; i < n; ++i) {
        sx += p[2 * i];
        sy += p[2 * i + 1];
      }
      cx = float(sx / n);
      cy = float(sy / n);
      for (int32_t i = 0; i < n; ++i) {
        p[2 * i] -= cx;
        p[2 * i + 1] -= cy;
      }
      // Moving every vertex by one offset changes no classification.
      break;
    }
    case KX_PRIM_ARC:
    case KX_PRIM_CIRCLE:
      cx = p[0];
      cy = p[1];
      p[0] = p[1] = 0;
      break;
    case KX_PRIM_TEXT:
      if (!d->points) return;
      cx = p[0] - d->points[0];
      cy = p[1] - d->points[1];
      p[0] = d->points[0];
      p[1] = d->points[1];
      break;
    default:
      return;
  }
  KX_primobj_transform_point(&cx, &cy, &o->own_transform);
  o->own_transform.x = cx;
  o->own_transform.y = cy;
  o->own_transform.flags |= KX_TRANSFORM_TRANSLATE;
  o->geometry_changed = 0;
}

// Without a scale or rotation only the flag is set, and the recenter waits for apply_transforms.
// Otherwise the centre is measured here, before the recenter moves the points, so the override
// matrix can be corrected.
void KX_primobj_geometry_changed(primobj_object* o) {
  o->geometry_changed = 1;
  if (!o->scaled_or_rotated) return;
  // The points are about to move by -c in the object's own coordinates; the
  // matrix that replaces the transform must take them to where they were,
  // M' = M x T(c), whatever rotation or scale the matrix holds.
  const primobj_desc* d = desc_of(o);
  const float* p = o->points;
  float cx = 0, cy = 0;
  if (d && p) {
    switch (d->kind) {
      case KX_PRIM_LINE:
      case KX_PRIM_RECTANGLE:
        cx = (p[0] + p[2]) / 2;
        cy = (p[1] + p[3]) / 2;
        break;
      case KX_PRIM_POLYGON: {
        const int32_t n = vertex_count(o);
        double sx = 0, sy = 0;
        for (int32_t i = 0; i < n; ++i) {
          sx += p[2 * i];
          sy += p[2 * i + 1];
        }
        if (n > 0) {
          cx = float(sx / n);
          cy = float(sy / n);
        }
        break;
      }
      case KX_PRIM_ARC:
      case KX_PRIM_CIRCLE:
        cx = p[0];
        cy = p[1];
        break;
      case KX_PRIM_TEXT:
        if (d->points) {
          cx = p[0] - d->points[0];
          cy = p[1] - d->points[1];
        }
        break;
      default:
        break;
    }
  }
  KX_primobj_recenter(o);
  Attr_Override* over = o->overrides;
  if (!over || !over->matrix) return;
  // Push and pop keep the current matrix as it was; only the override's copy is changed.
  KX_prim_push_matrix();
  KX_prim_load_identity();
  KX_prim_mult_matrix(over->matrix);
  KX_prim_translate(cx, cy);
  KX_prim_get_matrix(over->matrix);
  KX_prim_pop_matrix();
}

// Point 1 occupies values 0-1 and point 2 values 2-3.
bool KX_primobj_set_point1(gobject* object, float x, float y) {
  auto* o = static_cast<primobj_object*>(object);
  return store_point(o, 0, x, y);
}
bool KX_primobj_set_point2(gobject* object, float x, float y) {
  auto* o = static_cast<primobj_object*>(object);
  return store_point(o, 2, x, y);
}
// Both points are always attempted; the results are combined afterwards, so no short-circuit skips
// the second point.
bool KX_primobj_set_points(gobject* object, float x1, float y1, float x2, float y2) {
  auto* o = static_cast<primobj_object*>(object);
  const bool a = KX_primobj_set_point1(o, x1, y1);
  const bool b = KX_primobj_set_point2(o, x2, y2);
  return a || b;
}
bool KX_primobj_set_center(gobject* object, float x, float y) {
  auto* o = static_cast<primobj_object*>(object);
  return store_point(o, 0, x, y);
}

// The radius is divided by the larger scale, keeping its sign. For example, scale_x 2 and scale_y
// -3 store a radius of 6 as -2.
bool KX_primobj_set_radius(gobject* object, float r) {
  auto* o = static_cast<primobj_object*>(object);
  const node_transform* t = o->transform;
  if (t) {
    // The scale of larger magnitude, with its sign.
    const float s = std::fabs(t->scale_x) > std::fabs(t->scale_y) ? t->scale_x : t->scale_y;
    if (s == 0.0f) return false;
    r /= s;
  }
  return store(o, 2, {r});
}

namespace {
// The rotation is kept in tenths of a degree, so a rotation of 900 adds 90 to the angle.
float rotated_angle(const primobj_object* o, float a) {
  const node_transform* t = o->transform;
  if (t && t->rotation != 0) a += float(t->rotation) / 10.0f;
  return a;
}
}  // namespace

bool KX_primobj_set_start_angle(gobject* object, float a) {
  auto* o = static_cast<primobj_object*>(object);
  return store(o, 3, {rotated_angle(o, a)});
}
bool KX_primobj_set_end_angle(gobject* object, float a) {
  auto* o = static_cast<primobj_object*>(object);
  return store(o, 4, {rotated_angle(o, a)});
}
// The end is the stored start plus the sweep, so the start must be stored first, as set_arc does.
bool KX_primobj_set_sweep_angle(gobject* object, float s) {
  auto* o = static_cast<primobj_object*>(object);
  if (value_count(o) < 5 || !o->points) return false;
  return store(o, 4, {o->points[3] + s});
}

namespace {
// Each part is stored whatever the others did; the result says whether any changed.
bool set_arc(gobject* object, float x, float y, float r, float start, bool (*set_last)(gobject*, float), float last) {
  bool changed = KX_primobj_set_center(object, x, y);
  changed = KX_primobj_set_radius(object, r) || changed;
  changed = KX_primobj_set_start_angle(object, start) || changed;
  changed = set_last(object, last) || changed;
  return changed;
}
}  // namespace

bool KX_primobj_set_arc_rel(gobject* object, float x, float y, float r, float start, float sweep) {
  return set_arc(object, x, y, r, start, KX_primobj_set_sweep_angle, sweep);
}

bool KX_primobj_set_arc_abs(gobject* object, float x, float y, float r, float start, float end) {
  return set_arc(object, x, y, r, start, KX_primobj_set_end_angle, end);
}

bool KX_primobj_set_text_start(gobject* object, float x, float y) {
  auto* o = static_cast<primobj_object*>(object);
  return store_point(o, 0, x, y);
}

// k counts from 1; k = 0 or k beyond the vertex count is refused.
bool KX_primobj_set_vertex(gobject* object, int32_t k, float x, float y) {
  auto* o = static_cast<primobj_object*>(object);
  const int32_t n = vertex_count(o);
  if (k < 1 || k > n) return false;
  if (!KX_primobj_untransform_point(&x, &y, o->transform)) return false;
  return store_vertex(o, k - 1, x, y);
}

// The offset is taken from the previous vertex, with vertex 1 measured from the last one. It is
// added in the object's own coordinates without passing through the transform.
bool KX_primobj_set_vertex_rel(gobject* object, int32_t k, float dx, float dy) {
  auto* o = static_cast<primobj_object*>(object);
  const int32_t n = vertex_count(o);
  if (k < 1 || k > n || !o->points) return false;
  const int32_t prev = k == 1 ? n - 1 : k - 2;
  return store_vertex(o, k - 1, o->points[2 * prev] + dx, o->points[2 * prev + 1] + dy);
}

// The run is clipped at the last vertex: start 2 and count 10 on 5 vertices set vertices 2 to 4. A
// pair that fails to untransform is skipped while the others are still stored.
bool KX_primobj_set_vertices(gobject* object, int32_t start, int32_t count, const float* pairs) {
  auto* o = static_cast<primobj_object*>(object);
  const int32_t n = vertex_count(o);
  if (count < 1 || start < 0 || start >= n || !pairs) return false;
  const int32_t end = count > n - start ? n : start + count;
  bool changed = false;
  for (int32_t i = start; i < end; ++i) {
    float x = pairs[2 * (i - start)], y = pairs[2 * (i - start) + 1];
    if (KX_primobj_untransform_point(&x, &y, o->transform)) changed = store_vertex(o, i, x, y) || changed;
  }
  return changed;
}

// Vertex 0 is taken as absolute. Each later vertex is an offset from the one before it, which this
// loop may just have stored, so the offsets accumulate along the run.
bool KX_primobj_set_vertices_rel(gobject* object, int32_t start, int32_t count, const float* pairs) {
  auto* o = static_cast<primobj_object*>(object);
  const int32_t n = vertex_count(o);
  if (count < 1 || start < 0 || start >= n || !pairs || !o->points) return false;
  const int32_t end = count > n - start ? n : start + count;
  bool changed = false;
  for (int32_t i = start; i < end; ++i) {
    const float px = pairs[2 * (i - start)], py = pairs[2 * (i - start) + 1];
    if (i == 0) {
      float x = px, y = py;
      if (KX_primobj_untransform_point(&x, &y, o->transform)) changed = store_vertex(o, 0, x, y) || changed;
    } else {
      changed = store_vertex(o, i, o->points[2 * (i - 1)] + px, o->points[2 * (i - 1) + 1] + py) || changed;
    }
  }
  return changed;
}

// Restores the description's values and the transform's position, scales and rotation; the
// transform's flags keep their current value.
void KX_primobj_reset(gobject* object) {
  auto* o = static_cast<primobj_object*>(object);
  const primobj_desc* d = desc_of(o);
  const int32_t n = value_count(o);
  if (d && d->points && o->points && n > 0) memcpy(o->points, d->points, sizeof(float) * size_t(n));
  if (d && d->kind == KX_PRIM_POLYGON) {
    drop_triangles(o);
    o->classification = KX_PRIM_UNCLASSIFIED;
  }
  const node_transform* generated = d ? d->head.transform : nullptr;
  if (generated) {
    o->own_transform.x = generated->x;
    o->own_transform.y = generated->y;
    o->own_transform.scale_x = generated->scale_x;
    o->own_transform.scale_y = generated->scale_y;
    o->own_transform.rotation = generated->rotation;
  } else {
    o->own_transform.x = o->own_transform.y = 0;
    o->own_transform.scale_x = o->own_transform.scale_y = 1.0f;
    o->own_transform.rotation = 0;
  }
}

// Each plug reads only what was sent since the last receive. Plug 5 acts only when plug 4 came
// earlier in this same entry list, and all changes end in one geometry update and one redraw.
void KX_primobj_receive_plugs(gobject* object) {
  primobj_object* o = as_primitive(object);
  if (!o || !o->plugs) return;
  const int32_t since = o->plugs->last_receive_iteration;
  bool changed = false;
  bool polygon_armed = false;
  float v[kMaxPlugValues] = {};
  for (Plug_Entry* e = o->plugs->receive_entries; e; e = e->next) {
    auto read = [&](int32_t count) { return KX_plug_get_floats(e, since, v, count) == KX_PLUG_READ; };
    switch (e->plug) {
      case 0:
      case 2:
        if (read(2)) changed = KX_primobj_set_point1(o, v[0], v[1]) || changed;
        break;
      case 1:
      case 3:
        if (read(2)) changed = KX_primobj_set_point2(o, v[0], v[1]) || changed;
        break;
      case 4:
        if (read(2)) {
          o->polygon_operation = v[0];
          o->polygon_count = v[1];
          polygon_armed = true;
        }
        break;
      case 5: {
        if (!polygon_armed) break;
        const float op = o->polygon_operation, count = o->polygon_count;
        // The count is a vertex number or a pair count: one that is not a
        // number, negative or beyond any polygon reads nothing.
        if (!(count >= 0.0f && count < 2147483520.0f) || !(op >= -2147483520.0f && op < 2147483520.0f)) break;
        const int32_t operation = int32_t(op), c = int32_t(count);
        if (operation == 1 || operation == 2) {
          if (!read(2)) break;
          changed = (operation == 1 ? KX_primobj_set_vertex(o, c, v[0], v[1])
                                    : KX_primobj_set_vertex_rel(o, c, v[0], v[1])) ||
                    changed;
        } else if (operation == 3 || operation == 4) {
          // The 200-value buffer caps a run at 100 pairs, always starting at vertex 0; for
          // example, a count of 150 reads 100 pairs.
          const int32_t pairs = std::min(c, kMaxPlugValues / 2);
          if (pairs < 1 || !read(2 * pairs)) break;
          changed = (operation == 3 ? KX_primobj_set_vertices(o, 0, pairs, v) : KX_primobj_set_vertices_rel(o, 0, pairs, v)) ||
                    changed;
        }
        break;
      }
      case 6:
      case 10:
        if (read(2)) changed = KX_primobj_set_center(o, v[0], v[1]) || changed;
        break;
      case 7:
      case 11:
        if (read(1)) changed = KX_primobj_set_radius(o, v[0]) || changed;
        break;
      case 8:
        if (read(1)) changed = KX_primobj_set_start_angle(o, v[0]) || changed;
        break;
      case 9:
        if (read(1)) changed = KX_primobj_set_end_angle(o, v[0]) || changed;
        break;
      case 12:
        if (read(2)) changed = KX_primobj_set_text_start(o, v[0], v[1]) || changed;
        break;
      default:
        break;
    }
  }
  if (!changed) return;
  KX_primobj_geometry_changed(o);
  KX_set_gnode_dirty(o, KX_REDRAW_ERASE);
}

// The count is clipped to the polygon's vertices, and the classification is reused until a vertex
// changes.
void KX_primobj_fill_polygon(int32_t n, gobject* object) {
  primobj_object* o = as_primitive(object);
  if (!o || !o->points || n < 3) return;
  // The generated count never exceeds the storage the description gave.
  n = std::min(n, vertex_count(o));
  if (n < 3) return;
  const contours c = contours_of(o, n);
  if (o->classification == KX_PRIM_UNCLASSIFIED) classify(o, n, c);
  switch (o->classification) {
    case KX_PRIM_FILL_TRIANGLES:
      if (o->triangles) {
        KX_prim_fill_triangulated(c.count, c.counts, o->points, o->triangles);
        break;
      }
      // A triangle classification without a list is drawn as outlines instead.
      [[fallthrough]];
    case KX_PRIM_OUTLINE: {
      int32_t start = 0;
      for (int32_t k = 0; k < c.count; ++k) {
        KX_prim_draw_polygon(c.counts[k], o->points + 2 * start);
        start += c.counts[k];
      }
      break;
    }
    default:
      KX_prim_fill_polygon(n, o->points);
      break;
  }
}

namespace {
// All 13 plugs share direction 1.
const int32_t primobj_plug_directions[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
}  // namespace

namespace {

// Divides by the transform's scales where they are not 1; false for a scale
// of 0.
bool unscale(const primobj_object* o, float* width, float* height) {
  const node_transform* t = o->transform;
  if (!t) return true;
  if (t->scale_x == 0.0f || t->scale_y == 0.0f) return false;
  if (t->scale_x != 1.0f) *width /= t->scale_x;
  if (t->scale_y != 1.0f) *height /= t->scale_y;
  return true;
}

// Refuses non-finite corners and corners equal to those stored, so an unchanged call returns
// false.
bool set_corners(primobj_object* o, float x1, float y1, float x2, float y2) {
  for (float v : {x1, y1, x2, y2}) {
    if (!std::isfinite(v)) return false;
  }
  float* p = o->points;
  if (p[0] == x1 && p[1] == y1 && p[2] == x2 && p[3] == y2) return false;
  p[0] = x1;
  p[1] = y1;
  p[2] = x2;
  p[3] = y2;
  return true;
}

// The end of a line of length from a point at a whole-degree angle.
void polar(float x, float y, float length, int32_t degrees, float* ex, float* ey) {
  float s = 0, c = 0;
  KX_sin_cos(degrees * 10, &s, &c);
  *ex = x + length * c;
  *ey = y + length * s;
}

}  // namespace

// Keeps corner 1 and places corner 2 at corner 1 plus the unscaled size.
bool KX_primobj_set_size(gobject* object, float width, float height) {
  auto* o = static_cast<primobj_object*>(object);
  if (!unscale(o, &width, &height)) return false;
  const float* p = o->points;
  return set_corners(o, p[0], p[1], p[0] + width, p[1] + height);
}

bool KX_primobj_set_extent(gobject* object, float x, float y, float width, float height) {
  auto* o = static_cast<primobj_object*>(object);
  if (!KX_primobj_untransform_point(&x, &y, o->transform) || !unscale(o, &width, &height)) return false;
  return set_corners(o, x, y, x + width, y + height);
}

bool KX_primobj_set_polar_extent(gobject* object, float length, int32_t degrees) {
  auto* o = static_cast<primobj_object*>(object);
  // From the stored first point, which is in the object's own coordinates;
  // handed over like any given point.
  float ex, ey;
  polar(o->points[0], o->points[1], length, degrees, &ex, &ey);
  return KX_primobj_set_point2(o, ex, ey);
}

// Both ends go through KX_primobj_set_points, so each is untransformed as a given point.
bool KX_primobj_set_polar(gobject* object, float x, float y, float length, int32_t degrees) {
  float ex, ey;
  polar(x, y, length, degrees, &ex, &ey);
  return KX_primobj_set_points(object, x, y, ex, ey);
}

int32_t KX_primobj_vertex_count(const gobject* object) {
  const primobj_desc* d = object ? KX_primobj_description(object) : nullptr;
  return d && d->kind == KX_PRIM_POLYGON && d->vertex_count > 0 ? d->vertex_count : 0;
}

void KX_primobj_changed(gobject* object) {
  KX_primobj_geometry_changed(static_cast<primobj_object*>(object));
  KX_set_gnode_dirty(object, KX_REDRAW_ERASE);
}

// Ties the primitive setters and hooks to the class: plugs arrive through
// KX_primobj_receive_plugs, while queued transforms pass through transform_queued and then
// apply_transforms.
const class_record KX_primobj_class = {
    .class_code = KX_CLASS_PRIMITIVE,
    .class_name = "Primitive Object",
    .own_viewport = 0,
    .plug_count = 13,
    .plug_directions = primobj_plug_directions,
    .receive_plugs = KX_primobj_receive_plugs,
    .input_code = 29,  // P_PRIMOBJ
    .message_name = "Primitive Object",
    .transform_queued = primobj_transform_queued,
    .apply_transforms = primobj_apply_transforms,
};
