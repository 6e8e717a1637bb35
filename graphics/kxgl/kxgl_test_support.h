// Helpers shared by the graphics library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/record_backend_test_support.h"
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

// Every test that builds the graphics system starts and ends without one.
class SystemTest : public ::testing::Test {
 protected:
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
