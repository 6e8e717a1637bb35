// Helpers shared by the graphics library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"
#include "platform/gdi/gdi.h"
#include "support/util/msg_capture.h"

namespace kxgl_test {

// Sets or unsets an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1); else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A screen of a given size, depth and resolution for the scope.
class ScopedScreen {
 public:
  ScopedScreen(int32_t width, int32_t height, int32_t depth, int32_t dpi = 96) {
    gdi_screen screen = {width, height, depth, dpi};
    gdi_set_screen(&screen);
  }
  ~ScopedScreen() { gdi_set_screen(nullptr); }
};

// A rectangle filled through the flat API, corners in world coordinates.
inline void fill_world_rect(float x0, float y0, float x1, float y1) {
  kxgl_begin_polygon();
  kxgl_add_point(x0, y0);
  kxgl_add_point(x1, y0);
  kxgl_add_point(x1, y1);
  kxgl_add_point(x0, y1);
  kxgl_end_polygon();
}

// Every test that builds the graphics system starts and ends without one.
class SystemTest : public ::testing::Test {
 protected:
  enum { RED = 1, GREEN = 2, BLUE = 3, WHITE = 4 };

  // Colour indexes 1 to 4 red, green, blue and white on the current driver;
  // 0 stays black.
  static void define_test_colors() {
    kxgl_define_display_color(RED, 255, 0, 0);
    kxgl_define_display_color(GREEN, 0, 255, 0);
    kxgl_define_display_color(BLUE, 0, 0, 255);
    kxgl_define_display_color(WHITE, 255, 255, 255);
  }
  // The back buffer black again and the colour red, between drawings.
  static void clear_to_red_ink() {
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    kxgl_set_color(RED);
  }
  // A driver of the selected kind and size for a window (or none), made
  // current with the test colours, world coordinates in device pixels counted
  // from the bottom row, and the palette realized as after loading a colour
  // table; null when none is made.
  static Kxgl_Driver* make_test_driver(void* window, int32_t width, int32_t height, bool double_buffer) {
    Kxgl_System* system = debugw_get_graphics_system();
    if (!system || !system->settings || !system->driver_list) return nullptr;
    Kxgl_Settings* settings = system->settings;
    settings->set(settings, KXGL_KEY_WINDOW_HANDLE, reinterpret_cast<kxgl_setting>(window));
    settings->set(settings, KXGL_KEY_WIDTH, width);
    settings->set(settings, KXGL_KEY_HEIGHT, height);
    settings->set(settings, KXGL_KEY_DOUBLE_BUFFER, double_buffer ? 1 : 0);
    Kxgl_Driver* driver = system->driver_list->make_driver(system->driver_list, system->display_colors, settings);
    if (!driver) return nullptr;
    kxgl_make_current(driver);
    kxgl_load_identity();
    define_test_colors();
    kxgl_realize_palette();
    return driver;
  }

  void SetUp() override {
    kxgl_terminate();
    kxgl_clear_current_driver();
    kxgl_record_reset();
  }
  void TearDown() override {
    kxgl_terminate();
    kxgl_clear_current_driver();
    kxgl_record_reset();
    debugw_parts = debugw_default_parts();
  }
};

// A recording driver of the given size, current; the log starts empty.
class RecordTest : public SystemTest {
 protected:
  Kxgl_Driver* d = nullptr;
  void open(int32_t width = 200, int32_t height = 100) {
    d = kxgl_record_open(width, height);
    ASSERT_NE(d, nullptr);
    kxgl_record_clear();
  }
};

}  // namespace kxgl_test
