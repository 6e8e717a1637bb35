// Under Xvfb (the ctest video_mpg_xvfb runs it there): a Video object of a
// frame on a real window plays an ".mpg" file through the routines, the
// real video controller thread and the MPEG-1 player the plug-in table
// registers; the film's frames reach the object's rectangle of the window
// and nothing outside it changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "actions/media.h"
#include "app/generated_app.h"
#include "platform/win/x_screenshot_test_support.h"
#include "display/classes/media_private.h"
#include "display/media/media_records.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/main/kernel_services.h"
#include "platform/sound/sound.h"
#include "platform/win/window.h"
#include "plugins/mpgplayer/mpeg_lowlevel.h"
#include "plugins/mpgplayer/mpeg_output.h"
#include "plugins/mpgplayer/mpeg_player.h"
#include "plugins/multimedia/media_controllers.h"
#include "support/mosk/mosk.h"
#include "support/osi/osi.h"

namespace {

constexpr int kWindow = 1000;  // the root CRT's pixels, a square

// Each frame's one colour (0xRRGGBB), as the player's full-colour bitmaps
// give it, decoded here straight from the file.
std::vector<uint32_t> film_colours(const std::string& path, int frames) {
  std::vector<uint32_t> colours;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return colours;
  MpegDisplay display{};
  display.output_type = 7;
  display.depth = 24;
  MpegStream* s = NewMpegStream(80000);
  s->file = file;
  s->file_name = path.c_str();
  if ((s = MpegOpenStream(s, &display))) {
    for (int i = 0; i < frames && MpegStepStream(s, &display); i++) {
      const uint8_t* dib = display.frame_ring[display.ring_index];
      if (dib) colours.push_back(uint32_t(dib[46]) << 16 | uint32_t(dib[45]) << 8 | dib[44]);
    }
    FreeMpegStream(s, &display);
  }
  fclose(file);
  return colours;
}

class VideoMpgXvfb : public InstrumentTest {
 protected:
  void SetUp() override {
    if (!getenv("KIVO_TEST_X11")) GTEST_SKIP() << "runs under Xvfb (ctest video_mpg_xvfb)";
    InstrumentTest::SetUp();
    set_up = true;
    // No sound is played: the players' entries count devices of the
    // hand-stepped back-end, not the sound system's.
    sound_select_backend(SOUND_BACKEND_MANUAL);
    media_records_reset_for_tests();
    mpeg_player_forget_movies();
    mosk_terminate(0);
    ASSERT_GT(KX_init_mosk(), 0);
    ASSERT_TRUE(win_init_on_x11());
    windows_up = true;
    const win_class cls = {"KivoVideoMpg", 0, win_def_window_proc, 0, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
    win_register_class(&cls);
    window = win_create_window("KivoVideoMpg", "video", WIN_STYLE_POPUP, 0, 0, kWindow, kWindow, nullptr);
    ASSERT_NE(window, nullptr);
    win_show_window(window, WIN_SW_SHOW);
    // The root CRT is this window: its objects' records and pictures go to it.
    root->window->os_window = window;
    root->window->width = kWindow;
    root->window->height = kWindow;
    char dir[] = "/tmp/kivo_video_mpg_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    directory = dir;
    // Every frame a picture of its own (no prediction) in one colour that
    // the next frame changes.
    film = directory + "/colours.mpg";
    ASSERT_TRUE(avi_spawn({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "color=c=black:size=64x48:rate=25", "-vf", "format=yuv420p,geq=lum=40+20*N:cb=90+10*N:cr=200-10*N",
                     "-frames", "8", "-g", "1", "-c:v", "mpeg1video", "-q:v", "2", film}))
        << "ffmpeg could not make the film";
  }
  void TearDown() override {
    if (!set_up) return;
    if (windows_up) {
      // The controller goes first: the frame's release then frees the
      // records itself.
      media_stop_video_controller();
      kx_media_controllers = nullptr;
      kx_media = nullptr;
      media_set_sleep_for_tests(nullptr);
    }
    InstrumentTest::TearDown();
    media_records_reset_for_tests();
    mpeg_player_forget_movies();
    mosk_terminate(0);
    if (window) win_destroy_window(window);
    if (windows_up) win_shutdown();
    if (!film.empty()) unlink(film.c_str());
    if (!directory.empty()) rmdir(directory.c_str());
    sound_select_backend(SOUND_BACKEND_SDL);
  }

  bool set_up = false, windows_up = false;
  win_window* window = nullptr;
  std::string directory, film;
  media_desc desc{};
  media_object video{};
};

TEST_F(VideoMpgXvfb, TheFilmsFramesFillTheObjectsRectangleAndNothingElse) {
  const std::vector<uint32_t> colours = film_colours(film, 8);
  ASSERT_EQ(colours.size(), 8u);
  const std::set<uint32_t> film_set(colours.begin(), colours.end());
  ASSERT_GE(film_set.size(), 4u) << "the frames' colours differ";

  const std::string shot = directory + "/screen.ppm";
  win_point corner{0, 0};
  win_client_to_screen(window, &corner);
  // The window as it is before anything plays.
  screenshot before;
  for (int attempt = 0; attempt < 50; ++attempt) {
    win_pump_pending();
    osi_sleep(50);
    if (grab(shot, &before)) break;
  }
  ASSERT_GE(before.width, corner.x + kWindow);
  ASSERT_GE(before.height, corner.y + kWindow);

  // The controller's waits shortened; it runs as in the panel otherwise.
  media_set_sleep_for_tests([](uint32_t ms) { osi_sleep(ms > 20 ? 20 : ms); });
  multimedia_install();
  desc.head.name = "film";
  desc.head.box[0] = desc.x1 = 150;
  desc.head.box[1] = desc.x2 = 330;
  desc.head.box[2] = desc.y1 = 200;
  desc.head.box[3] = desc.y2 = 320;
  desc.volume = 100;
  load([&] {
    KX_video_create(&video, &desc);
    KX_end_object_gnode();
  });
  ASSERT_NE(video.video, nullptr);
  EXPECT_EQ(video.video->window, window);
  Video_File("INSTR", "film", film.c_str());
  Video_LOOP("INSTR", "film", 1);
  Video_START("INSTR", "film", 0, 1);

  // The picture's rectangle in window pixels, as the painter takes it.
  int x = 0, y = 0, w = 0, h = 0;
  {
    std::lock_guard<std::mutex> hold(video_records_lock());
    x = static_cast<int>(video.video->x);
    y = static_cast<int>(video.video->y);
    w = static_cast<int>(video.video->width);
    h = static_cast<int>(video.video->height);
  }
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 60);
  ASSERT_GE(x, 0);
  ASSERT_GE(y, 0);
  ASSERT_LE(x + w, kWindow);
  ASSERT_LE(y + h, kWindow);
  // About where the box lies, counted from the window's top.
  EXPECT_NEAR(x, 150, 20);
  EXPECT_NEAR(y + h, kWindow - 200, 20);

