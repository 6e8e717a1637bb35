/*
 * Geometry services for the display model. Collector arithmetic returns 0 on a bad operand and
 * warns only the first time for each kind, until the warnings are reset. One static queue collects
 * transform steps for a single object. KX_apply_transforms composes those steps with the object's
 * own translation, rotation and scale about its description origin into one matrix, stores it in
 * the object's override record, and marks a full redraw only when the matrix changed. The root
 * CRT's pan, zoom and real-size state lives in its window info, and each change forces a full
 * redraw of the root.
 */
#include "display/model/geometry.h"

#include <climits>
#include <cmath>

#include "display/model/attr_override.h"
#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/model/crt_window_info.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/model/tree_links.h"
#include "graphics/kxgl/sin_cos.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"
#include "support/util/mem.h"
#include "support/util/real_to_int.h"

namespace {

// Each flag goes off after its first warning; KX_reset_collector_warnings turns them all back on.
bool warn_divide = true, warn_log = true, warn_sqrt = true, warn_imod = true;

// Each operation keeps three values, so no sequence of steps can overrun
// the store, and a step's values never share room with another step's.
struct transform_queue {
  // This is the owner of the queued steps; it is null again after each apply.
  gobject* object = nullptr;
  // A count of 0 means the next queued step may claim the queue for any object.
  int16_t count = 0;
  uint32_t code[KX_TRANSFORM_QUEUE_SIZE] = {};
  float values[KX_TRANSFORM_QUEUE_SIZE][3] = {};
};
transform_queue queue;

// A root zoom below this, or NaN, is raised to it.
float min_zoom = 0.1f;
void (*zoom_hook)(float) = nullptr;
void (*real_size_hook)(int) = nullptr;

// The degrees-minutes-seconds codes carry three values, and every other code carries one.
bool takes_three(uint32_t code) { return code == KX_QUEUE_TRANSLATE_X_DMS || code == KX_QUEUE_TRANSLATE_Y_DMS; }

crt_window_info* root_view() { return KX_root_crt ? KX_root_crt->window : nullptr; }

void redraw_root() { kx_tree_links->set_gnode_dirty(KX_root_crt, KX_REDRAW_FULL_UPDATE); }

}  // namespace

// One quarter-wave table serves the display model and the graphics library.
void KX_sin_cos(int32_t a, float* sine, float* cosine) { kxgl_sin_cos(a, sine, cosine); }

int16_t KX_degrees_to_tenths(float degrees) {
  // std::fmod keeps the dividend's sign, so negatives are lifted by one turn. For example, -90
  // becomes -900 and then 2700, and 370 becomes 3700 and then 100.
  float tenths = std::fmod(degrees * 10.0f, 3600.0f);
  // NaN or infinite input makes fmod yield NaN, which is returned as 0.
  if (std::isnan(tenths)) return 0;
  if (tenths < 0) tenths += 3600.0f;
  const auto t = static_cast<int16_t>(tenths);
  // A tiny negative such as -0.00001 plus 3600 rounds to 3600.0f in float, which would be out of
  // range, so it wraps to 0.
  return t >= 3600 ? 0 : t;
}

float KX_coll_divide(float a, float b) {
  if (b == 0.0f) {
    if (warn_divide) KX_MSG_ERROR(34, 2, "Warning, attempted division by 0.0 in a collector expression.\n");
    warn_divide = false;
    return 0.0f;
  }
  return a / b;
}

float KX_coll_log10(float x) {
  if (x <= 0.0f) {
    if (warn_log) KX_MSG_ERROR(34, 3, "Warning, attempt to take log10 of a negative number in a collector expression.\n");
    warn_log = false;
    return 0.0f;
  }
  return std::log10(x);
}

float KX_coll_sqrt(float x) {
  if (x < 0.0f) {
    if (warn_sqrt) KX_MSG_ERROR(34, 4, "Warning, attempt to take square root of a negative number in a collector expression.\n");
    warn_sqrt = false;
    return 0.0f;
  }
  return std::sqrt(x);
}

