// The Cursor's own record, for its file, its tests and the frames that hold
// it.
#pragma once

#include "display/classes/cursor.h"

struct input_context;

struct cursor_object : gobject {
  sub_gnode moving;
  sub_gnode* representations;  // representation n is element n - 1
  float reference_x, reference_y;
  float x_range, y_range;
  int16_t selection_rep, deselection_rep;  // 1-based
  int16_t vertical_azimuth;  // tenths of a degree
  input_context* input;
  float last_trigger;  // 0 or 1
  int32_t state;
  float last_x, last_y;  // the last data point moved to
  float position_x, position_y;  // in the object's coordinates
};

void KX_cursor_set_reps(cursor_object* object, int16_t selection_rep, int16_t deselection_rep);
void KX_cursor_show_rep(cursor_object* object, int32_t n);
void KX_cursor_report(cursor_object* object);
