#include "graphics/kxgl/screen.h"

namespace {

// Without a display to ask: 1280 x 1024 pixels, 24 bits, 96 pixels per inch.
constexpr kxgl_screen_info assumed_screen = {1280, 1024, 24, 96.0f};

kxgl_screen_query_fn screen_query = nullptr;

}  // namespace

kxgl_screen_query_fn kxgl_set_screen_query(kxgl_screen_query_fn query) {
  kxgl_screen_query_fn previous = screen_query;
  screen_query = query;
  return previous;
}

kxgl_screen_info kxgl_screen() {
  kxgl_screen_info info = assumed_screen;
  if (screen_query && !screen_query(&info)) info = assumed_screen;
  return info;
}
