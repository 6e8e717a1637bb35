/*
 * Fills the kernel's link table `kx_links`, and the plug links, with this program's graphics,
 * window, ATN, event and channel functions, so that kernel code reaches these subsystems through
 * pointers. `panel_install_links` has to run before the kernel uses any link. The graphics-system
 * links look the system up on every call, so until one exists they answer 0 or do nothing. Some
 * entries are lambdas that adapt a signature: they cast a return type, or turn a parser that
 * reports nothing into a 1/0 answer.
 */
#include "app/panel_links.h"

#include "app/generated_app.h"
#include "channels/table/channel.h"
#include "channels/table/stimulation.h"
#include "display/plugs/attr_override.h"
#include "display/plugs/system_plugs.h"
#include "display/model/display_links.h"
#include "display/port/font_front.h"
#include "graphics/gil/gil.h"
#include "graphics/gl2win/debug_console.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/gl2win/mouse_repeat.h"
#include "display/frames/window_glue.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/wingdi/dc_driver.h"
#include "kernel/events/events.h"
#include "kernel/main/kernel_links.h"

namespace {

// Fetched on every call and never cached, so each link uses whatever graphics system is current at
// the time it is called.
Kxgl_System* graphics() { return debugw_get_graphics_system(); }

}  // namespace

// Each link is set here once the function it stands for exists; a link left
// null makes the kernel skip that step.
void panel_install_links() {
  kx_links.KX_init_mosk = KX_init_mosk;
  kx_links.KX_get_proto_description = KX_get_proto_description;
  kx_links.KX_register_atn_units = KX_register_atn_units;
  kx_links.KX_init_color_table = KX_init_color_table;
  // The WinGDI back-end and the font front end are installed directly at this point, not stored as
  // links.
  dc_install_backend();
  KX_set_font_front_end(KX_font_front_end());
  kx_links.debugw_printf = debugw_printf;
  kx_links.ntwnd_repeat_captured_mouse = ntwnd_repeat_captured_mouse;
  // Wrapped so that the window-current call fits the link's signature, which returns `void*`.
  kx_links.ntwnd_make_window_current = [](crt_window_info* info) -> void* {
    return ntwnd_make_window_current(info);
  };
  kx_links.ntwnd_destroy_window = ntwnd_destroy_window;
  kx_links.ntwnd_flip_y = ntwnd_flip_y;
  kx_links.graphics_show_cursor = ntwnd_show_cursor;

  kx_links.kxgl_init = kxgl_init;
  kx_links.kxgl_terminate = kxgl_terminate;
  // 1 only when a graphics system exists and has settings; 0 when either is missing.
  kx_links.graphics_has_settings = [] {
    Kxgl_System* s = graphics();
    return s && s->settings ? 1 : 0;
  };
  kx_links.graphics_has_driver_list = [] {
    Kxgl_System* s = graphics();
    return s && s->driver_list ? 1 : 0;
  };
  // With no system or no `select_driver`, the index is silently ignored.
  kx_links.graphics_select_backend = [](int index) {
    Kxgl_System* s = graphics();
    if (s && s->select_driver) s->select_driver(s, index);
  };
  // Answers 0 when there is no system or no parser, otherwise 1 once the text has been parsed; the
  // parser itself reports nothing back.
  kx_links.graphics_parse_geometry = [](int* x, int* y, int* width, int* height,
                                        const char* text) {
    Kxgl_System* s = graphics();
    if (!s || !s->parse_geometry) return 0;
    s->parse_geometry(s, x, y, width, height, text);
    return 1;
  };
  // The setting's value is narrowed to `int` for the link.
  kx_links.kxgl_get_setting = [](int key) { return static_cast<int>(kxgl_get_setting(key)); };
  kx_links.kxgl_set_setting = [](int key, int value) { kxgl_set_setting(key, value); };
  kx_links.kxgl_disable_line_widths = kxgl_disable_line_widths;
  kx_links.kxgl_disable_line_styles = kxgl_disable_line_styles;
  kx_links.kxgl_realize_palette = kxgl_realize_palette;

  kx_links.KX_prim_set_mmode = KX_prim_set_mmode;
  kx_links.KX_prim_set_quad_split = KX_prim_set_quad_split;
  kx_links.KX_init_gil_tables = KX_init_gil_tables;
  kx_links.KX_gclose = KX_gclose;
  // The flex-colour setters go into the separate plug-link table, not `kx_links`.
  KX_plug_links.set_flex_color = KX_set_obj_flex_color;
  KX_plug_links.set_flex_pen_color = KX_set_obj_flex_pen_color;
  KX_plug_links.set_flex_haloing_color = KX_set_obj_flex_haloing_color;

  kx_links.KX_execute_actions = KX_execute_actions;
  // Linked by address, so the kernel reads the pending flag's current value, not its value at
  // install time.
  kx_links.KX_atn_pending = &KX_atn_pending;
  kx_links.Generate_No_Device = Generate_No_Device;
  kx_links.Generate_Mouse_Down = Generate_Mouse_Down;
  kx_links.Generate_Mouse_Up = Generate_Mouse_Up;
  kx_links.KX_print_trace_prefix = KX_print_trace_prefix;

  kx_links.stimulation_in_use = KX_stimulation_in_use;
  kx_links.KX_update_stimulation = KX_update_stimulation;
  kx_links.KX_cycle_queued_chans = KX_cycle_queued_chans;

  // The display links are installed last, by their own routine.
  KX_install_display_links();
}
