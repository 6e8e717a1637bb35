/*
 * Implements the model's memory services over the support allocator. Plain allocations and string
 * copies pass straight through to it. Frame allocations go into a marked-memory pool whose head is
 * kept in the owner frame_instance. A call with no frame starts a new pool whose first block
 * becomes the instance holding its own pool head, and later calls for that frame or one embedded
 * in it add blocks to the same chain. The _traced variants set the allocator's trace source and
 * then delegate.
 */
#include "display/model/object_services.h"

#include <cstring>

#include "display/model/frame_instance.h"
#include "display/model/node_tree.h"
#include "display/model/tree_links.h"
#include "support/util/mem.h"

namespace {

// Goes through the owner frame, so a frame embedded in another adds its blocks to the outer
// frame's frame_pool.
void** pool_of(gnode* frame) {
  auto* owner = static_cast<frame_instance*>(KX_get_owner_frame(frame));
  return &owner->frame_pool;
}

// alloc_marked_memory records the block in head; head is then stored in the block's own
// frame_pool, so later KX_frame_alloc calls and the final free reach the chain through the
// instance.
void* new_pool_block(size_t size) {
  // The frame fields must fit whatever size a template claims.
  if (size < sizeof(frame_instance)) size = sizeof(frame_instance);
  void* head = nullptr;
  auto* block = static_cast<frame_instance*>(alloc_marked_memory(&head, size));
  // On a failed allocation nothing is written and null is returned.
  if (block) block->frame_pool = head;
  return block;
}

}  // namespace

char* KX_strdup(const char* text) { return mem_copy_text(text); }

void KX_free_string(char* text) { mem_free_text(text); }

void* KX_alloc(size_t size) { return mem_alloc(size); }
void KX_free(void* block, size_t size) { mem_free(block, size); }

void* KX_frame_alloc(gnode* frame, size_t size) {
  if (!frame) return new_pool_block(size);
  return alloc_marked_memory(pool_of(frame), size);
}

char* KX_frame_strdup(gnode* frame, const char* text) {
  // A null text gives null and allocates nothing; n counts the terminator, so "ab" copies 3 bytes.
  if (!text) return nullptr;
  const size_t n = strlen(text) + 1;
  auto* copy = static_cast<char*>(KX_frame_alloc(frame, n));
  if (copy) memcpy(copy, text, n);
  return copy;
}

void KX_free_frame_pool(gnode* frame) {
  // The frame's nodes go with it.
  kx_tree_links->forget_static_pictures();
  // Kept pictures are dropped even for a null frame. The node is cast straight to frame_instance,
  // so the caller passes the instance that holds the pool; the instance block is in the chain and
  // is freed with it.
  if (frame) free_marked_memories(&static_cast<frame_instance*>(frame)->frame_pool);
}

char* KX_strdup_traced(const char* text, const char* file, int line) {
  mem_set_trace_source(file, line);
  return KX_strdup(text);
}

void KX_free_string_traced(char* text, const char* file, int line) {
  mem_set_trace_source(file, line);
  KX_free_string(text);
}

void* KX_alloc_traced(size_t size, const char* file, int line) {
  mem_set_trace_source(file, line);
  return KX_alloc(size);
}

void KX_free_traced(void* block, size_t size, const char* file, int line) {
  mem_set_trace_source(file, line);
  KX_free(block, size);
}

void* KX_frame_alloc_traced(gnode* frame, size_t size, const char* file, int line) {
  mem_set_trace_source(file, line);
  return KX_frame_alloc(frame, size);
}

char* KX_frame_strdup_traced(gnode* frame, const char* text, const char* file, int line) {
  mem_set_trace_source(file, line);
  return KX_frame_strdup(frame, text);
}

void KX_free_frame_pool_traced(gnode* frame, const char* file, int line) {
  // Repeats the picture step instead of calling KX_free_frame_pool, because the chain must be
  // freed through the traced free.
  kx_tree_links->forget_static_pictures();
  if (frame) free_marked_memories_traced(&static_cast<frame_instance*>(frame)->frame_pool, file, line);
}
