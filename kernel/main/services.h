// Calls up the layers. A layer that must call a higher one declares, beside
// its own code, one record of slots per service it needs and a pointer to
// the record:
//
//   struct kx_example_service { int (*count)(); void (*reset)(); };
//   extern const kx_example_service* kx_example;   // null until installed
//
// The higher layer keeps one constant record per service it provides and
// points the caller's pointer at it from its install function. The program
// hands the kernel one table of install functions, run once at start-up
// before anything else; so nothing below ever names what lies above it.
// A caller tests the pointer where the run must go on without the service.
#pragma once

#include <cstddef>

// Points every service pointer a subsystem provides at its record.
using kx_install_fn = void (*)();

// Runs the program's install functions in order. Running the same table
// again installs the same records again, which changes nothing.
void KX_install_services(const kx_install_fn* installs, size_t count);

template <size_t N>
void KX_install_services(const kx_install_fn (&installs)[N]) {
  KX_install_services(installs, N);
}

// True when every slot of a service record is filled. Records hold only
// pointers (functions, or the few variables a service lends), so the record
// is read as pointer-sized words.
bool KX_service_slots_filled(const void* record, size_t bytes);

template <class Service>
bool KX_service_complete(const Service* record) {
  static_assert(sizeof(Service) % sizeof(void*) == 0, "a service record holds only pointers");
  return record && KX_service_slots_filled(record, sizeof(Service));
}
