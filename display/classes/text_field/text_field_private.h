// The records of a Text Field, for the class's own files, its tests and the
// frames that lay objects out; action routines reach them through
// text_field.h.
#pragma once

#include <cstdint>

#include "display/classes/text_field/text_field.h"
#include "display/input/dialog_order.h"
#include "display/model/object_desc.h"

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

void KX_tf_init(tf_object* object, const tf_desc* desc);
// The field's record, or null for any other node.
tf_object* KX_as_text_field(gnode* node);
// The field's edit record, or null for any other node or a field without one.
tf_record* KX_tf_record_of(gnode* node);
// Width of n bytes of a text from start, in the current font.
float KX_tf_width_of(const char* start, int32_t n);
