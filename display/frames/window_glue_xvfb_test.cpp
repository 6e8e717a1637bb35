// A real window under Xvfb: a picture drawn through the WinGDI back-end is
// read back from the X server's screen.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/test_support/glue_test_support.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "platform/win/window.h"
#include "platform/win/x_screenshot_test_support.h"
#include "platform/win/xvfb_test_support.h"

namespace {

using dc_test::WinGdiTest;

// The box of the pixels of one colour; false when there is none.
bool box_of(const screenshot& s, gdi_color c, gdi_rect* box) {
  const uint32_t rgb = (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
  *box = {s.width, s.height, -1, -1};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.at(x, y) == rgb) {
        box->left = std::min(box->left, int32_t(x));
        box->top = std::min(box->top, int32_t(y));
        box->right = std::max(box->right, int32_t(x + 1));
        box->bottom = std::max(box->bottom, int32_t(y + 1));
      }
  return box->right > 0;
}

class XvfbWindow : public WinGdiTest {
 protected:
  void TearDown() override {
    kx_ntwnd_display = nullptr;
    fake_display::windows().clear();
    WinGdiTest::TearDown();
    win_shutdown();
    if (had_display_) setenv("DISPLAY", saved_display_.c_str(), 1); else unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  bool had_display_ = false;
  std::string saved_display_;
  test_xvfb server_;  // ends after the window system has closed its connection
};

TEST_F(XvfbWindow, APictureDrawnThroughWinGdiReachesTheScreen) {
  const std::string xvfb = test_find_program("Xvfb");
  if (xvfb.empty() || test_find_program("import").empty())
    GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
  ASSERT_TRUE(server_.start(xvfb, 400, 300)) << "Xvfb did not start";
  if (const char* d = getenv("DISPLAY")) had_display_ = true, saved_display_ = d;
  setenv("DISPLAY", server_.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // A test before may have left the window system up on another driver.
  win_shutdown();
  ASSERT_EQ(win_init(), 1);
  ASSERT_STREQ(win_driver_name(), "x11");
  fake_display::install();
  fake_display::size() = {160, 120};
  ASSERT_EQ(ntwnd_appear_window("Picture"), 1);
  Kxgl_Driver* driver = fake_display::windows()["Picture"].info->driver;
  ASSERT_NE(driver, nullptr);
  driver_ = driver;
  kxgl_define_display_color(RED, 255, 0, 0);
  kxgl_define_display_color(GREEN, 0, 255, 0);
  kxgl_define_display_color(BLUE, 0, 0, 255);
  kxgl_define_display_color(WHITE, 255, 255, 255);
  kxgl_load_identity();
  const int h = back()->height;  // world y counts from the back buffer's bottom row

  const std::string shot = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/kivo_xvfb_" +
                           std::to_string(getpid()) + ".ppm";
  screenshot s;
  gdi_rect blue{}, red{}, green{};
  bool seen = false;
  // The window may be mapped after the first picture is shown: draw, show
  // and look again until the picture is on the screen.
  for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
    win_msg m;
    while (win_peek_message(&m)) win_dispatch_message(&m);
    kxgl_set_color(BLUE);
    kxgl_clear_back_buffer();
    kxgl_set_color(RED);
    polygon({{20, 10}, {60, 10}, {60, 40}, {20, 40}});  // 41 x 31 pixels
    kxgl_set_color(GREEN);
    kxgl_set_line_width(3.0f);
    kxgl_begin_polyline();
    kxgl_add_point(10, float(h - 1 - 90));
    kxgl_add_point(150, float(h - 1 - 90));
    kxgl_end_polyline();
    kxgl_set_line_width(1.0f);
    kxgl_flush_current_driver();
    seen = grab(shot, &s) && box_of(s, kBlue, &blue) && box_of(s, kRed, &red) && box_of(s, kGreen, &green);
  }
  ASSERT_TRUE(seen) << "the picture never appeared on the screen";
  // The window's client area is blue, 160 x 120 pixels; the rest of the
  // screen is the server's background.
  EXPECT_EQ(blue.right - blue.left, 160);
  EXPECT_EQ(blue.bottom - blue.top, 120);
  EXPECT_EQ(red.left - blue.left, 20);
  EXPECT_EQ(red.top - blue.top, 10);
  EXPECT_EQ(red.right - red.left, 41);
  EXPECT_EQ(red.bottom - red.top, 31);
  EXPECT_EQ(green.top - blue.top, 89);
  EXPECT_EQ(green.bottom - green.top, 3);
  EXPECT_EQ(green.left - blue.left, 10);
  EXPECT_EQ(green.right - blue.left, 150);
  // The pointer over the window: a shape of the default set in its colour,
  // then the system arrow, each made a cursor of the X server.
  crt_window_info* info = fake_display::windows()["Picture"].info.get();
  kxgl_set_cursor(3, 0xFF000000u);
  ASSERT_EQ(ntwnd_show_cursor(info, 20, 20), 1);
  gdi_cursor* shape = gdi_get_cursor();
  EXPECT_TRUE(gdi_cursor_on_screen(shape));
  kxgl_set_cursor(0, 0x00FF0000u);
  ASSERT_EQ(ntwnd_show_cursor(info, 20, 20), 1);
  EXPECT_NE(gdi_get_cursor(), shape);
  EXPECT_TRUE(gdi_cursor_on_screen(gdi_get_cursor()));
  EXPECT_FALSE(gdi_cursor_on_screen(nullptr));
}

}  // namespace

// SDL's X11 driver keeps a D-Bus connection open until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
