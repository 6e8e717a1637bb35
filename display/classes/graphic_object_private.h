// The record of a Graphical Object, for the class's own files, its tests and
// the frames that lay objects out; action routines reach it through
// graphic_object.h.
#pragma once

#include <cstdint>

#include "display/classes/graphic_object.h"
#include "display/input/dialog_order.h"

struct graphic_object : gobject {
  dialog_member dialog;
  int16_t mask_mode;  // 0 none, 1 draw later inside the mask, 2 outside, 3 mask off
};
