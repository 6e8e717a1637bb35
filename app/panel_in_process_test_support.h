// For the tests of the panel started in their own process: a fixture whose
// suite starts the program's panel, or finds it started by an earlier suite,
// and whose tests skip where no window system opens.
#pragma once

#include <gtest/gtest.h>

#include "app/frame_main.h"
#include "app/panel_in_process.h"
#include "display/model/crt_record.h"

namespace panel_in_process {

class PanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { started = start_once(); }
  void SetUp() override {
    if (!started) GTEST_SKIP() << "no window system";
  }
  // The instance of frame MAIN on the root CRT; null before it shows.
  static frame_MAIN_block* block() {
    return KX_root_crt ? reinterpret_cast<frame_MAIN_block*>(KX_root_crt->foreground.head) : nullptr;
  }
  static inline bool started = false;
};

}  // namespace panel_in_process
