// The window glue: display windows (CRT windows) and the graphics library's
// drivers. A CRT window gets a driver of the selected back-end when it is
// made; its driver becomes current before the CRT is drawn and follows the
// window's size.
#pragma once

#include <cstdint>

struct crt_record;
struct crt_window_info;
struct Kxgl_Driver;

// What the glue uses of the display model: its window CRTs, named windows
// and root CRT. The display model installs the record at start-up; without
// it every step that needs the display model fails.
struct kx_ntwnd_display_service {
  crt_record* (*KX_find_window_crt)(const char* window, const char* widget);
  void* (*KX_get_named_window)(const char* window);
  crt_record* (*KX_create_window_crt)(const char* window, const char* widget, void* os_window,
                                      Kxgl_Driver* driver, float x1, float x2, float y1, float y2);
  void (*KX_make_root_crt)(crt_record* crt);
  int (*KX_destroy_named_window)(const char* window);
  crt_record* (*KX_root_crt)();
};
extern const kx_ntwnd_display_service* kx_ntwnd_display;

// Makes the window's driver current; returns the previous current driver.
Kxgl_Driver* ntwnd_make_window_current(crt_window_info* info);
// The driver follows the window's viewport (x, y, width, height).
void ntwnd_resize_window(crt_window_info* info);
// The window's driver leaves the graphics system: it stops being current
// (another current driver stays current) and the driver list lets it go.
void ntwnd_release_window_driver(crt_window_info* info);
void ntwnd_realize_window_palette(crt_window_info* info);
void ntwnd_show_window_back_buffer(crt_window_info* info);

// Shows the named window (null or empty: the program's title), making its
// OS window, driver and CRT first when it has no CRT. 1 when shown.
int ntwnd_appear_window(const char* name);
int ntwnd_destroy_window(const char* name);

// A window y (top-down) as the runtime's bottom-up y in the root CRT's window.
int ntwnd_flip_y(int y);
int ntwnd_parse_command_line(int* argc, char*** argv);
void ntwnd_sin_cos(int32_t tenths, float* sine, float* cosine);

// The pointer over a display window: the cursor attached to the window's
// driver shows itself at the screen position. 1 when it did.
int ntwnd_show_cursor(crt_window_info* info, int screen_x, int screen_y);
