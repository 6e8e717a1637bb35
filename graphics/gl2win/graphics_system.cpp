/*
 * Builds and keeps the single process-wide graphics system and the cached screen measurements.
 * debugw_parts, filled by debugw_default_parts at static initialisation and replaceable by tests,
 * names the makers that debugw_create_graphics_system calls in a fixed order. That order is cursor
 * manager, service registry, font loaders, driver list, screen settings with display colours, then
 * WinGDI preparation. debugw_get_graphics_system creates the system lazily.
 * debugw_release_graphics_system drops it and ends the registry, and the system's destroy hook
 * runs the WinGDI release before the library tears the rest down.
 */
#include "graphics/gl2win/graphics_system.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <string>

#include "graphics/kxgl/backend.h"
#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/font.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/stroke_font.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/opengl/ogl_backend.h"
#include "graphics/kxgl/postscript/ps_backend.h"
#include "graphics/kxgl/wingdi/dc_cursor.h"
#include "graphics/kxgl/wingdi/dc_driver.h"
#include "platform/gdi/gdi.h"
#include "support/mosk/mosk.h"

namespace {

// Null until the first get and again after a release; the next get then builds a new system.
Kxgl_System* graphics_system = nullptr;
// Zero means not measured yet, for both values; debugw_forget_screen_measurements puts them back
// to zero.
float pixels_per_inch = 0.0f;
float pixels_per_cm = 0.0f;

constexpr float cm_per_inch = 2.54f;

// The drawing back-ends, in the order their glyph-font loaders are asked
// (after the two stroke-font loaders). A back-end is one row here.
constexpr const Kxgl_Backend* backends[] = {&ogl_backend, &dc_backend, &ps_backend};
// Slots 0 and 1 of builtin_loaders hold the stroke loaders, so the back-ends fill slots 2 to 4,
// and the assert checks that 2 + 3 fits the 5-slot array.
constexpr size_t first_glyph_loader = 2;
static_assert(first_glyph_loader + std::size(backends) <= std::extent_v<decltype(debugw_startup_parts::builtin_loaders)>);

// "WinGDI" and anything unknown give the WinGDI back-end.
int32_t chosen_back_end() {
  const char* library = getenv("KIVO_GRAPHIC_LIBRARY");
  // strcmp is case-sensitive, so "opengl" gets WinGDI as well.
  return library && strcmp(library, "OpenGL") == 0 ? KXGL_DRIVER_OPENGL : KXGL_DRIVER_WINGDI;
}

// Pixels per inch (MM_HIENGLISH) or per centimetre (MM_HIMETRIC) of the
// screen: 100 inches or 100 cm converted to device pixels, over 100.
float screen_units(int map_mode) {
  gdi_dc* screen = gdi_get_dc(nullptr);
  if (!screen) return 0.0f;
  // The previous map mode is restored before the DC is released, so the shared screen DC is left
  // as it was; only x is read. Example: a 96-pixel-per-inch screen in MM_HIENGLISH maps 100000
  // thousandths of an inch to 9600 pixels, giving 96.
  int previous = gdi_set_map_mode(screen, map_mode);
  gdi_point point = {100000, 100000};
  gdi_lp_to_dp(screen, &point, 1);
  gdi_set_map_mode(screen, previous);
  gdi_release_dc(nullptr, screen);
  return static_cast<float>(point.x / 100.0);
}

const char* fonts_folder_of(Kxgl_Settings* settings) {
  // Null when the system has no settings; otherwise the setting's value is used as a string.
  if (!settings) return nullptr;
  return reinterpret_cast<const char*>(settings->get(settings, KXGL_KEY_FONTS_FOLDER));
}

}  // namespace

// Each back-end fills the next loader slot in table order. Its driver factory goes into the slot
// given by its driver_kind, and a back-end with a null make_driver leaves that slot null.
debugw_startup_parts debugw_default_parts() {
  debugw_startup_parts parts = {};
  parts.make_display_colors = dc_display_colors_new;
  parts.cursor_manager_new = dc_cursor_manager_new;
  parts.prepare_wingdi = dc_prepare_backend;
  parts.release_wingdi = dc_release_backend;
  parts.font_manager_new = kxgl_font_manager_make;
  parts.builtin_loaders[0] = kxgl_stroke_loader_new;
  parts.builtin_loaders[1] = kxgl_stroke_metric_loader_new;
  size_t loader = first_glyph_loader;
  for (const Kxgl_Backend* backend : backends) {
    parts.builtin_loaders[loader++] = backend->glyph_loader_new;
    if (backend->make_driver) parts.driver_factories[backend->driver_kind] = backend->make_driver;
  }
  return parts;
}

// Set during static initialisation; tests overwrite fields before the next system is built.
debugw_startup_parts debugw_parts = debugw_default_parts();

Kxgl_System* debugw_get_graphics_system() {
  // A failed creation leaves the pointer null, so every later call tries again.
  if (!graphics_system) graphics_system = debugw_create_graphics_system();
  return graphics_system;
}

