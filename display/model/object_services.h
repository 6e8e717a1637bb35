// Small services of the display model: string copies on the support
// allocator and the memory pool of a frame instance.
#pragma once

#include <cstddef>

#include "support/util/name_hash.h"

struct gnode;

char* KX_strdup(const char* text);
void KX_free_string(char* text);
void* KX_alloc(size_t size);
void KX_free(void* block, size_t size);

// A zero-filled block of the pool of the frame's owner frame (frames
// embedded through References share the outer frame's pool). With no frame,
// a new pool whose first chunk is the block, its head stored in the block:
// that is how frame instance blocks are made (at least a frame_instance).
void* KX_frame_alloc(gnode* frame, size_t size);
char* KX_frame_strdup(gnode* frame, const char* text);
// Frees every block of the frame's pool, the instance block included.
void KX_free_frame_pool(gnode* frame);

template <typename T>
T* KX_frame_new(gnode* frame) {
  return static_cast<T*>(KX_frame_alloc(frame, sizeof(T)));
}

// The same, naming the source position in the allocator's trace.
char* KX_strdup_traced(const char* text, const char* file, int line);
void KX_free_string_traced(char* text, const char* file, int line);
void* KX_alloc_traced(size_t size, const char* file, int line);
void KX_free_traced(void* block, size_t size, const char* file, int line);
void* KX_frame_alloc_traced(gnode* frame, size_t size, const char* file, int line);
char* KX_frame_strdup_traced(gnode* frame, const char* text, const char* file, int line);
void KX_free_frame_pool_traced(gnode* frame, const char* file, int line);
