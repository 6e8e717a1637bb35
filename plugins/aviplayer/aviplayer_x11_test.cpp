// The AVI player's own window on a real X server (run under Xvfb): the
// screen itself shows the frame that is due in the player's rectangle, and
// the window's own picture everywhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/avi/avi_test_support.h"
#include "platform/win/window.h"
#include "platform/win/x_screenshot_test_support.h"
#include "plugins/aviplayer/aviplayer.h"

namespace {

constexpr uint32_t kGrey = 0x303030;
constexpr int kWidth = 200, kHeight = 150;

win_result grey_proc(win_window* w, uint32_t message, win_wparam wparam, win_lparam lparam) {
  if (message == WIN_PAINT) {
    std::vector<uint32_t> px(size_t(kWidth) * kHeight, kGrey);
    win_present_pixels(w, px.data(), kWidth, kHeight, kWidth * 4);
    return 0;
  }
  return win_def_window_proc(w, message, wparam, lparam);
}

TEST(AviPlayerX11, ScreenshotShowsTheDueFrameInTheRectangleOnly) {
  if (!getenv("KIVO_TEST_X11") || !getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run under Xvfb)";
  if (!avi_tool_present() || std::system("command -v import >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs the ffmpeg tool and ImageMagick's import";
  }
  const std::string dir = avi_test_dir();
  const std::string path = dir + "/colours.avi";
  ASSERT_TRUE(avi_make_colour_avi(path, 16, 12, 10, 30, 0));
  ASSERT_EQ(win_init(), 1);
  ASSERT_STREQ(win_driver_name(), "x11");
  static const win_class cls{"AviX11TestWindow", 0, grey_proc, 0, 0, WIN_BRUSH_BLACK, nullptr};
  win_register_class(&cls);
  win_window* w = win_create_window(cls.name, "avi", WIN_STYLE_POPUP | WIN_STYLE_VISIBLE, 30, 20, kWidth, kHeight,
                                    nullptr);
  ASSERT_NE(w, nullptr);
  win_pump_for(500);

  // No sound device: the file has no sound, and the picture runs on the clock.
  Video_Player* table = KX_init(w, nullptr);
  ASSERT_NE(table, nullptr);
  Video_Player player = *table;
  Video_Player* h = &player;
  // A controller's thread: open, play and a few passes of updates while the
  // GUI thread runs its loop; then the updates end and the frame last
  // drawn is the one due.
  std::thread controller([h, w, &path] {
    ASSERT_EQ(h->open(h, w, path.c_str(), 40, 30, 80, 60, 0, 1), 0);
    ASSERT_EQ(h->play(h), 0);
    for (int i = 0; i < 15; ++i) {
      h->update(h, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  win_pump_for(1000);
  controller.join();
  win_pump_for(300);
  int32_t due = -1;
  ASSERT_EQ(h->get_info(h, &due, VIDEO_INFO_FRAME), 0);
  ASSERT_GT(due, 0);  // it played
  ASSERT_LT(due, 30);
  win_point origin{0, 0};
  ASSERT_EQ(win_client_to_screen(w, &origin), 1);
  screenshot shot;
  ASSERT_TRUE(grab(dir + "/screen.ppm", &shot));
  const avi_rgb c = avi_frame_colour(due);
  const uint32_t colour = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
  auto screen = [&](int x, int y) { return shot.at(origin.x + x, origin.y + y); };
  for (auto [x, y] : {std::pair{40, 30}, {119, 30}, {40, 89}, {119, 89}, {80, 60}}) {
    EXPECT_EQ(screen(x, y), colour) << "inside at " << x << "," << y << ", frame " << due;
  }
  for (auto [x, y] : {std::pair{39, 30}, {120, 30}, {40, 29}, {40, 90}, {5, 5}, {190, 140}}) {
    EXPECT_EQ(screen(x, y), kGrey) << "outside at " << x << "," << y;
  }
  // Stopped, the rectangle is hidden and the window's picture is whole.
  std::thread([h] { h->stop(h); }).join();
  win_pump_for(300);
  ASSERT_TRUE(grab(dir + "/screen.ppm", &shot));
  EXPECT_EQ(screen(80, 60), kGrey);

  std::thread([h] { h->destroy(h); }).join();
  win_pump_for(50);
  free(table);
  win_destroy_window(w);
}

}  // namespace
