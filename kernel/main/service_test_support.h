// For tests only: the kernel's services (kernel/main/kernel_services.h) as
// records a test fills slot by slot. The first use of a service since
// no_services() installs a record whose every slot answers "nothing here"
// (0, null, no effect), so that a test sets only the slots it watches.
#pragma once

#include <type_traits>

#include "kernel/main/kernel_services.h"

namespace kernel_test {

template <class R, class... Args>
R nothing(Args...) {
  if constexpr (!std::is_void_v<R>) return R{};
}
inline int print_nothing(const char*, ...) { return 0; }
inline int same_y(int y) { return y; }

inline int32_t no_exit = 0;
inline int32_t no_atn_work = 0;

inline constexpr kx_app_service quiet_app = {
    .KX_init_mosk = nothing,
    .KX_get_proto_description = nothing,
    .KX_register_atn_units = nothing,
    .KX_init_color_table = nothing,
};
inline constexpr kx_graphics_service quiet_graphics = {
    .debugw_printf = print_nothing,
    .kxgl_init = nothing,
    .kxgl_terminate = nothing,
    .graphics_has_settings = nothing,
    .graphics_has_driver_list = nothing,
    .graphics_select_backend = nothing,
    .graphics_parse_geometry = nothing,
    .kxgl_get_setting = nothing,
    .kxgl_set_setting = nothing,
    .kxgl_disable_line_widths = nothing,
    .kxgl_disable_line_styles = nothing,
    .kxgl_realize_palette = nothing,
};
inline constexpr kx_multi_buffer_service quiet_multi_buffer = {.graphics_backend_query = nothing};
inline constexpr kx_window_glue_service quiet_window_glue = {
    .ntwnd_make_window_current = nothing,
    .ntwnd_destroy_window = nothing,
    .ntwnd_flip_y = same_y,
    .ntwnd_repeat_captured_mouse = nothing,
    .ntwnd_show_cursor = nothing,
};
inline constexpr kx_gil_service quiet_gil = {
    .KX_prim_set_mmode = nothing,
    .KX_prim_set_quad_split = nothing,
    .KX_init_gil_tables = nothing,
    .KX_gclose = nothing,
};
inline constexpr kx_display_service quiet_display = {
    .KX_set_window_create_fct = nothing,
    .install_window_functions = nothing,
    .KX_init_display_once = nothing,
    .KX_update_all_crts = nothing,
    .KX_update_objects = nothing,
    .KX_register_prototype = nothing,
    .KX_load_init_frames = nothing,
    .KX_first_crt = nothing,
    .KX_root_crt = nothing,
    .KX_make_root_crt = nothing,
    .KX_set_crt_viewport = nothing,
    .KX_refresh_crt = nothing,
    .KX_set_gnode_dirty = nothing,
    .KX_set_gnode_visible = nothing,
    .KX_set_clear_before_redraw = nothing,
    .KX_set_default_window_title = nothing,
    .KX_get_iteration_time = nothing,
    .crt_window_info_of = nothing,
    .window_info_name = nothing,
    .window_info_set_minimised = nothing,
    .window_info_set_zoom = nothing,
    .crt_input_context = nothing,
    .KX_pointer_button_event = nothing,
    .KX_pointer_motion_event = nothing,
    .KX_keyboard_dispatch_key = nothing,
    .Destroy_Window = nothing,
    .KX_quit_no_windows = nothing,
    .exit_flag = &no_exit,
    .Enable_Help_Mode = nothing,
    .KX_next_help_page = nothing,
    .object_log_table = nullptr,
    .Set_Root_Crt = nothing,
};
inline constexpr kx_device_objects_service quiet_device_objects = {
    .object_device = nothing,
};
inline constexpr kx_gdi_objects_service quiet_gdi_objects = {.KX_gdi_close = nothing};
inline constexpr kx_channels_service quiet_channels = {
    .stimulation_in_use = nothing,
    .KX_update_stimulation = nothing,
    .KX_cycle_queued_chans = nothing,
};
inline constexpr kx_comm_service quiet_comm = {};
inline constexpr kx_dde_service quiet_dde = {
    .dcdde_initialize = nothing,
    .dcdde_register_service = nothing,
    .dcdde_free_links = nothing,
    .dcdde_serve = nothing,
    .dcdde_post_advise = nothing,
};
inline constexpr kx_events_service quiet_events = {
    .KX_execute_actions = nothing,
    .KX_atn_pending = &no_atn_work,
    .Generate_No_Device = nothing,
    .Generate_Mouse_Down = nothing,
    .Generate_Mouse_Up = nothing,
    .KX_print_trace_prefix = nothing,
};
inline constexpr kx_media_service quiet_media = {
    .audio_controller_stop = nothing,
    .video_controller_stop = nothing,
};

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
