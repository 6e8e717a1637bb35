/*
 * Runs a program's install functions in table order and reads service records one pointer word at
 * a time to find the first empty slot.
 */
#include "kernel/main/services.h"

#include <cstring>

#include "kernel/main/service_list.h"

void KX_install_services(const kx_install_fn* installs, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (installs[i]) installs[i]();
}

long KX_service_empty_slot(const void* record, size_t bytes) {
  const auto* words = static_cast<const unsigned char*>(record);
  // Each step reads one pointer word; e.g. a 16-byte record with 8-byte pointers reads slots 0 and
  // 1.
  for (size_t at = 0; at + sizeof(void*) <= bytes; at += sizeof(void*)) {
    void* slot;
    std::memcpy(&slot, words + at, sizeof slot);
    if (!slot) return static_cast<long>(at / sizeof(void*));
  }
  return -1;
}

bool KX_service_slots_filled(const void* record, size_t bytes) { return KX_service_empty_slot(record, bytes) < 0; }
