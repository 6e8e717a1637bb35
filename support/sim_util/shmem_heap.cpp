// The first-fit allocator inside a segment: a circular free list in address
// order, linked by offsets, with a roving start. Blocks are 16-byte units
// whose first unit is the header {next free, 0, size in units, 0}.
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/sim_util/shmem.h"
#include "support/sim_util/shmem_internal.h"
#include "support/util/mem.h"

shmem_obj shmem_heap_object{-1, nullptr, nullptr, 0};

namespace {

// The segment the shmem_malloc family works on. shmem_set_current sets it and shm_forget_current
// clears it when that object goes; while it is null, each of those calls reports and fails.
shmem_obj* current = nullptr;

// Blocks are counted in 16-byte units. The first unit of each block is its header, so a block of n
// units holds (n - 1) * 16 bytes.
constexpr uint32_t unit = 16;

bool is_heap(const shmem_obj* object) { return object == &shmem_heap_object; }

// Objects without a lock (images and the process heap) are worked on unlocked. A lock that fails
// makes the caller give up before it touches the heap.
bool lock(shmem_obj* object) { return !object->lock || sem_access(object->lock, SEM_LOCK, SEM_EXCLUSIVE); }
void unlock(shmem_obj* object) {
  if (object->lock) sem_access(object->lock, SEM_UNLOCK, SEM_EXCLUSIVE);
}

// Reads and writes block headers through shm_word and shm_set_word, so an offset past the mapping
// reads 0 and writes nothing instead of faulting.
struct heap_view {
  const shmem_obj* object;
  uint32_t start = 0;  // the anchor
  uint32_t end = 0;

