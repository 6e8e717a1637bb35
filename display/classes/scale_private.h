// The Scale's and Potentiometer's own record, for their file, their tests
// and the generated frames that hold them.
#pragma once

#include "display/classes/scale.h"

struct scale_object : gobject {
  sub_gnode moving;  // its position carries the value
  float factor;  // position change per value unit
  float value;  // always within [minimum, maximum] after a set
  float base;  // the moving coordinate at creation: the minimum's position
  float* coordinate;  // x or y of the moving part's transform
};

void KX_potscale_init(scale_object* object, const class_record* cls, const scale_desc* desc);
// The value under the pointer, within the range.
float KX_pot_value_at(const scale_object* object, float x, float y);
