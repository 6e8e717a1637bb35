/*
 * Draws a ball that rotates with roll and slides with pitch inside a rectangular window.
 * KX_adi_create derives a roll factor, a pitch factor and the radius the ball must cover from the
 * description. KX_adi_receive_plugs reads the roll and pitch plugs and hands them to
 * KX_adi_set_attitude, which turns them into roll_angle and offset, recounts the copies,
 * recomputes the relative window and marks the ball dirty. KX_adi_draw_moving_part then draws the
 * ball's children once per copy, stacked one ball_length apart, inside the window viewport.
 */
#include "display/classes/adi_private.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/plugs/plugs.h"
#include "display/model/class_record.h"
#include "display/model/geometry.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"

namespace {

constexpr int32_t kFullTurn = 3600;
enum : int32_t { kRollPlug = 0, kPitchPlug = 1 };

const adi_desc* description_of(const adi_object* o) { return static_cast<const adi_desc*>(o->class_descriptor); }

// Objects on the ball are clipped by the window.
const Pixel_Rect* window_of(gobject* ancestor, const gnode* child) {
  // Only the ball is clipped to the window rectangle; any other child gets no clip.
  auto* a = static_cast<adi_object*>(ancestor);
  return child == &a->ball ? &a->window.rect : nullptr;
}

// The children of the ball once more; a copy that is not the last leaves
// their dirty masks as they were, so that the next copy draws them again.
void draw_ball_copy(gnode* ball, const float* cull_box, bool keep_dirty) {
  if (cull_box) {
    KX_draw_children_clipped(ball->first_child, cull_box, keep_dirty);
    return;
  }
  for (gnode* c = ball->first_child; c; c = c->next_sibling) {
    const uint32_t dirty = c->dirty, dirty_next = c->dirty_next;
    KX_draw_child(ball, c);
    if (keep_dirty) {
      c->dirty = dirty;
      c->dirty_next = dirty_next;
    }
  }
}

}  // namespace

void KX_adi_create(gobject* object, const adi_desc* desc) {
  auto* o = static_cast<adi_object*>(object);
  KX_start_object(o, &KX_adi_class, desc);
  // Every field is zeroed before the early return, so an unusable description leaves zero copies
  // and zero factors.
  const bool usable = KX_check_description(o, desc);
  o->class_descriptor = desc;
  KX_init_moving_part(&o->ball, usable ? desc->transform : nullptr);
  o->ball.transform.flags |= KX_TRANSFORM_TRANSLATE | KX_TRANSFORM_SCALE | KX_TRANSFORM_ROTATE;
  o->window = clip_window{};
  o->window.shown = 1;
  o->roll_factor = 0;
  o->pitch_factor = 0;
  o->pitch = o->roll = 0;
  o->offset = 0;
  o->radius = 0;
  o->roll_angle = 0;
  o->copies = 0;
  if (!usable) return;
  // Converts roll units into tenths of a degree: a roll_period of 360 gives a factor of 10, so a
  // roll of 90 becomes 900.
  if (desc->roll_period != 0) o->roll_factor = kFullTurn / desc->roll_period;
  if (desc->reference_pitch != 0) {
    // Display units per pitch unit: centre_y 50, reference_line_y 20 and reference_pitch 10 give
    // 3, so a pitch of 5 moves the ball by 15.
    o->pitch_factor = (desc->centre_y - desc->reference_line_y) / desc->reference_pitch;
  }
  const float* w = desc->window;
  const float dx = std::max(desc->centre_x - w[KX_WINDOW_X1], w[KX_WINDOW_X2] - desc->centre_x);
  const float dy = std::max(desc->centre_y - w[KX_WINDOW_Y1], w[KX_WINDOW_Y2] - desc->centre_y);
  // Distance from the centre to the farthest window edge in x and y. Since the ball may roll to
  // any angle, it must cover a circle of this radius.
  o->radius = std::sqrt(dx * dx + dy * dy);
  KX_adi_update_copies(o);
  if (desc->clipped_children) KX_adi_update_window(o);
}