float KX_coll_imod(float a, float b) {
  // Both operands are truncated toward zero and saturated, so 0.5 becomes 0 and counts as a
  // division by zero, and 1e20 becomes INT32_MAX.
  const int32_t ia = real_to_int32_saturated(a), ib = real_to_int32_saturated(b);
  if (ib == 0) {
    if (warn_imod) KX_MSG_ERROR(34, 5, "Warning, attempted integer division by 0 in a collector expression.\n");
    warn_imod = false;
    return 0.0f;
  }
  // INT32_MIN % -1 overflows in C++, so its true result, 0, is returned directly.
  if (ia == INT32_MIN && ib == -1) return 0.0f;
  return static_cast<float>(ia % ib);
}

void KX_reset_collector_warnings() { warn_divide = warn_log = warn_sqrt = warn_imod = true; }

void KX_queue_transform(gobject* object, uint32_t code, const float* values) {
  if (!object || !values) return;
  const bool first = queue.count == 0;
  if (first) {
    queue.object = object;
  } else if (queue.object != object) {
    return;
  }
  if (queue.count >= KX_TRANSFORM_QUEUE_SIZE) return;
  // The class hook sees each step before it is stored, and first is true for the step that claimed
  // the queue.
  if (object->cls->transform_queued) object->cls->transform_queued(object, code, first);
  const int k = queue.count;
  queue.code[k] = code;
  const int n = takes_three(code) ? 3 : 1;
  // Unused slots are zeroed, so a one-value step carries no leftovers from an earlier step.
  for (int i = 0; i < 3; ++i) queue.values[k][i] = i < n ? values[i] : 0.0f;
  queue.count += 1;
}

namespace {

// The object's place in its description, before its transform.
void origin_of(const gobject* o, float& x, float& y) {
  const object_desc* desc = KX_object_desc(o);
  x = desc ? desc->origin_x : 0.0f;
  y = desc ? desc->origin_y : 0.0f;
}

// A translation record of the object's frame: it goes with the frame. An
// object outside any frame (a root CRT) has no pool to keep one in.
node_transform* new_translation(gobject* o) {
  if (!o->frame) return nullptr;
  auto* t = static_cast<node_transform*>(KX_frame_alloc(o->frame, sizeof(node_transform)));
  if (t) *t = KX_identity_transform;
  o->transform = t;
  return t;
}

}  // namespace

void KX_drop_still_background(gobject* object) {
  if (!object || !(object->state_flags & KX_STOPS_ERASE)) return;
  // The walk climbs parents while each node still has either flag, clearing both flags and the
  // saved background, and stops at the first node with neither.
  for (gnode* n = object; n && (n->state_flags & (KX_DISJOINT_CHILDREN | KX_STOPS_ERASE)); n = n->parent) {
    n->state_flags = static_cast<int16_t>(n->state_flags & ~(KX_DISJOINT_CHILDREN | KX_STOPS_ERASE));
    n->background = nullptr;
  }
}

void KX_swap_object_positions(gobject* o1, gobject* o2) {
  if (!o1 || !o2) return;
  float x1, y1, x2, y2;
  origin_of(o1, x1, y1);
  origin_of(o2, x2, y2);
  // A new record is the identity, so one rule serves both cases; neither
  // object moves unless both have a record.
  node_transform* t1 = o1->transform ? o1->transform : new_translation(o1);
  node_transform* t2 = o2->transform ? o2->transform : new_translation(o2);
  if (!t1 || !t2) return;
  // t1's old translation is saved because t1 is overwritten before t2 needs it. For example, with
  // origins (0,0) and (10,5) and zero translations, t1 becomes (10,5) and t2 becomes (-10,-5).
  const float a = t1->x, b = t1->y;
  t1->x = x2 - x1 + t2->x;
  t1->y = y2 - y1 + t2->y;
  t2->x = x1 - x2 + a;
  t2->y = y1 - y2 + b;
  t1->flags |= KX_TRANSFORM_TRANSLATE;
  t2->flags |= KX_TRANSFORM_TRANSLATE;
  kx_tree_links->set_gnode_dirty(o1, KX_REDRAW_FULL_UPDATE);
  kx_tree_links->set_gnode_dirty(o2, KX_REDRAW_FULL_UPDATE);
}