  uint32_t next(uint32_t block) const { return shm_word(object, block); }
  uint32_t units(uint32_t block) const { return shm_word(object, block + 8); }
  void set_next(uint32_t block, uint32_t value) const { shm_set_word(object, block, value); }
  void set_units(uint32_t block, uint32_t value) const { shm_set_word(object, block + 8, value); }
  // A block header inside the heap on a unit boundary whose size keeps it
  // inside too.
  bool valid(uint32_t block) const {
    // With the heap at 32..1056, block 48 holding 62 units passes, since 62 <= 1008 / 16 = 63;
    // block 40 is off a unit and fails, and so does 1056, the end.
    if (block < start || block >= end || (block - start) % unit != 0 || end - block < unit) return false;
    return units(block) <= (end - block) / unit;
  }
  // A sound list has no more blocks than the heap has units, so a walk longer than this count has
  // met a loop.
  uint64_t max_steps() const { return (end - start) / unit + 2; }
};

// Fills view from the header words; returns false, leaving view untouched, when they do not fit
// the mapping.
bool view_of(const shmem_obj* object, heap_view* view) {
  uint32_t start = 0, end = 0;
  if (!shm_heap_bounds(object, &start, &end)) return false;
  view->object = object;
  view->start = start;
  view->end = end;
  return true;
}

bool damaged(const char* function, const char* what) {
  return ipc_report(function, IPC_ERR_DAMAGED, what);
}

void* segment_malloc(shmem_obj* object, size_t size) {
  // Keeps the unit count under 2^28, so the 32-bit casts below cannot wrap.
  if (size > 0x7fffffffu) return nullptr;
  // Units wanted are the bytes rounded up to units, plus the header unit: 0 bytes take 1 unit, 100
  // bytes take 7 + 1 = 8.
  const uint64_t want = (static_cast<uint64_t>(size) + unit - 1) / unit + 1;
  if (!lock(object)) return nullptr;
  void* result = nullptr;
  heap_view h{};
  if (!view_of(object, &h)) {
    damaged("shmem_malloc", "header");
  } else {
    // Word 8 is the rover, the free block the last call stopped at. The search starts just after
    // it, so successive calls spread over the heap.
    const uint32_t rover = shm_word(object, 8);
    if (!h.valid(rover) || !h.valid(h.next(rover))) {
      damaged("shmem_malloc", "free list");
    } else {
      uint32_t previous = rover;
      uint32_t block = h.next(rover);
      for (uint64_t steps = 0;; ++steps) {
        const uint32_t size_units = h.units(block);
        if (size_units >= want) {
          // An exact fit is unlinked. A larger block keeps its lower part on the list and gives
          // its top want units away, so no link changes: a 62-unit block asked for 8 keeps 54, and
          // the new block starts 54 units above it.
          if (size_units == want) {
            h.set_next(previous, h.next(block));
          } else {
            h.set_units(block, size_units - static_cast<uint32_t>(want));
            block += (size_units - static_cast<uint32_t>(want)) * unit;
            h.set_units(block, static_cast<uint32_t>(want));
          }
          // A next of 0 and zeroed spare words mark the header as allocated; shmem_block_capacity
          // later reads only its size.
          h.set_next(block, 0);
          shm_set_word(object, block + 4, 0);
          shm_set_word(object, block + 12, 0);
          // The rover moves to the block before the one used. That block is still on the list even
          // after an exact fit unlinked its successor.
          shm_set_word(object, 8, previous);
          result = object->base + block + unit;
          break;
        }
        // Back at the rover after testing it: no block is large enough, so the result stays null.
        if (block == rover) break;
        const uint32_t following = h.next(block);
        // A successor outside the heap, or a walk longer than the list can be, ends the search
        // with a report.
        if (!h.valid(following) || steps > h.max_steps()) {
          damaged("shmem_malloc", "free list");
          break;
        }
        previous = block;
        block = following;
      }
    }
  }
  unlock(object);
  return result;
}

void segment_free(shmem_obj* object, void* address) {
  heap_view h{};
  auto* p = static_cast<uint8_t*>(address);
  // Rejects addresses below the first possible block or past the mapping before any header is
  // read.
  if (!view_of(object, &h) || p < object->base + unit || p > object->base + object->size) {
    damaged("shmem_free", "address");
    return;
  }
  const auto freed = static_cast<uint32_t>(p - object->base - unit);
  // The anchor at the heap's start and blocks of no units were never handed out.
  if (!h.valid(freed) || h.units(freed) < 1 || freed == h.start) {
    damaged("shmem_free", "block");
    return;
  }
  if (!lock(object)) return;
  const uint32_t freed_end = freed + h.units(freed) * unit;
  // Searches from the rover for the free block just below freed. The list is circular and in
  // address order, so that block is the one whose successor lies above freed or, at the wrap, the
  // highest free block.
  uint32_t block = shm_word(object, 8);
  bool sound = h.valid(block);
  for (uint64_t steps = 0; sound; ++steps) {
    const uint32_t following = h.next(block);
    if (!h.valid(following) || steps > h.max_steps()) {
      sound = false;
      break;
    }
    if (freed > block && freed < following) break;
    // The wrap: block is the highest free block, and following is the anchor again.
    if (block >= following && (freed > block || freed < following)) break;
    block = following;
  }
  if (sound) {
    const uint32_t following = h.next(block);
    // A block that overlaps a free neighbour was freed already (or never
    // allocated): merging it would hand the same bytes out twice.
    const bool overlaps = block + h.units(block) * unit > freed ||
                          (following > freed && freed_end > following);
    if (overlaps) {
      damaged("shmem_free", "block is free");
    } else {
      // A free successor that starts where freed ends is joined, with its units and its link.
      if (following > freed && freed_end == following) {
        h.set_units(freed, h.units(freed) + h.units(following));
        h.set_next(freed, h.next(following));
      } else {
        h.set_next(freed, following);
      }
      // A predecessor that ends where freed starts then absorbs freed. The anchor, which has no
      // units, is never grown.
      if (block + h.units(block) * unit == freed && block != h.start) {
        h.set_units(block, h.units(block) + h.units(freed));
        h.set_next(block, h.next(freed));
      } else {
        h.set_next(block, freed);
      }
      // The rover is left on the predecessor, so the next malloc starts at what was freed.
      shm_set_word(object, 8, block);
    }
  } else {
    damaged("shmem_free", "free list");
  }
  unlock(object);
}

}  // namespace

uint32_t shm_word(const shmem_obj* object, uint32_t offset) {
  uint32_t value = 0;
  // offset <= size is tested first so that size - offset cannot wrap, and a read never runs past
  // the mapping.
  if (object && object->base && offset <= object->size && object->size - offset >= 4) {
    memcpy(&value, object->base + offset, 4);
  }
  return value;
}

void shm_set_word(const shmem_obj* object, uint32_t offset, uint32_t value) {
  if (object && object->base && offset <= object->size && object->size - offset >= 4) {
    memcpy(object->base + offset, &value, 4);
  }
}

