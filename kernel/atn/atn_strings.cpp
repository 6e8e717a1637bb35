// String lists: every event is one, its kind first and its parameters after.
//
// A list lives in one block from the allocator: its nodes side by side,
// followed by the copies of their texts. Posting an event then costs one
// allocation for the strings however many there are; nothing ever relinks
// the nodes of a list, so freeing walks it once to learn the block's size.
#include <cstdarg>
#include <cstring>

#include "kernel/atn/atn_internal.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// Builds a list of count texts, text(i) giving each one.
template <typename TextAt>
atn_string_list* build_list(int32_t count, TextAt text) {
  if (count < 1) return nullptr;
  size_t bytes = sizeof(atn_string_list) * static_cast<size_t>(count);
  for (int32_t i = 0; i < count; ++i) bytes += atn_text_bytes(text(i));
  auto* nodes = static_cast<atn_string_list*>(mem_alloc(bytes));
  char* copy = reinterpret_cast<char*>(nodes + count);
  for (int32_t i = 0; i < count; ++i) {
    const char* t = text(i);
    if (t) {
      const size_t n = atn_text_bytes(t);
      memcpy(copy, t, n);
      nodes[i].text = copy;
      copy += n;
    }
    nodes[i].next = i + 1 < count ? &nodes[i + 1] : nullptr;
  }
  return nodes;
}

}  // namespace

size_t atn_text_bytes(const char* text) {
  if (!text) return 0;
  if (!atn_is_16bit_text(text)) return strlen(text) + 1;
  size_t units = 1;
  for (;;) {
    uint16_t unit;
    memcpy(&unit, text + 2 * units, 2);
    if (unit == 0) break;
    ++units;
  }
  return 2 * units + 2;
}

const char* atn_list_text(const atn_string_list* list, int n) {
  for (; list && n > 0; --n) list = list->next;
  return list ? list->text : nullptr;
}

char* __atn_copy_text(const char* text) {
  if (!text) return nullptr;
  const size_t n = atn_text_bytes(text);
  char* copy = static_cast<char*>(mem_alloc(n));
  memcpy(copy, text, n);
  return copy;
}

void atn_free_text(char* text) {
  if (text) mem_free(text, atn_text_bytes(text));
}

atn_string_list* __atn_string_list_from_array(int32_t count, const char* const* further, const char* first) {
  return build_list(count, [&](int32_t i) { return i == 0 ? first : further[i - 1]; });
}

atn_string_list* __atn_string_list_of(int32_t count, const char* first, ...) {
  if (count < 1) return nullptr;
  const char* small[16];
  const char** further = count - 1 <= 16 ? small : mem_new<const char*>(static_cast<size_t>(count - 1));
  va_list args;
  va_start(args, first);
  for (int32_t i = 0; i < count - 1; ++i) further[i] = va_arg(args, const char*);
  va_end(args);
  atn_string_list* list = __atn_string_list_from_array(count, further, first);
  if (further != small) mem_delete(further, static_cast<size_t>(count - 1));
  return list;
}

atn_string_list* __atn_string_list_from_patterns(int32_t count, const atn_pattern* patterns) {
  if (!patterns) return nullptr;
  return build_list(count < 1 ? 1 : count, [&](int32_t i) { return patterns[i].text; });
}

void __atn_free_string_list(atn_string_list* list) {
  if (!list) return;
  size_t bytes = 0;
  for (const atn_string_list* node = list; node; node = node->next)
    bytes += sizeof(atn_string_list) + atn_text_bytes(node->text);
  mem_free(list, bytes);
}

void __atn_print_string_list(const atn_string_list* list) {
  KX_PRINT_ERROR("__atn_print_string_list():  ");
  for (; list; list = list->next) KX_PRINT_ERROR("%s ", list->text ? list->text : "(null)");
  KX_PRINT_ERROR("\n");
}
