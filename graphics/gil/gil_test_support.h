// Helpers shared by the graphics interface layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace gil_test {

using Lines = std::vector<std::string>;

// Texture rows: every pixel set, a checker board, and vertical stripes eight
// pixels on and eight off.
constexpr uint16_t solid_rows[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
constexpr uint16_t checker_rows[16] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555,
                                       0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
constexpr uint16_t stripe_rows[16] = {0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00,
                                      0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00};

// Routes the fatal hook into a print hook for the scope (one that a
// msg_capture holds), so that fatal texts are kept in order with the others.
class FatalInto {
 public:
  explicit FatalInto(msg_print_fn& hook) : saved_(msg_fatal_hook) {
    target() = &hook;
    msg_fatal_hook = forward;
  }
  ~FatalInto() { msg_fatal_hook = saved_; }
  FatalInto(const FatalInto&) = delete;
  FatalInto& operator=(const FatalInto&) = delete;

 private:
  static msg_print_fn*& target() {
    static msg_print_fn* hook = nullptr;
    return hook;
  }
  static void forward(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (*target()) (*target())("%s", text);
  }
  msg_fatal_fn saved_;
};

// Every test starts with the layer as before start-up, no graphics system
// and default options; open() adds a current recording driver.
class GilTest : public kxgl_test::RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    RecordTest::TearDown();
  }
  static void reset() {
    KX_gil_reset_for_tests();
    KX_options_reset_for_tests();
    KX_trace_colors = 0;
  }
  // The logged calls of the given slots, without the object label.
  static Lines calls(const std::vector<std::string>& slots) { return kxgl_record_lines(slots, false); }
  // The layer's start-up as the runtime runs it, on the open driver.
  static void start_graphics() {
    KX_init_gil_tables();
    KX_init_device_attributes();
  }
  // A recording driver of 200 by 100 with the layer started; the log empty.
  void open_started() {
    open(200, 100);
    start_graphics();
    kxgl_record_clear();
  }
};

}  // namespace gil_test
