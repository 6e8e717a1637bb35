// What the graphics library needs to know about the screen: its size in
// pixels, its depth and its resolution. The platform's answer comes through
// a query function that start-up installs (tests install their own); without
// one the library assumes a common true-colour screen.
#pragma once

#include <cstdint>

struct kxgl_screen_info {
  int32_t width;
  int32_t height;
  int32_t depth;  // bits per pixel
  float pixels_per_inch;
};

using kxgl_screen_query_fn = bool (*)(kxgl_screen_info* out);

// Installs the query (null: the assumed screen); returns the previous one.
kxgl_screen_query_fn kxgl_set_screen_query(kxgl_screen_query_fn query);
kxgl_screen_info kxgl_screen();
