/*
 * Builds three constant tables of function pointers and publishes them through globals when
 * display_install runs. kx_display carries CRT, update, input, help and window services.
 * kx_ntwnd_display gives the window glue its way back into the display's CRTs, and kx_window_glue
 * exposes the glue's own window calls. Lambdas adapt signatures: they read KX_root_crt at the time
 * of each call, cast integer and matrix arguments, and return null for a null CRT where the table
 * asks for a field of one. install_window_functions is reached through the table and sets four
 * hooks.
 */
#include "display/start/display_install.h"

#include "display/model/class_record.h"
#include "display/frames/crt.h"
#include "display/input/help_mode.h"
#include "display/input/keyboard.h"
#include "display/frames/named_windows.h"
#include "display/model/object_log.h"
#include "display/input/pointer_input.h"
#include "display/start/prototype.h"
#include "graphics/port/font_front.h"
#include "display/update/redraw.h"
#include "display/update/update_cycle.h"
#include "display/update/update_state.h"
#include "display/frames/window_crts.h"
#include "graphics/gil/gil.h"
#include "display/frames/window_glue.h"
#include "graphics/gl2win/mouse_repeat.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/atn/atn.h"
#include "kernel/main/kernel_services.h"

namespace {

// Sets the window-select, redraw-done, viewport-changed and colour-map hooks. The second
// redraw-done function is left null.
void install_window_functions() {
  KX_set_select_window_fct(ntwnd_make_window_current);
  KX_set_redraw_done_fcts(kxgl_flush_current_driver, nullptr);
  KX_set_viewport_changed_fct(ntwnd_resize_window);
  KX_set_colormap_hook(kxgl_define_display_color);
}

// Captureless lambdas convert to plain function pointers, which lets the table stay constexpr.
constexpr kx_display_service display_service = {
    .KX_set_window_create_fct = KX_set_window_create_fct,
    .install_window_functions = install_window_functions,
    .KX_init_display_once = KX_init_display_once,
    .KX_update_all_crts = KX_update_all_crts,
    .KX_update_objects = KX_update_objects,
    .KX_register_prototype = KX_register_prototype,
    .KX_load_init_frames = KX_load_init_frames,
    .KX_first_crt = KX_first_crt,
    .KX_root_crt = [] { return KX_root_crt; },
    .KX_make_root_crt = KX_make_root_crt,
    .KX_set_crt_viewport = KX_set_crt_viewport,
    .KX_refresh_crt = KX_refresh_crt,
    .KX_set_gnode_dirty = [](gnode* node, int request) { KX_set_gnode_dirty(node, static_cast<uint32_t>(request)); },
    .KX_set_gnode_visible = KX_set_gnode_visible,
    .KX_set_clear_before_redraw = KX_set_clear_before_redraw,
    .KX_set_default_window_title = KX_set_default_window_name,
    .KX_get_iteration_time = [](time_val* now) { *now = KX_iteration_time; },
    .crt_window_info_of = [](crt_record* crt) { return crt ? crt->window : nullptr; },
    .window_info_name = [](crt_window_info* info) -> const char* { return info->window_name; },
    .window_info_set_minimised = [](crt_window_info* info, int minimised) { info->minimised = minimised ? 1 : 0; },
    .window_info_set_zoom = [](crt_window_info* info, float zoom) { info->zoom = zoom; },
    .crt_input_context = [](crt_record* crt) { return crt ? crt->input : nullptr; },
    .KX_pointer_button_event = KX_pointer_button_event,
    .KX_pointer_motion_event = [](input_context* context, uint8_t held, float x, float y, const float* matrix,
                                  const int16_t* viewport) {
      // The flat float array is handed on as the display's Matrix_2D.
      return KX_pointer_motion_event(context, held, x, y, reinterpret_cast<const Matrix_2D*>(matrix), viewport);
    },
    .KX_keyboard_dispatch_key = [](uint32_t keysym) { return static_cast<int>(KX_keyboard_dispatch_key(keysym)); },
    .Destroy_Window = Destroy_Window,
    .KX_quit_no_windows = KX_quit_no_windows,
    .exit_flag = &KX_exit_flag,
    .Enable_Help_Mode = Enable_Help_Mode,
    .KX_next_help_page = KX_next_help_page,
    .object_log_table = &KX_object_log_table,
    .Set_Root_Crt = Set_Root_Crt,
};

// The window glue's own calls, with the make-current result turned into an untyped pointer.
constexpr kx_window_glue_service window_glue_service = {
    .ntwnd_make_window_current = [](crt_window_info* info) -> void* { return ntwnd_make_window_current(info); },
    .ntwnd_destroy_window = ntwnd_destroy_window,
    .ntwnd_flip_y = ntwnd_flip_y,
    .ntwnd_repeat_captured_mouse = ntwnd_repeat_captured_mouse,
    .ntwnd_show_cursor = ntwnd_show_cursor,
};

// The display calls the window glue needs, with the named-window lookup returned as an untyped
// pointer.
constexpr kx_ntwnd_display_service window_glue_display = {
    .KX_find_window_crt = KX_find_window_crt,
    .KX_get_named_window = [](const char* name) -> void* { return KX_get_named_window(name); },
    .KX_create_window_crt = KX_create_window_crt,
    .KX_make_root_crt = KX_make_root_crt,
    .KX_destroy_named_window = KX_destroy_named_window,
    .KX_root_crt = [] { return KX_root_crt; },
};

}  // namespace

// Publishes the three tables and the font front end as they are when this is called.
void display_install() {
  kx_display = &display_service;
  kx_ntwnd_display = &window_glue_display;
  kx_window_glue = &window_glue_service;
  kx_font_front_end = KX_font_front_end();
}
