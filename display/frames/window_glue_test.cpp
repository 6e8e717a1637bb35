/*
 * Drives the window glue against the fake display model on the WinGDI back-end. SetUp clears the X
 * display and video driver variables, starts the window system, installs the fake display service
 * and sets the program title; TearDown drops the service and the fake windows before the base
 * class and the window system go down. The tests cover making and reusing a window, the two
 * reported failures, releasing drivers, resizing and y flipping, destroying, the sine table
 * without the service, and showing the cursor.
 */
#include "display/frames/window_glue.h"

#include "display/test_support/glue_test_support.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "display/model/crt_record.h"
#include "display/model/crt_window_info.h"
#include "graphics/gl2win/mouse_repeat.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "kernel/main/options.h"
#include "platform/win/window.h"
#include "support/util/msg_capture.h"

namespace {

using dc_test::WinGdiTest;

class WindowGlue : public WinGdiTest {
 protected:
  void SetUp() override {
    WinGdiTest::SetUp();
    // So win_init does not pick up a display or video driver from the environment.
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(win_init(), 1);
    fake_display::install();
    // The name that ntwnd_appear_window takes for a null or empty name.
    KX_program_title = "panel - WinGDI";
  }
  void TearDown() override {
    // The service is dropped first, so no glue call reaches the fake after its windows are
    // cleared.
    kx_ntwnd_display = nullptr;
    fake_display::windows().clear();
    WinGdiTest::TearDown();
    win_shutdown();
  }
};

TEST_F(WindowGlue, AppearMakesTheWindowItsDriverAndItsCrt) {
  ASSERT_EQ(ntwnd_appear_window(nullptr), 1);
  auto& e = fake_display::windows()["panel - WinGDI"];
  ASSERT_NE(e.crt, nullptr);
  Kxgl_Driver* driver = e.info->driver;
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->window, e.window);
  // The client rectangle's extent plus one, and the window handle.
  EXPECT_EQ(driver->settings->get(driver->settings, KXGL_KEY_WIDTH), 321);
  EXPECT_EQ(driver->settings->get(driver->settings, KXGL_KEY_HEIGHT), 201);
  EXPECT_EQ(driver->settings->get(driver->settings, KXGL_KEY_WINDOW_HANDLE), reinterpret_cast<intptr_t>(e.window));
  // The CRT's world window spans the front surface in pixels.
  EXPECT_EQ(e.world[1], float(driver->front->width));
  EXPECT_EQ(e.world[3], float(driver->front->height));
  // Appearing leaves the new window's driver current, and its CRT becomes the root.
  EXPECT_EQ(kxgl_current_driver(), driver);
  EXPECT_EQ(fake_display::root(), e.crt.get());
  EXPECT_EQ(win_get_window_long(e.window, NTWND_LONG_CRT), reinterpret_cast<intptr_t>(e.crt.get()));
  EXPECT_TRUE(win_is_visible(e.window));
  char title[64];
  win_get_window_text(e.window, title, sizeof title);
  EXPECT_STREQ(title, "panel - WinGDI");
  // Again, by the empty name: nothing new is made.
  kxgl_make_current(nullptr);
  EXPECT_EQ(ntwnd_appear_window(""), 1);
  // One creation in all: the empty name found the CRT made by the first call.
  EXPECT_EQ(fake_display::creates(), 1);
  EXPECT_EQ(kxgl_current_driver(), driver);
}

TEST_F(WindowGlue, FailuresAreReported) {
  ASSERT_NE(debugw_get_graphics_system(), nullptr);  // its own start-up messages aside
  msg_capture errors(msg_error_hook);
  // No named window: make_window_crt fails before any driver is made and reports that it cannot
  // create.
  fake_display::record().KX_get_named_window = [](const char*) -> void* { return nullptr; };
  EXPECT_EQ(ntwnd_appear_window("Map"), 0);
  EXPECT_EQ(errors.text(), "Appear_Window(\"Map\"): cannot create window Map\n");
  // Reinstalling restores the named-window hook; a CRT creation that returns null then makes
  // ntwnd_appear_window report that it cannot find the window.
  fake_display::install();
  fake_display::record().KX_create_window_crt = [](const char*, const char*, void*, Kxgl_Driver*, float, float, float,
                                                   float) -> crt_record* { return nullptr; };
  errors.clear();
  EXPECT_EQ(ntwnd_appear_window("Map"), 0);
  EXPECT_EQ(errors.text(), "Appear_Window(\"Map\"): cannot find window Map\n");
}

