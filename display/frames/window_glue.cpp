// The window glue between display windows and graphics drivers.
#include "display/frames/window_glue.h"

#include "display/model/crt_record.h"
#include "display/model/crt_window_info.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/gl2win/mouse_repeat.h"
#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/sin_cos.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/system.h"
#include "kernel/main/options.h"
#include "platform/win/window.h"
#include "support/util/msg.h"

// Null until the display model installs it. Every function here checks it before calling through
// it, so while it is null no window can be found, made or destroyed.
const kx_ntwnd_display_service* kx_ntwnd_display = nullptr;

namespace {

// Null for a null CRT or a CRT without window info; the OS window is kept untyped in the window
// info and cast back here.
win_window* os_window_of(crt_record* crt) {
  return crt && crt->window ? static_cast<win_window*>(crt->window->os_window) : nullptr;
}

void cannot_create(const char* name) {
  KX_PRINT_ERROR("Appear_Window(\"%s\"): cannot create window %s\n", name, name);
}

// Makes the OS window, its driver and its CRT. False when it could not be
// made; the reason has been reported then, where there is one to report.
bool make_window_crt(const char* name, crt_record** crt) {
  *crt = nullptr;
  // The system is fetched before the named-window check but tested after it, so only a missing
  // named window or driver is reported; a missing or incomplete graphics system fails silently.
  Kxgl_System* system = debugw_get_graphics_system();
  void* window = kx_ntwnd_display ? kx_ntwnd_display->KX_get_named_window(name) : nullptr;
  if (!window) {
    cannot_create(name);
    return false;
  }
  if (!system || !system->settings || !system->display_colors || !system->driver_list) return false;
  Kxgl_Settings* settings = system->settings;
  win_rect r{};
  win_get_client_rect(static_cast<win_window*>(window), &r);
  // The client rectangle's extent, as the original took it.
  settings->set(settings, KXGL_KEY_WIDTH, r.right - r.left + 1);
  settings->set(settings, KXGL_KEY_HEIGHT, r.bottom - r.top + 1);
  // The window handle reaches make_driver through the settings, together with the size.
  settings->set(settings, KXGL_KEY_WINDOW_HANDLE, reinterpret_cast<kxgl_setting>(window));
  Kxgl_Driver_List* list = system->driver_list;
  // The list builds the driver from the display colours and these settings; a list with no
  // make_driver hook counts as a failure to create.
  Kxgl_Driver* driver = list->make_driver ? list->make_driver(list, system->display_colors, settings) : nullptr;
  if (!driver || !driver->front) {
    cannot_create(name);
    return false;
  }
  driver->window = window;
  // The CRT's world window runs from 0 to the front surface's width and from 0 to its height, so a
  // world unit is one pixel.
  if (kx_ntwnd_display)
    *crt = kx_ntwnd_display->KX_create_window_crt(name, "", window, driver, 0.0f, float(driver->front->width),
                                               0.0f, float(driver->front->height));
  // True even when KX_create_window_crt returned null; ntwnd_appear_window then finds no OS window
  // and reports that it cannot find the window.
  return true;
}

}  // namespace

Kxgl_Driver* ntwnd_make_window_current(crt_window_info* info) {
  // A null info makes no driver current; the result is whatever kxgl_make_current returns.
  return kxgl_make_current(info ? info->driver : nullptr);
}

void ntwnd_resize_window(crt_window_info* info) {
  if (info && info->driver) kxgl_driver_resize(info->driver, info->x, info->y, info->width, info->height);
}

