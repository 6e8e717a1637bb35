// What the segment, semaphore and allocator files share: bounded word
// access, the layout of a new segment, and telling one's own segments and
// locks from another key file's.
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

// sem_create, telling whether this call made the set, so that a start that
// fails takes back what it made.
sem_rec* sem_obtain(const char* key_file, int id, int units, int flags, bool* made);
// Whether the semaphore set records the key file of this identity.
bool sem_records_identity(int semid, uint32_t identity);
// Reports that key_file's key names a segment or semaphore (kind) of another
// key file; returns 0 as ipc_report does.
int ipc_report_foreign(const char* function, int code, const char* kind, const char* key_file);
