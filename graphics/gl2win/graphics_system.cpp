#include "graphics/gl2win/graphics_system.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/font.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/screen.h"
#include "graphics/kxgl/settings.h"

namespace {

Kxgl_System* graphics_system = nullptr;
float pixels_per_inch = 0.0f;
float pixels_per_cm = 0.0f;

constexpr float cm_per_inch = 2.54f;

// "WinGDI" and anything unknown give the WinGDI back-end.
int32_t chosen_back_end() {
  const char* library = getenv("KIVO_GRAPHIC_LIBRARY");
  return library && strcmp(library, "OpenGL") == 0 ? KXGL_DRIVER_OPENGL : KXGL_DRIVER_WINGDI;
}

const char* fonts_folder_of(Kxgl_Settings* settings) {
  if (!settings) return nullptr;
  return reinterpret_cast<const char*>(settings->get(settings, KXGL_KEY_FONTS_FOLDER));
}

}  // namespace

debugw_startup_parts debugw_default_parts() {
  debugw_startup_parts parts = {};
  parts.make_display_colors = dc_display_colors_new;
  return parts;
}

debugw_startup_parts debugw_parts = debugw_default_parts();

Kxgl_System* debugw_get_graphics_system() {
  if (!graphics_system) graphics_system = debugw_create_graphics_system();
  return graphics_system;
}

Kxgl_System* debugw_create_graphics_system() {
  const debugw_startup_parts& parts = debugw_parts;
  Kxgl_System* system = kxgl_system_new(sizeof(Kxgl_System));
  if (!system) return nullptr;
  system->destroy = debugw_system_destroy;
  kxgl_ref(system);
  kxgl_ref(system->pattern_table);
  kxgl_ref(system->settings);
  if (parts.make_display_colors) system->make_display_colors = parts.make_display_colors;

  int32_t back_end = chosen_back_end();

  if (parts.cursor_manager_new) kxgl_assign(system->cursor_manager, parts.cursor_manager_new());

  const char* fonts_folder = fonts_folder_of(system->settings);

  const char* data = getenv("KIVO_DATA");
  if (system->settings && data && parts.offer_service_file) {
    std::string services = std::string(data) + "/Extensions/Services.txt";
    parts.offer_service_file(services.c_str());
  }

  if (parts.font_manager_new) kxgl_assign(system->font_manager, parts.font_manager_new());
  if (Kxgl_Font_Manager* manager = system->font_manager) {
    debugw_create_font_loaders(system, fonts_folder);
    for (auto* make_loader : parts.builtin_loaders)
      if (make_loader) debugw_add_font_loader(system, make_loader(fonts_folder));
    if (manager->create_default_fonts) manager->create_default_fonts(manager);
  }

  kxgl_assign(system->driver_list, kxgl_driver_list_new());
  if (Kxgl_Driver_List* list = system->driver_list) {
    for (int32_t index = 0; index < 3; index++) list->set_factory(list, parts.driver_factories[index], index);
    system->select_driver(system, back_end);
  }

  if (Kxgl_Settings* settings = system->settings) {
    kxgl_screen_info screen = kxgl_screen();
    settings->set(settings, KXGL_KEY_SCREEN_WIDTH, screen.width);
    settings->set(settings, KXGL_KEY_SCREEN_HEIGHT, screen.height);
    kxgl_assign(system->display_colors, system->make_display_colors(settings));
  }

  if (parts.prepare_wingdi) parts.prepare_wingdi();
  return system;
}

void debugw_system_destroy(Kxgl_Object* system) {
  if (debugw_parts.release_wingdi) debugw_parts.release_wingdi();
  kxgl_system_destroy(system);
}

void debugw_release_graphics_system() {
  Kxgl_System* system = graphics_system;
  if (!system) return;
  // Forgotten first: destroying what the system holds must not build a
  // new one on the way.
  graphics_system = nullptr;
  kxgl_unref(system);
  if (debugw_parts.end_service_registry) debugw_parts.end_service_registry();
}

void debugw_create_font_loaders(Kxgl_System* system, const char* fonts_folder) {
  if (system && debugw_parts.create_plugin_loaders) debugw_parts.create_plugin_loaders(system, fonts_folder);
}

void debugw_add_font_loader(Kxgl_System* system, Kxgl_Font_Loader* loader) {
  Kxgl_Font_Manager* manager = system ? system->font_manager : nullptr;
  if (!loader) return;
  kxgl_ref(loader);
  if (manager && manager->add_loader) manager->add_loader(manager, loader);
  kxgl_unref(loader);
}

float debugw_pixels_per_inch() {
  if (pixels_per_inch == 0.0f) pixels_per_inch = kxgl_dpi_from_file(kxgl_screen().pixels_per_inch);
  return pixels_per_inch;
}

float debugw_pixels_per_cm() {
  if (pixels_per_cm == 0.0f) {
    float measured = kxgl_screen().pixels_per_inch / cm_per_inch;
    pixels_per_cm = kxgl_dpi_from_file(measured * cm_per_inch) / cm_per_inch;
  }
  return pixels_per_cm;
}

int32_t debugw_screen_width() { return kxgl_screen().width; }

void debugw_forget_screen_measurements() { pixels_per_inch = pixels_per_cm = 0.0f; }