void ntwnd_release_window_driver(crt_window_info* info) {
  if (!info || !info->driver) return;
  Kxgl_Driver* driver = info->driver;
  // Nothing is current while the driver goes, and the driver that was current is kept to restore.
  Kxgl_Driver* previous = kxgl_make_current(nullptr);
  // Cleared before the release, so a second call on the same info returns early.
  info->driver = nullptr;
  // The driver list holds the window's driver; a driver outside it is held
  // by the window alone.
  Kxgl_System* system = debugw_get_graphics_system();
  Kxgl_Driver_List* list = system ? system->driver_list : nullptr;
  // When the list does not remove it, the window's own reference is dropped instead.
  if (!list || !list->remove(list, driver)) kxgl_unref(driver);
  // A driver's destruction leaves no driver current, whichever it was; the
  // one that was current before stays so.
  if (previous != driver) kxgl_make_current(previous);
}

void ntwnd_realize_window_palette(crt_window_info* info) {
  if (info && info->driver) kxgl_driver_realize_palette(info->driver, 0);
}

void ntwnd_show_window_back_buffer(crt_window_info* info) {
  if (info && info->driver) kxgl_driver_show_back_buffer(info->driver);
}

int ntwnd_appear_window(const char* name) {
  // A null or empty name falls back to the program title, or to an empty name when there is no
  // title.
  if (!name || !*name) name = KX_program_title ? KX_program_title : "";
  crt_record* crt = kx_ntwnd_display ? kx_ntwnd_display->KX_find_window_crt(name, "") : nullptr;
  // An existing CRT is reused; only a window without one gets a new OS window, driver and CRT.
  if (!crt && !make_window_crt(name, &crt)) return 0;
  win_window* window = os_window_of(crt);
  if (!window) {
    KX_PRINT_ERROR("Appear_Window(\"%s\"): cannot find window %s\n", name, name);
    return 0;
  }
  ntwnd_make_window_current(crt->window);
  if (kx_ntwnd_display) kx_ntwnd_display->KX_make_root_crt(crt);
  win_set_window_text(window, name);
  // The CRT pointer goes in the window's NTWND_LONG_CRT slot; ntwnd_destroy_window clears it.
  win_set_window_long(window, NTWND_LONG_CRT, reinterpret_cast<intptr_t>(crt));
  win_show_window(window, WIN_SW_SHOWNA);
  return 1;
}

int ntwnd_destroy_window(const char* name) {
  // The CRT and its OS window are looked up before the display model destroys the named window.
  crt_record* crt = kx_ntwnd_display ? kx_ntwnd_display->KX_find_window_crt(name, "") : nullptr;
  win_window* window = os_window_of(crt);
  const int result = kx_ntwnd_display ? kx_ntwnd_display->KX_destroy_named_window(name) : 0;
  // With no OS window the display model's result is returned; otherwise the result of
  // win_destroy_window is, after the CRT slot is cleared.
  if (!window) return result;
  win_set_window_long(window, NTWND_LONG_CRT, 0);
  return win_destroy_window(window);
}

int ntwnd_flip_y(int y) {
  crt_record* root = kx_ntwnd_display ? kx_ntwnd_display->KX_root_crt() : nullptr;
  const crt_window_info* info = root ? root->window : nullptr;
  // Example: a root window 480 high maps y 0 to 479; with no root CRT or window info, y is
  // returned unchanged.
  return info ? info->height - 1 - y : y;
}

int ntwnd_parse_command_line(int* argc, char*** argv) {
  if (!argc || !argv) return -1;
  // -1 for null pointers; the counts are passed by value, so the caller's argc and argv are not
  // changed through this call.
  return KX_parse_options(*argc, *argv);
}

void ntwnd_sin_cos(int32_t tenths, float* sine, float* cosine) { kxgl_sin_cos(tenths, sine, cosine); }

int ntwnd_show_cursor(crt_window_info* info, int screen_x, int screen_y) {
  Kxgl_Driver* driver = info ? info->driver : nullptr;
  Kxgl_Cursor* cursor = driver ? driver->cursor : nullptr;
  // 1 only when the driver has a cursor with a show hook and that hook returns nonzero.
  return cursor && cursor->show && cursor->show(cursor, driver, screen_x, screen_y) ? 1 : 0;
}
