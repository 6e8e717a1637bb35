// The Tape's own record, for its file, its tests and the generated frames
// that hold it.
#pragma once

#include "display/classes/instrument.h"
#include "display/classes/tape.h"

struct tape_object : gobject {
  sub_gnode moving;
  float factor;  // offset per value unit
  float value;  // stored unclamped
  float base;  // the moving coordinate at creation
  float* coordinate;  // x or y of the tape's transform
  clip_window window;
};

void KX_tape_update_window(tape_object* object);
