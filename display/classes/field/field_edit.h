// Keyboard editing of Input Fields: a field takes the input focus of its CRT
// (Read_Field, Read_Field_Pos) and every key reaches the CRT's key-input
// hook, which types along the field's template, moves the caret, inserts or
// overwrites, and ends the input with the FIELD event.
#pragma once

#include <cstdint>

#include "display/model/field_edit_record.h"

struct crt_record;
struct field_object;
struct gobject;

// Keysyms the editing reads.
enum : int32_t {
  KX_KEY_BACKSPACE = 0xFF08,
  KX_KEY_CLEAR = 0xFF0B,
  KX_KEY_RETURN = 0xFF0D,
  KX_KEY_INPUT_METHOD = 0xFF16,
  KX_KEY_HOME = 0xFF50,
  KX_KEY_LEFT = 0xFF51,
  KX_KEY_RIGHT = 0xFF53,
  KX_KEY_INSERT = 0xFF63,
  KX_KEY_SHIFT_L = 0xFFE1,
  KX_KEY_SHIFT_R = 0xFFE2,
  KX_KEY_CAPS_LOCK = 0xFFE5,
  KX_KEY_DELETE = 0xFFFF,
};

// Position 0 starts at the first position (with the clear-first setting),
// k > 0 at position k (1-based).
void KX_field_begin_input(field_object* field, int16_t position);
// One key for the CRT's edited field; a double-byte character passes its two
// bytes in the low 16 bits. 1 when a character was typed.
uint8_t KX_field_key_input(crt_record* crt, int32_t key, uint8_t double_byte);
// 0 when a modal field refused an invalid entry.
uint8_t KX_field_end_input(field_edit_record* edit, int32_t terminator);

void KX_field_caret_home(field_edit_record* edit);
uint8_t KX_field_caret_move(field_edit_record* edit, uint8_t backwards, int32_t n);
void KX_field_type_char(field_edit_record* edit, int32_t character, uint8_t double_byte);
void KX_field_backspace(field_edit_record* edit);
void KX_field_delete_char(field_edit_record* edit);
void KX_field_shift_right(field_edit_record* edit);
void KX_field_shift_left(field_edit_record* edit);

// The input method editor of fields with 16-bit texts: started (or brought
// back) by a click on such a field, closed by Return.
void KX_field_start_input_method();
void KX_field_close_input_method();

// Tests only: the environment is read again, no editor, not past the end.
void KX_field_edit_reset_for_tests();
