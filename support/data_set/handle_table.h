// The slot table behind the buffer and data-set handles: record pointers
// (null = free slot), grown 256 entries at a time. Its memory comes from the
// heap directly, so that a failure is reported by the caller rather than
// ending the process.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

struct handle_table {
  void** records = nullptr;
  int32_t size = 256;
  bool made = false;
  int32_t live = 0;

  static constexpr int32_t kStep = 256;

  // Makes the table on first use; false when memory ran out.
  bool make() {
    if (made) return true;
    records = static_cast<void**>(calloc(static_cast<size_t>(kStep), sizeof(void*)));
    if (!records) return false;
    size = kStep;
    made = true;
    return true;
  }
  // Grows when every slot is live; false when memory ran out.
  bool make_room() {
    if (live < size) return true;
    if (size > (1 << 24) - kStep) return false;  // the handle has 24 bits of slot
    void** grown = static_cast<void**>(calloc(static_cast<size_t>(size + kStep), sizeof(void*)));
    if (!grown) return false;
    memcpy(grown, records, sizeof(void*) * static_cast<size_t>(size));
    free(records);
    records = grown;
    size += kStep;
    return true;
  }
  // The lowest free slot, -1 when none.
  int32_t free_slot() const {
    for (int32_t i = 0; i < size; ++i) {
      if (!records[i]) return i;
    }
    return -1;
  }
  // Keeps the record in a slot free_slot gave; its handle.
  uint32_t hold(int32_t slot, void* record, uint32_t tag) {
    records[slot] = record;
    ++live;
    return tag | static_cast<uint32_t>(slot);
  }
  // Frees the slot of a handle that decode found; the record is the caller's.
  void drop(uint32_t handle) {
    records[handle & 0x00FFFFFFu] = nullptr;
    --live;
  }
  void* decode(uint32_t handle, uint32_t tag) const {
    if (!made || (handle & 0xFF000000u) != tag) return nullptr;
    const uint32_t slot = handle & 0x00FFFFFFu;
    if (slot >= static_cast<uint32_t>(size)) return nullptr;
    return records[slot];
  }
  bool release() {
    if (!made || live != 0) return false;
    free(records);
    records = nullptr;
    made = false;
    size = kStep;
    return true;
  }
};
