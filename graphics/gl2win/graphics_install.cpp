/*
 * Installs the WinGDI back-end and then publishes two constant service tables, one for graphics
 * and one for GIL, through the kernel's kx_graphics and kx_gil pointers. The graphics entries
 * reach the process-wide Kxgl_System through graphics(), which builds it on the first call. Each
 * entry answers 0, or does nothing, when there is no system or the system lacks the member that
 * entry needs.
 */
#include "graphics/gl2win/graphics_install.h"

#include "graphics/gil/gil.h"
#include "graphics/gl2win/debug_console.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/wingdi/dc_driver.h"
#include "kernel/main/kernel_services.h"

namespace {

// Made on first use.
Kxgl_System* graphics() { return debugw_get_graphics_system(); }

constexpr kx_graphics_service graphics_service = {
    .debugw_printf = debugw_printf,
    .kxgl_init = kxgl_init,
    .kxgl_terminate = kxgl_terminate,
    .graphics_has_settings =
        [] {
          Kxgl_System* s = graphics();
          return s && s->settings ? 1 : 0;
        },
    .graphics_has_driver_list =
        [] {
          Kxgl_System* s = graphics();
          return s && s->driver_list ? 1 : 0;
        },
    .graphics_select_backend =
        [](int index) {
          Kxgl_System* s = graphics();
          if (s && s->select_driver) s->select_driver(s, index);
        },
    .graphics_parse_geometry =
        [](int* x, int* y, int* width, int* height, const char* text) {
          Kxgl_System* s = graphics();
          // Returns 1 only when the system's parser ran; on 0, x, y, width and height are left as
          // the caller passed them.
          if (!s || !s->parse_geometry) return 0;
          s->parse_geometry(s, x, y, width, height, text);
          return 1;
        },
    .kxgl_get_setting = [](int key) { return static_cast<int>(kxgl_get_setting(key)); },
    .kxgl_set_setting = [](int key, int value) { kxgl_set_setting(key, value); },
    .kxgl_disable_line_widths = kxgl_disable_line_widths,
    .kxgl_disable_line_styles = kxgl_disable_line_styles,
    .kxgl_realize_palette = kxgl_realize_palette,
    .graphics_backend_index =
        [] {
          Kxgl_System* s = graphics();
          // Gives 0 both when there is no system and when there is no index getter, so a caller
          // cannot tell either case apart from back-end 0.
          return s && s->get_driver_index ? static_cast<int>(s->get_driver_index(s)) : 0;
        },
};

constexpr kx_gil_service gil_service = {
    .KX_prim_set_mmode = KX_prim_set_mmode,
    .KX_prim_set_quad_split = KX_prim_set_quad_split,
    .KX_init_gil_tables = KX_init_gil_tables,
    .KX_gclose = KX_gclose,
};

}  // namespace

void graphics_install() {
  dc_install_backend();
  kx_graphics = &graphics_service;
  kx_gil = &gil_service;
}
