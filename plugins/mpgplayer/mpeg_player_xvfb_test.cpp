// The player's frames in a real window under Xvfb: a loop calls the slots as
// the video controller does (open, play, then an update and the latest frame
// each pass), draws each frame into the window at its size, and the screen
// must hold exactly the frame's pixels.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/window.h"
#include "platform/win/x_screenshot_test_support.h"
#include "platform/win/xvfb_test_support.h"
#include "plugins/mpgplayer/mpeg_player.h"
#include "plugins/mpgplayer/mpeg_test_support.h"

namespace {

// True when the screen shows the 24-bit bottom-up frame with its upper-left
// corner at (x, y).
bool shows(const screenshot& s, const uint8_t* dib, int x, int y) {
  int32_t w, h;
  memcpy(&w, dib + 4, 4);
  memcpy(&h, dib + 8, 4);
  if (x + w > s.width || y + h > s.height) return false;
  const uint8_t* pixels = dib + 44;
  for (int r = 0; r < h; r++) {
    const uint8_t* src = pixels + size_t(h - 1 - r) * w * 3;
    const uint8_t* scr = &s.rgb[(size_t(y + r) * s.width + x) * 3];
    for (int c = 0; c < w; c++) {
      if (scr[3 * c] != src[3 * c + 2] || scr[3 * c + 1] != src[3 * c + 1] || scr[3 * c + 2] != src[3 * c])
        return false;
    }
  }
  return true;
}

TEST(MpegPlayerXvfb, FramesDrawnAsTheControllerDrawsThemReachTheScreenExactly) {
  // Its own run (with the system libraries' leaks known) starts it.
  if (!getenv("KIVO_TEST_X11")) GTEST_SKIP() << "runs as the test mpeg_player_xvfb";
  const std::string server = test_find_program("Xvfb");
  if (server.empty() || test_find_program("import").empty())
    GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
  const std::string dir = mpeg_test::media_dir(), film = dir + "/shown.mpg";
  ASSERT_TRUE(mpeg_test::ffmpeg("-f lavfi -i testsrc2=size=96x64:rate=25 -frames 12 -c:v mpeg1video -q:v 3 " + film));
  test_xvfb x;
  ASSERT_TRUE(x.start(server, 320, 240)) << "Xvfb did not start";
  const char* old = getenv("DISPLAY");
  const std::string saved = old ? old : "";
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_EQ(win_init(), 1);
  win_class cls{};
  cls.name = "MpegFrames";
  cls.proc = win_def_window_proc;
  win_register_class(&cls);
  win_window* window = win_create_window("MpegFrames", "MPEG", WIN_STYLE_POPUP | WIN_STYLE_VISIBLE, 0, 0, 96, 64,
                                         nullptr);
  ASSERT_NE(window, nullptr);

  mpeg_player_forget_movies();
  Video_Player* table = MVP_init(nullptr, nullptr);
  ASSERT_NE(table, nullptr);
  auto* handle = static_cast<Video_Player*>(calloc(1, sizeof(Video_Player)));
  memcpy(handle, table, sizeof(Video_Player));
  ASSERT_EQ(handle->open(handle, window, film.c_str(), 0, 0, 96, 64, 0, 0), 0);
  handle->set_loop(handle, 0);
  handle->play(handle);

  // One controller pass: the next frame, copied as the controller copies
  // it, drawn at its size.
  std::vector<uint8_t> frame;
  auto draw = [&] {
    gdi_dc* dc = gdi_get_dc(window);
    ASSERT_NE(dc, nullptr);
    const auto* header = reinterpret_cast<const gdi_dib_header*>(frame.data());
    EXPECT_EQ(gdi_stretch_dib_bits(dc, 0, 0, 96, 64, 0, 0, 96, 64, frame.data() + 44, frame.size() - 44, header,
                                   nullptr, GDI_SRCCOPY),
              64);
    gdi_release_dc(window, dc);
  };
  auto pass = [&] {
    handle->update(handle, 0);
    void* latest = nullptr;
    handle->latest_frame(handle, &latest);
    ASSERT_NE(latest, nullptr);
    frame.assign(static_cast<uint8_t*>(latest), static_cast<uint8_t*>(latest) + 44 + 96 * 64 * 3);
    draw();
  };
  auto seen = [&](const std::vector<uint8_t>& want) {
    const std::string shot = dir + "/screen.ppm";
    for (int attempt = 0; attempt < 50; attempt++) {
      win_msg m;
      while (win_peek_message(&m)) win_dispatch_message(&m);
      // The window may be mapped after the first drawing: the frame is drawn
      // again, as a repaint would.
      draw();
      screenshot s;
      if (grab(shot, &s) && shows(s, want.data(), 0, 0)) return true;
      usleep(20000);
    }
    return false;
  };
  pass();
  const std::vector<uint8_t> early = frame;
  EXPECT_TRUE(seen(early)) << "the frame never appeared exactly";
  for (int i = 0; i < 6; i++) pass();
  EXPECT_NE(frame, early);
  EXPECT_TRUE(seen(frame)) << "the later frame never appeared exactly";

  handle->stop(handle);
  handle->destroy(handle);
  free(handle);
  table->terminate(nullptr);
  free(table);
  mpeg_player_forget_movies();
  win_destroy_window(window);
  win_shutdown();
  if (old) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
