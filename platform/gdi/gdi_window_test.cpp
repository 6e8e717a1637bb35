#include <gtest/gtest.h>

#include <vector>

#include <SDL.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_test_support.h"
#include "platform/win/window.h"
#include "platform/win/win_test_support.h"
#include "platform/win/window_internal.h"

namespace {

// A 64 x 48 window on the offscreen driver, a context of it with a solid
// brush selected, and the window as shown.
class GdiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    static const win_class cls{"GdiWindowTest", 0, win_def_window_proc, 0, WIN_CURSOR_ARROW, WIN_BRUSH_BLACK, nullptr};
    window = win_offscreen_test_window(&cls, "gdi", 64, 48);
    ASSERT_NE(window, nullptr);
    dc = gdi_get_dc(window);
  }
  void TearDown() override {
    if (dc) {
      EXPECT_TRUE(gdi_release_dc(window, dc));
    }
    if (window) win_destroy_window(window);
    win_shutdown();
  }
  void brush(gdi_color color) {
    gdi_brush* b = gdi_create_solid_brush(color);
    gdi_select(dc, b);
    gdi_delete_object(b);  // goes with the context
  }
  std::vector<uint32_t> shown(int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    if (!win_read_pixels(window, pixels.data(), width, height)) return {};
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }

  win_window* window = nullptr;
  gdi_dc* dc = nullptr;
};

TEST_F(GdiWindow, AWindowContextShowsWhatItDrawsInTheWindow) {
  brush(gdi_rgb(255, 128, 0));
  EXPECT_TRUE(gdi_pat_blt(dc, 10, 5, 20, 10, GDI_PATCOPY));
  const std::vector<uint32_t> pixels = shown(64, 48);
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixels[size_t(6) * 64 + 12], 0xFF8000u);
  EXPECT_EQ(pixels[size_t(6) * 64 + 40], 0u);
}

// A window context draws in the window's own memory, which a resize
// replaces: it follows the window to its new memory and size, and draws and
// shows there.
TEST_F(GdiWindow, AWindowContextFollowsTheWindowThroughAResize) {
  brush(gdi_rgb(0, 200, 0));
  EXPECT_TRUE(gdi_pat_blt(dc, 2, 2, 8, 8, GDI_PATCOPY));
  const gdi_bitmap* before = gdi_window_pixels(window);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->width, 64);

  SDL_SetWindowSize(static_cast<SDL_Window*>(window->native), 100, 80);
  win_msg msg;
  while (win_peek_message(&msg)) win_dispatch_message(&msg);
  EXPECT_TRUE(gdi_pat_blt(dc, 90, 70, 6, 6, GDI_PATCOPY));
  const gdi_bitmap* after = gdi_window_pixels(window);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->width, 100);
  EXPECT_EQ(after->height, 80);
  const std::vector<uint32_t> pixels = shown(100, 80);
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixels[size_t(72) * 100 + 92], 0x00C800u);
}


// A bitmap over the window's own memory: what is drawn in it is shown by
// copying it to the window at the same place, which copies nothing; after a
// resize it lies over the window's new memory.
TEST_F(GdiWindow, ABitmapOverTheWindowsMemoryIsShownAndFollowsAResize) {
  gdi_dc* memory_dc = gdi_create_compatible_dc(dc);
  gdi_bitmap* bitmap = gdi_create_window_bitmap(dc, 64, 48);
  ASSERT_NE(bitmap, nullptr);
  gdi_bitmap* previous = gdi_select(memory_dc, bitmap);
  gdi_brush* green = gdi_create_solid_brush(gdi_rgb(0, 200, 0));
  gdi_brush* old_brush = gdi_select(memory_dc, green);
  EXPECT_TRUE(gdi_pat_blt(memory_dc, 2, 2, 8, 8, GDI_PATCOPY));
  EXPECT_TRUE(gdi_bit_blt(dc, 0, 0, 64, 48, memory_dc, 0, 0, GDI_SRCCOPY));
  EXPECT_NE(bitmap->window_buffer, nullptr);
  std::vector<uint32_t> pixels = shown(64, 48);
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixels[size_t(4) * 64 + 4], 0x00C800u);

  SDL_SetWindowSize(static_cast<SDL_Window*>(window->native), 100, 80);
  win_msg msg;
  while (win_peek_message(&msg)) win_dispatch_message(&msg);
  EXPECT_TRUE(gdi_pat_blt(memory_dc, 90, 70, 6, 6, GDI_PATCOPY));
  int w = 0, h = 0;
  EXPECT_TRUE(gdi_get_bitmap_size(bitmap, &w, &h, nullptr));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 80);
  EXPECT_TRUE(gdi_bit_blt(dc, 90, 70, 6, 6, memory_dc, 90, 70, GDI_SRCCOPY));
  EXPECT_NE(bitmap->window_buffer, nullptr);
  pixels = shown(100, 80);
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixels[size_t(72) * 100 + 92], 0x00C800u);

  gdi_select(memory_dc, old_brush);
  gdi_delete_object(green);
  gdi_select(memory_dc, previous);
  gdi_delete_object(bitmap);
  gdi_delete_dc(memory_dc);
}

}  // namespace
