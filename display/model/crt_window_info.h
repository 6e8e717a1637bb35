// What a root CRT shares with its window.
#pragma once

#include <cstdint>

struct Kxgl_Driver;

struct crt_window_info {
  void* os_window;
  int32_t width;  // -1 until the first resize
  int32_t height;
  char* window_name;
  char* widget_name;
  int32_t redraw_count;
  Kxgl_Driver* driver;
  int32_t buffer_id;  // graphics setting 5 at creation
  float zoom;
  float pan_x, pan_y;
  float real_size_ratio;  // design units per frame unit of the first FOREGROUND frame
  uint8_t real_size;
  // The window's origin in its parent, for the window glue.
  int32_t x, y;
  // An iconified window's CRT is not drawn.
  uint8_t minimised;
};