Kxgl_System* debugw_create_graphics_system() {
  const debugw_startup_parts& parts = debugw_parts;
  Kxgl_System* system = kxgl_system_new(sizeof(Kxgl_System));
  if (!system) return nullptr;
  // Set before anything else so that dropping the last reference runs debugw_system_destroy, and
  // with it the WinGDI release.
  system->destroy = debugw_system_destroy;
  kxgl_ref(system);
  kxgl_ref(system->pattern_table);
  kxgl_ref(system->settings);
  if (parts.make_display_colors) system->make_display_colors = parts.make_display_colors;

  int32_t back_end = chosen_back_end();

  if (parts.cursor_manager_new) kxgl_assign(system->cursor_manager, parts.cursor_manager_new());

  // Read once here; the same folder, possibly null, goes to every service and built-in loader.
  const char* fonts_folder = fonts_folder_of(system->settings);

  // The rows registered before from the application's static table stay:
  // the registry then refuses the file.
  const char* data = getenv("KIVO_DATA");
  // The registry is read only when both settings and KIVO_DATA exist, from
  // <KIVO_DATA>/Extensions/Services.txt.
  if (system->settings && data) {
    std::string services = std::string(data) + "/Extensions/Services.txt";
    mosk_initialize(services.c_str(), MOSK_ENUM_FILE_CFG);
  }

  if (parts.font_manager_new) kxgl_assign(system->font_manager, parts.font_manager_new());
  if (Kxgl_Font_Manager* manager = system->font_manager) {
    // Registry FONT loaders are asked before the built-in ones, and default fonts are made only
    // after every loader is in place; the tests check this order.
    debugw_create_font_loaders(system, fonts_folder);
    for (auto* make_loader : parts.builtin_loaders)
      if (make_loader) debugw_add_font_loader(system, make_loader(fonts_folder));
    if (manager->create_default_fonts) manager->create_default_fonts(manager);
  }

  kxgl_assign(system->driver_list, kxgl_driver_list_new());
  if (Kxgl_Driver_List* list = system->driver_list) {
    // All three slots are set, null ones included, before the back-end from KIVO_GRAPHIC_LIBRARY
    // is selected.
    for (int32_t index = 0; index < 3; index++) list->set_factory(list, parts.driver_factories[index], index);
    system->select_driver(system, back_end);
  }

  if (Kxgl_Settings* settings = system->settings) {
    // The screen size goes into the settings first, because the display colours are made from
    // those settings.
    settings->set(settings, KXGL_KEY_SCREEN_WIDTH, gdi_get_system_metric(GDI_SM_CXSCREEN));
    settings->set(settings, KXGL_KEY_SCREEN_HEIGHT, gdi_get_system_metric(GDI_SM_CYSCREEN));
    kxgl_assign(system->display_colors, system->make_display_colors(settings));
  }

  if (parts.prepare_wingdi) parts.prepare_wingdi();
  return system;
}

void debugw_system_destroy(Kxgl_Object* system) {
  // The WinGDI release runs while the system and its parts still exist.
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
  // The registry is ended only after the system and every loader taken from it are gone.
  mosk_terminate(0);
}

void debugw_create_font_loaders(Kxgl_System* system, const char* fonts_folder) {
  if (!system) return;
  Mosk_List** rows = nullptr;
  // A negative count (an error) skips the loop; the row array is freed whether or not rows were
  // returned.
  int count = mosk_list("FONT", 1, 0, &rows);
  for (int i = 0; i < count; i++) {
    // Rows whose reference cannot be taken are skipped, as are rows without an entry function and
    // entry functions that return no loader.
    if (mosk_addref(rows[i], 0) <= 0) continue;
    auto entry = reinterpret_cast<debugw_font_service_entry>(mosk_query(rows[i], MOSK_FIELD_ENTRY));
    if (entry) debugw_add_font_loader(system, entry(fonts_folder));
  }
  free(rows);
}

void debugw_add_font_loader(Kxgl_System* system, Kxgl_Font_Loader* loader) {
  Kxgl_Font_Manager* manager = system ? system->font_manager : nullptr;
  if (!loader) return;
  // This temporary reference keeps the loader alive through add_loader; a manager that keeps it
  // holds its own reference, so the unref destroys only a refused loader or one with no manager.
  kxgl_ref(loader);
  if (manager && manager->add_loader) manager->add_loader(manager, loader);
  kxgl_unref(loader);
}

float debugw_pixels_per_inch() {
  // A screen with no DC measures 0; if the DPI-file adjustment also yields 0, the next call
  // measures again.
  if (pixels_per_inch == 0.0f) pixels_per_inch = kxgl_dpi_from_file(screen_units(GDI_MM_HIENGLISH));
  return pixels_per_inch;
}

float debugw_pixels_per_cm() {
  // The DPI-file adjustment works per inch, so the per-cm measure is scaled up by 2.54, adjusted,
  // and scaled back. Example: 96 ppi measures about 37.8 per cm, becomes 96, and returns about
  // 37.8.
  if (pixels_per_cm == 0.0f) pixels_per_cm = kxgl_dpi_from_file(screen_units(GDI_MM_HIMETRIC) * cm_per_inch) / cm_per_inch;
  return pixels_per_cm;
}

// Not cached: each call asks the platform, unlike the two resolutions above.
int32_t debugw_screen_width() { return gdi_get_system_metric(GDI_SM_CXSCREEN); }

void debugw_forget_screen_measurements() { pixels_per_inch = pixels_per_cm = 0.0f; }
