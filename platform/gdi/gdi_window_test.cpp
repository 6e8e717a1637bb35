#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_test_support.h"
#include "platform/win/window.h"
#include "platform/win/window_internal.h"

namespace {

win_result plain_proc(win_window* w, uint32_t m, win_wparam wp, win_lparam lp) {
  return win_def_window_proc(w, m, wp, lp);
}

TEST(GdiWindow, AWindowContextShowsWhatItDrawsInTheWindow) {
  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  ASSERT_EQ(win_init(), 1);
  static const win_class cls{"GdiWindowTest", 0, plain_proc, 0, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
  win_register_class(&cls);
  win_window* w = win_create_window("GdiWindowTest", "gdi", WIN_STYLE_OVERLAPPED, 0, 0, 64, 48, nullptr);
  ASSERT_NE(w, nullptr);
  gdi_dc* dc = gdi_get_dc(w);
  gdi_brush* orange = gdi_create_solid_brush(gdi_rgb(255, 128, 0));
  gdi_select(dc, orange);
  gdi_delete_object(orange);  // goes with the context
  EXPECT_TRUE(gdi_pat_blt(dc, 10, 5, 20, 10, GDI_PATCOPY));
  std::vector<uint32_t> shown(64 * 48);
  ASSERT_TRUE(win_read_pixels(w, shown.data(), 64, 48));
  EXPECT_EQ(shown[size_t(6) * 64 + 12] & 0xFFFFFF, 0xFF8000u);
  EXPECT_EQ(shown[size_t(6) * 64 + 40] & 0xFFFFFF, 0u);
  EXPECT_TRUE(gdi_release_dc(w, dc));
  win_destroy_window(w);
  win_shutdown();
}

// A window context draws in the window's own memory, which a resize
// replaces: it follows the window to its new memory and size, and draws and
// shows there.
TEST(GdiWindow, AWindowContextFollowsTheWindowThroughAResize) {
  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  ASSERT_EQ(win_init(), 1);
  static const win_class cls{"GdiWindowResize", 0, plain_proc, 0, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
  win_register_class(&cls);
  win_window* w = win_create_window("GdiWindowResize", "gdi", WIN_STYLE_OVERLAPPED, 0, 0, 64, 48, nullptr);
  ASSERT_NE(w, nullptr);
  gdi_dc* dc = gdi_get_dc(w);
  gdi_brush* green = gdi_create_solid_brush(gdi_rgb(0, 200, 0));
  gdi_select(dc, green);
  gdi_delete_object(green);
  EXPECT_TRUE(gdi_pat_blt(dc, 2, 2, 8, 8, GDI_PATCOPY));
  const gdi_bitmap* before = gdi_window_pixels(w);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->width, 64);

  SDL_SetWindowSize(static_cast<SDL_Window*>(w->native), 100, 80);
  win_msg msg;
  while (win_peek_message(&msg)) win_dispatch_message(&msg);
  EXPECT_TRUE(gdi_pat_blt(dc, 90, 70, 6, 6, GDI_PATCOPY));
  const gdi_bitmap* after = gdi_window_pixels(w);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->width, 100);
  EXPECT_EQ(after->height, 80);
  std::vector<uint32_t> shown(100 * 80);
  ASSERT_TRUE(win_read_pixels(w, shown.data(), 100, 80));
  EXPECT_EQ(shown[size_t(72) * 100 + 92] & 0xFFFFFF, 0x00C800u);
  EXPECT_TRUE(gdi_release_dc(w, dc));
  win_destroy_window(w);
  win_shutdown();
}

}  // namespace
