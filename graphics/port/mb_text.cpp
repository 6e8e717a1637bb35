/*
 * Walks a multibyte text with mblen, reading at most two bytes per character, and counts or copies
 * whole characters until it reaches a zero byte or a sequence that mblen rejects.
 */
#include "graphics/port/mb_text.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxCharBytes = 2;

// Bytes of the character at text: 0 at the end, -1 for an invalid sequence.
int char_bytes(const char* text) { return mblen(text, kMaxCharBytes); }

}  // namespace

int32_t KX_mb_char_count(const char* text) {
  if (!text) return 0;
  // Resets mblen's shift state before a new text is walked.
  mblen(nullptr, 0);
  int32_t count = 0;
  for (int bytes; (bytes = char_bytes(text)) > 0; text += bytes) count++;
  return count;
}

bool KX_has_multibyte_chars(const char* text) {
  return text && strlen(text) != size_t(KX_mb_char_count(text));
}

int32_t KX_mb_copy_chars(char* destination, const char* source, int32_t n) {
  if (!destination || !source) return 0;
  mblen(nullptr, 0);
  int32_t copied = 0;
  // The test copied <= n lets n + 1 characters through, so destination needs room for their bytes
  // plus a zero byte.
  for (int bytes; copied <= n && (bytes = char_bytes(source)) > 0; source += bytes, copied++) {
    memcpy(destination, source, size_t(bytes));
    destination += bytes;
  }
  *destination = '\0';
  return copied;
}
