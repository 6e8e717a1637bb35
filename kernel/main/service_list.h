// A program's list of the service pointers it installs
// (kernel/main/services.h), so that a check can go over every slot of every
// record.
#pragma once

#include <cstddef>
#include <type_traits>

// The first empty slot of a service record, counted from 0 in the order of
// its declaration; -1 when every slot is filled.
long KX_service_empty_slot(const void* record, size_t bytes);

// One service pointer as a program lists it: its name for messages, its
// record as now installed (null when it is not) and the record's size.
struct kx_service_entry {
  const char* name;
  const void* (*record)();
  size_t bytes;
};

// The entry of a service pointer: KX_service_entry<kx_example>("kx_example").
template <auto& Pointer>
constexpr kx_service_entry KX_service_entry(const char* name) {
  using Service = std::remove_cvref_t<decltype(*Pointer)>;
  static_assert(sizeof(Service) % sizeof(void*) == 0, "a service record holds only pointers");
  return {name, []() -> const void* { return Pointer; }, sizeof(Service)};
}
