// Where a FAST channel's blocks live: process memory, or a shared segment
// whose catalogue gives every channel name one entry, so that processes on
// one machine that attach a channel of the same name share its live block
// and current copy. The catalogue stores offsets from the segment's start,
// since every process maps it at its own address.
#pragma once

#include <cstdint>

#include "channels/comm/comm_chan.h"

struct shmem_obj;

// One catalogue entry in the segment; offsets from the segment start, 0 for
// none; a free entry has no name.
struct Shm_Chan_Entry {
  uint32_t name;
  uint32_t local_name;  // LOCAL channels only
  int32_t use_count;    // channel records of all processes on the entry
  uint32_t live;        // 8-byte header (updated flag) then the data
  uint32_t current;
};
static_assert(sizeof(Shm_Chan_Entry) == 20);

// The segment's user header: the catalogue array, its capacity and the
// highest index in use (-1 for none).
constexpr uint32_t SHM_CAT_ARRAY = 16, SHM_CAT_CAPACITY = 20, SHM_CAT_LAST = 24;
constexpr int SHM_CAT_HEADER_SIZE = 12;
constexpr int SHM_CAT_GROWTH = 64;

// Attaches (creating when absent) the segment of key file and id with data
// size bytes and a lock of count units; bit 0 of flags: no locking around
// data accesses. Null after code 61.
chan_storage* chan_create_shmid(const char* key_file, int id, int size, int count, int flags);
// Releases the segment: removed with remove, else only by its last user.
bool chan_delete_shmid(chan_storage* handle, bool remove);
bool chan_set_gbl_shmid(chan_storage* handle);
chan_storage* chan_get_gbl_shmid();

// Gives a FAST channel its live block and current copy in object (null or
// the heap object: process memory) and releases them.
bool chan_buf_alloc(Comm_Chan* channel, void* object);
bool chan_buf_free(Comm_Chan* channel);

// The entry of name (and local name, when one is given and not empty) in
// the handle's segment, or null.
Shm_Chan_Entry* chan_name_to_cat(chan_storage* handle, const char* name, const char* local_name);
// The data of that entry's live block; which must be 0.
uint8_t* chan_name_to_addr(chan_storage* handle, const char* name, const char* local_name, int which);

// Whether the channel's blocks are in a shared segment.
bool chan_storage_shared(const Comm_Chan* channel);
// The segment lock around a data access (type 0 read, 1 write); nothing
// for process memory or a handle made without locking.
bool chan_storage_lock(const Comm_Chan* channel, int type);
void chan_storage_unlock(const Comm_Chan* channel, int type);

// Writes an empty catalogue into a segment that has none (the caller holds
// its lock); false when there is no room.
bool shm_catalogue_create(shmem_obj* object);
// Whether the catalogue's words and the entries in use point inside the
// segment.
bool shm_catalogue_check(shmem_obj* object);
