#include "actions/fields.h"

#include <algorithm>
#include <cstring>
#include <string>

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

const char* or_empty(const char* t) { return t ? t : ""; }

// The routines that take either field class look up any class and judge it
// here, naming the object as the caller named it.
field_object* either_field(ar_call& call) {
  if (field_object* f = KX_as_field(call.object)) return f;
  KX_field_report_not_field(or_empty(call.args[1].text));
  return nullptr;
}

crt_record* crt_of(ar_call& call) { return KX_as_crt(call.object); }

// Set_Edit_Mode's trace names the mode, which is no argument of the call.
constexpr ar_row edit_mode_trace_row = {
    .name = "Set_Edit_Mode",
    .args = {{"crt", ar_type::text}, {"mode", ar_type::text}},
};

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

const edit_mode& edit_mode_of(int32_t asked) {
  for (const edit_mode& m : edit_modes)
    if (m.asked == asked) return m;
  return no_edit_mode;
}

// Get_Field's result: one buffer for the program, grown to the longest text
// returned so far.
char* get_field_buffer = nullptr;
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
  if (!text) return ar_text("");
  const size_t length = std::strlen(text);
  const auto needed = static_cast<int>(std::min<size_t>(length + 1, INT32_MAX));
  if (get_field_size < needed) {
    get_field_buffer = static_cast<char*>(
        grow_marked_array(nullptr, get_field_buffer, 1, needed - get_field_size, &get_field_size));
  }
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
  if (!KX_as_field(call.object) && !KX_is_graphic(call.object)) {
    KX_field_report_not_field(or_empty(call.args[1].text));
    return 0;
  }
  KX_set_object_hilite(call.object, call.args[2].i & 0xFF);
  return 0;
}

intptr_t ar_set_edit_mode(ar_call& call) {
  const ar_row& row = *call.row;
  const edit_mode& mode = edit_mode_of(call.args[1].i);
  if (KX_ar_trace_on(row)) {
    KX_print_trace_prefix();
    const ar_value shown[] = {call.args[0], {.text = mode.name}};
    const std::string line =
        KX_ar_format(kx_msg_lookup(row.trace.set, row.trace.number, row.trace.format), edit_mode_trace_row, shown);
    if (msg_trace_hook) msg_trace_hook("%s", line.c_str());
  }
  call.object = KX_ar_lookup(row, call.args);
  KX_set_crt_edit_mode(crt_of(call), mode.stored);
  return 0;
}

intptr_t ar_color_of_scratchpad(ar_call& call) {
  KX_set_obj_flex_color(call.object, call.args[1].i);
  KX_set_obj_flex_pen_color(call.object, call.args[1].i);
  return 0;
}

intptr_t ar_clear_scratchpad(ar_call& call) {
  KX_field_clear_scratchpad(KX_as_field(call.object));
  return 0;
}

intptr_t ar_write_in_scratchpad(ar_call& call) {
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
      KX_field_key_input(crt, unit, 1);
      if (unit == 0) break;
    }
    return 0;
  }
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
  KX_set_i_field_cursor(static_cast<uint8_t>(call.args[0].i));
  return 0;
}

void Write_Field(const char* frame, const char* field, const char* text) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.text = text}};
  KX_call_ar(AR_Write_Field, a);
}

void Write_Field_Float(const char* frame, const char* field, float value) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.f = value}};
  KX_call_ar(AR_Write_Field_Float, a);
}

void Write_Field_Int(const char* frame, const char* field, int32_t value) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = value}};
  KX_call_ar(AR_Write_Field_Int, a);
}

void Recall_Field(const char* frame, const char* field) {
  ar_value a[] = {{.text = frame}, {.text = field}};
  KX_call_ar(AR_Recall_Field, a);
}

void Clear_Field(const char* frame, const char* field) {
  ar_value a[] = {{.text = frame}, {.text = field}};
  KX_call_ar(AR_Clear_Field, a);
}

void Read_Field(const char* frame, const char* field) {
  ar_value a[] = {{.text = frame}, {.text = field}};
  KX_call_ar(AR_Read_Field, a);
}

void Read_Field_Pos(const char* frame, const char* field, int16_t position) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = position}};
  KX_call_ar(AR_Read_Field_Pos, a);
}

const char* Get_Field(const char* frame, const char* field) {
  ar_value a[] = {{.text = frame}, {.text = field}};
  const char* text = ar_text_result(KX_call_ar(AR_Get_Field, a));
  return text ? text : "";
}

void Validate_Field(const char* frame, const char* field) {
  ar_value a[] = {{.text = frame}, {.text = field}};
  KX_call_ar(AR_Validate_Field, a);
}

void Hilite_Field(const char* frame, const char* field, int16_t on) {
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = on}};
  KX_call_ar(AR_Hilite_Field, a);
}

void Set_Edit_Mode(const char* crt, int32_t mode) {
  ar_value a[] = {{.text = crt}, {.i = mode}};
  KX_call_ar(AR_Set_Edit_Mode, a);
}

void Color_Of_Scratchpad(const char* path, int16_t color) {
  ar_value a[] = {{.text = path}, {.i = color}};
  KX_call_ar(AR_Color_Of_Scratchpad, a);
}

void Clear_Scratchpad(const char* path) {
  ar_value a[] = {{.text = path}};
  KX_call_ar(AR_Clear_Scratchpad, a);
}

void Write_In_Scratchpad(const char* path, int16_t position, const char* text) {
  ar_value a[] = {{.text = path}, {.i = position}, {.text = text}};
  KX_call_ar(AR_Write_In_Scratchpad, a);
}

void Update_Scratchpad(const char* path, int16_t position, const char* text) {
  ar_value a[] = {{.text = path}, {.i = position}, {.text = text}};
  KX_call_ar(AR_Update_Scratchpad, a);
}

void Write_Key_String(const char* crt, const char* text) {
  ar_value a[] = {{.text = crt}, {.text = text}};
  KX_call_ar(AR_Write_Key_String, a);
}

void Write_Key_Value(const char* crt, int32_t key) {
  ar_value a[] = {{.text = crt}, {.i = key}};
  KX_call_ar(AR_Write_Key_Value, a);
}

void Connect_Keyboard(const char* crt) {
  ar_value a[] = {{.text = crt}};
  KX_call_ar(AR_Connect_Keyboard, a);
}

void Disconnect_Keyboard(const char* crt) {
  ar_value a[] = {{.text = crt}};
  KX_call_ar(AR_Disconnect_Keyboard, a);
}

void Set_I_Field_Cursor(uint8_t on) {
  ar_value a[] = {{.i = on}};
  KX_call_ar(AR_Set_I_Field_Cursor, a);
}
