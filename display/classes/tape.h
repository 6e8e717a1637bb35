// Tapes: a value shown by sliding a long moving part (a printed speed or
// altitude strip) behind a fixed window, over a range or periodically; only
// what lies inside the window is drawn.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/classes/instrument.h"
#include "display/model/object_desc.h"

struct class_record;

struct tape_range {
  float minimum, maximum;
};

struct tape_period {
  float period;
};

struct tape_desc {
  object_desc head;
  const node_transform* transform;  // of the tape; null: identity
  const tape_range* range;  // used without a period
  const tape_period* period;  // takes precedence
  float window[4];  // x1, x2, y1, y2 in the object's coordinates
  uint8_t vertical;  // 1: the tape moves along y, else along x
  uint8_t clipped_children;  // 1: children outside the window are not drawn
  float extent_a, extent_b;  // the tape travels a - b over the range or one period
};

struct tape_object : gobject {
  sub_gnode moving;
  float factor;  // offset per value unit
  float value;  // stored unclamped
  float base;  // the moving coordinate at creation
  float* coordinate;  // x or y of the tape's transform
  clip_window window;
};

extern const class_record KX_tape_class;

void KX_tape_create(tape_object* object, const tape_desc* desc);
// Drive_Tape.
void KX_tape_set_value(tape_object* object, float value);
void KX_tape_receive_plugs(gobject* object);
gnode* KX_tape_get_moving_part(gobject* object);
void KX_tape_draw_moving_part(gnode* moving);
void KX_tape_update_window(tape_object* object);
