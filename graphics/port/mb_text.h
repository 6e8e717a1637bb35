// Multibyte texts of the current locale, measured character by character
// with mblen (at most 2 bytes a character).
#pragma once

#include <cstdint>

// Characters before the end or the first invalid sequence; 0 for null.
int32_t KX_mb_char_count(const char* text);
// True when the text has more bytes than characters.
bool KX_has_multibyte_chars(const char* text);
// Copies whole characters until n + 1 are copied or the source ends, then a
// zero byte; the number copied (0, and nothing written, for null pointers).
int32_t KX_mb_copy_chars(char* destination, const char* source, int32_t n);
