// The Rotor's own record, for its file, its tests and the frames that hold
// it.
#pragma once

#include "display/classes/rotor.h"

struct rotor_object : gobject {
  sub_gnode moving;
  int16_t position;  // 1..count
};

// The change-and-report step; also the device-input handler.
void KX_rotor_select(rotor_object* object, int32_t n, int move, int report);
int32_t KX_rotor_nearest_position(const rotor_object* object, int32_t angle);
int16_t KX_rotor_pointer_angle(const rotor_object* object, float x, float y);
