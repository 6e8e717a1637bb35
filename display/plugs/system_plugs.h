// The twenty system plugs every object has (-1..-20): flashing,
// transformations, visibility, flexible colours, line-style and texture
// overrides, a PPI target's intensity and a CRT's frame loading. Frame loads
// are queued and run once per iteration, after the plug update.
#pragma once

#include <cstdint>

struct Plug_Entry;
struct crt_record;
struct gnode;
struct gobject;

// The system plugs by number; all receive plugs except KX_PLUG_SEND.
enum system_plug : int32_t {
  KX_PLUG_TEXTURE_OVERRIDE = -1,
  KX_PLUG_FILL_COLOR = -2,
  KX_PLUG_PEN_LINESTYLE_OVERRIDE = -3,
  KX_PLUG_PEN_COLOR = -4,
  KX_PLUG_HALOING_LINESTYLE_OVERRIDE = -5,
  KX_PLUG_HALOING_COLOR = -6,
  KX_PLUG_UNUSED_7 = -7,
  KX_PLUG_VISIBILITY = -8,
  KX_PLUG_TRANSLATE_X = -9,  // the transformation plugs queue these steps
  KX_PLUG_TRANSLATE_Y = -10,
  KX_PLUG_SCALE_X = -11,
  KX_PLUG_SCALE_Y = -12,
  KX_PLUG_ROTATE = -13,
  KX_PLUG_STATE = -14,  // stored here, read by the classes that have a state
  KX_PLUG_OBJECT_RECEIVE = -15,
  KX_PLUG_SEND = -16,  // written by the object's own code
  KX_PLUG_LOAD_FRAME = -17,
  KX_PLUG_FLASH_ON_OFF = -18,
  KX_PLUG_FLASH_PERIOD = -19,
  KX_PLUG_FLASH_DUTY = -20,
};

// Held by each entry of KX_PLUG_LOAD_FRAME.
struct KX_load_frame_request {
  const char* frame_name;
  int32_t last_value;
};

// Operations of the object classes and the keyboard that system plugs
// drive. One constant record, filled in from the start by the display's
// wiring (display/start/display_links.cpp); with none, as a test may have
// it, those plugs change nothing.
struct kx_plug_links_service {
  // Flexible colours of an object (fill, pen, haloing).
  void (*set_flex_color)(gnode* object, int32_t color);
  void (*set_flex_pen_color)(gnode* object, int32_t color);
  void (*set_flex_haloing_color)(gnode* object, int32_t color);
  // A PPI target frame's intensity level (1..levels, else hidden).
  void (*set_target_intensity)(gobject* object, int32_t level);
  // A GDI object whose system plugs were read.
  void (*gdi_receive)(gobject* object);
  // A CRT connected on its key plug (KX_CRT_PLUG_KEY) takes the keyboard.
  void (*keyboard_connect)(gobject* object, int keep);
};
extern const kx_plug_links_service* kx_plug_links;

// The frame operations the deferred frame loads run. One constant record,
// filled in from the start by the display's wiring
// (display/start/display_links.cpp).
struct kx_frame_load_links_service {
  void (*get_frame_on_crt)(crt_record* crt, const char* crt_name, const char* frame_name, int32_t instance,
                           int32_t kind);
  void (*remove_frame_from_crt)(crt_record* crt, const char* crt_name, const char* frame_name);
};
extern const kx_frame_load_links_service* const kx_frame_load_links;

void KX_receive_system_plugs(gobject* object);
void KX_do_deferred_frame_loads();
// Load requests of the node or of a CRT below it are dropped: its memory goes.
void KX_forget_deferred_requests(const gnode* top);
const char* KX_set_load_frame_name(const char* name);
// Gives a new entry of KX_PLUG_LOAD_FRAME the current load-frame name.
void KX_init_load_frame_request(Plug_Entry* entry);
// Tests only: no pending loads, no load-frame name.
void KX_reset_system_plugs_for_tests();
