// The keyboard editing state of fields: the input style a field's dialog
// record points at, and the edit record each CRT keeps for the one field
// (or Text Field) being edited in it.
#pragma once

#include <cstdint>

struct gobject;
struct field_item;

struct field_input_style {
  int32_t caret_kind;  // 0 none, 2 a thin underline, any other value a block
  int32_t auto_enter;  // 1: input ends when the last position has been typed
  int32_t insert_mode;  // 0 insert, 1 overwrite; used while the CRT's mode is 2
  int32_t right_to_left;  // 1: the caret starts at the end, typing pushes left
  int32_t literals_editable;  // 1: literal items are ordinary positions
  uint8_t echo;  // 0: the text is not drawn while being edited
  uint8_t modal;  // 1: an invalid entry is cleared and input goes on
};

enum : int32_t { KX_EDIT_INSERT = 0, KX_EDIT_OVERWRITE = 1, KX_EDIT_AS_STYLE = 2 };

struct field_edit_record {
  gobject* field;  // null when none (a Text Field also uses this word)
  char* buffer;  // the field's text
  uint8_t clear_first;  // the next printable key clears the field first
  int32_t width;
  int32_t caret;
  int32_t drawn_caret;  // the text is measured up to here to draw the caret
  int32_t item_position;  // of the caret inside the current item
  int32_t highlight_style;
  int32_t right_to_left;
  int32_t literals_editable;
  int32_t caret_kind;
  field_item* item;  // the current template item
  int32_t insert_mode;  // KX_EDIT_AS_STYLE when the CRT is made
};
