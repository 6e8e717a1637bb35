// The generated descriptions that the class create functions read in place
// for an object's whole life.
#pragma once

#include <cstdint>

#include "display/model/node_transform.h"

struct frame_template;
struct dialog_record;
struct field_input_style;
struct Chan_Mapping;

// The head every description starts with.
struct object_desc {
  const char* name;
  const char* device_name;  // input device driver; null or empty: none
  int32_t device_minor;
  int32_t receive_period;  // ms; 2 or more gives the object a paced plug record
  int32_t flashing;  // 1: flashes from creation
  int32_t flash_period;  // ms
  int32_t flash_duty;  // percent
  int32_t spare;
  float origin_x, origin_y;  // reference point: the pivot of transformations
  float box[4];  // extent: x min, x max, y min, y max
  const void* input_areas;  // null: the object takes no input
  node_transform* transform;
};

struct frame_desc {
  object_desc head;
  frame_template* tmpl;  // colour, texture, help and raster tables
  float window[4];  // x1, x2, y1, y2
  uint8_t fit;
  uint8_t erase_through_owner;
  uint8_t no_erase_propagation;
  uint8_t spare;
  const dialog_record* dialog;
  uint8_t clip_children;
};

struct crt_desc {
  object_desc head;  // the reference point is head.origin_x/y
  float design[4];  // x1, x2, y1, y2: the CRT's own coordinates
  float world_x, world_y;
  float range_x, range_y;
  int16_t rotation;
  uint32_t keep_aspect;
  uint8_t world_units;
  const char* unit_name;
  float unit_factor;
  const dialog_record* dialog;
};

// A Graphical Object's highlight box and its frame table rows.
struct graphic_highlight {
  float x1, y1, x2, y2;
  int32_t color_row;
  int32_t texture_row;
};

struct graphic_desc {
  object_desc head;
  uint8_t dialog;  // joins the dialog order
  const dialog_record* dialog_rec;
  int32_t rank;  // place in the dialog order: a lower rank comes first
  const graphic_highlight* highlight;
  const char* const* aliases = nullptr;  // ended by an empty text; null: none
};

struct reference_desc {
  object_desc head;
  // Which elements of the embedded frame's channels stand for elements of the
  // enclosing frame's; the channels follow them when they bind a plug. Null:
  // none.
  const Chan_Mapping* channel_mappings = nullptr;
};

// How an object takes part in the keyboard dialog; the last two words and the
// input style are read by fields only.
struct dialog_record {
  const field_input_style* input_style;
  uint32_t mode;  // 1 unordered, 2 ordered, 3 Graphical Object with pointer input
  uint32_t highlight_style;  // 1 fill colour, 2 box and fill colour, 3 highlight node
  uint16_t highlight_color_row;
  int32_t justification;  // 0 left, 1 right, 2 centred, 3 and 4 aligned by the text drawing
  float half_width;  // of the text box of justifications 3 and 4
};
