// Under Xvfb (the ctest media_xvfb runs it there): a video record playing
// through the real controller thread shows its frames in its rectangle of
// a real window, painted by this (the GUI) thread; nothing outside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "kernel/main/kernel_services.h"
#include "platform/win/window.h"
#include "platform/win/x_screenshot_test_support.h"
#include "plugins/multimedia/media_controller_test_support.h"
#include "support/osi/osi.h"
#include "support/util/msg.h"

namespace {

class MediaXvfb : public MediaControllerTest {
 protected:
  void TearDown() override {
    media_stop_video_controller();
    kx_media_controllers = nullptr;
    kx_media = nullptr;
    MediaControllerTest::TearDown();
    win_shutdown();
  }
};

TEST_F(MediaXvfb, AVideoShowsItsFramesInItsRectangleOnly) {
  if (!getenv("KIVO_TEST_X11")) GTEST_SKIP() << "runs under Xvfb (ctest media_xvfb)";
  ASSERT_TRUE(win_init_on_x11());
  const win_class cls = {"KivoMediaTest", 0, win_def_window_proc, 0, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
  win_register_class(&cls);
  win_window* window = win_create_window("KivoMediaTest", "media", WIN_STYLE_POPUP, 0, 0, 240, 180, nullptr);
  ASSERT_NE(window, nullptr);
  win_show_window(window, WIN_SW_SHOW);

  // Real waits, a shorter turn: the controller runs as it does in the panel.
  media_set_sleep_for_tests([](uint32_t ms) { osi_sleep(ms > 20 ? 20 : ms); });
  multimedia_install();
  fake_player().frame_width = 8;
  fake_player().frame_height = 6;
  media_record_init init{};
  init.names[0] = init.names[1] = init.names[2] = "film";
  init.window = window;
  init.x = 40;
  init.y = 30;
  init.width = 64;
  init.height = 48;
  init.volume = 100;
  video_object_rec* r = video_create_record(init, &video_slots[0]);
  ASSERT_NE(r, nullptr);
  video_file(r, file(".fak"));
  ask(r, [](video_object_rec* v) {
    v->command = 1;
    v->position_unit = 1;
  });

  std::set<uint32_t> colours;
  for (int n = 0; n < 16; ++n) colours.insert(fake_frame_colour(n));
  const std::string shot = "/tmp/kivo_media_xvfb_" + std::to_string(getpid()) + ".ppm";
  screenshot s;
  int left = 0, top = 0, right = -1, bottom = -1;
  std::set<uint32_t> seen;
  for (int attempt = 0; attempt < 100 && seen.size() < 2; ++attempt) {
    win_msg m;
    while (win_peek_message(&m)) win_dispatch_message(&m);
    KX_paint_media_pictures();
    osi_sleep(50);
    if (!grab(shot, &s)) continue;
    left = s.width, top = s.height, right = -1, bottom = -1;
    uint32_t shown = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (colours.count(s.at(x, y))) {
          shown = s.at(x, y);
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    if (right >= 0) seen.insert(shown);
  }
  ASSERT_GE(seen.size(), 2u) << "frames following each other in the window";
  EXPECT_EQ(right - left + 1, 64);
  EXPECT_EQ(bottom - top + 1, 48);
  // Inside the window the frame starts at the rectangle's corner.
  win_point corner{0, 0};
  win_client_to_screen(window, &corner);
  EXPECT_EQ(left - corner.x, 40);
  EXPECT_EQ(top - corner.y, 30);
  // One colour fills the rectangle: the frame drawn whole.
  const uint32_t c = s.at(left, top);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) ASSERT_EQ(s.at(x, y), c) << x << "," << y;
}

}  // namespace
