// The Dial's and Knob's own record, for their file, their tests and the
// generated frames that hold them.
#pragma once

#include "display/classes/dial.h"

struct dial_object : gobject {
  sub_gnode moving;  // its rotation shows the value
  float factor;  // tenths of a degree per value unit
  float value;  // stored unclamped
  float initial_value;
};

void KX_dialknob_init(dial_object* object, const class_record* cls, const dial_desc* desc);
// The pointer angle about the centre, 0..3599 tenths counter-clockwise.
int16_t KX_knob_pointer_angle(const dial_object* object, float x, float y);
