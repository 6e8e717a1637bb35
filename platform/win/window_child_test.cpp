#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win/win_test_support.h"
#include "platform/win/window.h"

namespace {

constexpr uint32_t kGrey = 0x202020;

// The window paints itself grey, as a display would, on every paint.
win_result grey_proc(win_window* w, uint32_t message, win_wparam wparam, win_lparam lparam) {
  if (message == WIN_PAINT) {
    std::vector<uint32_t> px(64 * 48, kGrey);
    win_present_pixels(w, px.data(), 64, 48, 64 * 4);
    return 0;
  }
  return win_def_window_proc(w, message, wparam, lparam);
}

uint32_t at(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * 64 + size_t(x)] & 0xFFFFFF; }

// A two-by-one DIB: blue-green-red pixels, the row padded to 8 bytes.
const uint8_t kRedGreen[8] = {0, 0, 255, 0, 255, 0, 0, 0};

class WindowChild : public ::testing::Test {
 protected:
  void SetUp() override {
    static const win_class cls{"ChildTestWindow", 0, grey_proc, 0, 0, WIN_BRUSH_BLACK, nullptr};
    window_ = win_offscreen_test_window(&cls, "child", 64, 48);
    ASSERT_NE(window_, nullptr);
    win_show_window(window_, WIN_SW_SHOW);
    win_pump_pending();
  }
  void TearDown() override {
    if (window_) win_destroy_window(window_);
  }
  std::vector<uint32_t> read() {
    std::vector<uint32_t> px(64 * 48);
    EXPECT_EQ(win_read_pixels(window_, px.data(), 64, 48), 1);
    return px;
  }
  win_window* window_ = nullptr;
};

// Made, painted and shown from another thread; the GUI thread draws it
// scaled into its rectangle over the window's own picture and nowhere else;
// moved, it leaves the window's picture behind; hidden, it is gone.
TEST_F(WindowChild, OtherThreadsRequestsAreDrawnByTheLoop) {
  win_child* child = nullptr;
  std::thread other([&] {
    child = win_child_create(window_, 10, 8, 20, 10);
    uint8_t picture[8];
    memcpy(picture, kRedGreen, 8);
    win_child_paint(child, picture, 2, 1);
    memset(picture, 0, sizeof picture);  // the layer holds its own copy
    win_child_show(child, 1);
  });
  other.join();
  ASSERT_NE(child, nullptr);
  win_pump_pending();
  std::vector<uint32_t> px = read();
  EXPECT_EQ(at(px, 10, 8), 0xFF0000u);   // left half red
  EXPECT_EQ(at(px, 19, 17), 0xFF0000u);
  EXPECT_EQ(at(px, 20, 8), 0x00FF00u);   // right half green
  EXPECT_EQ(at(px, 29, 17), 0x00FF00u);
  EXPECT_EQ(at(px, 9, 8), kGrey);
  EXPECT_EQ(at(px, 30, 8), kGrey);
  EXPECT_EQ(at(px, 10, 18), kGrey);
  EXPECT_EQ(at(px, 10, 7), kGrey);

  // The window's own paint keeps the rectangle on top.
  win_invalidate(window_, 0);
  win_pump_pending();
  EXPECT_EQ(at(read(), 12, 10), 0xFF0000u);

  std::thread([&] { win_child_move(child, 40, 30, 4, 4); }).join();
  win_pump_pending();
  px = read();
  EXPECT_EQ(at(px, 12, 10), kGrey);
  EXPECT_EQ(at(px, 40, 30), 0xFF0000u);
  EXPECT_EQ(at(px, 43, 33), 0x00FF00u);

  std::thread([&] { win_child_show(child, 0); }).join();
  win_pump_pending();
  EXPECT_EQ(at(read(), 40, 30), kGrey);

  std::thread([&] { win_child_destroy(child); }).join();
  win_pump_pending();
}

TEST_F(WindowChild, BadArgumentsAreRefused) {
  EXPECT_EQ(win_child_create(nullptr, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(win_child_create(window_, 0, 0, -1, 10), nullptr);
  EXPECT_EQ(win_child_move(nullptr, 0, 0, 1, 1), 0);
  EXPECT_EQ(win_child_show(nullptr, 1), 0);
  EXPECT_EQ(win_child_paint(nullptr, kRedGreen, 2, 1), 0);
  win_child_destroy(nullptr);
  win_child* child = win_child_create(window_, 0, 0, 10, 10);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(win_child_paint(child, nullptr, 2, 1), 0);
  EXPECT_EQ(win_child_paint(child, kRedGreen, 0, 1), 0);
  EXPECT_EQ(win_child_move(child, 0, 0, 1, -1), 0);
  // Edges that an int cannot hold.
  EXPECT_EQ(win_child_create(window_, INT_MAX, 0, 1, 1), nullptr);
  EXPECT_EQ(win_child_move(child, 0, INT_MAX - 5, 1, 10), 0);
  EXPECT_EQ(win_child_move(child, INT_MIN, INT_MIN, INT_MAX, INT_MAX), 1);
  // A child whose window went first is taken away without drawing.
  win_child_show(child, 1);
  win_destroy_window(window_);
  window_ = nullptr;
  win_pump_pending();
  win_child_destroy(child);
  win_pump_pending();
}

}  // namespace
