/*
 * Wraps calloc and free with a running byte count, optional poisoning of released blocks and
 * optional tracing, all chosen from the environment on the first call. Every request is counted in
 * whole 8-byte units, with a spare unit when the size is a multiple of 8. Callers give the same
 * size back on release so the count returns to where it was. Marked memory chains blocks behind a
 * small header into a list whose head word the caller owns, so one call can release a whole group.
 * The traced entry points record a file and line that the next allocation or release uses up, and
 * the array growers build on either allocator.
 */
#include "support/util/mem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "support/util/msg.h"

namespace {

// The counter is touched by the media threads too; the rest of the state is
// only written once (environment) or from the GUI thread.
std::atomic<int32_t> usage{0};
// High-water mark of usage, compared and raised only in the maximum trace mode.
int32_t highest = 0;

// Cleared by the first read_environment so the variables are read once; mem_reset_for_tests sets
// it again to force another read.
bool env_unread = true;
bool free_poison = false;
bool head_poison = false;
bool trace_full = false;
bool trace_max = false;

// Recorded by mem_set_trace_source; null means the next trace line names no source.
const char* source_file = nullptr;
int source_line = 0;

// Kept apart from env_unread because the marked report has its own letters (t or T) and is read on
// the first marked call.
bool marked_env_unread = true;
bool marked_trace = false;
void* default_mark = nullptr;

// Header in front of every marked block; total is what mem_free is given back, so releasing never
// needs the caller's size.
struct marked_chunk {
  uint32_t total;  // bytes, header included
  marked_chunk* next;
};
// Rounded up to a multiple of 16; the payload starts this far into the chunk, and
// free_marked_memory finds a block by adding it back to each chunk address.
constexpr size_t chunk_header = (sizeof(marked_chunk) + 15) & ~size_t{15};

// A TQX_MEM_TRACE value other than the four full spellings or an empty value, such as yes, leaves
// both trace modes off.
void read_environment() {
  if (!env_unread) return;
  env_unread = false;
  free_poison = getenv("TQX_MEM_FREE_DEBUG") != nullptr;
  if (const char* t = getenv("TQX_MEM_TRACE")) {
    if (!strcmp(t, "FULL") || !strcmp(t, "full") || !strcmp(t, "F") || !strcmp(t, "f")) {
      trace_full = true;
    } else if (t[0] == '\0') {
      trace_max = true;
    }
  }
}

void read_marked_environment() {
  if (!marked_env_unread) return;
  marked_env_unread = false;
  const char* t = getenv("TQX_MEM_TRACE");
  marked_trace = t && (!strcmp(t, "t") || !strcmp(t, "T"));
}

// Widened to unsigned long to match the %08lx conversions in the trace lines.
unsigned long address_of(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// Every marked function goes through here, so a null mark and &default_mark name the same list.
mem_mark resolve(mem_mark mark) { return mark ? mark : &default_mark; }

}  // namespace

// Example: size 9 gives two units, so calloc is asked for 16 bytes and usage grows by 16; size 0
// gets no block but still adds 8, which mem_free(nullptr, 0) takes back.
void* mem_alloc(size_t size) {
  const size_t bytes = mem_units_bytes(size);
  void* block = nullptr;
  if (size != 0) {
    // A size near the top of the address range (a length of 0 less one)
    // would wrap the unit count round to a tiny block: no heap has it.
    block = size <= PTRDIFF_MAX ? calloc(bytes / 8, 8) : nullptr;
    // If the fatal hook returns instead of ending the process, the call still counts the bytes and
    // returns null.
    if (block == nullptr) {
      MSG_FATAL(3, 1, "Fatal Error: insufficient memory\n");
    }
  }
  read_environment();
  // The sum returned by fetch_add is this call's own figure, so concurrent callers each trace a
  // consistent value without a second load.
  const int32_t now = usage.fetch_add(static_cast<int32_t>(bytes), std::memory_order_relaxed) +
                      static_cast<int32_t>(bytes);
  // Maximum mode prints only when usage passes the previous high, and it still clears the recorded
  // source so that source cannot reach a later line.
  if (trace_max) {
    if (now > highest) {
      highest = now;
      MSG_TRACE(3, 6, "MAX USAGE: %6d bytes\n", now);
    }
    source_file = nullptr;
  } else if (trace_full) {
    if (source_file) {
      MSG_TRACE(3, 2, "0x%08lx GET  %6d   (CUR USAGE: %6d bytes)   %s (line: %d)\n",
                address_of(block), static_cast<int>(bytes), now, source_file, source_line);
    } else {
      MSG_TRACE(3, 3, "0x%08lx GET  %6d   (CUR USAGE: %6d bytes)\n", address_of(block),
                static_cast<int>(bytes), now);
    }
    source_file = nullptr;
  }
  return block;
}

void* mem_get(size_t size) { return mem_alloc(size); }

// size must be the one given at allocation: it decides how many bytes are poisoned and how much
// comes off usage, and a mismatch leaves the count wrong from then on.
int mem_free(void* block, size_t size) {
  read_environment();
  if (block) {
    // Full poisoning covers the request rounded up to 8 bytes (9 gives 16) and leaves any spare
    // unit untouched; head poisoning, switched on by mem_set_poison_head, covers only the first 8.
    if (free_poison) {
      memset(block, 0x7F, (size + 7) & ~size_t{7});
    } else if (head_poison) {
      memset(block, 0x7F, 8);
    }
  }
  // Uses the same unit rule and int32_t cast as mem_alloc, so even a huge failed request nets out
  // to zero when given back with its size.
  const int32_t bytes = static_cast<int32_t>(mem_units_bytes(size));
  const int32_t now = usage.fetch_sub(bytes, std::memory_order_relaxed) - bytes;
  if (trace_full) {
    if (source_file) {
      MSG_TRACE(3, 4, "0x%08lx FREE %6d   (CUR USAGE: %6d bytes)   %s (line: %d)\n",
                address_of(block), bytes, now, source_file, source_line);
    } else {
      MSG_TRACE(3, 5, "0x%08lx FREE %6d   (CUR USAGE: %6d bytes)\n", address_of(block), bytes,
                now);
    }
    source_file = nullptr;
  }
  // A size of 0 keeps the block: only the bookkeeping runs.
  if (size != 0) free(block);
  return 0;
}

char* mem_copy_text(const char* text) { return text ? mem_copy_text(text, strlen(text)) : nullptr; }

char* mem_copy_text(const char* text, size_t length) {
  // The block comes zero-filled, so the copy is terminated already.
  auto* copy = static_cast<char*>(mem_alloc(length + 1));
  if (copy) memcpy(copy, text, length);
  return copy;
}

// Gives back strlen+1 bytes, which matches the request only when the copied bytes held no zero
// byte; for the first 8 bytes of dial.htm#scale both are 9.
void mem_free_text(const char* text) {
  if (text) mem_free(const_cast<char*>(text), strlen(text) + 1);
}

// Only one position is held, so nested or concurrent traced calls overwrite each other's.
void mem_set_trace_source(const char* file, int line) {
  source_file = file;
  source_line = line;
}

void* mem_get_traced(size_t size, const char* file, int line) {
  mem_set_trace_source(file, line);
  return mem_alloc(size);
}

void* mem_alloc_traced(size_t size, const char* file, int line) {
  mem_set_trace_source(file, line);
  return mem_alloc(size);
}

int mem_free_traced(void* block, size_t size, const char* file, int line) {
  mem_set_trace_source(file, line);
  return mem_free(block, size);
}

// A relaxed load gives a figure for reports and tests, not a synchronization point.
int32_t mem_current_usage() { return usage.load(std::memory_order_relaxed); }

void mem_set_poison_head(int flag) { head_poison = flag != 0; }

// New chunks go to the front of the list, so the head word changes on every call; the payload is
// zero-filled like any mem_alloc block.
void* alloc_marked_memory(mem_mark mark, size_t size) {
  read_marked_environment();
  mark = resolve(mark);
  // The header keeps the total in 32 bits; a larger request (or one that
  // would wrap round when the header is added) cannot be had.
  if (size > UINT32_MAX - chunk_header) {
    MSG_FATAL(3, 1, "Fatal Error: insufficient memory\n");
    return nullptr;
  }
  const size_t total = size + chunk_header;
  auto* chunk = static_cast<marked_chunk*>(mem_alloc(total));
  // Reached only when the fatal hook returns; the list is left as it was.
  if (chunk == nullptr) return nullptr;
  chunk->total = static_cast<uint32_t>(total);
  chunk->next = static_cast<marked_chunk*>(*mark);
  *mark = chunk;
  return reinterpret_cast<char*>(chunk) + chunk_header;
}

// The size argument is ignored and the stored total decides what is released; the search is linear
// from the newest chunk.
void free_marked_memory(mem_mark mark, void* block, size_t /*size*/) {
  read_marked_environment();
  mark = resolve(mark);
  // link points at the word holding the current chunk, first the head and then a next field, so
  // unlinking is one store wherever the chunk sits.
  void** link = mark;
  for (auto* chunk = static_cast<marked_chunk*>(*link); chunk; chunk = chunk->next) {
    if (reinterpret_cast<char*>(chunk) + chunk_header == block) {
      *link = chunk->next;
      mem_free(chunk, chunk->total);
      return;
    }
    link = reinterpret_cast<void**>(&chunk->next);
  }
  // A block not on this list, or one already released, only reports the error and frees nothing.
  KX_PRINT_ERROR("INTERNAL ERROR: free_marked_memory(): memory chunk not found\n");
}

void free_marked_memories(mem_mark mark) {
  read_marked_environment();
  const bool is_default = mark == nullptr || mark == &default_mark;
  mark = resolve(mark);
  // A group may keep its own list head inside one of its blocks; that word
  // must not be written once its block is gone.
  bool head_inside = false;
  // Releases newest first, reading next before each release because the header goes with its
  // chunk.
  auto* chunk = static_cast<marked_chunk*>(*mark);
  while (chunk) {
    marked_chunk* next = chunk->next;
    const auto* begin = reinterpret_cast<const char*>(chunk);
    const auto* word = reinterpret_cast<const char*>(mark);
    // Example: a head stored in the payload of an 8-byte chunk sits at begin+16, inside a total of
    // 24, so the final store is skipped.
    if (word >= begin && word < begin + chunk->total) head_inside = true;
    mem_free(chunk, chunk->total);
    chunk = next;
  }
  if (!head_inside) *mark = nullptr;
  // The report counts every byte still in use on the whole allocator, not only marked blocks.
  if (is_default && marked_trace) {
    const int32_t left = mem_current_usage();
    if (left >= 1) {
      MSG_TRACE(2, 1, "free_marked_memories(NULL): %d bytes of KIVO memory not freed at end\n", left);
    } else {
      MSG_TRACE(2, 2, "free_marked_memories(NULL): all KIVO memory freed\n");
    }
  }
}

void* alloc_marked_memory_traced(mem_mark mark, size_t size, const char* file, int line) {
  mem_set_trace_source(file, line);
  return alloc_marked_memory(mark, size);
}

void free_marked_memory_traced(mem_mark mark, void* block, size_t size, const char* file, int line) {
  mem_set_trace_source(file, line);
  free_marked_memory(mark, block, size);
}

void free_marked_memories_traced(mem_mark mark, const char* file, int line) {
  mem_set_trace_source(file, line);
  free_marked_memories(mark);
}

namespace {

template <typename Alloc, typename Release>
void* grow(void* old, size_t element_size, int increment, int* count, Alloc alloc, Release release) {
  if (increment == 0) return old;
  const int old_count = *count;
  const long new_count = static_cast<long>(old_count) + increment;
  if (new_count < 0) return old;
  void* fresh = alloc(static_cast<size_t>(new_count) * element_size);
  // A new count of 0 goes on even when alloc returns null, so the old array is released and null
  // comes back with *count 0.
  if (fresh == nullptr && new_count > 0) return old;
  if (old) {
    const long keep = old_count < new_count ? old_count : new_count;
    if (keep > 0) memcpy(fresh, old, static_cast<size_t>(keep) * element_size);
    // The old size comes from *count, so *count must match the size the array was allocated with.
    release(old, static_cast<size_t>(old_count) * element_size);
  }
  *count = static_cast<int>(new_count);
  return fresh;
}

}  // namespace

void* grow_array(void* old, size_t element_size, int increment, int* count) {
  return grow(
      old, element_size, increment, count, [](size_t n) { return mem_alloc(n); },
      [](void* p, size_t n) { mem_free(p, n); });
}

// The old block is released from the same mark, so it must be on that list or free_marked_memory
// reports it missing.
void* grow_marked_array(mem_mark mark, void* old, size_t element_size, int increment, int* count) {
  return grow(
      old, element_size, increment, count, [mark](size_t n) { return alloc_marked_memory(mark, n); },
      [mark](void* p, size_t n) { free_marked_memory(mark, p, n); });
}

void* grow_array_traced(void* old, size_t element_size, int increment, int* count, const char* file,
                        int line) {
  // The recorded source is used up by the fresh allocation, so the release of the old array traces
  // without it.
  mem_set_trace_source(file, line);
  return grow_array(old, element_size, increment, count);
}

void* grow_marked_array_traced(mem_mark mark, void* old, size_t element_size, int increment,
                               int* count, const char* file, int line) {
  mem_set_trace_source(file, line);
  return grow_marked_array(mark, old, element_size, increment, count);
}

// usage is left alone, so tests compare against a value taken at their start.
void mem_reset_for_tests() {
  env_unread = true;
  marked_env_unread = true;
  free_poison = head_poison = trace_full = trace_max = marked_trace = false;
  highest = 0;
  source_file = nullptr;
}
