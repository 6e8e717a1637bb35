/*
 * Tests the captured-mouse auto-repeat against an offscreen window whose procedure records
 * button-down, key-down and mouse-move messages. The tick source is replaced by the variable now,
 * so the 100 ms interval and tick wrap-round can be stepped exactly. store() fills the window
 * longs that the repeat reads.
 */
#include "graphics/gl2win/mouse_repeat.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win_test_support.h"
#include "platform/win/window.h"

namespace {

std::vector<uint32_t> received;
uint32_t now;
uint32_t clock_now() { return now; }

win_result proc(win_window* w, uint32_t m, win_wparam wp, win_lparam lp) {
  // Only these three messages are recorded, so repeats show up without the window's other traffic.
  if (m == WIN_LBUTTON_DOWN || m == WIN_KEY_DOWN || m == WIN_MOUSE_MOVE) received.push_back(m);
  return win_def_window_proc(w, m, wp, lp);
}

class MouseRepeat : public ::testing::Test {
 protected:
  void SetUp() override {
    static const win_class cls{"RepeatTest", 0, proc, 20, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
    window_ = win_offscreen_test_window(&cls, "r", 40, 30);
    ASSERT_NE(window_, nullptr);
    // The repeat reads ticks from now, set to 1000 with the last repeat reset to 0, so the first
    // captured call repeats at once.
    win_set_tick_source(clock_now);
    now = 1000;
    ntwnd_reset_mouse_repeat();
    received.clear();
  }
  void TearDown() override {
    win_release_capture();
    win_set_tick_source(nullptr);
    win_shutdown();
  }
  void store(uint32_t message) {
    static int crt;
    // Any non-null CRT pointer marks a display window; the static int just provides a stable
    // address.
    win_set_window_long(window_, NTWND_LONG_CRT, reinterpret_cast<intptr_t>(&crt));
    win_set_window_long(window_, NTWND_LONG_MESSAGE, message);
    win_set_window_long(window_, NTWND_LONG_WPARAM, WIN_MK_LBUTTON);
    win_set_window_long(window_, NTWND_LONG_LPARAM, win_make_lparam(5, 6));
  }
  win_window* window_ = nullptr;
};

TEST_F(MouseRepeat, RepeatsTheStoredMessageOfTheCapturingWindowEvery100Ms) {
  store(WIN_LBUTTON_DOWN);
  ntwnd_repeat_captured_mouse();  // no capture: nothing
  EXPECT_TRUE(received.empty());
  win_set_capture(window_);
  ntwnd_repeat_captured_mouse();
  EXPECT_EQ(received.size(), 1u);
  now += 60;
  ntwnd_repeat_captured_mouse();  // 60 ms later: not yet
  now += 40;
  ntwnd_repeat_captured_mouse();  // 100 ms: still not (strictly more is needed)
  EXPECT_EQ(received.size(), 1u);
  now += 1;
  ntwnd_repeat_captured_mouse();
  EXPECT_EQ(received.size(), 2u);
  // The tick counter wrapping round does not stop the repeat.
  now = 0xFFFFFFF0u;
  ntwnd_repeat_captured_mouse();
  // The first call repeats after the large jump. Then 0x60 − 0xFFFFFFF0 wraps in uint32_t to 0x70,
  // which is 112 ms and more than 100, so it repeats again.
  now = 0x60;
  ntwnd_repeat_captured_mouse();
  EXPECT_EQ(received.size(), 4u);
}

TEST_F(MouseRepeat, KeysAndWindowsWithoutCrtAreNotRepeated) {
  win_set_capture(window_);
  store(WIN_KEY_DOWN);
  ntwnd_repeat_captured_mouse();
  EXPECT_TRUE(received.empty());
  store(WIN_MOUSE_MOVE);
  // A zero CRT long means the window is not a display window, so nothing is sent.
  win_set_window_long(window_, NTWND_LONG_CRT, 0);
  ntwnd_repeat_captured_mouse();
  EXPECT_TRUE(received.empty());
}

}  // namespace
