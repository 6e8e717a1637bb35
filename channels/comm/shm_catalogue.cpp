/*
 * Keeps FAST channel blocks either in process memory or in a shared segment, where header words
 * point at an array of Shm_Chan_Entry records holding the offsets of a name, an optional local
 * name, a live block and a current copy, plus a use count. chan_create_shmid attaches the segment
 * and, under the exclusive lock, writes an empty catalogue or checks the existing one.
 * chan_buf_alloc then finds or fills the entry for a channel's name and gives the channel pointers
 * into the segment; chan_buf_free lowers the use count, and the last user frees the blocks.
 * Offsets read from the segment become pointers only through shmem_address or shmem_text, and a
 * null answer there ends the operation. Lookups take the lock shared and changes take it
 * exclusive.
 */
#include "channels/comm/shm_catalogue.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "channels/comm/comm_error.h"
#include "support/sim_util/shmem.h"

namespace {

// The process-memory handle, with no object and no locking. chan_delete_shmid never deletes it and
// falls back to it.
chan_storage default_storage{nullptr, 0};
// What chan_get_gbl_shmid returns. It starts at process memory, chan_set_gbl_shmid replaces it,
// and deleting the handle it names resets it.
chan_storage* global_storage = &default_storage;

// Null and the heap object both map to null, so callers test one pointer to choose between
// calloc/free and the segment allocator.
shmem_obj* segment_of(void* object) {
  auto* segment = static_cast<shmem_obj*>(object);
  return segment == &shmem_heap_object ? nullptr : segment;
}

// A segment without a semaphore counts as locked. Otherwise sem_access decides, and a false answer
// aborts the caller's operation.
bool lock(shmem_obj* segment, int type) {
  return !segment->lock || sem_access(segment->lock, SEM_LOCK, type);
}
void unlock(shmem_obj* segment, int type) {
  if (segment->lock) sem_access(segment->lock, SEM_UNLOCK, type);
}

// The blocks hold the block length rounded up to 8 bytes: a compiled record
// may be that much longer than its file's block, and a shared block cannot
// grow once other processes point into it.
uint32_t block_size(const Comm_Chan* channel) {
  // Rounds up to a multiple of 8: block_length 12 gives (12+7)/8*8 = 16. Length 0 would give 0,
  // hence the floor of 8.
  const uint32_t n = (channel->block_length + 7u) / 8u * 8u;
  return n < 8 ? 8 : n;
}

// A process-local view of the header: entries points into the segment, and last is the highest
// index in use (-1 when empty). grow updates both this view and the header.
struct catalogue {
  Shm_Chan_Entry* entries = nullptr;
  int32_t capacity = 0;
  int32_t last = -1;
};

// Copies the 4 bytes with memcpy because offsets need not be aligned. When the four bytes do not
// fit the segment it returns 0, which callers treat as absent.
int32_t word(shmem_obj* segment, uint32_t offset) {
  int32_t v = 0;
  if (const uint8_t* p = shmem_address(segment, offset, 4)) memcpy(&v, p, 4);
  return v;
}
void set_word(shmem_obj* segment, uint32_t offset, int32_t value) {
  if (uint8_t* p = shmem_address(segment, offset, 4)) memcpy(p, &value, 4);
}

// The catalogue as the header words give it, when they fit the segment.
bool catalogue_of(shmem_obj* segment, catalogue* out) {
  // The same test that shm_catalogue_create makes before writing any header word.
  if (word(segment, 4) < SHM_CAT_HEADER_SIZE) return false;
  const auto array = static_cast<uint32_t>(word(segment, SHM_CAT_ARRAY));
  const int32_t capacity = word(segment, SHM_CAT_CAPACITY);
  const int32_t last = word(segment, SHM_CAT_LAST);
  // A zero or unaligned array offset, a negative or oversized capacity, or a last index outside
  // -1..capacity-1 is refused before any extent is computed. The capacity bound keeps capacity *
  // 20 within 32 bits.
  if (array == 0 || array % 4 != 0 || capacity < 0 || capacity > 0x1000000 || last < -1 || last >= capacity) {
    return false;
  }
  // The whole array must lie in the segment: capacity 64 needs 64*20 = 1280 bytes from the array
  // offset.
  uint8_t* p = shmem_address(segment, array, static_cast<uint32_t>(capacity) * sizeof(Shm_Chan_Entry));
  if (!p) return false;
  out->entries = reinterpret_cast<Shm_Chan_Entry*>(p);
  out->capacity = capacity;
  out->last = last;
  return true;
}

// Null and empty both count as absent, so a LOCAL channel with an empty local name matches an
// entry stored with local_name 0.
bool same_text(const char* stored, const char* wanted) {
  const bool stored_absent = !stored || !*stored;
  const bool wanted_absent = !wanted || !*wanted;
  if (stored_absent || wanted_absent) return stored_absent == wanted_absent;
  return strcmp(stored, wanted) == 0;
}

// Offset 0 means no text; otherwise shmem_text answers, and a null answer makes the callers refuse
// the entry.
const char* entry_text(shmem_obj* segment, uint32_t offset) {
  return offset ? shmem_text(segment, offset) : nullptr;
}

// Whether an entry in use is sound: texts that end inside the segment and
// blocks that hold the given bytes (0: any size).
bool entry_sound(shmem_obj* segment, const Shm_Chan_Entry& e, uint32_t bytes) {
  if (!entry_text(segment, e.name)) return false;
  if (e.local_name && !entry_text(segment, e.local_name)) return false;
  if (e.use_count < 1) return false;
  // live needs 8 header bytes beyond current's size. With bytes 0, as shm_catalogue_check passes,
  // only those 8 bytes and some address for current are required.
  if (!shmem_address(segment, e.live, bytes + 8) || !shmem_address(segment, e.current, bytes)) return false;
  return true;
}

// The entry is read back after every write: in a damaged segment the
// catalogue can overlap the header or the fresh blocks, and a write to one
// can change the other.
bool take_blocks(shmem_obj* segment, const Shm_Chan_Entry& e, uint32_t bytes, Comm_Chan* channel) {
  // Resolves both addresses again from the entry as it now reads. storage_capacity gets the
  // rounded size, so use of the blocks is bounded by what the entry holds.
  uint8_t* live = shmem_address(segment, e.live, bytes + 8);
  uint8_t* current = shmem_address(segment, e.current, bytes);
  if (!live || !current) return false;
  channel->live = live;
  channel->current = current;
  channel->storage_capacity = bytes;
  return true;
}

// Free entries, which have name 0, never match. Other scopes match on the name alone; LOCAL
// channels also need the same local name, so DIAL of F1.I and of F2.I get separate entries.
bool entry_matches(shmem_obj* segment, const Shm_Chan_Entry& e, const Comm_Chan* channel) {
  if (e.name == 0) return false;
  const char* name = entry_text(segment, e.name);
  if (!name || strcmp(name, channel->name.c_str()) != 0) return false;
  if (channel->scope != CHAN_LOCAL) return true;
  return same_text(entry_text(segment, e.local_name), channel->local_name.c_str());
}

// Draws from whatever heap shmem_set_current last selected; chan_buf_alloc selects the segment
// before shared_alloc runs.
char* copy_text(const std::string& text) {
  auto* copy = static_cast<char*>(shmem_malloc(text.size() + 1));
  if (copy) memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// An offset that shmem_address rejects frees nothing.
void free_offset(shmem_obj* segment, uint32_t offset) {
  if (uint8_t* p = shmem_address(segment, offset, 1)) shmem_free(p);
}

// Fills a free entry; on the way out of room everything taken is given back.
bool fill_entry(shmem_obj* segment, Shm_Chan_Entry* e, const Comm_Chan* channel) {
  const uint32_t bytes = block_size(channel);
  char* name = copy_text(channel->name);
  char* local = channel->scope == CHAN_LOCAL && !channel->local_name.empty() ? copy_text(channel->local_name)
                                                                            : nullptr;
  void* live = shmem_calloc(1, bytes + 8);
  void* current = shmem_calloc(1, bytes);
  // A local-name copy is required only for a LOCAL channel with a non-empty local name. All four
  // allocations happen before any field is written, so on failure the entry keeps name 0 and stays
  // free.
  const bool ok = name && live && current && (local || channel->scope != CHAN_LOCAL || channel->local_name.empty());
  if (!ok) {
    shmem_free(name);
    shmem_free(local);
    shmem_free(live);
    shmem_free(current);
    return false;
  }
  e->name = shmem_offset(segment, name);
  e->local_name = local ? shmem_offset(segment, local) : 0;
  // The first user is the calling channel.
  e->use_count = 1;
  e->live = shmem_offset(segment, live);
  e->current = shmem_offset(segment, current);
  return true;
}

bool grow(shmem_obj* segment, catalogue* cat) {
  // Adds SHM_CAT_GROWTH entries: 64 becomes 128, and the new 64*20-byte tail is zeroed so those
  // entries read as free. The array may move, so the header's offset is rewritten. Entries hold
  // offsets, so the blocks of existing channels do not move.
  const int32_t capacity = cat->capacity + SHM_CAT_GROWTH;
  void* bigger = shmem_realloc(cat->entries, static_cast<size_t>(capacity) * sizeof(Shm_Chan_Entry));
  if (!bigger) return false;
  memset(static_cast<uint8_t*>(bigger) + static_cast<size_t>(cat->capacity) * sizeof(Shm_Chan_Entry), 0,
         SHM_CAT_GROWTH * sizeof(Shm_Chan_Entry));
  set_word(segment, SHM_CAT_ARRAY, static_cast<int32_t>(shmem_offset(segment, bigger)));
  set_word(segment, SHM_CAT_CAPACITY, capacity);
  cat->entries = static_cast<Shm_Chan_Entry*>(bigger);
  cat->capacity = capacity;
  return true;
}

bool shared_alloc(Comm_Chan* channel, shmem_obj* segment) {
  // Code 63 when the lock cannot be taken; nothing is touched.
  if (!lock(segment, SEM_EXCLUSIVE)) {
    comm_error("chan_buf_alloc", 63, channel->name.c_str());
    return false;
  }
  bool ok = false;
  catalogue cat;
  if (!catalogue_of(segment, &cat)) {
    comm_error("chan_buf_alloc", 62, channel->name.c_str());
  } else {
    // One pass looks for a match among 0..last and for a free entry, stopping at a match or at the
    // first free entry past last. With last 2, entry 1 free and capacity 64, candidate ends at 3.
    // With capacity 3 it ends at 1.
    int found = -1, candidate = -1;
    for (int i = 0; i < cat.capacity; ++i) {
      const Shm_Chan_Entry& e = cat.entries[i];
      if (i <= cat.last && entry_matches(segment, e, channel)) {
        found = i;
        break;
      }
      if (e.name == 0) {
        candidate = i;
        if (i > cat.last) break;
      }
    }
    const uint32_t bytes = block_size(channel);
    if (found >= 0) {
      Shm_Chan_Entry& e = cat.entries[found];
      // An entry made from a shorter definition of the same name: writing
      // this channel's block into it would run past it.
      if (!entry_sound(segment, e, bytes) || shmem_block_capacity(segment, shmem_address(segment, e.live, 1)) < bytes + 8 ||
          shmem_block_capacity(segment, shmem_address(segment, e.current, 1)) < bytes) {
        comm_error("chan_buf_alloc", 23, channel->name.c_str());
      } else {
        // A further channel of the same name now shares these blocks.
        ++e.use_count;
        ok = take_blocks(segment, e, bytes, channel);
      }
    } else {
      if (candidate < 0) {
        // With no free entry, the slot after last is taken, growing the array when it is full:
        // last 63 and capacity 64 grow to 128 and take index 64.
        if (cat.last + 1 < cat.capacity || grow(segment, &cat)) candidate = cat.last + 1;
      }
      if (candidate >= 0 && fill_entry(segment, &cat.entries[candidate], channel)) {
        // last only rises; filling a hole below it leaves it unchanged.
        if (candidate > cat.last) set_word(segment, SHM_CAT_LAST, candidate);
        ok = take_blocks(segment, cat.entries[candidate], bytes, channel);
      }
      // Every failure on the new-entry path, whether grow, fill_entry or take_blocks, reports code
      // 63.
      if (!ok) comm_error("chan_buf_alloc", 63, channel->name.c_str());
    }
  }
  unlock(segment, SEM_EXCLUSIVE);
  return ok;
}

bool shared_free(Comm_Chan* channel, shmem_obj* segment) {
  if (!lock(segment, SEM_EXCLUSIVE)) return false;
  catalogue cat;
  int found = -1;
  if (catalogue_of(segment, &cat)) {
    // The offset of this channel's live block. When it comes out 0, the name alone picks the
    // entry.
    const uint32_t live = shmem_offset(segment, channel->live);
    for (int i = 0; i <= cat.last; ++i) {
      const Shm_Chan_Entry& e = cat.entries[i];
      // The entry whose block this channel holds, should a second entry of
      // the same name have come from a damaged or foreign catalogue.
      if (entry_matches(segment, e, channel) && (!live || e.live == live)) {
        found = i;
        break;
      }
    }
  }
  // Unlocks before reporting code 62; the channel keeps its pointers.
  if (found < 0) {
    unlock(segment, SEM_EXCLUSIVE);
    comm_error("chan_buf_free", 62, channel->name.c_str());
    return false;
  }
  Shm_Chan_Entry& e = cat.entries[found];
  // Only the last user frees the texts and blocks and zeroes the entry. Releasing the top entry
  // lowers last by one, e.g. 64 to 63; a hole below last stays for reuse.
  if (--e.use_count <= 0) {
    free_offset(segment, e.name);
    free_offset(segment, e.local_name);
    free_offset(segment, e.live);
    free_offset(segment, e.current);
    e = Shm_Chan_Entry{};
    if (found == cat.last) set_word(segment, SHM_CAT_LAST, cat.last - 1);
  }
  // Cleared whether or not the entry itself was freed.
  channel->live = nullptr;
  channel->current = nullptr;
  channel->storage_capacity = 0;
  unlock(segment, SEM_EXCLUSIVE);
  return true;
}

// The segment of a handle's catalogue, locked for reading; null (after the
// message when the handle names none) when it cannot be read.
shmem_obj* locked_catalogue(chan_storage* handle, const char* routine) {
  // The process-memory handle, and handles whose object is null or the heap object, have no
  // catalogue and get code 60. A failed shared lock returns null without a message.
  shmem_obj* segment = handle && handle != &default_storage ? segment_of(handle->object) : nullptr;
  if (!segment) {
    comm_error(routine, 60, "chan_shm_id");
    return nullptr;
  }
  return lock(segment, SEM_SHARED) ? segment : nullptr;
}

}  // namespace

bool shm_catalogue_create(shmem_obj* segment) {
  // Needs the header words up to SHM_CAT_LAST to be addressable. It selects the segment so that
  // shmem_calloc draws the zeroed array, all entries free, from it.
  if (!shmem_address(segment, SHM_CAT_LAST, 4) || word(segment, 4) < SHM_CAT_HEADER_SIZE) return false;
  shmem_set_current(segment);
  void* array = shmem_calloc(SHM_CAT_GROWTH, sizeof(Shm_Chan_Entry));
  if (!array) return false;
  set_word(segment, SHM_CAT_CAPACITY, SHM_CAT_GROWTH);
  set_word(segment, SHM_CAT_LAST, -1);
  set_word(segment, SHM_CAT_ARRAY, static_cast<int32_t>(shmem_offset(segment, array)));
  return true;
}

bool shm_catalogue_check(shmem_obj* segment) {
  catalogue cat;
  if (!catalogue_of(segment, &cat)) return false;
  // Only named entries up to last are checked, with bytes 0.
  for (int i = 0; i <= cat.last; ++i) {
    const Shm_Chan_Entry& e = cat.entries[i];
    if (e.name != 0 && !entry_sound(segment, e, 0)) return false;
  }
  return true;
}

chan_storage* chan_create_shmid(const char* key_file, int id, int size, int count, int flags) {
  // The lock always undoes a dead holder's units and may be taken again by
  // its holder (a lookup inside an allocation); bit 0 of flags only says
  // whether data accesses take it.
  shmem_obj* segment = shmem_attach(key_file, id, SHM_CAT_HEADER_SIZE, size, count,
                                    SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
  if (!segment) {
    comm_error("chan_create_shmid", 61, ipc_error_text());
    return nullptr;
  }
  // Creating or checking under the exclusive lock keeps two processes attaching at once from both
  // writing a catalogue.
  if (!lock(segment, SEM_EXCLUSIVE)) {
    comm_error("chan_create_shmid", 61, ipc_error_text());
    shmem_rmv(segment, 1);
    return nullptr;
  }
  bool ok = true;
  // An array offset of 0 marks a segment with no catalogue yet. A non-zero one is checked before
  // any channel uses it.
  if (word(segment, SHM_CAT_ARRAY) == 0) {
    ok = shm_catalogue_create(segment);
    if (!ok) comm_error("chan_create_shmid", 63, "catalogue");
  } else if (!shm_catalogue_check(segment)) {
    ok = false;
    comm_error("chan_create_shmid", 62, "catalogue");
  }
  unlock(segment, SEM_EXCLUSIVE);
  if (!ok) {
    // Released with 2, the non-removing mode that chan_delete_shmid also uses.
    shmem_rmv(segment, 2);
    return nullptr;
  }
  // Bit 0 of flags turns locking off: flags 1 gives locking 0, flags 0 gives 1. The caller owns
  // the heap handle until chan_delete_shmid.
  auto* handle = new chan_storage{segment, (flags & 1) ? 0u : 1u};
  return handle;
}

bool chan_delete_shmid(chan_storage* handle, bool remove) {
  // Null and the process-memory handle are no-ops that report true. Resetting the global handle
  // keeps later channels off a deleted handle.
  if (!handle || handle == &default_storage) return true;
  bool ok = true;
  if (shmem_obj* segment = segment_of(handle->object)) ok = shmem_rmv(segment, remove ? 0 : 2);
  if (global_storage == handle) global_storage = &default_storage;
  delete handle;
  return ok;
}

// Only null is refused; the handle is not otherwise checked.
bool chan_set_gbl_shmid(chan_storage* handle) {
  if (!handle) {
    comm_error("chan_set_gbl_shmid", 60, "id");
    return false;
  }
  global_storage = handle;
  return true;
}

chan_storage* chan_get_gbl_shmid() { return global_storage; }

bool chan_storage_shared(const Comm_Chan* channel) {
  return channel && segment_of(channel->storage.object) != nullptr;
}

// Process memory and handles without locking need no lock and report true.
bool chan_storage_lock(const Comm_Chan* channel, int type) {
  if (!channel || !channel->storage.locking) return true;
  shmem_obj* segment = segment_of(channel->storage.object);
  return !segment || lock(segment, type);
}

void chan_storage_unlock(const Comm_Chan* channel, int type) {
  if (!channel || !channel->storage.locking) return;
  if (shmem_obj* segment = segment_of(channel->storage.object)) unlock(segment, type);
}

// Stores object on the channel first, so that chan_buf_free later finds the same segment.
bool chan_buf_alloc(Comm_Chan* channel, void* object) {
  if (!chan_is_type(channel, CHAN_FAST, "chan_buf_alloc")) return false;
  channel->storage.object = object;
  shmem_obj* segment = segment_of(object);
  shmem_set_current(segment ? segment : &shmem_heap_object);
  if (segment) return shared_alloc(channel, segment);
  // Never a null block, even for a channel of no members.
  channel->live = static_cast<uint8_t*>(calloc(channel->block_length + 8u, 1));
  // In process memory, storage_capacity is block_length itself, not the rounded block_size of the
  // shared path.
  channel->current = static_cast<uint8_t*>(calloc(channel->block_length + 1u, 1));
  channel->storage_capacity = channel->block_length;
  // On a partial failure both blocks are freed and cleared; free ignores null.
  if (channel->live && channel->current) return true;
  free(channel->live);
  free(channel->current);
  channel->live = nullptr;
  channel->current = nullptr;
  return false;
}

bool chan_buf_free(Comm_Chan* channel) {
  if (!chan_is_type(channel, CHAN_FAST, "chan_buf_free")) return false;
  shmem_obj* segment = segment_of(channel->storage.object);
  // A shared channel holding no pointers has no catalogue entry to release and is only cleared.
  if (segment && (channel->live || channel->current)) {
    shmem_set_current(segment);
    return shared_free(channel, segment);
  }
  // Segment blocks belong to the segment's allocator and are never passed to free.
  if (!segment) {
    free(channel->live);
    free(channel->current);
  }
  channel->live = nullptr;
  channel->current = nullptr;
  channel->storage_capacity = 0;
  return true;
}

// Returns a pointer into the segment after the shared lock is released. A null or empty local_name
// takes the first entry of the name, whatever its local name.
Shm_Chan_Entry* chan_name_to_cat(chan_storage* handle, const char* name, const char* local_name) {
  shmem_obj* segment = locked_catalogue(handle, "chan_name_to_cat");
  if (!segment) return nullptr;
  Shm_Chan_Entry* found = nullptr;
  catalogue cat;
  if (catalogue_of(segment, &cat)) {
    for (int i = 0; i <= cat.last && !found; ++i) {
      Shm_Chan_Entry& e = cat.entries[i];
      if (e.name == 0) continue;
      if (!same_text(entry_text(segment, e.name), name)) continue;
      if (local_name && *local_name && !same_text(entry_text(segment, e.local_name), local_name)) continue;
      found = &e;
    }
  }
  unlock(segment, SEM_SHARED);
  return found;
}

uint8_t* chan_name_to_addr(chan_storage* handle, const char* name, const char* local_name, int which) {
  if (which != 0) {
    comm_error("chan_name_to_addr", 60, "type ");
    return nullptr;
  }
  // The nested chan_name_to_cat takes the shared lock a second time while this one holds it.
  shmem_obj* segment = locked_catalogue(handle, "chan_name_to_addr");
  if (!segment) return nullptr;
  uint8_t* address = nullptr;
  if (Shm_Chan_Entry* e = chan_name_to_cat(handle, name, local_name)) {
    // 16 bytes must fit, the 8-byte header plus 8 data bytes; the address returned skips the
    // header.
    if (uint8_t* live = shmem_address(segment, e->live, 16)) address = live + 8;
  }
  unlock(segment, SEM_SHARED);
  return address;
}
