// Lock records over System V semaphores (shared and exclusive access,
// recursion, deferred locks), shared-memory segments that carry their own
// lock and a header with their sizes, and a first-fit allocator that works
// inside a segment with offsets, so every process sees the same heap at
// whatever address it maps the segment.
//
// Segment layout (32-bit words): +0 data size, +4 header size, +8 offset of
// the free-list anchor, +12 zero, +16 the owner's header, then the heap.
// Every offset read from a segment is checked against its size: another
// process, or a crash, may have left anything there.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  IPC_OK = 0,
  IPC_ERR_FILE = 1,
  IPC_ERR_SEGMENT = 2,
  IPC_ERR_SEMAPHORE = 3,
  IPC_ERR_LOCK = 4,
  IPC_ERR_BREAK = 5,
  IPC_ERR_ATTACH = 6,
  IPC_ERR_REMOVE_SEGMENT = 7,
  IPC_ERR_DETACH = 8,
  IPC_ERR_REMOVE_SEMAPHORE = 9,
  IPC_ERR_REINIT = 10,
  IPC_ERR_SEMOP = 11,
  IPC_ERR_ACCESS_TYPE = 12,
  IPC_ERR_ACCESS = 13,
  IPC_ERR_SIZE = 14,
  IPC_ERR_CONTROL = 15,
  IPC_ERR_ARGUMENT = 16,
  IPC_ERR_UNBALANCED = 17,
  IPC_ERR_DAMAGED = 18,
  IPC_ERROR_COUNT = 19,
};

enum : int { SEM_SHARED = 0, SEM_EXCLUSIVE = 1 };
enum : int { SEM_LOCK = 0, SEM_UNLOCK = 1, SEM_DEFER = 2, SEM_RELEASE_ALL = 3 };
// Flags of sem_create and the shmem calls.
enum : int { SEM_FLAG_UNDO = 1, SEM_FLAG_RECURSIVE = 2 };

struct sem_rec {
  int32_t id = -1;
  int16_t units = 1;
  uint8_t recursive = 0;
  uint8_t undo = 0;
  int32_t outer_type = 0;
  int32_t released = 1;
  int32_t deferred_type = 0;
  int32_t nesting = 0;
  uint8_t deferred = 0;
};

// A segment as this process sees it. id -1 with a base is an image in
// process memory (a copy read back, a test): no lock, nothing to detach.
struct shmem_obj {
  int32_t id = -1;
  sem_rec* lock = nullptr;
  uint8_t* base = nullptr;
  uint32_t size = 0;  // bytes mapped
  // The key file, whose lock a last user takes to leave.
  char* key_file = nullptr;
};

// Stands for the process heap.
extern shmem_obj shmem_heap_object;

// Error reporting: returns 0 so operations can return its result.
int ipc_report(const char* function, int code, const char* detail);
void ipc_set_report(int print, void (*print_function)(const char* text));
int ipc_last_error();
const char* ipc_error_text();
const char* ipc_error_table_text(int code);

sem_rec* sem_new(int units);
sem_rec* sem_set_recursive(sem_rec* record, int flag);
// A semaphore set records its key file: a set that another key file made
// under the same key is refused by sem_create, left by sem_delete (which
// then reports and returns false) and not counted by sem_created.
sem_rec* sem_create(const char* key_file, int id, int units, int flags);
bool sem_access(sem_rec* record, int operation, int type);
bool sem_rmv(sem_rec* record, int remove);
bool sem_delete(const char* key_file, int id);
bool sem_created(const char* key_file, int id);

shmem_obj* shmem_create(const char* key_file, int id, int header_size, int data_size, int units,
                        int unused, int size_mode, int flags);
shmem_obj* shmem_attach(const char* key_file, int id, int header_size, int data_size, int units,
                        int flags);
bool shmem_rmv(shmem_obj* object, int mode);
bool shmem_delete(const char* key_file, int id);
// For tests: called in a process that has just attached an existing segment
// and is about to judge whether it was left by a crash.
void shmem_set_arrival_hook_for_tests(void (*hook)());
bool shmem_set_current(shmem_obj* object);
shmem_obj* shmem_current();
void* shmem_malloc(size_t size);
void shmem_free(void* address);
void* shmem_realloc(void* address, size_t size);
// Cleared: the channel catalogue counts on zeroed entries and blocks.
void* shmem_calloc(size_t count, size_t size);
uint32_t shmem_total_size(int header_size, int data_size);
int shmem_round_header(int header_size);
int shmem_round_data(int data_size);

// Offsets: what the catalogue stores instead of addresses.
// The offset of an address inside the object's segment, 0 for none.
uint32_t shmem_offset(const shmem_obj* object, const void* address);
// The address of offset..offset+length inside the segment, or null when
// that range is not all inside it (offset 0 means none).
uint8_t* shmem_address(const shmem_obj* object, uint32_t offset, uint32_t length);
// The text at offset, or null when it does not end inside the segment.
const char* shmem_text(const shmem_obj* object, uint32_t offset);
// The bytes a block that shmem_malloc returned can hold; 0 when the address
// is not such a block of the current segment.
uint32_t shmem_block_capacity(const shmem_obj* object, const void* address);

// An image in process memory (size bytes at base) taken as a segment: its
// header is checked, or, with format set, written as a new segment's.
shmem_obj* shmem_open_image(void* base, uint32_t size, int header_size, int format);
void shmem_close_image(shmem_obj* object);
// Whether the header words and the free list are sound: every block inside
// the heap, in address order, ending where it should.
bool shmem_check(const shmem_obj* object);
// The free units of the heap, -1 when the free list is damaged.
int64_t shmem_free_units(const shmem_obj* object);
