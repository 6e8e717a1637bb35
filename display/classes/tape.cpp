/*
 * Slides a Tape's moving part along x or y by an offset computed from its value and draws it
 * inside a fixed clip window. Creation requires a range or a period in the description, derives
 * the offset per value unit from extent_a - extent_b over the range span or the period, and
 * records the starting coordinate as base. KX_tape_set_value stores the raw value, then wraps it
 * into one period or clamps it into the range and moves the part. With clipped_children it also
 * recomputes the window in the part's own coordinates before marking the part for redraw. Drawing
 * opens a viewport on the window, applies the part's transform and draws the children, culled
 * against that relative window when clipped_children is set.
 */
#include "display/classes/tape_private.h"

#include <cmath>
#include <cstdlib>

#include "display/model/class_record.h"
#include "display/model/node_transform.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "graphics/kxgl/flat_api.h"

namespace {

constexpr int32_t kValuePlug = 0;  // the tape's one plug

// Null after a failed creation, because KX_tape_create stores the descriptor only when it is
// usable; each entry point stops on null.
const tape_desc* description_of(const tape_object* o) { return static_cast<const tape_desc*>(o->class_descriptor); }

// Objects inside the tape are clipped by its window.
const Pixel_Rect* window_of(gobject* ancestor, const gnode* child) {
  auto* t = static_cast<tape_object*>(ancestor);
  return child == &t->moving ? &t->window.rect : nullptr;
}

}  // namespace

void KX_tape_create(gobject* object, const tape_desc* desc) {
  auto* o = static_cast<tape_object*>(object);
  KX_start_object(o, &KX_tape_class, desc);
  // A description is usable only with a range or a period; when both are given, the period wins
  // below.
  const bool usable = KX_check_description(o, desc, desc && (desc->range || desc->period));
  o->class_descriptor = usable ? desc : nullptr;
  KX_init_moving_part(&o->moving, usable ? desc->transform : nullptr);
  node_transform& t = o->moving.transform;
  t.flags |= KX_TRANSFORM_TRANSLATE;
  o->factor = 0;
  o->value = 0;
  o->coordinate = &t.x;
  o->window = clip_window{};
  o->window.shown = 1;
  if (usable) {
    // Travel over one period or the whole range: alt_tp1 moves (921.728 - 603.337) / 1000 =
    // 0.318391 per unit of altitude, and altimeter_tp3 moves (678.438 - 530.234) / 100 = 1.48204
    // per unit within its period.
    const float travel = desc->extent_a - desc->extent_b;
    if (desc->period) {
      if (desc->period->period != 0) o->factor = travel / desc->period->period;
    } else {
      // A ranged tape starts at its minimum; a periodic one starts at 0.
      o->value = desc->range->minimum;
      const float span = std::fabs(desc->range->minimum - desc->range->maximum);
      if (span != 0) o->factor = travel / span;
    }
    if (desc->vertical) o->coordinate = &t.y;
  }
  // Every offset is added to this starting coordinate.
  o->base = *o->coordinate;
  // The relative window must match the starting position before the first draw culls children
  // against it.
  if (usable && desc->clipped_children) KX_tape_update_window(o);
}

