// The Locator's own record, for its file, its tests and the frames that
// hold it.
#pragma once

#include "display/classes/locator.h"

struct locator_object : gobject {
  sub_gnode moving;
  int16_t vertical_azimuth;  // tenths of a degree
  float reference_x, reference_y;
  float range_x, range_y;
  float last_x, last_y;  // the pointer point of the last press or motion
  float value_x, value_y;  // the pair last sent as the initial plug values
  input_area area;  // the sensitive area, in the object's coordinates
  float initial_scale_x, initial_scale_y;  // of the moving part
  // The description's motion mode, which Drive_Locator and Align_Locators
  // change for one call (the description itself is read only).
  int32_t motion_mode;
};

const locator_desc* KX_locator_desc(const locator_object* object);
void KX_locator_map_absolute(const locator_object* object, float px, float py, float* vx, float* vy);
void KX_locator_map_relative(const locator_object* object, float px, float py, float* vx, float* vy);
