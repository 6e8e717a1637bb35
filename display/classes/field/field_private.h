// The records of Input and Output Fields, for the class's own files, its
// tests and the frames that lay objects out; action routines reach them
// through field.h.
#pragma once

#include <cstdint>

#include "display/classes/field/field.h"
#include "display/input/dialog_order.h"
#include "display/model/object_desc.h"

// One item of a field's template; the generator lays out the array, the
// links are made at creation and validation fills piece and value.
struct field_item {
  const char* picture;  // numeric: digits picture (S/+/- sign position, '.'); literal: its text
  int16_t width;  // characters occupied in the field text
  int16_t offset;  // position in the field text
  int16_t type;
  int16_t spare;
  const char* piece;  // the item's part of the last validated text
  float value;  // that part converted (numeric types)
  uint8_t (*validator)(field_item* item);  // 1 accepts; null: the global validator
  field_item* next;
  field_item* previous;
};

// Where the text and the caret are drawn.
struct field_text_layout {
  float x, y;
  float char_width, char_height;
  int32_t unused;
  int32_t color;  // row of the frame's colour table
  int32_t font;
  int32_t font_size;
  node_transform transform;
};

struct field_desc {
  object_desc head;
  const char* initial_text;  // 8-bit, 16-bit (0xFEFF first) or its "0xfeff " text form
  uint8_t zero_fill;  // numbers padded with '0', the sign first
  uint8_t dialog_member;
  int16_t dialog_rank;
  int16_t width;  // characters (bytes) of the text
  int16_t item_count;
  field_item* items;
  field_item* last_item;  // filled at creation
  const dialog_record* dialog;  // null: inherited from the frame or CRT
  const char* const* aliases;  // dialog alias names, ended by an empty text; null: none
  const graphic_highlight* highlight;  // the box of highlight style 2
  const field_text_layout* layout;
};

struct field_object : gobject {
  dialog_member dialog;
  uint8_t number_shown;  // the text shows the last number written
  float last_number;
  char* text;  // width + 1 bytes
  char* recall;  // Input Field: the last validated entry (width + 1 bytes)
  char* format;  // at least KX_FIELD_FORMAT_SIZE bytes
};

constexpr int32_t KX_FIELD_FORMAT_SIZE = 16;

// Creation; the buffers come from the generated frame layout.
void KX_input_field_create(field_object* field, field_desc* desc, char* text, char* recall, char* format,
                           gnode* highlight_node);
void KX_output_field_create(field_object* field, field_desc* desc, char* text, char* recall, char* format,
                            gnode* highlight_node);
void KX_field_init(field_object* field, const class_record* cls, field_desc* desc, char* text, char* recall,
                   char* format, gnode* highlight_node);
// The two halves, for a constructor that sets the buffers in between.
void KX_input_field_begin(field_object* field, field_desc* desc, gnode* highlight_node);
void KX_output_field_begin(field_object* field, field_desc* desc, gnode* highlight_node);
void KX_input_field_end(field_object* field, field_desc* desc);
void KX_output_field_end(field_object* field, field_desc* desc);

// The steps of creation.
void KX_field_init_object(field_object* field, const class_record* cls, field_desc* desc, gnode* highlight_node);
void KX_field_init_text(field_object* field, field_desc* desc);
void KX_field_build_format(field_object* field);
void KX_field_place_initial_text(field_object* field);

float KX_field_item_value(const field_object* field, const field_item* item);
uint8_t KX_field_item_matches(const field_item* item, const char* pattern);
void KX_set_field_validate_fct(uint8_t (*validator)(field_object* field, field_item* item));
const field_item* KX_field_first_item(const field_object* field);
// The type of the field's first item; 0 when it has none.
int32_t KX_field_first_type(const field_object* field);
inline const field_desc* KX_field_desc(const field_object* field) {
  return static_cast<const field_desc*>(field->class_descriptor);
}
inline bool KX_field_type_is_numeric(int32_t type) {
  return type >= KX_ITEM_UNSIGNED && type <= KX_ITEM_SIGNED_DECIMAL;
}
