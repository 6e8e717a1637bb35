// Under Xvfb (the ctest video_xvfb runs it there): a Video object plays a
// real AVI file through the routines, the program's own plug-in table (the
// AVI player itself) and the real video controller thread. The file's frame
// n is all colour n, so the screen tells which frame is shown and where.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "actions/media.h"
#include "app/generated_app.h"
#include "app/x_screenshot_test_support.h"
#include "display/classes/media.h"
#include "display/frames/crt_window_info.h"
#include "display/media/media_records.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/main/kernel_services.h"
#include "platform/avi/avi_test_support.h"
#include "platform/sound/sound.h"
#include "platform/win/window.h"
#include "plugins/multimedia/media_controllers.h"
#include "support/mosk/mosk.h"

namespace {

constexpr uint32_t kGrey = 0x303030;
constexpr int kWidth = 240, kHeight = 180;
constexpr int kFrames = 50;  // ten seconds at 5 frames a second

// Frame n all avi_frame_colour(n), uncompressed, without sound.
bool make_colour_avi(const std::string& path) {
  return avi_spawn({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
              "color=c=black:s=16x12:r=5,format=rgb24,geq=r='mod(N*10\\,256)':g='mod(255-mod(N*10\\,256)+256\\,256)'"
              ":b='mod(N*37\\,256)'",
              "-frames:v", std::to_string(kFrames), "-c:v", "rawvideo", "-pix_fmt", "bgr24", path});
}

win_result grey_proc(win_window* w, uint32_t message, win_wparam wparam, win_lparam lparam) {
  if (message == WIN_PAINT) {
    std::vector<uint32_t> px(size_t(kWidth) * kHeight, kGrey);
    win_present_pixels(w, px.data(), kWidth, kHeight, kWidth * 4);
    return 0;
  }
  return win_def_window_proc(w, message, wparam, lparam);
}

void pump_for(int ms) {
  for (int waited = 0; waited <= ms; waited += 10) {
    win_msg m;
    while (win_peek_message(&m)) win_dispatch_message(&m);
    usleep(10 * 1000);
  }
}

// The frame whose colour c is, or -1.
int frame_of(uint32_t c) {
  for (int n = 0; n < kFrames; ++n) {
    const avi_rgb f = avi_frame_colour(n);
    if ((uint32_t(f.r) << 16 | uint32_t(f.g) << 8 | uint32_t(f.b)) == c) return n;
  }
  return -1;
}

// A Video object "film" on "INSTR", whose CRT draws into a real X window;
// the program's plug-in table and controllers.
class VideoXvfb : public InstrumentTest {
 protected:
  void SetUp() override {
    if (!getenv("KIVO_TEST_X11") || !getenv("DISPLAY")) GTEST_SKIP() << "runs under Xvfb (ctest video_xvfb)";
    if (!avi_spawn({"ffmpeg", "-hide_banner", "-version"}) || !avi_spawn({"import", "-version"}))
      GTEST_SKIP() << "needs the ffmpeg tool and ImageMagick's import";
    running = true;
    ASSERT_EQ(win_init(), 1);
    // A server started just before may not take connections yet.
    for (int tries = 0; tries < 50 && strcmp(win_driver_name(), "x11") != 0; ++tries) {
      win_shutdown();
      usleep(100 * 1000);
      ASSERT_EQ(win_init(), 1);
    }
    ASSERT_STREQ(win_driver_name(), "x11");
    static const win_class cls{"KivoVideoXvfb", 0, grey_proc, 0, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
    win_register_class(&cls);
    window = win_create_window(cls.name, "video", WIN_STYLE_POPUP | WIN_STYLE_VISIBLE, 0, 0, kWidth, kHeight, nullptr);
    ASSERT_NE(window, nullptr);
    pump_for(300);

    // Silent sound output: the holder is filled as in the program, nothing
    // reaches a loudspeaker.
    sound_select_backend(SOUND_BACKEND_MANUAL);
    mosk_terminate(0);
    ASSERT_GT(KX_init_mosk(), 0);
    InstrumentTest::SetUp();
    display_up = true;
    media_records_reset_for_tests();
    multimedia_install();
    root->window->os_window = window;
  }
  void TearDown() override {
    if (display_up) {
      media_stop_video_controller();
      media_stop_audio_controller();
      kx_media_controllers = nullptr;
      kx_media = nullptr;
      if (root && root->window) root->window->os_window = nullptr;
      InstrumentTest::TearDown();
      media_records_reset_for_tests();
    }
    if (!running) return;
    mosk_terminate(0);
    sound_select_backend(SOUND_BACKEND_SDL);
    if (window) win_destroy_window(window);
    pump_for(50);
    win_shutdown();
  }

  // The frame the controller last read from the player.
  int32_t shown_frame() {
    std::lock_guard<std::mutex> hold(video_records_lock());
    return film.video ? film.video->frame : -1;
  }

  bool running = false;
  bool display_up = false;
  win_window* window = nullptr;
  media_desc desc{};
  media_object film{};
};

TEST_F(VideoXvfb, TheDueFrameFillsTheObjectsRectangleUntilStopHidesIt) {
  const std::string dir = avi_test_dir();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/colours.avi";
  ASSERT_TRUE(make_colour_avi(path));

  // A box near the top left of the CRT's 1000-pixel window, so that the
  // picture lies inside the X window.
  desc.head.name = "film";
  desc.head.box[0] = desc.x1 = 40;
  desc.head.box[1] = desc.x2 = 120;
  desc.head.box[2] = desc.y1 = 880;
  desc.head.box[3] = desc.y2 = 960;
  desc.own_window = 1;
  desc.info = 1;
  desc.volume = 100;
  load([&] {
    KX_video_create(&film, &desc);
    KX_end_object_gnode();
  });
  ASSERT_NE(film.video, nullptr);
  take_errors();

  Video_File("INSTR", "film", path.c_str());
  Video_START("INSTR", "film", 0, 1);

  const std::string shot = dir + "/screen.ppm";
  screenshot s;
  int left = 0, top = 0, right = 0, bottom = 0;
  {
    std::lock_guard<std::mutex> hold(video_records_lock());
    left = int(film.video->x);
    top = int(film.video->y);
    right = left + int(film.video->width) - 1;
    bottom = top + int(film.video->height) - 1;
  }
  ASSERT_GE(left, 2);
  ASSERT_GE(top, 2);
  ASSERT_LT(right, kWidth - 2);
  ASSERT_LT(bottom, kHeight - 2);
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  win_point origin{0, 0};
  ASSERT_EQ(win_client_to_screen(window, &origin), 1);
  auto at = [&](int x, int y) { return s.at(origin.x + x, origin.y + y); };

  // Polled until the picture is up. The frame shown lies between the ones
  // the controller reported before and (a while) after the screenshot.
  int first = -1, last = -1, shown = -1;
  for (int attempt = 0; attempt < 150 && shown < 0; ++attempt) {
    pump_for(50);
    first = shown_frame();
    win_msg m;
    while (win_peek_message(&m)) win_dispatch_message(&m);
    if (!grab(shot, &s)) continue;
    pump_for(300);
    last = shown_frame();
    shown = frame_of(at(cx, cy));
  }
  ASSERT_GE(shown, 0) << "no frame of the film in the rectangle; errors: " << ::testing::PrintToString(take_errors());
  EXPECT_GE(shown, first);
  EXPECT_LE(shown, last);
  EXPECT_LT(last, kFrames - 1) << "still playing when the picture was taken";

  // The frame fills the rectangle exactly; everything else is the window's.
  const uint32_t colour = at(cx, cy);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= left && x <= right && y >= top && y <= bottom;
      ASSERT_EQ(at(x, y), inside ? colour : kGrey) << x << "," << y << " inside " << inside;
    }

  EXPECT_GE(Video_STOP("INSTR", "film", 1), 0);
  bool hidden = false;
  for (int attempt = 0; attempt < 100 && !hidden; ++attempt) {
    pump_for(100);
    hidden = grab(shot, &s) && at(cx, cy) == kGrey && at(left, top) == kGrey && at(right, bottom) == kGrey;
  }
  EXPECT_TRUE(hidden) << "the stopped picture's rectangle shows the window again";
  EXPECT_EQ(take_errors(), std::vector<std::string>{});
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
