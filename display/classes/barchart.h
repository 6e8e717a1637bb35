// Barcharts: a value shown as the length of a bar, its moving part scaled
// along one axis in proportion to the value's distance from a base value.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;

struct barchart_desc {
  object_desc head;
  const node_transform* transform;  // of the moving part; null: identity
  float extent_start, extent_end;  // the bar's full extent along its axis
  float base_point;  // where on that extent the value is the base value
  float part_start, part_end;  // the moving part's own length along the axis
  float range_first, range_second;  // either order
  uint8_t vertical;  // 1: the bar grows along y, else along x
};

extern const class_record KX_barchart_class;

void KX_barchart_init(gobject* object, const barchart_desc* desc);
// Made by the generated code after the constructor: the factor and the base
// value from the description's geometry.
void KX_barchart_init_scale(gobject* object, const barchart_desc* desc);
// Drive_Barchart.
void KX_barchart_set_value(gobject* object, float value);
float KX_barchart_value(const gobject* object);
// The moving part's scale along the bar's axis.
float KX_barchart_bar_scale(const gobject* object);
void KX_barchart_receive_plugs(gobject* object);
gnode* KX_barchart_get_moving_part(gobject* object);
void KX_barchart_draw_moving_part(gnode* moving);
