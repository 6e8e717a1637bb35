// 16-bit strings and their text form.
//
// A 16-bit string is a run of 16-bit units in machine order that begins with
// the lead unit 0xFEFF and ends with a zero unit. Its text form is a string
// of 7-character groups "0x%4.4x " that can travel where only 8-bit text may.
#pragma once

#include <cstdint>

// True when the first two bytes are 0xFF, 0xFE.
bool font_is_unicode_string(const void* bytes);
// True when the text begins with "0xfeff ".
bool font_is_unicode_text(const char* text);
// Bytes of a 16-bit string with its terminator; 0 for other texts.
int32_t font_unicode_string_size(const void* string);
// The text form of n units (without lead unit and terminator); not raw, the
// lead and terminator groups are added. Released with free().
char* font_unicode_to_text(const uint16_t* units, int32_t n, bool raw);
// The units of a text form, exactly the groups given; null for null or empty
// text or a length that is not a multiple of 7. Released with free().
uint16_t* font_text_to_unicode(const char* text);
