/*
 * Replaces each '$' followed by name characters with that environment variable's value, building
 * the result in one file-level buffer that every call reuses and that grows but never shrinks.
 * Each name is first copied to the write position so getenv gets it terminated; the value then
 * overwrites that copy.
 */
#include "support/util/env_expand.h"

#include <cstdlib>
#include <cstring>

#include "support/util/mem.h"

namespace {

// Grown in steps and never shrunk: paths are expanded again and again.
char* buffer = nullptr;
size_t capacity = 0;

// Grows to exactly needed bytes and copies the whole old capacity; on false the old buffer stays
// in place.
bool reserve(size_t needed) {
  if (needed <= capacity) return true;
  auto* bigger = static_cast<char*>(mem_alloc(needed));
  if (!bigger) return false;
  if (buffer) {
    memcpy(bigger, buffer, capacity);
    mem_free(buffer, capacity);
  }
  buffer = bigger;
  capacity = needed;
  return true;
}

// Locale-independent: names are ASCII.
bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

char* kx_expand_env_vars(const char* text, char** undefined_name) {
  if (undefined_name) *undefined_name = nullptr;
  if (!text || !*text) return nullptr;
  size_t used = 0;
  for (const char* p = text; *p;) {
    size_t name_length = 0;
    if (*p == '$') {
      while (name_char(p[1 + name_length])) ++name_length;
    }
    if (name_length == 0) {
      // Keeps one byte free beyond used, so the terminator always fits; a '$' with no name after
      // it is copied here as a plain character.
      if (used + 1 >= capacity && !reserve(capacity + 128)) return nullptr;
      buffer[used++] = *p++;
      continue;
    }
    // getenv wants the name on its own; the terminator slot is reserved too.
    if (!reserve(used + name_length + 1 + 1)) return nullptr;
    char* name = buffer + used;
    memcpy(name, p + 1, name_length);
    name[name_length] = '\0';
    const char* value = getenv(name);
    if (!value) {
      memmove(buffer, name, name_length + 1);
      if (undefined_name) *undefined_name = buffer;
      return nullptr;
    }
    const size_t value_length = strlen(value);
    if (used + value_length + 1 > capacity && !reserve(capacity + value_length + 128)) {
      return nullptr;
    }
    memcpy(buffer + used, value, value_length);
    used += value_length;
    p += 1 + name_length;
  }
  if (!reserve(used + 1)) return nullptr;
  buffer[used] = '\0';
  return buffer;
}
