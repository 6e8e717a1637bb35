// The runtime's input layer between the window system and the display model:
// the window-system callback table, the routing of mouse buttons to their
// roles and to the pointer state machine, the special key codes, and an input
// queue that a window layer may post to.
#pragma once

#include <cstdint>

struct crt_record;

// Button mask bits.
enum : uint8_t {
  KX_BUTTON_LEFT = 1,
  KX_BUTTON_MIDDLE = 2,
  KX_BUTTON_RIGHT = 4,
  KX_BUTTON_SHIFT = 8,
  KX_BUTTON_CONTROL = 16,
};

// Each callback returns a byte: the queue goes on only after a true result,
// and the shell runs an iteration after a key or character call that
// returns false.
struct inp_callbacks {
  uint8_t (*close)();
  uint8_t (*expose)(crt_record* crt);
  uint8_t (*key)(uint32_t keysym);
  uint8_t (*character)(uint16_t c);
  uint8_t (*vkey)(uint16_t code);
  uint8_t (*button)(uint8_t mask, int x, int y);
  uint8_t (*motion)(uint8_t mask, int x, int y);
  uint8_t (*resize)(crt_record* crt, int x1, int x2, int y1, int y2);
  uint8_t (*cursor_motion)(uint8_t mask, float x, float y);
  uint8_t (*resize_float)(crt_record* crt, float x1, float x2, float y1, float y2);
  void (*quit)();
};

uint8_t KX_input_close();
uint8_t KX_input_expose(crt_record* crt);
uint8_t KX_input_key(uint32_t keysym);
uint8_t KX_input_char(uint16_t c);
uint8_t KX_input_vkey(uint16_t code);
uint8_t KX_input_button(uint8_t mask, int x, int y);
uint8_t KX_input_button_at(crt_record* crt, uint8_t mask, int x, int y);
uint8_t KX_input_motion(uint8_t mask, int x, int y);
uint8_t KX_input_cursor_motion(uint8_t mask, float x, float y);
uint8_t KX_input_resize(crt_record* crt, int x1, int x2, int y1, int y2);
uint8_t KX_input_resize_float(crt_record* crt, float x1, float x2, float y1, float y2);
// The initial quit function: the display model's "no windows left".
void KX_input_quit();

void KX_set_close_fct(uint8_t (*f)());
void KX_set_expose_fct(uint8_t (*f)(crt_record*));
void KX_set_key_fct(uint8_t (*f)(uint32_t));
void KX_set_char_fct(uint8_t (*f)(uint16_t));
void KX_set_vkey_fct(uint8_t (*f)(uint16_t));
void KX_set_button_fct(uint8_t (*f)(uint8_t, int, int));
void KX_set_motion_fct(uint8_t (*f)(uint8_t, int, int));
void KX_set_resize_fct(uint8_t (*f)(crt_record*, int, int, int, int));
void KX_set_cursor_motion_fct(uint8_t (*f)(uint8_t, float, float));
void KX_set_resize_float_fct(uint8_t (*f)(crt_record*, float, float, float, float));
void KX_set_quit_fct(void (*f)());
// The quit function in force, and a call of it (nothing when none is set).
void (*KX_get_quit_fct())();
void KX_call_quit_fct();
using kx_user_mouse_fn = void (*)(uint8_t mask, int x, int y);
using kx_user_word_fn = void (*)(uint32_t word);
void KX_set_user_mouse_fct(kx_user_mouse_fn f);
void KX_set_user_word_fct(kx_user_word_fn f);

// Special key code (made by the shell) to keysym; 0 when unmapped.
uint32_t KX_map_key_code(uint16_t code);
// Routes a button mask at (x, y), y bottom-up, for the CRT.
void KX_route_mouse_button(crt_record* crt, uint8_t mask, int x, int y);

// ---- Input queue ----
enum : int32_t {
  KX_INP_CLOSE = 0,
  KX_INP_CHAR = 1,
  KX_INP_KEY = 2,
  KX_INP_VKEY = 3,
  KX_INP_EXPOSE = 4,
  KX_INP_RESIZE = 5,
  KX_INP_BUTTON = 6,
  KX_INP_MOTION = 7,
  KX_INP_WORD = 9,
};

struct inp_event {
  int32_t kind;
  crt_record* crt;  // the root CRT when queued
  uint32_t value;   // key, character or special code
  uint8_t mask;
  uint8_t form;  // 0 integer coordinates, 1 float coordinates
  int32_t x1, x2, y1, y2;
  float fx1, fx2, fy1, fy2;
  uint32_t word;
  inp_event* next;
};

inp_event* KX_input_record_new();
void KX_input_queue_append(inp_event* record);
void KX_queue_button(uint8_t mask, int x, int y);
void KX_queue_motion(uint8_t mask, int x, int y);
void KX_queue_cursor_motion(uint8_t mask, float x, float y);
void KX_queue_key(uint32_t keysym);
void KX_queue_char(uint16_t c);
void KX_queue_vkey(uint16_t code);
void KX_queue_close();
void KX_queue_expose();
void KX_queue_resize(int x1, int x2, int y1, int y2);
void KX_queue_resize_float(float x1, float x2, float y1, float y2);
void KX_queue_word(uint32_t word);
bool KX_input_queue_empty();
// Once per pass: handles queued records until one call returns false.
void KX_process_input_queue();

// Tests only: the callbacks, hooks and queue as at start.
void KX_input_reset_for_tests();
