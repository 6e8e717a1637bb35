// A display surface: the root of a window, or a CRT object inside a frame.
#pragma once

#include <cstdint>

#include "display/classes/field/field_edit_record.h"
#include "display/model/gnode.h"

struct crt_window_info;
struct input_context;
struct dialog_record;
struct frame_instance;

// Room for a CRT's unit name, its terminating zero included: what a peer's
// call carries.
constexpr int KX_CRT_UNIT_SIZE = 16;

struct frame_list {
  frame_instance* head;
  frame_instance* tail;
};

// view_flags
enum : uint16_t {
  KX_VIEW_MIRRORED = 2,
  KX_VIEW_ROTATED = 4,
};

struct crt_record : gcontainer {  // names: the frames shown
  Pixel_Rect viewport;
  int16_t rotation;
  float world_x, world_y;
  float range_x, range_y;  // stored positive
  const dialog_record* dialog;
  field_edit_record edit;  // the field being edited here
  uint8_t world_units;
  char unit_name[KX_CRT_UNIT_SIZE];
  float unit_factor;
  gobject* dialog_first;
  gobject* dialog_last;
  gobject* dialog_current;
  frame_instance* dialog_frames;
  uint32_t viewport_valid;
  uint32_t repaint_layers;
  uint32_t repaint_layers_next;
  float foreground_window[4];  // x1, x2, y1, y2
  float map_window[4];
  float reference_window[4];
  float first_frame_window[4];
  frame_list foreground;
  frame_list icons;
  frame_list maps;
  float view_scale_x, view_scale_y;
  uint16_t view_flags;
  int16_t view_rotation;
  crt_window_info* window;  // root CRTs only
  input_context* input;
  Matrix_2D saved_matrix;
  int32_t background_color;  // -1: none
  uint8_t fit;
  uint8_t foreground_below;
};
