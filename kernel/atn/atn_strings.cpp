// String lists: every event is one, its kind first and its parameters after.
//
// A list lives in one block from the allocator: a header with the block's
// size, its nodes side by side, then the copies of their texts. A posted
// event puts its node in front of the same block. An event then costs one
// allocation however many texts it has, and freeing needs no walk; nothing
// ever relinks the nodes of a list. Events come and go at the rate of input,
// so the blocks of the last few are kept for the next ones rather than
// handed back to the allocator each time.
#include <cstdarg>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define ATN_ADDRESS_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ATN_ADDRESS_CHECKS 1
#endif
#endif
#if defined(ATN_ADDRESS_CHECKS)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "support/util/ustr.h"
#include "kernel/atn/atn_internal.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

struct list_header {
  size_t bytes;  // the whole block as allocated, with whatever precedes the header
};

// Blocks are allocated in steps of this many bytes, so that a kept block
// fits most of the events that follow.
constexpr size_t kGrain = 128;
constexpr int kKept = 128;
struct kept_block {
  void* block;
  size_t bytes;
};
kept_block kept[kKept];
int kept_count = 0;

// A block of at least that many bytes; *bytes gets its whole size. Its
// contents are whatever it held before.
void* obtain_block(size_t needed, size_t* bytes) {
  if (kept_count > 0 && kept[kept_count - 1].bytes >= needed) {
    const kept_block& k = kept[--kept_count];
    ASAN_UNPOISON_MEMORY_REGION(k.block, k.bytes);
    *bytes = k.bytes;
    return k.block;
  }
  *bytes = (needed + kGrain - 1) / kGrain * kGrain;
  return mem_alloc(*bytes);
}

void release_block(void* block, size_t bytes) {
  if (kept_count < kKept) {
    // A kept block is as dead as a freed one to the address checker.
    ASAN_POISON_MEMORY_REGION(block, bytes);
    kept[kept_count++] = {block, bytes};
  } else {
    mem_free(block, bytes);
  }
}

// Builds a block of prefix bytes, the header and a list of count texts
// (text(i) giving each one); *list is null when count is below 1. Every
// field is written: the block may be one used before.
template <typename TextAt>
void* build_block(size_t prefix, int32_t count, TextAt text, atn_string_list** list) {
  const size_t nodes = count > 0 ? static_cast<size_t>(count) : 0;
  size_t small[16];
  size_t* sizes = nodes <= 16 ? small : mem_new<size_t>(nodes);
  size_t needed = prefix + sizeof(list_header) + sizeof(atn_string_list) * nodes;
  for (size_t i = 0; i < nodes; ++i) needed += sizes[i] = atn_text_bytes(text(static_cast<int32_t>(i)));
  size_t bytes = 0;
  char* block = static_cast<char*>(obtain_block(needed, &bytes));
  reinterpret_cast<list_header*>(block + prefix)->bytes = bytes;
  auto* first = reinterpret_cast<atn_string_list*>(block + prefix + sizeof(list_header));
  char* copy = reinterpret_cast<char*>(first + nodes);
  for (size_t i = 0; i < nodes; ++i) {
    first[i].text = nullptr;
    if (sizes[i]) {
      memcpy(copy, text(static_cast<int32_t>(i)), sizes[i]);
      first[i].text = copy;
      copy += sizes[i];
    }
    first[i].next = i + 1 < nodes ? &first[i + 1] : nullptr;
  }
  if (sizes != small) mem_delete(sizes, nodes);
  *list = nodes ? first : nullptr;
  return block;
}

template <typename TextAt>
atn_string_list* build_list(int32_t count, TextAt text) {
  if (count < 1) return nullptr;
  atn_string_list* list;
  build_block(0, count, text, &list);
  return list;
}

constexpr size_t kEventPrefix = (sizeof(atn_event_node) + alignof(list_header) - 1) & ~(alignof(list_header) - 1);

}  // namespace

atn_event_node* atn_new_event(int32_t count, const char* const* further, const char* kind) {
  atn_string_list* list;
  auto* node = static_cast<atn_event_node*>(
      build_block(kEventPrefix, count, [&](int32_t i) { return i == 0 ? kind : further[i - 1]; }, &list));
  node->next = nullptr;
  node->strings = list;
  node->iteration = 0;
  return node;
}

void atn_free_event(atn_event_node* node) {
  const auto* header = reinterpret_cast<const list_header*>(reinterpret_cast<char*>(node) + kEventPrefix);
  release_block(node, header->bytes);
}

void atn_free_kept_blocks() {
  while (kept_count > 0) {
    const kept_block& k = kept[--kept_count];
    ASAN_UNPOISON_MEMORY_REGION(k.block, k.bytes);
    mem_free(k.block, k.bytes);
  }
}

size_t atn_text_bytes(const char* text) {
  if (!text) return 0;
  if (atn_is_16bit_text(text)) return static_cast<size_t>(font_unicode_string_size(text));
  return strlen(text) + 1;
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
  auto* header = reinterpret_cast<list_header*>(list) - 1;
  release_block(header, header->bytes);
}

void __atn_print_string_list(const atn_string_list* list) {
  KX_PRINT_ERROR("__atn_print_string_list():  ");
  for (; list; list = list->next) KX_PRINT_ERROR("%s ", list->text ? list->text : "(null)");
  KX_PRINT_ERROR("\n");
}
