// User-draw hooks: application drawing just before or after a chosen node of
// a chosen object (the object, a representation or its moving part), on a
// chosen layer, with an optional test asked once per iteration whether the
// drawing must be redone. Declared once; installed into every matching frame
// instance loaded later, and into each window CRT as it is made.
#pragma once

#include <cstdint>

#include "graphics/gil/gil.h"

struct gnode;
struct crt_record;
struct frame_instance;

using udraw_fn = void (*)(const Pixel_Rect* clip);
using udraw_test_fn = int (*)();

// Node kinds a declaration may name.
enum : int32_t { KX_UDRAW_STATE = 2, KX_UDRAW_MOVING = 3, KX_UDRAW_OBJECT = 5 };

struct udraw_spec {
  char* frame;  // empty: the root CRT
  char* object;  // empty: the frame itself
  int32_t kind;
  int32_t representation;
  udraw_fn pre_draw;
  udraw_test_fn pre_test;
  int32_t pre_layer;
  udraw_fn post_draw;
  udraw_test_fn post_test;
  int32_t post_layer;
  uint8_t replace;
  udraw_spec* next;
};

void KX_def_predraw_fct(const char* frame, const char* object, int32_t kind, int32_t representation,
                        udraw_test_fn test, udraw_fn draw, int32_t layer, uint8_t replace);
void KX_def_postdraw_fct(const char* frame, const char* object, int32_t kind, int32_t representation,
                         udraw_test_fn test, udraw_fn draw, int32_t layer, uint8_t replace);
// A frame instance just loaded; null: the root CRT.
void KX_install_user_drawing(frame_instance* frame);
// A window CRT just made gets the declarations made for the root CRT.
void KX_install_user_drawing_on_crt(crt_record* crt);
void KX_add_utest_list(udraw_spec* spec, frame_instance* frame);
void KX_run_user_tests();
gnode* KX_get_user_draw_object();
// A CRT being released takes its user-drawing nodes and tests with it.
void KX_release_crt_user_drawing(crt_record* crt);

// Tests only: no declarations, no tests.
void KX_user_draw_reset_for_tests();
