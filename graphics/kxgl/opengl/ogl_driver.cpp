/*
 * Builds the OpenGL driver from the generic one and shows its back buffer by swapping the front
 * drawable's buffers.
 */
#include "graphics/kxgl/opengl/ogl_driver.h"

#include "graphics/kxgl/opengl/ogl_renderer.h"
#include "graphics/kxgl/opengl/ogl_surface.h"

// The record keeps the plain driver size; the four slots are replaced before kxgl_driver_open,
// which runs last.
Kxgl_Driver* ogl_driver_new(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors, Kxgl_Settings* settings) {
  Kxgl_Driver* driver = kxgl_driver_new(list, sizeof(Kxgl_Driver), colors, settings);
  if (!driver) return nullptr;
  driver->make_renderer = ogl_create_renderer;
  driver->make_surface = ogl_surface_new;
  driver->show_back_buffer = ogl_driver_swap_buffers;
  driver->select_renderer = ogl_driver_select_renderer;
  kxgl_driver_open(driver);
  return driver;
}

void ogl_driver_swap_buffers(Kxgl_Driver* driver) {
  if (glp_drawable* drawable = ogl_front_drawable(driver))
    glp_swap_buffers(drawable, driver->direct_renderer != nullptr || glp_shows_children(drawable));
}