void KX_apply_transforms(gobject* o) {
  // Called for any other object, this leaves the queue and its steps intact.
  if (!o || queue.object != o) return;
  const object_desc* desc = KX_object_desc(o);
  float px = desc ? desc->origin_x : 0.0f, py = desc ? desc->origin_y : 0.0f;
  // A class that applies transforms itself gets a zero pivot, so nothing is shifted about its
  // description origin.
  if (o->cls->apply_transforms) {
    px = py = 0.0f;
    o->cls->apply_transforms(o);
  }
  if (KX_oblog_table && KX_oblog_table->add && !(o->cls->flags & KX_CLASS_IS_FRAME)) {
    const gobject* frame = KX_as_object(o->frame);
    KX_oblog_table->add(frame ? frame->name : nullptr, o->name, 3);
  }
  const node_transform* t = o->transform;
  const bool pivoted = px != 0.0f || py != 0.0f;
  KX_prim_push_matrix();
  // The matrix is built from identity on a pushed stack entry. The pop below restores the caller's
  // matrix.
  KX_prim_load_identity();
  if (t && (t->x != 0.0f || t->y != 0.0f)) KX_prim_translate(t->x, t->y);
  // The pivot is passed through the object's own rotation and scale on a separate pushed matrix,
  // which is popped so the matrix being built stays untouched.
  if (pivoted && t && (t->rotation != 0 || t->scale_x != 1.0f || t->scale_y != 1.0f)) {
    KX_prim_push_matrix();
    KX_prim_load_identity();
    KX_prim_rotate(t->rotation);
    KX_prim_scale(t->scale_x, t->scale_y);
    KX_prim_transform_point(&px, &py);
    KX_prim_pop_matrix();
  }
  // This translation and the one after the steps bracket the queued steps, so they act about the
  // pivot. For example, with origin (15,15) and a 90 degree turn, the point (16,15) goes to (1,0),
  // then (0,1), then (15,16).
  if (pivoted) KX_prim_translate(px, py);
  const crt_record* crt = static_cast<const crt_record*>(KX_get_enclosing_crt(o));
  const float unit = crt ? crt->unit_factor : 1.0f;
  // In world units, plain translation steps are taken as given; otherwise they are scaled by the
  // CRT unit factor. Degrees-minutes-seconds steps always use the unit factor.
  const float step_unit = crt && crt->world_units ? 1.0f : unit;
  // The first step decides the mode. If it is a degrees-minutes-seconds step, every step is read
  // that way, and codes that match neither branch do nothing.
  if (queue.count > 0 && takes_three(queue.code[0])) {
    for (int k = 0; k < queue.count; ++k) {
      const float* v = queue.values[k];
      // For example, 0 degrees 1 minute 30 seconds at unit 1 gives 60 + 30 = 90.
      const float d = (v[0] * 3600.0f + v[1] * 60.0f + v[2]) * unit;
      if (queue.code[k] == KX_QUEUE_TRANSLATE_X_DMS) KX_prim_translate(d, 0.0f);
      if (queue.code[k] == KX_QUEUE_TRANSLATE_Y_DMS) KX_prim_translate(0.0f, d);
    }
  } else {
    // Last to first, so that a point undergoes the steps in queue order.
    for (int k = queue.count - 1; k >= 0; --k) {
      const float v = queue.values[k][0];
      switch (queue.code[k]) {
        case KX_QUEUE_SCALE_X:
          KX_prim_scale(v, 1.0f);
          break;
        case KX_QUEUE_SCALE_Y:
          KX_prim_scale(1.0f, v);
          break;
        case KX_QUEUE_ROTATE:
          // The degree value becomes tenths, truncated and saturated before narrowing.
          KX_prim_rotate(static_cast<int16_t>(real_to_int32_saturated(v * 10.0f)));
          break;
        case KX_QUEUE_TRANSLATE_X:
          KX_prim_translate(v * step_unit, 0.0f);
          break;
        case KX_QUEUE_TRANSLATE_Y:
          KX_prim_translate(0.0f, v * step_unit);
          break;
        default:
          break;
      }
    }
  }
  if (pivoted) KX_prim_translate(-px, -py);
  if (t && t->rotation != 0) KX_prim_rotate(t->rotation);
  if (t && (t->scale_x != 1.0f || t->scale_y != 1.0f)) KX_prim_scale(t->scale_x, t->scale_y);
  Matrix_2D m;
  KX_prim_get_matrix(&m);
  KX_prim_pop_matrix();
  // The queue empties here whatever follows, even when the object ends up with no override record.
  queue.count = 0;
  queue.object = nullptr;

  KX_init_attr_override(o);
  Attr_Override* over = o->overrides;
  if (!over) return;
  // On the first matrix, the object becomes its own transform anchor, and every node below it that
  // shared the old anchor is moved to it.
  if (!over->matrix) {
    gobject* old_anchor = o->transform_anchor;
    if (old_anchor != o) {
      o->transform_anchor = o;
      KX_replace_transform_anchor(o, old_anchor, o);
    }
    // A root CRT has no frame pool: its matrix goes with the CRT.
    over->matrix = o->frame ? KX_frame_new<Matrix_2D>(o->frame) : mem_new<Matrix_2D>();
    if (!over->matrix) return;
  } else if (KX_prim_matrix_equal(&m, over->matrix)) {
    return;
  }
  *over->matrix = m;
  kx_tree_links->set_gnode_dirty(o, KX_REDRAW_FULL_UPDATE);
}

