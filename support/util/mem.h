// The allocator, marked memory and growing arrays.
//
// Callers pass a block's size again when they release it; the allocator keeps
// a running count of the bytes in use and, when TQX_MEM_TRACE asks, traces.
#pragma once

#include <cstddef>
#include <cstdint>

void* mem_alloc(size_t size);
void* mem_get(size_t size);
int mem_free(void* block, size_t size);

void mem_set_trace_source(const char* file, int line);
void* mem_get_traced(size_t size, const char* file, int line);
void* mem_alloc_traced(size_t size, const char* file, int line);
int mem_free_traced(void* block, size_t size, const char* file, int line);

int32_t mem_current_usage();
void mem_set_poison_head(int flag);

// Bytes a request of n bytes occupies (whole 8-byte units, always one spare).
constexpr size_t mem_units_bytes(size_t n) { return ((n + 7) / 8 + (n % 8 == 0 ? 1 : 0)) * 8; }

// A mark is the address of a word that heads a list of blocks; null means the
// default mark, which is emptied at exit.
using mem_mark = void**;

void* alloc_marked_memory(mem_mark mark, size_t size);
void free_marked_memory(mem_mark mark, void* block, size_t size);
void free_marked_memories(mem_mark mark);
void* alloc_marked_memory_traced(mem_mark mark, size_t size, const char* file, int line);
void free_marked_memory_traced(mem_mark mark, void* block, size_t size, const char* file, int line);
void free_marked_memories_traced(mem_mark mark, const char* file, int line);

// Resize an array by increment elements (negative shrinks); *count follows.
void* grow_array(void* old, size_t element_size, int increment, int* count);
void* grow_marked_array(mem_mark mark, void* old, size_t element_size, int increment, int* count);
void* grow_array_traced(void* old, size_t element_size, int increment, int* count,
                        const char* file, int line);
void* grow_marked_array_traced(mem_mark mark, void* old, size_t element_size, int increment,
                               int* count, const char* file, int line);

// A text's own copy on the same allocator (null for null), and its release;
// the length form copies the first length bytes and terminates them.
char* mem_copy_text(const char* text);
char* mem_copy_text(const char* text, size_t length);
void mem_free_text(const char* text);

// Typed conveniences over the same allocator.
template <typename T>
T* mem_new(size_t n = 1) {
  return static_cast<T*>(mem_alloc(sizeof(T) * n));
}
template <typename T>
void mem_delete(T* p, size_t n = 1) {
  mem_free(p, sizeof(T) * n);
}

// Tests only: forget what the environment said, so the next call reads it
// again, and reset the counters.
void mem_reset_for_tests();
