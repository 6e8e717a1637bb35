// Windows for tests that need no display: SDL's offscreen driver is chosen
// whatever the environment names.
#pragma once

#include <cstdlib>

#include "platform/win/window.h"

// A window of the class (registered here if it is not yet), or null.
inline win_window* win_offscreen_test_window(const win_class* cls, const char* title, int width, int height) {
  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  if (win_init() != 1) return nullptr;
  win_register_class(cls);
  return win_create_window(cls->name, title, WIN_STYLE_OVERLAPPED, 0, 0, width, height, nullptr);
}

// Every message waiting now dispatched, without waiting for more.
inline void win_pump_pending() {
  win_msg m;
  while (win_peek_message(&m)) win_dispatch_message(&m);
}
