// Under Xvfb (the ctests video_xvfb and video_xvfb_opengl run it there): a
// Video object plays a real AVI file through the routines, the program's own
// plug-in table (the AVI player itself) and the real video controller
// thread, on a window of ours or on one that OpenGL draws. The file's frame
// n is all colour n, so the screen tells which frame is shown and where.
#include "platform/gl/gl_api.h"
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
#include "platform/win/x_screenshot_test_support.h"
#include "display/classes/media_private.h"
#include "display/model/crt_window_info.h"
#include "display/classes/media.h"
#include "display/media/media_records.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/main/kernel_services.h"
#include "platform/avi/avi_test_support.h"
#include "platform/gl/gl_context.h"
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

// The OpenGL window's drawable and context (null for a window of ours).
glp_drawable* gl_drawable = nullptr;
glp_context* gl_context = nullptr;

win_result grey_proc(win_window* w, uint32_t message, win_wparam wparam, win_lparam lparam) {
  if (message == WIN_PAINT && gl_drawable != nullptr) {
    // As the OpenGL back-end shows a picture: a swap that keeps it while
    // child rectangles are shown over it.
    glp_make_current(gl_drawable, gl_context);
    glClearColor(float(kGrey >> 16 & 0xFF) / 255.0f, float(kGrey >> 8 & 0xFF) / 255.0f, float(kGrey & 0xFF) / 255.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glp_swap_buffers(gl_drawable, glp_shows_children(gl_drawable));
    return 0;
  }
  if (message == WIN_PAINT) {
    std::vector<uint32_t> px(size_t(kWidth) * kHeight, kGrey);
    win_present_pixels(w, px.data(), kWidth, kHeight, kWidth * 4);
    return 0;
  }
  return win_def_window_proc(w, message, wparam, lparam);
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
    ASSERT_TRUE(win_init_on_x11());
    static const win_class cls{"KivoVideoXvfb", 0, grey_proc, 0, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
    win_register_class(&cls);
    window = win_create_window(cls.name, "video", WIN_STYLE_POPUP | WIN_STYLE_VISIBLE | (opengl ? uint32_t(WIN_STYLE_OPENGL) : 0u),
                               0, 0, kWidth, kHeight, nullptr);
    ASSERT_NE(window, nullptr);
    if (opengl) {
      gl_drawable = glp_open_drawable(window);
      ASSERT_NE(gl_drawable, nullptr) << glp_last_error();
      ASSERT_STREQ(glp_drawable_kind(gl_drawable), "SDL");
      const glp_pixel_format format{1, 1, 24, 8};
      ASSERT_TRUE(glp_set_pixel_format(gl_drawable, glp_choose_pixel_format(gl_drawable, &format), &format));
      gl_context = glp_create_context(gl_drawable, nullptr);
      ASSERT_NE(gl_context, nullptr) << glp_last_error();
    }
    win_pump_for(300);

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
    if (gl_drawable) {
      glp_make_current(nullptr, nullptr);
      glp_delete_context(gl_context);
      glp_close_drawable(gl_drawable);
      gl_context = nullptr;
      gl_drawable = nullptr;
    }
    if (window) win_destroy_window(window);
    win_pump_for(50);
    win_shutdown();
  }

  // The frame the controller last read from the player.
  int32_t shown_frame() {
    std::lock_guard<std::mutex> hold(video_records_lock());
    return film.video ? film.video->frame : -1;
  }

  void play_until_stopped();

  bool opengl = false;
  bool running = false;
  bool display_up = false;
  win_window* window = nullptr;
  media_desc desc{};
  media_object film{};
};

// The same on a window drawn through OpenGL (Mesa's GLX under Xvfb).
class VideoXvfbOpenGl : public VideoXvfb {
 protected:
  void SetUp() override {
    opengl = true;
    VideoXvfb::SetUp();
  }
};

TEST_F(VideoXvfb, TheDueFrameFillsTheObjectsRectangleUntilStopHidesIt) { play_until_stopped(); }

TEST_F(VideoXvfbOpenGl, TheDueFrameFillsTheObjectsRectangleUntilStopHidesIt) { play_until_stopped(); }

// The film plays in the object's rectangle, which shows the frame due and
// nothing else; stopped, the rectangle shows the window again.
void VideoXvfb::play_until_stopped() {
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
    win_pump_for(50);
    first = shown_frame();
    win_pump_pending();
    if (!grab(shot, &s)) continue;
    win_pump_for(300);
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
    win_pump_for(100);
    hidden = grab(shot, &s) && at(cx, cy) == kGrey && at(left, top) == kGrey && at(right, bottom) == kGrey;
  }
  EXPECT_TRUE(hidden) << "the stopped picture's rectangle shows the window again";
  EXPECT_EQ(take_errors(), std::vector<std::string>{});
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
