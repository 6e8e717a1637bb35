/*
 * Carries the action routines for fields, scratchpads, a CRT's edit mode and its keyboard: each
 * ar_ routine takes a call whose object is already looked up, with its arguments in the order of
 * the public routine, and hands them to the field or CRT layer. The public routines at the end
 * send their arguments through AR_CALL to these. Writes, clearing and reading the text judge the
 * object through either_field, which reports the name the caller gave when it is no field; most
 * others pass the lookup's result on unchecked. Get_Field answers from one buffer kept in this
 * file, which each call overwrites.
 */
#include "actions/fields.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/field/field.h"
#include "display/classes/field/field_edit.h"
#include "display/classes/graphic_object.h"
#include "display/frames/crt.h"
#include "display/model/crt_record.h"
#include "display/input/dialog_order.h"
#include "display/input/keyboard.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/attr_override.h"
#include "display/update/redraw.h"
#include "kernel/events/events.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/ustr.h"

namespace {

// A missing name is reported as an empty one.
const char* or_empty(const char* t) { return t ? t : ""; }

// The routines that take either field class look up any class and judge it
// here, naming the object as the caller named it.
field_object* either_field(ar_call& call) {
  if (field_object* f = KX_as_field(call.object)) return f;
  KX_field_report_not_field(or_empty(call.args[1].text));
  return nullptr;
}

// Null when the object is no CRT; the key routines check for that.
crt_record* crt_of(ar_call& call) { return KX_as_crt(call.object); }

// A mode as the program asks it, the word the trace prints, and the code kept in the CRT.
struct edit_mode {
  int32_t asked;
  const char* name;
  int32_t stored;  // the CRT's own code
};

constexpr edit_mode edit_modes[] = {
    {INSERT_MODE, "INSERT_MODE", KX_EDIT_INSERT},
    {REPLACE_MODE, "REPLACE_MODE", KX_EDIT_OVERWRITE},
};
constexpr edit_mode no_edit_mode = {NO_EDIT_MODE, "NO_EDIT_MODE", KX_EDIT_AS_STYLE};

// Any code missing from the table, NO_EDIT_MODE among them, gives no_edit_mode, stored as
// KX_EDIT_AS_STYLE; e.g. 99 traces as "NO_EDIT_MODE".
const edit_mode& edit_mode_of(int32_t asked) {
  for (const edit_mode& m : edit_modes)
    if (m.asked == asked) return m;
  return no_edit_mode;
}

// Get_Field's result: one buffer for the program, grown to the longest text
// returned so far.
char* get_field_buffer = nullptr;
// Bytes held by get_field_buffer; 0 before the first text.
int get_field_size = 0;

}  // namespace

intptr_t ar_write_field(ar_call& call) {
  if (field_object* f = either_field(call)) KX_field_write_string(f, call.args[2].text);
  return 0;
}

intptr_t ar_write_field_float(ar_call& call) {
  if (field_object* f = either_field(call)) KX_field_write_number(f, call.args[2].f, 0);
  return 0;
}

intptr_t ar_write_field_int(ar_call& call) {
  // The int goes through a float, which above 2^24 does not hold every int exactly.
  if (field_object* f = either_field(call)) KX_field_write_number(f, static_cast<float>(call.args[2].i), 0);
  return 0;
}

intptr_t ar_recall_field(ar_call& call) {
  KX_field_recall(KX_as_field(call.object));
  return 0;
}

intptr_t ar_clear_field(ar_call& call) {
  if (field_object* f = either_field(call)) {
    KX_field_clear(f);
    // The emptied field is redrawn so the screen shows it.
    KX_field_redraw(f);
  }
  return 0;
}

intptr_t ar_read_field(ar_call& call) {
  KX_field_begin_input(KX_as_field(call.object), 0);
  return 0;
}

intptr_t ar_read_field_pos(ar_call& call) {
  KX_field_begin_input(KX_as_field(call.object), static_cast<int16_t>(call.args[2].i));
  return 0;
}

intptr_t ar_get_field(ar_call& call) {
  field_object* f = either_field(call);
  const char* text = f ? KX_field_text(f) : nullptr;
  // No field, or a field without text, answers "".
  if (!text) return ar_text("");
  const size_t length = std::strlen(text);
  // The text and its zero, capped to fit the int size; e.g. "abc" needs 4.
  const auto needed = static_cast<int>(std::min<size_t>(length + 1, INT32_MAX));
  if (get_field_size < needed) {
    // The shortfall is asked for: with 4 held and 10 needed the buffer grows by 6.
    get_field_buffer = static_cast<char*>(
        grow_marked_array(nullptr, get_field_buffer, 1, needed - get_field_size, &get_field_size));
  }
  // The zero is copied too, and trimming works on the copy, leaving the field's own text as it
  // was.
  std::memcpy(get_field_buffer, text, length + 1);
  KX_field_trim_text(get_field_buffer, KX_field_justification(f));
  return ar_text(get_field_buffer);
}

intptr_t ar_validate_field(ar_call& call) {
  field_object* f = KX_as_field(call.object);
  const char* text = KX_field_text(f);
  if (!text) return 0;
  KX_field_post_event(f, KX_field_validate_text(f, text), -1);
  return 0;
}

intptr_t ar_hilite_field(ar_call& call) {
  // A graphic object that is no field may be hilited too; anything else is reported.
  if (!KX_as_field(call.object) && !KX_is_graphic(call.object)) {
    KX_field_report_not_field(or_empty(call.args[1].text));
    return 0;
  }
  // Only the low byte counts: 0x101 gives 1.
  KX_set_object_hilite(call.object, call.args[2].i & 0xFF);
  return 0;
}

