/*
 * Keeps a barchart's value and turns it into a scale for its moving part. init_scale derives a
 * base value and a scale per value unit from the description's geometry. set_value clamps each new
 * value to the range, stores it with its bar scale and marks the part for a full redraw. The draw
 * routine then applies that scale along the bar's axis to the part's matrix. KX_barchart_init must
 * run before init_scale, which overwrites the zeros init leaves; plug 0 and the class record's
 * drive routine both feed set_value.
 */
#include "display/classes/barchart_private.h"

#include <cmath>

#include "display/classes/instrument.h"
#include "display/model/class_record.h"
#include "display/model/node_transform.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"

namespace {

constexpr int32_t kValuePlug = 0;  // the barchart's one plug

// Null when KX_barchart_init found the description unusable; set_value and the draw routine test
// for that.
const barchart_desc* description_of(const barchart_object* o) {
  return static_cast<const barchart_desc*>(o->class_descriptor);
}

barchart_object* as_barchart(gnode* node) {
  // Null for a node of any other class, so the draw routine does nothing when handed a foreign
  // parent.
  return KX_class_code(node) == KX_CLASS_BARCHART ? static_cast<barchart_object*>(node) : nullptr;
}

// A scale that is no finite number would put infinite coordinates into the
// drawing: the bar then collapses instead.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

void KX_barchart_init(gobject* object, const barchart_desc* desc) {
  auto* o = static_cast<barchart_object*>(object);
  KX_start_object(o, &KX_barchart_class, desc);
  const bool usable = KX_check_description(o, desc);
  o->class_descriptor = usable ? desc : nullptr;
  KX_init_moving_part(&o->moving, usable ? desc->transform : nullptr);
  // The scale flag is set whatever the transform says, so the part's flags are nonzero and a
  // partial update reloads the saved matrix.
  o->moving.transform.flags |= KX_TRANSFORM_SCALE;
  o->factor = 0;
  o->base_value = 0;
  o->value = 0;
  o->bar_scale = 0;
}

void KX_barchart_init_scale(gobject* object, const barchart_desc* desc) {
  auto* o = static_cast<barchart_object*>(object);
  if (!o || !desc) return;
  // With extent 100..500, part 0..100 and range 0..100: extent 400, own 100, range 100; a base
  // point of 300 gives base value 200 × 100 / 400 + 0 = 50 and factor 400 / 100 / 100 = 0.04, so a
  // value of 25 scales the bar by (25 − 50) × 0.04 = −1.
  const float extent = desc->extent_end - desc->extent_start;
  const float own = desc->part_end - desc->part_start;
  // The range's width ignores its order, so the base value is counted from range_first whichever
  // end is lower.
  const float range = std::fabs(desc->range_second - desc->range_first);
  // A zero extent, range or part length has no scale: the bar never shows.
  o->base_value = extent != 0 ? finite_or_zero((desc->base_point - desc->extent_start) * range / extent) +
                                    desc->range_first
                              : desc->range_first;
  o->factor = range != 0 && own != 0 ? finite_or_zero(extent / range / own) : 0.0f;
  // The value starts at range_first, so a bar whose base value is also range_first starts with no
  // length.
  o->value = desc->range_first;
  o->bar_scale = finite_or_zero((o->value - o->base_value) * o->factor);
}

void KX_barchart_set_value(gobject* object, float v) {
  auto* o = static_cast<barchart_object*>(object);
  const barchart_desc* d = o ? description_of(o) : nullptr;
  // A value that is not a number has no length: the bar stays as it is.
  if (!d || std::isnan(v)) return;
  // The range may be given either way round; clamping uses its lower and higher ends, which also
  // holds an infinite value at an end.
  const float low = std::fmin(d->range_first, d->range_second);
  const float high = std::fmax(d->range_first, d->range_second);
  if (v < low) v = low;
  if (v > high) v = high;
  // An unchanged value, including one clamped to the end already held, asks for no redraw.
  if (v == o->value) return;
  o->value = v;
  o->bar_scale = finite_or_zero((v - o->base_value) * o->factor);
  // Only a part already linked under a parent is marked for redraw.
  if (o->moving.parent) KX_set_gnode_dirty(&o->moving, KX_REDRAW_FULL_UPDATE);
}

float KX_barchart_value(const gobject* object) { return static_cast<const barchart_object*>(object)->value; }
float KX_barchart_bar_scale(const gobject* object) {
  return static_cast<const barchart_object*>(object)->bar_scale;
}

void KX_barchart_receive_plugs(gobject* object) {
  KX_receive_value(object, KX_first_receive_entry(object, kValuePlug), KX_barchart_set_value);
}

gnode* KX_barchart_get_moving_part(gobject* object) { return &static_cast<barchart_object*>(object)->moving; }

void KX_barchart_draw_moving_part(gnode* node) {
  barchart_object* o = as_barchart(KX_get_gnode_parent(node));
  if (!o) return;
  auto* part = static_cast<sub_gnode*>(node);
  const node_transform& t = part->transform;
  bool pushed = false;
  // On a full update the matrix is rebuilt from translation, the bar's scale (along y when
  // vertical, else along x), then the description's rotation and scale, and saved for later
  // partial updates.
  if (node->draw_flags & KX_DRAW_FULL_UPDATE) {
    KX_prim_push_matrix();
    pushed = true;
    if (t.flags & KX_TRANSFORM_TRANSLATE) KX_prim_translate(t.x, t.y);
    const barchart_desc* d = description_of(o);
    if (d && d->vertical) {
      KX_prim_scale(1, o->bar_scale);
    } else {
      KX_prim_scale(o->bar_scale, 1);
    }
    if (t.flags & KX_TRANSFORM_ROTATE) KX_prim_rotate(t.rotation);
    if (t.flags & KX_TRANSFORM_SCALE) KX_prim_scale(t.scale_x, t.scale_y);
    KX_prim_save_matrix(&part->matrix);
  } else if (t.flags) {
    KX_prim_push_load_matrix(&part->matrix);
    pushed = true;
  }
  // A bar of no length is not drawn at all: its children would collapse
  // onto a line.
  if (KX_matrix_degenerate(part->matrix)) {
    if (pushed) KX_prim_pop_matrix();
    node->state_flags |= KX_ZERO_SCALE;
    return;
  }
  // Cleared again once the bar has length, so the mark follows the latest draw.
  node->state_flags &= ~KX_ZERO_SCALE;
  KX_draw_children(node);
  if (pushed) KX_prim_pop_matrix();
}

const class_record KX_barchart_class = {
    .class_code = KX_CLASS_BARCHART,
    .class_name = "Barchart",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_RECEIVE_PLUG,
    .receive_plugs = KX_barchart_receive_plugs,
    .draw_moving = KX_barchart_draw_moving_part,
    .get_moving_node = KX_barchart_get_moving_part,
    .input_code = 21,  // P_BAR
    .message_name = "Barchart",
    .drive_value = [](gobject* object, float value) {
      // Drive_Barchart goes through the same clamping and redraw path as the plug.
      KX_barchart_set_value(static_cast<barchart_object*>(object), value);
    },
};
