// For benchmarks: a WinGDI driver without a window, double buffered, made
// current.
#pragma once

#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/wingdi/dc_driver.h"

// The settings must all be set before make_driver reads them: no window handle, the given size,
// double buffering. The driver built from them is then made current.
inline void bench_open_wingdi_driver(int32_t width, int32_t height) {
  dc_install_backend();
  Kxgl_System* system = debugw_get_graphics_system();
  Kxgl_Settings* settings = system->settings;
  settings->set(settings, KXGL_KEY_WINDOW_HANDLE, 0);
  settings->set(settings, KXGL_KEY_WIDTH, width);
  settings->set(settings, KXGL_KEY_HEIGHT, height);
  settings->set(settings, KXGL_KEY_DOUBLE_BUFFER, 1);
  kxgl_make_current(system->driver_list->make_driver(system->driver_list, system->display_colors, settings));
}
