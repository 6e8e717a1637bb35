// Input and Output Fields: objects that show a line of text of fixed width.
// An Output Field shows values written to it (numbers formatted to its
// picture, or text); an Input Field also takes a typed value, tested against
// a template of items and reported as the event FIELD (VALID or INVALID).
// The text is drawn by the field's generated children; the field itself adds
// the highlight and the caret.
#pragma once

#include <cstdint>

#include "display/input/dialog_order.h"
#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct input_record;

// Item types.
enum : int16_t {
  KX_ITEM_UNSIGNED = 1,
  KX_ITEM_SIGNED = 2,
  KX_ITEM_UNSIGNED_DECIMAL = 3,
  KX_ITEM_SIGNED_DECIMAL = 4,
  KX_ITEM_DIGITS = 5,
  KX_ITEM_TEXT = 6,
  KX_ITEM_LETTERS = 7,
  KX_ITEM_LITERAL = 8,
};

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

// Justifications of a field's dialog record.
enum : int32_t {
  KX_JUSTIFY_LEFT = 0,
  KX_JUSTIFY_RIGHT = 1,
  KX_JUSTIFY_CENTRE = 2,
  KX_JUSTIFY_BOX_RIGHT = 3,  // aligned by the text drawing
  KX_JUSTIFY_BOX_CENTRE = 4,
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

// Plug 0 takes an Output Field's value and gives an Input Field's at the end
// of input (an Input Field takes its value on KX_PLUG_STATE); plug 1 of both
// sends 1 when the field is clicked.
enum : int32_t { KX_FIELD_VALUE_PLUG = 0, KX_FIELD_CLICK_PLUG = 1 };

extern const class_record KX_input_field_class;
extern const class_record KX_output_field_class;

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

// Write_Field, Write_Field_Float (integer 0), Write_Field_Int (1), Clear_Field.
void KX_field_write_string(field_object* field, const char* text);
void KX_field_write_number(field_object* field, float value, uint8_t integer);
void KX_field_clear(field_object* field);
// Get_Field: trims the text in place by the field's justification.
void KX_field_trim_text(char* text, int32_t mode);
uint8_t KX_field_validate_text(field_object* field, const char* text);
void KX_field_merge_text(field_object* field, const char* text);
void KX_field_set_wide_text(field_object* field, const char* text);
void KX_field_post_event(field_object* field, uint8_t valid, int32_t terminator);
float KX_field_item_value(const field_object* field, const field_item* item);
void KX_field_number_range(const field_object* field, double* low, double* high);
uint8_t KX_field_item_matches(const field_item* item, const char* pattern);
void KX_set_field_validate_fct(uint8_t (*validator)(field_object* field, field_item* item));

// What a field's description and dialog record say.
int32_t KX_field_width(const field_object* field);
int32_t KX_field_justification(const field_object* field);
const field_item* KX_field_first_item(const field_object* field);
bool KX_field_is_wide(const field_object* field);

// Class slots; KX_field_push, the SELECT report, is also what a device
// value does to a field or a Graphical Object (KX_field_device_value).
gnode* KX_field_get_state_node(gobject* field, int n, int* shown);
void KX_field_draw(gnode* field);
void KX_field_input(input_record* record, int notify, int active, int end, float x, float y, int region);
void KX_field_push(gnode* object);
void KX_field_device_value(gobject* object, float v1, float v2, float v3);
void KX_output_field_receive_plugs(gobject* field);
void KX_input_field_receive_plugs(gobject* field);

// The input-field cursor setting (Set_I_Field_Cursor): the caret follows the
// current font's metrics.
void KX_set_i_field_cursor(uint8_t on);
uint8_t KX_get_i_field_cursor();
