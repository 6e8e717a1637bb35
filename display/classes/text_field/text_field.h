// Text Fields: multi-line text editors in a box. Keys reach a field through
// its CRT's key input while it has the keyboard focus, through its receive
// plug or from action routines; two tables shared by every Text Field say
// what a key does (the mask: act on it, report it; the bindings: up to 8
// editing actions). The text grows and shrinks in blocks of 128 bytes.
#pragma once

#include <cstdint>

#include "display/input/dialog_order.h"
#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct input_record;

// What drawing measured, so that pointer input (in world coordinates) maps
// back onto the same pixels. Pixel y grows upwards (y1 is the bottom edge).
struct tf_layout {
  float matrix[6];
  int16_t viewport[4];  // x1, x2, y1, y2
  int16_t text_area[4];
  int16_t hbar[4];  // inner rectangles of the scroll bars
  int16_t vbar[4];
  uint8_t hbar_active, vbar_active;
  uint8_t highlight;
  int32_t line_count;
  float hscroll, vscroll;  // pixels of text hidden left of and above the text area
  int32_t spare[2];
  float caret_x, caret_y;  // from the text's start: x along the line, y down from the top
  float text_width, text_height;
};

// The generated description's own part; a field keeps a copy it may change.
struct tf_fields {
  float box[4];  // x1, x2, y1, y2
  int32_t input;  // 1: takes keyboard input (dialog order, focus on click)
  int16_t dialog_rank;
  int16_t font_row, font_size;
  int16_t text_color, text_color2, background_color;
  uint8_t background;
  int16_t background_texture;
  int16_t border_color;
  int32_t border_width;
  int16_t bevel_light, bevel_dark;
  int32_t bevel_width;
  int32_t scroll_bar_mode;  // 0 when the text does not fit, 1 always, other never
  int16_t trough_color, bar_light, bar_dark;
  int32_t bar_bevel_width;
  int32_t hbar_place;  // 0 below the text, other above
  int32_t vbar_place;  // 1 left of the text, other right
  uint8_t hbar, vbar;
  uint8_t editable;
  uint8_t caret_shown;  // draw the caret and place it by pointer
  uint8_t further;
  int32_t multi_line;
  int32_t caret;  // byte index, 0 .. characters
  uint8_t auto_scroll;
};

struct tf_desc {
  object_desc head;
  tf_fields f;
  const char* text;
  int32_t length;  // characters + 1; 0: no text
  int32_t max_length;  // most characters
};

struct tf_record {
  object_desc head;
  tf_fields f;
  char* text;  // null when there is no text
  int32_t length;  // characters + 1; 0 without text
  int32_t max_length;
  intptr_t spare[2];
  tf_layout* layout;
};

struct tf_object : gobject {
  dialog_member dialog;
  tf_record* rec;  // from the frame's pool; null when the field could not be made
};

enum : int32_t { KX_TF_BLOCK = 128, KX_TF_MAX_ACTIONS = 8, KX_TF_MAX_BINDINGS = 256, KX_TF_MAX_BIND_COUNT = 255 };

// Editing action codes.
enum : uint8_t {
  KX_TF_LEFT = 1,
  KX_TF_TEXT_START = 4,
  KX_TF_LINE_START = 5,
  KX_TF_DELETE = 6,
  KX_TF_BACKSPACE = 7,
  KX_TF_KILL_LINE_END = 10,
  KX_TF_KILL_LINE_START = 11,
  KX_TF_TEXT_END = 12,
  KX_TF_LINE_END = 13,
  KX_TF_RIGHT = 14,
  KX_TF_LINE_DOWN = 16,
  KX_TF_LINE_UP = 17,
  KX_TF_LINE_DOWN_2 = 18,
  KX_TF_LINE_UP_2 = 19,
  KX_TF_TEXT_START_2 = 20,
  KX_TF_NEW_LINE = 21,
  KX_TF_INSERT = 22,
};

struct tf_key_mask {
  uint32_t keysym;
  uint8_t display;  // act on the key
  uint8_t event;  // report the key
};

struct tf_key_binding {
  uint32_t keysym;
  int32_t count;  // 0 .. 8
  uint8_t actions[KX_TF_MAX_ACTIONS];
};

extern const class_record KX_text_field_class;

void KX_tf_init(tf_object* object, const tf_desc* desc);
void KX_tf_receive_plugs(gobject* object);
void KX_tf_key(gobject* object, int32_t keysym);
void KX_tf_key_and_redraw(gobject* object, int32_t keysym);

bool KX_tf_insert_chars(gobject* object, int32_t position, const char* text, int32_t n);
bool KX_tf_delete_chars(gobject* object, int32_t position, int32_t n);
void KX_tf_insert_at_caret(gobject* object, const char* text, int32_t n);
void KX_tf_backspace(gobject* object, int32_t n);

// Frees the text: no characters, the caret, the scroll offsets and the
// caret's pixel position at 0.
void KX_tf_clear_text(gobject* object);

// Makes the field's font (a row of its frame's font table) current; its
// character width and line height (either may be null).
void KX_tf_select_font(const gobject* object, float* char_width, float* line_height);
void KX_tf_measure_text(gobject* object);
void KX_tf_locate_caret(gobject* object);
void KX_tf_scroll_to_caret(gobject* object);
void KX_tf_focus_in(gobject* object);
void KX_tf_focus_out(gobject* object);

// Binds each keysym first .. first + count - 1 to the same action codes
// (at most 8 kept; n of them given). false, with a message, for a count
// outside 0 .. 255 or a table that would pass 256 entries.
bool KX_tf_bind_keys(uint32_t first, int32_t count, const uint8_t* actions, int32_t n);
const tf_key_binding* KX_tf_find_binding(uint32_t keysym);
int32_t KX_tf_get_binding_count();

tf_key_mask* KX_tf_get_key_mask_table();
int32_t KX_tf_get_key_mask_count();
void KX_tf_set_key_mask_table(tf_key_mask* table);
void KX_tf_set_key_mask_count(int32_t count);
int KX_tf_compare_keysyms(const void* a, const void* b);
const char* KX_tf_skip_chars(const char* text, int32_t n);

// Drawing and pointer input.
void KX_tf_draw(gnode* object);
void KX_tf_draw_contents(gobject* object);
void KX_tf_input(input_record* record, int notify, int active, int end, float x, float y, int part);
void KX_tf_caret_from_point(gobject* object, float x, float y);

// The field's record, or null for any other node.
tf_object* KX_as_text_field(gnode* node);

// Tests only: empties both key tables (freeing them) and the drag state.
void KX_tf_reset_for_tests();
void KX_tf_reset_drag_for_tests();
