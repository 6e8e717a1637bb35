// The ADI's own record, for its file, its tests and the generated frames
// that hold it.
#pragma once

#include "display/classes/adi.h"
#include "display/classes/instrument.h"

struct adi_object : gobject {
  sub_gnode ball;
  float roll_factor;  // tenths of a degree per roll unit
  float pitch_factor;  // ball offset per pitch unit
  float pitch, roll;
  float offset;  // of the ball along its axis
  float radius;  // from the centre to the farthest corner of the window
  int16_t roll_angle;  // 0..3599
  int16_t copies;  // 0..3
  clip_window window;
};

void KX_adi_update_copies(adi_object* object);
void KX_adi_update_window(adi_object* object);
