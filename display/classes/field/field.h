// Input and Output Fields: objects that show a line of text of fixed width.
// An Output Field shows values written to it (numbers formatted to its
// picture, or text); an Input Field also takes a typed value, tested against
// a template of items and reported as the event FIELD (VALID or INVALID).
// The text is drawn by the field's generated children; the field itself adds
// the highlight and the caret.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct class_record;
struct field_object;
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

// Justifications of a field's dialog record.
enum : int32_t {
  KX_JUSTIFY_LEFT = 0,
  KX_JUSTIFY_RIGHT = 1,
  KX_JUSTIFY_CENTRE = 2,
  KX_JUSTIFY_BOX_RIGHT = 3,  // aligned by the text drawing
  KX_JUSTIFY_BOX_CENTRE = 4,
};

// Plug 0 takes an Output Field's value and gives an Input Field's at the end
// of input (an Input Field takes its value on KX_PLUG_STATE); plug 1 of both
// sends 1 when the field is clicked.
enum : int32_t { KX_FIELD_VALUE_PLUG = 0, KX_FIELD_CLICK_PLUG = 1 };

extern const class_record KX_input_field_class;
extern const class_record KX_output_field_class;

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
void KX_field_number_range(const field_object* field, double* low, double* high);

// The field an object is, null when it is no Input or Output Field; the
// message of a routine that takes either, naming the object as asked.
field_object* KX_as_field(gobject* object);
void KX_field_report_not_field(const char* name);
// The text shown, null for a field without its buffer.
const char* KX_field_text(const field_object* field);
// Recall_Field: the last validated entry shown again.
void KX_field_recall(field_object* field);
// The field drawn again, erased first.
void KX_field_redraw(field_object* field);
// The scratchpad routines: the text blanked, or text written from position
// p on (blanked first, or over what is shown) without going past the
// field's width. Nothing for a field without its buffer.
void KX_field_clear_scratchpad(field_object* field);
void KX_field_write_scratchpad(field_object* field, int32_t p, const char* text, bool blank_first);

// What a field's description and dialog record say.
int32_t KX_field_width(const field_object* field);
int32_t KX_field_justification(const field_object* field);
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
