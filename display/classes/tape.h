// Tapes: a value shown by sliding a long moving part (a printed speed or
// altitude strip) behind a fixed window, over a range or periodically; only
// what lies inside the window is drawn.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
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

extern const class_record KX_tape_class;

void KX_tape_create(gobject* object, const tape_desc* desc);
void KX_tape_set_value(gobject* object, float value);
// Drive_Tape: the value set while the frame's layer is selected, on which
// the tape draws.
void KX_tape_drive(gobject* object, float value);
float KX_tape_value(const gobject* object);
// Where the tape stands along its axis.
float KX_tape_position(const gobject* object);
void KX_tape_receive_plugs(gobject* object);
gnode* KX_tape_get_moving_part(gobject* object);
void KX_tape_draw_moving_part(gnode* moving);
