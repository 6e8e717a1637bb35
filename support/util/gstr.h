// Growing strings for building text of any length, and the short-string
// record that holds a scanner token's text.
//
// Both take their memory from mem_alloc; a text handed to the caller is
// released with mem_free(text, strlen(text) + 1).
#pragma once

#include <cstddef>
#include <cstdint>

struct gstr {
  size_t capacity;  // bytes of text, at least 8
  char* text;       // always terminated
};

// Capacity at least max(n, 8); when the string is too small its text is
// dropped for an empty block.
gstr* gstr_reserve(gstr* s, size_t n);
gstr* gstr_set(gstr* s, const char* text);        // null text: empty
gstr* gstr_append(gstr* s, const char* text);     // null text: null, string untouched
gstr* gstr_append_char(gstr* s, char c);
// Appends n bytes to a string whose text is already known to be length long,
// so that builders need not measure the text at every step.
gstr* gstr_append_n(gstr* s, size_t length, const char* text, size_t n);
void gstr_free(gstr* s);

constexpr size_t SSTR_INLINE = 10;  // text and terminator kept in the record

struct sstr {
  int32_t is_inline;  // 1: text below; 0: heap (possibly null)
  union {
    char text[SSTR_INLINE];
    char* heap;
  };
};

const char* sstr_set(sstr* s, const char* text);
const char* sstr_text(const sstr* s);
// A heap text passes to the caller (the record forgets it); an inline text is
// copied to a new block.
char* sstr_take_text(sstr* s);
void sstr_free(sstr* s);