void KX_adi_set_attitude(gobject* object, float pitch, float roll) {
  auto* o = static_cast<adi_object*>(object);
  const adi_desc* d = o ? description_of(o) : nullptr;
  // An attitude that is not a number cannot be shown: the ball stays.
  if (!d || std::isnan(pitch) || std::isnan(roll)) return;
  if (pitch == o->pitch && roll == o->roll) return;
  const int16_t previous_copies = o->copies;
  const float previous_offset = o->offset;
  const int16_t previous_angle = o->roll_angle;
  o->pitch = pitch;
  o->roll = roll;
  if (d->roll_period != 0) {
    // The roll is reduced by its period, scaled, then wrapped into 0..3599. A tiny negative a
    // becomes exactly 3600 after adding a full turn, which the check maps to 0. A non-finite
    // result, as from an infinite roll, keeps the previous angle.
    const double r = std::fmod(static_cast<double>(roll), static_cast<double>(d->roll_period));
    double a = std::fmod(r * o->roll_factor, static_cast<double>(kFullTurn));
    if (a < 0) a += kFullTurn;
    const int32_t angle = KX_trunc_int(a);
    if (std::isfinite(a)) o->roll_angle = static_cast<int16_t>(angle >= kFullTurn ? 0 : angle);
  }
  if (d->reference_pitch != 0) {
    // The pitch is taken modulo two reference pitches before scaling; a non-finite result keeps
    // the old offset.
    const double m = std::fmod(static_cast<double>(pitch), 2.0 * d->reference_pitch);
    if (std::isfinite(m)) o->offset = static_cast<float>(m * o->pitch_factor);
  }
  // This may move the offset by one ball length, so the comparison below uses the adjusted offset.
  // No redraw is asked for when the ball was outside the radius both before and after, or when
  // neither angle nor offset changed.
  KX_adi_update_copies(o);
  if (previous_copies == 0 && o->copies == 0) return;
  if (o->offset == previous_offset && o->roll_angle == previous_angle) return;
  if (d->clipped_children) KX_adi_update_window(o);
  KX_set_gnode_dirty(&o->ball, KX_REDRAW_FULL_UPDATE);
}

adi_view KX_adi_get_view(const gobject* object) {
  const auto* o = static_cast<const adi_object*>(object);
  return {.roll_angle = o->roll_angle, .offset = o->offset, .copies = o->copies};
}

void KX_adi_update_copies(adi_object* o) {
  const adi_desc* d = description_of(o);
  if (!d) return;
  const float length = d->ball_length, r = o->radius;
  // lo and hi bound the main copy around the offset. Each of three candidate copies counts when it
  // overlaps -radius..radius, and the offset moves to the lowest counted copy, where drawing
  // starts. For length 100, radius 60 and offset 0: lo is -50 and hi is 50. The lower copy
  // overlaps, so the offset becomes -100, and the main and upper copies count too, giving three.
  const float lo = o->offset - length / 2, hi = o->offset + length / 2;
  int16_t copies = 0;
  // A copy below the main one: drawing starts one length lower.
  if (lo - length <= r && -r <= lo) {
    o->offset -= length;
    ++copies;
  }
  if (lo <= r && -r <= hi) ++copies;
  if (hi <= r && -r <= hi + length) {
    if (copies == 0) o->offset += length;
    ++copies;
  }
  o->copies = copies;
}

void KX_adi_update_window(adi_object* o) {
  const adi_desc* d = description_of(o);
  if (!d) return;
  // Puts the window in the ball's frame, relative to the centre. It is turned by minus the roll
  // and replaced by the bounding box of its turned corners, then shifted by the offset. The draw
  // loop passes it as the cull box when children are clipped.
  float* rel = o->window.relative;
  const float x1 = d->window[KX_WINDOW_X1] - d->centre_x, x2 = d->window[KX_WINDOW_X2] - d->centre_x;
  const float y1 = d->window[KX_WINDOW_Y1] - d->centre_y, y2 = d->window[KX_WINDOW_Y2] - d->centre_y;
  rel[KX_WINDOW_X1] = x1;
  rel[KX_WINDOW_X2] = x2;
  rel[KX_WINDOW_Y1] = y1;
  rel[KX_WINDOW_Y2] = y2;
  if (o->roll_angle != 0) {
    float s = 0, c = 1;
    KX_sin_cos(-o->roll_angle, &s, &c);
    const float corners[4][2] = {{x1, y1}, {x2, y2}, {x1, y2}, {x2, y1}};
    for (int i = 0; i < 4; ++i) {
      const float x = corners[i][0] * c - corners[i][1] * s;
      const float y = corners[i][1] * c + corners[i][0] * s;
      if (i == 0 || x < rel[KX_WINDOW_X1]) rel[KX_WINDOW_X1] = x;
      if (i == 0 || x > rel[KX_WINDOW_X2]) rel[KX_WINDOW_X2] = x;
      if (i == 0 || y < rel[KX_WINDOW_Y1]) rel[KX_WINDOW_Y1] = y;
      if (i == 0 || y > rel[KX_WINDOW_Y2]) rel[KX_WINDOW_Y2] = y;
    }
  }
  rel[KX_WINDOW_Y1] -= o->offset;
  rel[KX_WINDOW_Y2] -= o->offset;
}

