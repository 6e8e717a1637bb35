// Helpers shared by the graphics library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/record_backend.h"
#include "graphics/kxgl/screen.h"
#include "support/util/msg.h"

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

// Collects what goes to the error hook.
class ErrorCapture {
 public:
  ErrorCapture() : saved_(msg_error_hook) {
    text().clear();
    msg_error_hook = capture;
  }
  ~ErrorCapture() { msg_error_hook = saved_; }
  static std::string& text() {
    static std::string collected;
    return collected;
  }

 private:
  static int capture(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text() += buffer;
    return 0;
  }
  msg_print_fn saved_;
};

// A screen of a given size and depth for the scope.
class ScopedScreen {
 public:
  ScopedScreen(int32_t width, int32_t height, int32_t depth, float ppi = 96.0f) {
    info() = {width, height, depth, ppi};
    previous_ = kxgl_set_screen_query([](kxgl_screen_info* out) {
      *out = info();
      return true;
    });
  }
  ~ScopedScreen() { kxgl_set_screen_query(previous_); }
  static kxgl_screen_info& info() {
    static kxgl_screen_info screen;
    return screen;
  }

 private:
  kxgl_screen_query_fn previous_;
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
