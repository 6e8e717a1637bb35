/*
 * Implements growing strings and short-string records over mem_alloc, whose frees take the block
 * size, so each block's capacity is kept to give it back. gstr_reserve and gstr_set size a block
 * to need, with at least 8 bytes; gstr_append_n at least doubles, and copies into the new block
 * before freeing the old one, so text that already lies inside the string can be appended or set.
 * sstr keeps texts under 10 bytes inline and longer ones on the heap.
 */
#include "support/util/gstr.h"

#include <cstring>

#include "support/util/mem.h"

namespace {

constexpr size_t min_capacity = 8;

// Moves the text into a block of the given capacity; the old block is freed
// only after the copy, so text that points into it stays readable till then.
bool regrow(gstr* s, size_t capacity, size_t keep) {
  auto* block = static_cast<char*>(mem_alloc(capacity));
  if (!block) return false;
  if (s->text && keep) memcpy(block, s->text, keep);
  if (s->text) mem_free(s->text, s->capacity);
  s->text = block;
  s->capacity = capacity;
  return true;
}

}  // namespace

gstr* gstr_reserve(gstr* s, size_t n) {
  const size_t want = n > min_capacity ? n : min_capacity;
  // A string that already holds enough is returned untouched; otherwise regrow with keep 0 drops
  // the old text, and the new block's contents are left unset.
  if (s && s->text && s->capacity >= want) return s;
  const bool fresh = s == nullptr;
  if (fresh) s = mem_new<gstr>();
  if (!s) return nullptr;
  if (!regrow(s, want, 0)) {
    if (fresh) mem_delete(s);
    return nullptr;
  }
  return s;
}

gstr* gstr_set(gstr* s, const char* text) {
  const size_t length = text ? strlen(text) : 0;
  const auto at = reinterpret_cast<uintptr_t>(text);
  const auto block = s ? reinterpret_cast<uintptr_t>(s->text) : 0;
  // Text that starts inside the string's own block is moved in place with memmove, which allows
  // the overlap; it ends within the block, so it already fits.
  if (s && s->text && at >= block && at < block + s->capacity) {
    memmove(s->text, text, length + 1);  // its own text, or a tail of it
    return s;
  }
  s = gstr_reserve(s, length + 1);
  if (!s) return nullptr;
  if (text) {
    memcpy(s->text, text, length + 1);
  } else {
    memset(s->text, 0, s->capacity);
  }
  return s;
}

gstr* gstr_append_n(gstr* s, size_t length, const char* text, size_t n) {
  if (!s) {
    s = mem_new<gstr>();
    if (!s) return nullptr;
    if (!regrow(s, n + 9, 0)) {
      mem_delete(s);
      return nullptr;
    }
    length = 0;
  } else if (length + n + 1 > s->capacity) {
    // At least doubling keeps a text built a character at a time linear.
    size_t capacity = length + n + 1 + 9;
    // For example, length 20, n 5 and capacity 24 give 20+5+1+9 = 35, which is below 48, so the
    // block grows to 48.
    if (capacity < 2 * s->capacity) capacity = 2 * s->capacity;
    char* old = s->text;
    const size_t old_capacity = s->capacity;
    auto* block = static_cast<char*>(mem_alloc(capacity));
    if (!block) return nullptr;
    if (length) memcpy(block, old, length);
    if (n) memcpy(block + length, text, n);  // text may lie in the old block
    block[length + n] = '\0';
    mem_free(old, old_capacity);
    s->text = block;
    s->capacity = capacity;
    return s;
  }
  memmove(s->text + length, text, n);
  s->text[length + n] = '\0';
  return s;
}

gstr* gstr_append(gstr* s, const char* text) {
  if (!text) return nullptr;
  return gstr_append_n(s, s && s->text ? strlen(s->text) : 0, text, strlen(text));
}

gstr* gstr_append_char(gstr* s, char c) {
  const char one[2] = {c, '\0'};
  return gstr_append(s, one);
}

void gstr_free(gstr* s) {
  if (!s) return;
  if (s->text) mem_free(s->text, s->capacity);
  mem_delete(s);
}

const char* sstr_set(sstr* s, const char* text) {
  if (!s) return nullptr;
  if (!text) {
    s->is_inline = 0;
    s->heap = nullptr;
    return nullptr;
  }
  const size_t length = strlen(text);
  // Ten bytes hold up to nine characters and the terminator, so a nine-character text stays inline
  // and a ten-character one goes to the heap.
  if (length < SSTR_INLINE) {
    s->is_inline = 1;
    memcpy(s->text, text, length + 1);
    return s->text;
  }
  s->is_inline = 0;
  s->heap = mem_copy_text(text, length);
  return s->heap;
}

const char* sstr_text(const sstr* s) {
  if (!s) return nullptr;
  return s->is_inline ? s->text : s->heap;
}

char* sstr_take_text(sstr* s) {
  if (!s) return nullptr;
  if (s->is_inline) return mem_copy_text(s->text, strlen(s->text));
  char* text = s->heap;
  s->heap = nullptr;
  return text;
}

void sstr_free(sstr* s) {
  if (!s || s->is_inline || !s->heap) return;
  mem_free(s->heap, strlen(s->heap) + 1);
  s->heap = nullptr;
}