TEST_F(WindowGlue, ReleasingADriverKeepsAnotherCurrentDriver) {
  ASSERT_EQ(ntwnd_appear_window("One"), 1);
  ASSERT_EQ(ntwnd_appear_window("Two"), 1);
  crt_window_info* one = fake_display::windows()["One"].info.get();
  crt_window_info* two = fake_display::windows()["Two"].info.get();
  Kxgl_Driver_List* list = debugw_get_graphics_system()->driver_list;
  const int32_t drivers = list->driver_count;
  ASSERT_EQ(kxgl_current_driver(), two->driver);
  // Releasing a driver that is not current leaves the current one alone, and the list shrinks by
  // one.
  ntwnd_release_window_driver(one);
  EXPECT_EQ(one->driver, nullptr);
  EXPECT_EQ(list->driver_count, drivers - 1);
  EXPECT_EQ(kxgl_current_driver(), two->driver);
  ntwnd_release_window_driver(two);
  // Releasing the current driver leaves no driver current.
  EXPECT_EQ(kxgl_current_driver(), nullptr);
  ntwnd_release_window_driver(two);  // nothing left to release
  ntwnd_release_window_driver(nullptr);
}

TEST_F(WindowGlue, ResizeFlipAndDestroy) {
  ASSERT_EQ(ntwnd_appear_window("Main"), 1);
  auto& e = fake_display::windows()["Main"];
  Kxgl_Driver* driver = e.info->driver;
  e.info->width = 200;
  e.info->height = 480;
  // The back buffer follows the info's width and height.
  ntwnd_resize_window(e.info.get());
  EXPECT_EQ(driver->back->width, 200);
  EXPECT_EQ(driver->back->height, 480);
  // With a root height of 480, y 0 becomes 479 and y 479 becomes 0.
  EXPECT_EQ(ntwnd_flip_y(0), 479);
  EXPECT_EQ(ntwnd_flip_y(479), 0);
  win_window* window = e.window;
  // The result is win_destroy_window's, since the window had an OS window.
  EXPECT_EQ(ntwnd_destroy_window("Main"), 1);
  EXPECT_FALSE(win_is_window(window));
  EXPECT_EQ(fake_display::windows().count("Main"), 0u);
  // A second destroy finds no CRT, so the result is the fake service's 0.
  EXPECT_EQ(ntwnd_destroy_window("Main"), 0);
  fake_display::root() = nullptr;
  EXPECT_EQ(ntwnd_flip_y(7), 7);  // no root CRT: unchanged
}

// The library's rotation needs the sine table before any display module is
// linked in, so it must not wait for the display service.
TEST_F(WindowGlue, SineAndCosineNeedNoDisplayLink) {
  kx_ntwnd_display = nullptr;
  float s = 2, c = 2;
  // 900 tenths gives sine 1 and cosine 0.
  ntwnd_sin_cos(900, &s, &c);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(c, 0.0f);
  // 5400 tenths gives the same sine as 1800; a null cosine pointer is accepted.
  ntwnd_sin_cos(1800 + 3600, &s, nullptr);
  EXPECT_EQ(s, 0.0f);
}

TEST_F(WindowGlue, TheAttachedCursorShowsItself) {
  ASSERT_EQ(ntwnd_appear_window("Main"), 1);
  crt_window_info* info = fake_display::windows()["Main"].info.get();
  // The driver has no cursor until kxgl_set_cursor attaches one.
  EXPECT_EQ(ntwnd_show_cursor(info, 5, 5), 0);  // no cursor yet
  kxgl_set_cursor(2, 0xFF000000u);
  EXPECT_EQ(ntwnd_show_cursor(info, 5, 5), 1);
  EXPECT_NE(gdi_get_cursor(), nullptr);
  // A null info has no driver and so no cursor.
  EXPECT_EQ(ntwnd_show_cursor(nullptr, 5, 5), 0);
}

}  // namespace