// The trace names the mode.
const char* ar_edit_mode_word(int index, const ar_value* args, char*) {
  // Argument 1 is traced by the mode's word, e.g. "INSERT_MODE"; any other index gives null.
  return index == 1 ? edit_mode_of(args[1].i).name : nullptr;
}

intptr_t ar_set_edit_mode(ar_call& call) {
  const edit_mode& mode = edit_mode_of(call.args[1].i);
  KX_set_crt_edit_mode(crt_of(call), mode.stored);
  return 0;
}

intptr_t ar_color_of_scratchpad(ar_call& call) {
  // Fill and pen take the same color.
  KX_set_obj_flex_color(call.object, call.args[1].i);
  KX_set_obj_flex_pen_color(call.object, call.args[1].i);
  return 0;
}

intptr_t ar_clear_scratchpad(ar_call& call) {
  KX_field_clear_scratchpad(KX_as_field(call.object));
  return 0;
}

intptr_t ar_write_in_scratchpad(ar_call& call) {
  // The same call as Update_Scratchpad but for its last flag, true here and false there.
  KX_field_write_scratchpad(KX_as_field(call.object), call.args[1].i, call.args[2].text, true);
  return 0;
}

intptr_t ar_update_scratchpad(ar_call& call) {
  KX_field_write_scratchpad(KX_as_field(call.object), call.args[1].i, call.args[2].text, false);
  return 0;
}

intptr_t ar_write_key_string(ar_call& call) {
  crt_record* crt = crt_of(call);
  const char* text = call.args[1].text;
  if (!crt || !text) return 0;
  if (font_is_unicode_string(text)) {
    // A 16-bit text ends at its zero unit: nothing after it is read, however
    // many 8-bit zeros its units hold. Units are read bytewise, as the text
    // need not be aligned.
    for (const char* at = text;; at += 2) {
      uint16_t unit;
      std::memcpy(&unit, at, sizeof unit);
      // The zero unit is sent as well before the loop stops; the 1 marks a 16-bit unit.
      KX_field_key_input(crt, unit, 1);
      if (unit == 0) break;
    }
    return 0;
  }
  // Each byte goes as a signed 8-bit value, so bytes above 127 arrive negative; the ending zero is
  // not sent.
  for (const char* at = text; *at; ++at) KX_field_key_input(crt, static_cast<int8_t>(*at), 0);
  return 0;
}

intptr_t ar_write_key_value(ar_call& call) {
  if (crt_record* crt = crt_of(call)) KX_field_key_input(crt, call.args[1].i, 0);
  return 0;
}

intptr_t ar_connect_keyboard(ar_call& call) {
  KX_keyboard_connect(call.object, 1);
  return 0;
}

intptr_t ar_disconnect_keyboard(ar_call& call) {
  KX_keyboard_disconnect(call.object, nullptr, 1);
  return 0;
}

intptr_t ar_set_i_field_cursor(ar_call& call) {
  // Only the low byte of the argument is kept.
  KX_set_i_field_cursor(static_cast<uint8_t>(call.args[0].i));
  return 0;
}

void Write_Field(const char* frame, const char* field, const char* text) {
  return AR_CALL(Write_Field, frame, field, text);
}

void Write_Field_Float(const char* frame, const char* field, float value) {
  return AR_CALL(Write_Field_Float, frame, field, value);
}

void Write_Field_Int(const char* frame, const char* field, int32_t value) {
  return AR_CALL(Write_Field_Int, frame, field, value);
}

void Recall_Field(const char* frame, const char* field) { return AR_CALL(Recall_Field, frame, field); }

void Clear_Field(const char* frame, const char* field) { return AR_CALL(Clear_Field, frame, field); }

void Read_Field(const char* frame, const char* field) { return AR_CALL(Read_Field, frame, field); }

void Read_Field_Pos(const char* frame, const char* field, int16_t position) {
  return AR_CALL(Read_Field_Pos, frame, field, position);
}

const char* Get_Field(const char* frame, const char* field) {
  const char* text = AR_CALL(Get_Field, frame, field);
  // A null answer reaches the program as "".
  return text ? text : "";
}

void Validate_Field(const char* frame, const char* field) { return AR_CALL(Validate_Field, frame, field); }

void Hilite_Field(const char* frame, const char* field, int16_t on) { return AR_CALL(Hilite_Field, frame, field, on); }

void Set_Edit_Mode(const char* crt, int32_t mode) { return AR_CALL(Set_Edit_Mode, crt, mode); }

void Color_Of_Scratchpad(const char* path, int16_t color) { return AR_CALL(Color_Of_Scratchpad, path, color); }

void Clear_Scratchpad(const char* path) { return AR_CALL(Clear_Scratchpad, path); }

void Write_In_Scratchpad(const char* path, int16_t position, const char* text) {
  return AR_CALL(Write_In_Scratchpad, path, position, text);
}

void Update_Scratchpad(const char* path, int16_t position, const char* text) {
  return AR_CALL(Update_Scratchpad, path, position, text);
}

void Write_Key_String(const char* crt, const char* text) { return AR_CALL(Write_Key_String, crt, text); }

void Write_Key_Value(const char* crt, int32_t key) { return AR_CALL(Write_Key_Value, crt, key); }

void Connect_Keyboard(const char* crt) { return AR_CALL(Connect_Keyboard, crt); }

void Disconnect_Keyboard(const char* crt) { return AR_CALL(Disconnect_Keyboard, crt); }

void Set_I_Field_Cursor(uint8_t on) { return AR_CALL(Set_I_Field_Cursor, on); }