  // Frames seen whole: the rectangle in one of the film's colours. Whatever
  // a screenshot caught, the window outside the rectangle is as it was.
  std::set<uint32_t> seen;
  screenshot s;
  int outside_changed = 0;
  for (int attempt = 0; attempt < 300 && seen.size() < 3; ++attempt) {
    win_pump_pending();
    KX_paint_media_pictures();
    osi_sleep(50);
    if (!grab(shot, &s) || s.width != before.width || s.height != before.height) continue;
    const uint32_t shown = s.at(corner.x + x, corner.y + y);
    bool whole = film_set.count(shown) != 0;
    for (int r = 0; r < kWindow; ++r)
      for (int c = 0; c < kWindow; ++c) {
        const bool inside = c >= x && c < x + w && r >= y && r < y + h;
        const uint32_t now = s.at(corner.x + c, corner.y + r);
        if (inside && now != shown) whole = false;
        if (!inside && now != before.at(corner.x + c, corner.y + r)) outside_changed++;
      }
    if (whole) seen.insert(shown);
  }
  EXPECT_GE(seen.size(), 3u) << "the film's frames following each other, each filling the rectangle";
  EXPECT_EQ(outside_changed, 0) << "pixels painted outside the rectangle";
  Video_STOP("INSTR", "film", 1);
}

}  // namespace
