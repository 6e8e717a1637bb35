// For tests only: the kernel's services (kernel/main/kernel_services.h) as
// records a test fills slot by slot. The first use of a service since
// no_services() installs a record whose every slot answers "nothing here"
// (0, null, no effect), so that a test sets only the slots it watches.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "kernel/main/kernel_services.h"

namespace kernel_test {

template <class R, class... Args>
R nothing(Args...) {
  if constexpr (!std::is_void_v<R>) return R{};
}
template <class R, class... Args>
R nothing_more(Args..., ...) {
  if constexpr (!std::is_void_v<R>) return R{};
}
inline int same_y(int y) { return y; }

inline int32_t no_exit = 0;
inline int32_t no_atn_work = 0;

// Becomes whatever slot it initialises: a function (with or without a
// variable argument list) that does nothing and answers 0 or null, or a null
// variable.
struct any_nothing {
  template <class R, class... Args>
  using function = R (*)(Args...);
  template <class R, class... Args>
  using variadic = R (*)(Args..., ...);

  template <class R, class... Args>
  constexpr operator function<R, Args...>() const {
    return nothing<R, Args...>;
  }
  template <class R, class... Args>
  constexpr operator variadic<R, Args...>() const {
    return nothing_more<R, Args...>;
  }
  template <class T>
    requires std::is_object_v<T>
  constexpr operator T*() const {
    return nullptr;
  }
};

// A record with every slot quiet. Service records hold only pointers
// (services.h), so the record has one slot per pointer-sized word; a slot
// added to a service is quiet here without a word written for it.
template <class Service>
constexpr Service all_nothing() {
  return []<size_t... Slot>(std::index_sequence<Slot...>) {
    return Service{(static_cast<void>(Slot), any_nothing{})...};
  }(std::make_index_sequence<sizeof(Service) / sizeof(void*)>{});
}

// The same with one slot that must answer something of its own.
template <class Service, class Slot>
constexpr Service all_nothing_but(Slot Service::*slot, std::type_identity_t<Slot> value) {
  Service record = all_nothing<Service>();
  record.*slot = value;
  return record;
}

inline constexpr kx_app_service quiet_app = all_nothing<kx_app_service>();
inline constexpr kx_graphics_service quiet_graphics = all_nothing<kx_graphics_service>();
inline constexpr kx_multi_buffer_service quiet_multi_buffer = all_nothing<kx_multi_buffer_service>();
// The y axis as it is, not a null position.
inline constexpr kx_window_glue_service quiet_window_glue =
    all_nothing_but(&kx_window_glue_service::ntwnd_flip_y, same_y);
inline constexpr kx_gil_service quiet_gil = all_nothing<kx_gil_service>();
// The flags the kernel reads through the records (exit_flag, KX_atn_pending)
// point at zeros.
inline constexpr kx_display_service quiet_display = all_nothing_but(&kx_display_service::exit_flag, &no_exit);
inline constexpr kx_device_objects_service quiet_device_objects = all_nothing<kx_device_objects_service>();
inline constexpr kx_gdi_objects_service quiet_gdi_objects = all_nothing<kx_gdi_objects_service>();
inline constexpr kx_channels_service quiet_channels = all_nothing<kx_channels_service>();
inline constexpr kx_comm_service quiet_comm = all_nothing<kx_comm_service>();
inline constexpr kx_dde_service quiet_dde = all_nothing<kx_dde_service>();
inline constexpr kx_events_service quiet_events = all_nothing_but(&kx_events_service::KX_atn_pending, &no_atn_work);
inline constexpr kx_media_service quiet_media = all_nothing<kx_media_service>();

// The test's record of one service, installed on first use.
template <class Service>
Service& test_record(const Service*& installed, const Service& quiet) {
  static Service record;
  if (installed != &record) {
    record = quiet;
    installed = &record;
  }
  return record;
}

inline kx_app_service& app() { return test_record(kx_app, quiet_app); }
inline kx_graphics_service& graphics() { return test_record(kx_graphics, quiet_graphics); }
inline kx_multi_buffer_service& multi_buffer() { return test_record(kx_multi_buffer, quiet_multi_buffer); }
inline kx_window_glue_service& window_glue() { return test_record(kx_window_glue, quiet_window_glue); }
inline kx_gil_service& gil() { return test_record(kx_gil, quiet_gil); }
inline kx_display_service& display() { return test_record(kx_display, quiet_display); }
inline kx_device_objects_service& device_objects() {
  return test_record(kx_device_objects, quiet_device_objects);
}
inline kx_gdi_objects_service& gdi_objects() { return test_record(kx_gdi_objects, quiet_gdi_objects); }
inline kx_channels_service& channels() { return test_record(kx_channels, quiet_channels); }
inline kx_comm_service& comm() { return test_record(kx_comm, quiet_comm); }
inline kx_dde_service& dde() { return test_record(kx_dde, quiet_dde); }
inline kx_events_service& events() { return test_record(kx_events, quiet_events); }
inline kx_media_service& media() { return test_record(kx_media, quiet_media); }

// Every service missing, as before start-up.
inline void no_services() {
  kx_app = nullptr;
  kx_graphics = nullptr;
  kx_multi_buffer = nullptr;
  kx_window_glue = nullptr;
  kx_gil = nullptr;
  kx_display = nullptr;
  kx_device_objects = nullptr;
  kx_gdi_objects = nullptr;
  kx_channels = nullptr;
  kx_comm = nullptr;
  kx_dde = nullptr;
  kx_events = nullptr;
  kx_media = nullptr;
}

}  // namespace kernel_test