void KX_replace_transform_anchor(gnode* node, gobject* old_anchor, gobject* new_anchor) {
  if (!node) return;
  if (gobject* o = KX_as_object(node)) {
    if (o->transform_anchor == old_anchor) o->transform_anchor = new_anchor;
  }
  // The whole subtree is visited, but only object nodes whose anchor is exactly old_anchor change.
  for (gnode* c = node->first_child; c; c = c->next_sibling) KX_replace_transform_anchor(c, old_anchor, new_anchor);
}

void KX_pan_root_crt(float dx, float dy) {
  crt_window_info* view = root_view();
  const crt_desc* desc = view ? KX_crt_description(KX_root_crt) : nullptr;
  if (!desc) return;
  // dx and dy are fractions of the design width and height. For example, 0.1 of a width of 1000
  // adds 100.
  view->pan_x += dx * (desc->design[1] - desc->design[0]);
  view->pan_y += dy * (desc->design[3] - desc->design[2]);
  redraw_root();
}

void KX_zoom_root_crt(float factor, bool absolute) {
  crt_window_info* view = root_view();
  if (!view) return;
  // A relative change adds the factor rather than multiplying by it. For example, zoom 1 with -5
  // gives -4, which is then raised to min_zoom.
  view->zoom = absolute ? factor : view->zoom + factor;
  // The negated comparison also catches NaN.
  if (!(view->zoom >= min_zoom)) view->zoom = min_zoom;
  // The hook gets a percentage, so a zoom of 0.1 is reported as 10.
  if (zoom_hook) zoom_hook(view->zoom * 100.0f);
  redraw_root();
}

void KX_reset_pan_zoom_root_crt() {
  crt_window_info* view = root_view();
  if (!view) return;
  view->real_size = 0;
  view->zoom = 1.0f;
  view->pan_x = view->pan_y = 0.0f;
  if (zoom_hook) zoom_hook(100.0f);
  if (real_size_hook) real_size_hook(0);
  redraw_root();
}

void KX_set_real_size_root_crt(bool on) {
  crt_window_info* view = root_view();
  // Nothing happens when the view is already in the asked state, or when the root has no
  // foreground frame.
  if (!view || (view->real_size != 0) == on || !KX_root_crt->foreground.head) return;
  view->real_size = on ? 1 : 0;
  const float ratio = view->real_size_ratio;
  // The ratio is applied only when it lies in (0,1]. Turning real size on multiplies the zoom by
  // it, and turning it off divides by it.
  if (ratio <= 1.0f && ratio > 0.0f) KX_zoom_root_crt(on ? ratio * view->zoom : view->zoom / ratio, true);
  if (real_size_hook) real_size_hook(view->real_size);
  // Every layer is marked for repaint, and with double buffering the next buffer is marked too.
  KX_root_crt->repaint_layers = ~0u;
  if (KX_double_buffering()) KX_root_crt->repaint_layers_next = ~0u;
  redraw_root();
}

void KX_set_zoom_hooks(void (*zoom)(float), void (*real_size)(int)) {
  zoom_hook = zoom;
  real_size_hook = real_size;
}

void KX_set_min_zoom(float value) { min_zoom = value; }
