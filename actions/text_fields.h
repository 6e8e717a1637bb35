// Routines that drive Text Fields: their attributes through lists of codes
// and values, the keyboard focus, inserting and replacing text, and the key
// tables every Text Field shares (which keys act, which are reported, what
// they do).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "display/classes/text_field/text_field.h"

// Most attribute pairs one call reads; the rest of a longer list is
// reported and ignored.
enum : int32_t { KX_TF_MAX_ATTRS = 64 };

// (code, value) pairs ended by code 0. Colour codes take a colour name, code
// 3 a font name ("name" or "name:size"), code 27 a text (null empties the
// field), the other codes an int; codes 6, 28 and above 29 take no value.
void TF_Set_Values(const char* frame, const char* field, ...);
void KX_tf_set_values_va(const char* frame, const char* field, va_list ap);
// (code, address) pairs ended by code 0: an int32_t for the integer codes
// and 28 (the number of characters), a buffer large enough for the whole
// text and its zero byte for 27; the colour and font codes, 6 and codes
// above 29 take no address.
void TF_Get_Values(const char* frame, const char* field, ...);
// The field's text for code 27 (its own buffer, valid until the next edit),
// else "".
const char* TF_Get_String_Value(const char* frame, const char* field, int32_t code);
void TF_Set_Focus(const char* frame, const char* field, uint8_t on);
void TF_Insert_Text(const char* frame, const char* field, int32_t position, const char* text);
// Replaces the characters first .. last (both included).
void TF_Replace_Text(const char* frame, const char* field, int32_t first, int32_t last, const char* text);
// The keysyms first .. first + count - 1 (at most 255 in one call, 255 in
// the table) act on a Text Field (display) or are reported (generate event)
// according to flag.
void TF_Set_Display_Mask(uint32_t first, uint32_t count, uint8_t flag);
void TF_Set_Generate_Event_Mask(uint32_t first, uint32_t count, uint8_t flag);
// Binds the keysyms first .. first + count - 1 to the editing actions that
// follow, ended by 0 (at most 8 are read).
void TF_Set_Key_Bindings(uint32_t first, uint32_t count, ...);
