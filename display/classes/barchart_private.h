// The Barchart's own record, for its file, its tests and the frames that
// hold it.
#pragma once

#include "display/classes/barchart.h"

struct barchart_object : gobject {
  sub_gnode moving;
  float factor;  // bar scale per value unit
  float base_value;  // the value at the base point
  float value;
  float bar_scale;
};
