// Text Fields: multi-line text editors in a box. Keys reach a field through
// its CRT's key input while it has the keyboard focus, through its receive
// plug or from action routines; two tables shared by every Text Field say
// what a key does (the mask: act on it, report it; the bindings: up to 8
// editing actions). The text grows and shrinks in blocks of 128 bytes.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct class_record;
struct input_record;

// Attribute codes of TF_Set_Values and TF_Get_Values.
enum : int32_t {
  KX_TF_ATTR_TEXT_COLOR = 1,
  KX_TF_ATTR_BACKGROUND_COLOR = 2,
  KX_TF_ATTR_FONT = 3,
  KX_TF_ATTR_TEXT_COLOR2 = 4,
  KX_TF_ATTR_BACKGROUND = 5,
  KX_TF_ATTR_FOCUS_COLOR = 7,
  KX_TF_ATTR_FOCUS_WIDTH = 8,
  KX_TF_ATTR_BORDER_LIGHT = 9,
  KX_TF_ATTR_BORDER_DARK = 10,
  KX_TF_ATTR_BORDER_WIDTH = 11,
  KX_TF_ATTR_SCROLL_BARS = 12,
  KX_TF_ATTR_BAR_TROUGH = 13,
  KX_TF_ATTR_BAR_LIGHT = 14,
  KX_TF_ATTR_BAR_DARK = 15,
  KX_TF_ATTR_BAR_BEVEL = 16,
  KX_TF_ATTR_HBAR_PLACE = 17,
  KX_TF_ATTR_VBAR_PLACE = 18,
  KX_TF_ATTR_HBAR = 19,
  KX_TF_ATTR_VBAR = 20,
  KX_TF_ATTR_EDITABLE = 21,
  KX_TF_ATTR_CARET_SHOWN = 22,
  KX_TF_ATTR_FURTHER = 23,
  KX_TF_ATTR_CARET = 24,
  KX_TF_ATTR_MAX_LENGTH = 25,
  KX_TF_ATTR_AUTO_SCROLL = 26,
  KX_TF_ATTR_TEXT = 27,
  KX_TF_ATTR_LENGTH = 28,
  KX_TF_ATTR_MULTI_LINE = 29,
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

void KX_tf_receive_plugs(gobject* object);

// Whether the object is a Text Field whose record its frame could make; one
// that takes keyboard input.
bool KX_tf_has_record(gobject* object);
bool KX_tf_takes_input(gobject* object);
// One attribute of TF_Set_Values: a colour or font name, the text (null
// empties the field), or an int for the other codes; nothing for a field
// without its record.
void KX_tf_set_attribute(gobject* object, int32_t code, const char* text, int32_t value);
// One attribute of TF_Get_Values written at out: the text and its zero byte
// for KX_TF_ATTR_TEXT, an int32_t for the others.
void KX_tf_get_attribute(gobject* object, int32_t code, void* out);
// The text, null when there is none.
const char* KX_tf_text(gobject* object);
// TF_Insert_Text and TF_Replace_Text (first .. last, both included): the
// caret moves with the characters after it, and the field is redrawn.
void KX_tf_insert_text(gobject* object, int32_t position, const char* text);
void KX_tf_replace_text(gobject* object, int32_t first, int32_t last, const char* text);
// The field drawn again, erased first.
void KX_tf_redraw(gobject* object);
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
// The keysyms first .. first + count - 1 get flag as their display (which
// 1) or generate-event (which 0) flag, entries added as needed; the whole
// call refused with a message for more than 255 keys, keys past the last
// keysym or a table that would pass 255 entries.
void KX_tf_set_key_masks(uint32_t first, uint32_t count, uint8_t flag, int which);
void KX_tf_set_key_mask_table(tf_key_mask* table);
void KX_tf_set_key_mask_count(int32_t count);
int KX_tf_compare_keysyms(const void* a, const void* b);
const char* KX_tf_skip_chars(const char* text, int32_t n);

// Drawing and pointer input.
void KX_tf_draw(gnode* object);
void KX_tf_draw_contents(gobject* object);
void KX_tf_input(input_record* record, int notify, int active, int end, float x, float y, int part);
void KX_tf_caret_from_point(gobject* object, float x, float y);


// Tests only: empties both key tables (freeing them) and the drag state.
void KX_tf_reset_for_tests();
void KX_tf_reset_drag_for_tests();