void KX_adi_receive_plugs(gobject* object) {
  auto* o = static_cast<adi_object*>(object);
  Plug_Entry* first = o->plugs ? o->plugs->receive_entries : nullptr;
  if (!first) return;
  // A roll is read only from the first entry; a pitch is read from the first or the second. The
  // attitude changes only when some plug read a value and none reported not connected or held.
  const int32_t since = o->plugs->last_receive_iteration;
  // An attitude whose other plug is not connected is shown with 0 there.
  float roll = 0, pitch = 0;
  int status = 0;
  if (first->plug == kRollPlug) status |= KX_plug_read_float(first, since, &roll);
  if (first->plug == kPitchPlug) status |= KX_plug_read_float(first, since, &pitch);
  if (first->next && first->next->plug == kPitchPlug) status |= KX_plug_read_float(first->next, since, &pitch);
  if (!(status & (KX_PLUG_NOT_CONNECTED | KX_PLUG_HELD)) && (status & KX_PLUG_READ)) {
    KX_adi_set_attitude(o, pitch, roll);
  }
}

gnode* KX_adi_get_moving_part(gobject* object) { return &static_cast<adi_object*>(object)->ball; }

void KX_adi_draw_moving_part(gnode* node) {
  auto* o = static_cast<adi_object*>(KX_get_gnode_parent(node));
  const adi_desc* d = o ? description_of(o) : nullptr;
  if (!d) return;
  static const bool whole = getenv("DEBUG_ADI_VIEWPORT") != nullptr;
  if (!KX_refresh_clip_window(o, d->window, whole, &o->window)) return;
  const node_transform& t = o->ball.transform;
  KX_prim_begin_viewport(&o->window.rect, &o->window.matrix);
  if (t.flags & KX_TRANSFORM_TRANSLATE) KX_prim_translate(t.x, t.y);
  // Roll and offset are applied once for all copies. Each copy pushes and pops the ball's own
  // rotation and scale so that they do not accumulate. Between copies the origin moves one ball
  // length while the relative window's y limits move back by the same amount, keeping the cull box
  // in the next copy's frame. Those limits are restored after the loop.
  KX_prim_rotate(o->roll_angle);
  KX_prim_translate(0, o->offset);
  float* rel = o->window.relative;
  const float saved_y1 = rel[KX_WINDOW_Y1], saved_y2 = rel[KX_WINDOW_Y2];
  const bool own = (t.flags & (KX_TRANSFORM_ROTATE | KX_TRANSFORM_SCALE)) != 0;
  for (int16_t i = 1; i <= o->copies; ++i) {
    if (own) {
      KX_prim_push_matrix();
      if (t.flags & KX_TRANSFORM_ROTATE) KX_prim_rotate(t.rotation);
      if (t.flags & KX_TRANSFORM_SCALE) KX_prim_scale(t.scale_x, t.scale_y);
    }
    draw_ball_copy(node, d->clipped_children ? rel : nullptr, i < o->copies);
    if (own) KX_prim_pop_matrix();
    if (i < o->copies) {
      KX_prim_translate(0, d->ball_length);
      rel[KX_WINDOW_Y1] -= d->ball_length;
      rel[KX_WINDOW_Y2] -= d->ball_length;
    }
  }
  rel[KX_WINDOW_Y1] = saved_y1;
  rel[KX_WINDOW_Y2] = saved_y2;
  KX_prim_end_viewport();
}

namespace {
const int32_t adi_plug_directions[2] = {1, 1};
}  // namespace

const class_record KX_adi_class = {
    .class_code = KX_CLASS_ADI,
    .class_name = "ADI",
    .own_viewport = 1,
    .plug_count = 2,
    .plug_directions = adi_plug_directions,
    .receive_plugs = KX_adi_receive_plugs,
    .draw_moving = KX_adi_draw_moving_part,
    .get_moving_node = KX_adi_get_moving_part,
    .input_code = 19,  // P_ADI
    .message_name = "ADI",
    .clip_viewport = window_of,
};
