// A display surface: the root of a window, or a CRT object inside a frame.
#pragma once

#include <cstdint>

#include "display/model/class_record.h"
#include "display/model/field_edit_record.h"
#include "display/model/gnode.h"
#include "display/model/object_desc.h"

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

// The CRT that pointer input, traces, events and pan and zoom refer to.
extern crt_record* KX_root_crt;

// The CRTs of the display windows, linked through next_sibling; the window
// CRTs module keeps the list.
extern crt_record* KX_window_crt_list;
crt_record* KX_first_crt();
crt_record* KX_next_crt(const crt_record* crt);

// The node as a CRT; null when it is none.
inline crt_record* KX_as_crt(gnode* node) { return KX_is_crt(node) ? static_cast<crt_record*>(node) : nullptr; }

inline const crt_desc* KX_crt_description(const crt_record* crt) {
  return static_cast<const crt_desc*>(crt->class_descriptor);
}

// The CRT's receive plugs.
enum crt_plug : int32_t {
  KX_CRT_PLUG_ROTATION = 0,  // degrees
  KX_CRT_PLUG_POSITION_X = 1,
  KX_CRT_PLUG_POSITION_Y = 2,
  KX_CRT_PLUG_RANGE_X = 3,
  KX_CRT_PLUG_RANGE_Y = 4,
  KX_CRT_PLUG_SELECT = 5,  // a text naming the object to select
  KX_CRT_PLUG_KEY = 6,     // a key code for the CRT's key input
};
