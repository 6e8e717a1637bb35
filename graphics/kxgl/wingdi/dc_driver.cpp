// The WinGDI driver factory and the back-end's process-wide preparation.
#include "graphics/kxgl/wingdi/dc_driver.h"

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/wingdi/dc_cursor.h"
#include "graphics/kxgl/wingdi/dc_glyph_font.h"
#include "graphics/kxgl/wingdi/dc_picture.h"
#include "graphics/kxgl/wingdi/dc_renderer.h"
#include "graphics/kxgl/wingdi/dc_surface.h"

// Builds a base driver sized as a plain Kxgl_Driver, then sets the WinGDI tag and the renderer,
// surface and picture hooks before opening it, so the open already sees them. Returns null only
// when the base driver could not be made.
Kxgl_Driver* dc_driver_new(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors, Kxgl_Settings* settings) {
  Kxgl_Driver* driver = kxgl_driver_new(list, sizeof(Kxgl_Driver), colors, settings);
  if (!driver) return nullptr;
  driver->type_tag = KXGL_TAG_WINGDI_DRIVER;
  driver->make_renderer = dc_renderer_new;
  driver->make_surface = dc_surface_new;
  driver->picture_ops = dc_picture_ops_get();
  // Skipped when the driver holds no settings object.
  if (Kxgl_Settings* own = driver->settings) {
    own->set(own, KXGL_KEY_SHARE_BACK_SURFACE, 1);
    own->set(own, KXGL_KEY_OWN_SURFACE_FIRST_LAYER, 1);
  }
  kxgl_driver_open(driver);
  return driver;
}

const Kxgl_Backend dc_backend = {
    .driver_kind = KXGL_DRIVER_WINGDI,
    .make_driver = dc_driver_new,
    .glyph_loader_new = dc_glyph_loader_new,
};

void dc_prepare_backend() {
  dc_detect_windows_version();
  dc_pen_cache_init();
  dc_brush_cache_init();
}

void dc_release_backend() {
  dc_pen_cache_free();
  dc_brush_cache_free();
}

void dc_install_backend() {
  debugw_parts.cursor_manager_new = dc_cursor_manager_new;
  // The factory is stored at the index of the back-end's driver kind, so start-up finds it by that
  // kind.
  debugw_parts.driver_factories[dc_backend.driver_kind] = dc_backend.make_driver;
  debugw_parts.prepare_wingdi = dc_prepare_backend;
  debugw_parts.release_wingdi = dc_release_backend;
}
