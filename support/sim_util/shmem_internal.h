// What the segment and allocator files share: bounded word access and the
// layout of a new segment.
#pragma once

#include <cstdint>

struct shmem_obj;

// Where a segment's header records the identity of its key file.
constexpr uint32_t shm_identity_offset = 12;

// Words read outside the mapping read 0; writes there are dropped.
uint32_t shm_word(const shmem_obj* object, uint32_t offset);
void shm_set_word(const shmem_obj* object, uint32_t offset, uint32_t value);
// The heap's first and past-the-end offsets when the header words fit the
// mapping.
bool shm_heap_bounds(const shmem_obj* object, uint32_t* start, uint32_t* end);
void shm_format_heap(const shmem_obj* object, uint32_t header, uint32_t data);
void shm_forget_current(const shmem_obj* object);