bool shm_heap_bounds(const shmem_obj* object, uint32_t* start, uint32_t* end) {
  if (!object || !object->base || object->size < 16) return false;
  const uint32_t data = shm_word(object, 0);
  const uint32_t header = shm_word(object, 4);
  // Data must hold at least the anchor and one unit, in whole units; the header must be in whole
  // 8-byte words.
  if (data < 32 || data % 16 != 0 || header % 8 != 0) return false;
  // Summed in 64 bits, so huge header words cannot wrap past the size check.
  const uint64_t total = 16ull + header + data;
  if (total > object->size) return false;
  *start = 16 + header;
  *end = static_cast<uint32_t>(total);
  return true;
}

// Writes a fresh heap: a zero-unit anchor linked to one free block right after it, which links
// back to the anchor, with the rover on the anchor. Data 1024 gives that block (1024 - 32) / 16 =
// 62 units.
void shm_format_heap(const shmem_obj* object, uint32_t header, uint32_t data) {
  shm_set_word(object, 0, data);
  shm_set_word(object, 4, header);
  shm_set_word(object, shm_identity_offset, 0);
  const uint32_t anchor = 16 + header;
  const uint32_t first = anchor + unit;
  memset(object->base + anchor, 0, 2 * unit);
  shm_set_word(object, anchor, first);
  shm_set_word(object, anchor + 8, 0);
  shm_set_word(object, first, anchor);
  shm_set_word(object, first + 8, (data - 32) / unit);
  shm_set_word(object, 8, anchor);
}

// Clamped to 0..2^28 and rounded up to 8 bytes, so 12 gives 16. Together with the data clamp
// below, the sum in shmem_total_size stays within 32 bits.
int shmem_round_header(int header_size) {
  if (header_size < 0) header_size = 0;
  if (header_size > 0x10000000) header_size = 0x10000000;
  return (header_size + 7) / 8 * 8;
}

// At least 32 bytes (the anchor and one unit), rounded up to 16: 31 gives 32, and 33 gives 48.
int shmem_round_data(int data_size) {
  if (data_size < 32) return 32;
  if (data_size > 0x7fffffe0) data_size = 0x7fffffe0;
  return (data_size + 15) / 16 * 16;
}

uint32_t shmem_total_size(int header_size, int data_size) {
  return static_cast<uint32_t>(shmem_round_header(header_size)) +
         static_cast<uint32_t>(shmem_round_data(data_size)) + 16u;
}

bool shmem_set_current(shmem_obj* object) {
  current = object;
  return true;
}

shmem_obj* shmem_current() { return current; }

void shm_forget_current(const shmem_obj* object) {
  if (current == object) current = nullptr;
}

void* shmem_malloc(size_t size) {
  if (!current) {
    ipc_report("shmem_malloc", IPC_ERR_ARGUMENT, "no current segment");
    return nullptr;
  }
  // Zero bytes become one, so a null result means failure, not an empty request.
  if (is_heap(current)) return malloc(size ? size : 1);
  return segment_malloc(current, size);
}

void shmem_free(void* address) {
  if (!address) return;
  if (!current) {
    ipc_report("shmem_free", IPC_ERR_ARGUMENT, "no current segment");
    return;
  }
  if (is_heap(current)) {
    free(address);
    return;
  }
  segment_free(current, address);
}

void* shmem_realloc(void* address, size_t size) {
  if (!current) {
    ipc_report("shmem_realloc", IPC_ERR_ARGUMENT, "no current segment");
    return nullptr;
  }
  if (is_heap(current)) return realloc(address, size ? size : 1);
  // A null address behaves like shmem_malloc.
  if (!address) return shmem_malloc(size);
  // A block this heap did not hand out has no capacity, and it is refused before anything is
  // allocated.
  const uint32_t old_size = shmem_block_capacity(current, address);
  if (old_size == 0) {
    damaged("shmem_realloc", "block");
    return nullptr;
  }
  // The old block stays allocated until its bytes are copied. If no new block can be had, the
  // caller keeps the old one.
  void* fresh = shmem_malloc(size);
  if (!fresh) return nullptr;
  // In a segment another process damaged, the free list can hand out part of
  // the block being moved; memmove keeps that a wrong value, not a fault.
  memmove(fresh, address, old_size < size ? old_size : size);
  shmem_free(address);
  return fresh;
}

