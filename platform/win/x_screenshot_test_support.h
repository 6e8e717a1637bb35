// Tests only, on an X server of the test's own: the window layer started
// there, and the whole screen read back through ImageMagick's import.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/avi/avi_test_support.h"
#include "platform/win/win_test_support.h"
#include "platform/win/window.h"

// The window layer started on the X server, which may not take connections
// yet when it started just before: true once it runs there.
inline bool win_init_on_x11() {
  for (int tries = 0; tries < 50; ++tries) {
    if (win_init() != 1) return false;
    if (strcmp(win_driver_name(), "x11") == 0) return true;
    win_shutdown();
    usleep(100 * 1000);
  }
  return false;
}

// The window layer's messages dispatched for about ms milliseconds, while
// another thread of the test or the X server does its part.
inline void win_pump_for(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    win_pump_pending();
    usleep(5 * 1000);
  } while (std::chrono::steady_clock::now() < end);
}

struct screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// The whole screen as a binary PPM, through `file` (removed after).
inline bool grab(const std::string& file, screenshot* out) {
  if (!avi_spawn({"import", "-window", "root", "-depth", "8", "ppm:" + file})) return false;
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return false;
  int max = 0;
  const bool header = fscanf(f, "P6 %d %d %d", &out->width, &out->height, &max) == 3 && max == 255 &&
                      out->width > 0 && out->height > 0 && out->width <= 4096 && out->height <= 4096;
  fgetc(f);
  if (header) out->rgb.resize(size_t(out->width) * out->height * 3);
  const bool ok = header && fread(out->rgb.data(), 1, out->rgb.size(), f) == out->rgb.size();
  fclose(f);
  unlink(file.c_str());
  return ok;
}