// The value is stored before any check on the offset, so it is kept unclamped and unwrapped even
// when the tape does not move.
void KX_tape_set_value(gobject* object, float v) {
  auto* o = static_cast<tape_object*>(object);
  const tape_desc* d = o ? description_of(o) : nullptr;
  // A value that is not a number has no offset: the tape stays where it is.
  if (!d || v == o->value || std::isnan(v)) return;
  o->value = v;
  float offset;
  if (d->period) {
    const float p = d->period->period;
    // A zero period has no wrap; the value stays stored and the tape stays put.
    if (p == 0) return;
    // Wrapped in double precision into [0, p): 130 over 100 gives 30, and -30 gives -30 and then
    // 70, so negative values come in from the far end. An infinite value gives a non-finite
    // remainder and stops here.
    double m = std::fmod(static_cast<double>(v), static_cast<double>(p));
    if (!std::isfinite(m)) return;
    if (m < 0) m += p;
    offset = static_cast<float>(m * o->factor + o->base);
  } else {
    // Clamped only for the offset: on alt_tp1, 1200 and 1100 both sit at offset 1000 while the
    // stored value differs.
    float c = v;
    if (c > d->range->maximum) c = d->range->maximum;
    if (c < d->range->minimum) c = d->range->minimum;
    offset = (c - d->range->minimum) * o->factor + o->base;
  }
  // An unchanged offset, from clamping or a zero factor, queues no redraw.
  if (offset == *o->coordinate) return;
  *o->coordinate = offset;
  // Recomputed before the part is marked dirty, so the redraw culls children against the new
  // position.
  if (d->clipped_children) KX_tape_update_window(o);
  KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
}

void KX_tape_drive(gobject* object, float value) {
  // An object without a frame uses its own layer mask.
  const gnode* frame = object->frame ? object->frame : object;
  kxgl_select_layer(frame->layer_mask);
  KX_tape_set_value(object, value);
}

float KX_tape_value(const gobject* object) { return static_cast<const tape_object*>(object)->value; }
float KX_tape_position(const gobject* object) { return *static_cast<const tape_object*>(object)->coordinate; }

void KX_tape_receive_plugs(gobject* object) {
  KX_receive_value(object, KX_first_receive_entry(object, kValuePlug), KX_tape_set_value);
}

gnode* KX_tape_get_moving_part(gobject* object) { return &static_cast<tape_object*>(object)->moving; }

// Called for the moving node, whose parent is the tape.
void KX_tape_draw_moving_part(gnode* node) {
  auto* o = static_cast<tape_object*>(KX_get_gnode_parent(node));
  const tape_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  // Read once per process and passed to KX_refresh_clip_window as its whole flag.
  static const bool whole = getenv("DEBUG_TAPE_VIEWPORT") != nullptr;
  // Nothing is drawn when KX_refresh_clip_window returns false.
  if (!KX_refresh_clip_window(o, d->window, whole, &o->window)) return;
  KX_prim_begin_viewport(&o->window.rect, &o->window.matrix);
  KX_apply_node_transform(o->moving.transform);
  // With clipped_children the children are drawn against the window in the tape's own coordinates;
  // otherwise all of them are drawn.
  if (d->clipped_children) {
    KX_draw_children_clipped(node->first_child, o->window.relative, false);
  } else {
    KX_draw_children(node);
  }
  KX_prim_end_viewport();
}

void KX_tape_update_window(tape_object* o) {
  const tape_desc* d = description_of(o);
  if (!d) return;
  const node_transform& t = o->moving.transform;
  o->window.relative[KX_WINDOW_X1] = d->window[KX_WINDOW_X1] - t.x;
  o->window.relative[KX_WINDOW_X2] = d->window[KX_WINDOW_X2] - t.x;
  o->window.relative[KX_WINDOW_Y1] = d->window[KX_WINDOW_Y1] - t.y;
  o->window.relative[KX_WINDOW_Y2] = d->window[KX_WINDOW_Y2] - t.y;
}

// own_viewport and clip_viewport let the tape draw its moving part inside its window.
const class_record KX_tape_class = {
    .class_code = KX_CLASS_TAPE,
    .class_name = "Tape",
    .own_viewport = 1,
    .plug_count = 1,
    .plug_directions = KX_ONE_RECEIVE_PLUG,
    .receive_plugs = KX_tape_receive_plugs,
    .draw_moving = KX_tape_draw_moving_part,
    .get_moving_node = KX_tape_get_moving_part,
    .input_code = 18,  // P_TAPE
    .message_name = "Tape",
    .clip_viewport = window_of,
};