void* shmem_calloc(size_t count, size_t size) {
  // A count * size that overflows size_t is refused instead of allocating a wrapped, smaller size.
  if (size != 0 && count > SIZE_MAX / size) {
    ipc_report("shmem_calloc", IPC_ERR_ARGUMENT, "size");
    return nullptr;
  }
  void* block = shmem_malloc(count * size);
  if (block) memset(block, 0, count * size);
  return block;
}

uint32_t shmem_offset(const shmem_obj* object, const void* address) {
  const auto* p = static_cast<const uint8_t*>(address);
  // The base itself is refused, because offset 0 means none.
  if (!object || !object->base || !p || p <= object->base || p >= object->base + object->size) return 0;
  return static_cast<uint32_t>(p - object->base);
}

uint8_t* shmem_address(const shmem_obj* object, uint32_t offset, uint32_t length) {
  if (!object || !object->base || offset == 0 || offset > object->size) return nullptr;
  // Subtracting only after the offset test keeps offset + length from wrapping: offset 253 with
  // length 4 in a 256-byte segment fails.
  if (object->size - offset < length) return nullptr;
  return object->base + offset;
}

const char* shmem_text(const shmem_obj* object, uint32_t offset) {
  uint8_t* p = shmem_address(object, offset, 1);
  // The terminator must lie between offset and the end of the mapping.
  if (!p || !memchr(p, 0, object->size - offset)) return nullptr;
  return reinterpret_cast<const char*>(p);
}

uint32_t shmem_block_capacity(const shmem_obj* object, const void* address) {
  heap_view h{};
  const uint32_t offset = shmem_offset(object, address);
  if (offset < unit || !view_of(object, &h)) return 0;
  const uint32_t block = offset - unit;
  if (!h.valid(block) || block == h.start || h.units(block) < 1) return 0;
  // The header unit holds no data, so 8 units give (8 - 1) * 16 = 112 bytes.
  return (h.units(block) - 1) * unit;
}

shmem_obj* shmem_open_image(void* base, uint32_t size, int header_size, int format) {
  if (!base) return nullptr;
  auto* object = static_cast<shmem_obj*>(mem_alloc(sizeof(shmem_obj)));
  if (!object) return nullptr;
  *object = shmem_obj{-1, nullptr, static_cast<uint8_t*>(base), size};
  if (format) {
    const auto header = static_cast<uint32_t>(shmem_round_header(header_size));
    // Room for the segment header, the owner's header and the minimal 32-byte data area.
    if (size < 16ull + header + 32) {
      ipc_report("shmem_open_image", IPC_ERR_SIZE, nullptr);
      mem_free(object, sizeof *object);
      return nullptr;
    }
    // The data area takes the rest, cut down to whole units.
    shm_format_heap(object, header, (size - 16 - header) / unit * unit);
  } else {
    uint32_t start = 0, end = 0;
    if (!shm_heap_bounds(object, &start, &end)) {
      damaged("shmem_open_image", "header");
      mem_free(object, sizeof *object);
      return nullptr;
    }
  }
  return object;
}

void shmem_close_image(shmem_obj* object) {
  if (!object || object == &shmem_heap_object) return;
  shm_forget_current(object);
  mem_free(object, sizeof *object);
}

int64_t shmem_free_units(const shmem_obj* object) {
  heap_view h{};
  if (!view_of(object, &h)) return -1;
  const uint32_t rover = shm_word(object, 8);
  // The walk starts at the anchor, which must have zero units. The rover must be met on the way
  // for the list to count as sound.
  if (!h.valid(rover) || !h.valid(h.start) || h.units(h.start) != 0) return -1;
  int64_t total = 0;
  bool rover_seen = false;
  uint32_t block = h.start;
  for (uint64_t steps = 0;; ++steps) {
    if (steps > h.max_steps()) return -1;
    if (block == rover) rover_seen = true;
    total += h.units(block);
    const uint32_t following = h.next(block);
    if (!h.valid(following)) return -1;
    if (following == h.start) break;
    // Address order, and no block running into the next.
    if (following <= block || block + h.units(block) * unit > following) return -1;
    block = following;
  }
  return rover_seen ? total : -1;
}

bool shmem_check(const shmem_obj* object) { return shmem_free_units(object) >= 0; }
