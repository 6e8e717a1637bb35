#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_test_support.h"

namespace {

constexpr gdi_color kWhite = 0xFFFFFF, kRed = gdi_rgb(255, 0, 0), kBlue = gdi_rgb(0, 0, 255);

TEST(GdiDc, SelectReturnsThePreviousObjectOfTheSameKind) {
  gdi_dc* dc = gdi_create_compatible_dc(nullptr);
  gdi_pen* pen = gdi_create_pen(GDI_PS_SOLID, 1, kRed, 0, nullptr);
  gdi_brush* brush = gdi_create_solid_brush(kBlue);
  EXPECT_EQ(gdi_select(dc, pen), gdi_get_stock_object(GDI_BLACK_PEN));
  EXPECT_EQ(gdi_select(dc, brush), gdi_get_stock_object(GDI_WHITE_BRUSH));
  EXPECT_EQ(gdi_select(dc, static_cast<gdi_pen*>(gdi_get_stock_object(GDI_NULL_PEN))), pen);
  EXPECT_EQ(gdi_select(dc, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_BLACK_BRUSH))), brush);
  EXPECT_TRUE(gdi_delete_object(pen));
  EXPECT_TRUE(gdi_delete_object(brush));
  // Regions are not selected this way, and nothing is selected into null.
  gdi_region* r = gdi_create_rect_region(0, 0, 1, 1);
  EXPECT_EQ(gdi_select_object(dc, r), nullptr);
  EXPECT_EQ(gdi_select_object(nullptr, gdi_get_stock_object(GDI_BLACK_PEN)), nullptr);
  EXPECT_EQ(gdi_select_object(dc, nullptr), nullptr);
  gdi_delete_object(r);
  gdi_delete_dc(dc);
}

TEST(GdiDc, DeletingASelectedPenWaitsForTheContext) {
  gdi_canvas canvas(4, 1);
  gdi_pen* pen = gdi_create_pen(GDI_PS_SOLID, 1, kRed, 0, nullptr);
  gdi_pen* old = gdi_select(canvas.dc, pen);
  EXPECT_TRUE(gdi_delete_object(pen));
  EXPECT_FALSE(gdi_delete_object(pen));  // already on its way out
  EXPECT_EQ(gdi_select(canvas.dc, pen), nullptr);
  const gdi_point line[] = {{0, 0}, {4, 0}};
  gdi_polyline(canvas.dc, line, 2);  // still draws with it
  EXPECT_EQ(canvas.count(kRed), 4);
  gdi_select(canvas.dc, old);  // now it is freed
}

TEST(GdiDc, StockObjectsAreSharedAndNeverDeleted) {
  gdi_object* black = gdi_get_stock_object(GDI_BLACK_BRUSH);
  EXPECT_EQ(black, gdi_get_stock_object(GDI_BLACK_BRUSH));
  EXPECT_TRUE(gdi_delete_object(black));
  EXPECT_FALSE(black->deleted);
  EXPECT_EQ(gdi_get_stock_object(static_cast<gdi_stock>(99)), nullptr);
  EXPECT_FALSE(gdi_delete_object(nullptr));
}

TEST(GdiDc, AttributesReturnTheirPreviousValues) {
  gdi_dc* dc = gdi_create_compatible_dc(nullptr);
  EXPECT_EQ(gdi_set_bk_mode(dc, GDI_TRANSPARENT), GDI_OPAQUE);
  EXPECT_EQ(gdi_set_bk_mode(dc, 7), 0);
  EXPECT_EQ(gdi_set_text_color(dc, kRed), 0u);
  EXPECT_EQ(gdi_get_text_color(dc), kRed);
  EXPECT_EQ(gdi_set_bk_color(dc, kBlue), kWhite);
  EXPECT_EQ(gdi_set_stretch_mode(dc, GDI_COLORONCOLOR), GDI_BLACKONWHITE);
  EXPECT_EQ(gdi_set_stretch_mode(dc, 0), 0);
  EXPECT_EQ(gdi_set_poly_fill_mode(dc, GDI_WINDING), GDI_ALTERNATE);
  EXPECT_EQ(gdi_set_text_align(dc, 24), 0u);
  EXPECT_EQ(gdi_set_text_align(dc, 0), 24u);
  EXPECT_EQ(gdi_set_text_color(nullptr, kRed), GDI_CLR_INVALID);
  EXPECT_EQ(gdi_set_bk_mode(nullptr, GDI_OPAQUE), 0);
  EXPECT_TRUE(gdi_flush());
  gdi_delete_dc(dc);
  EXPECT_FALSE(gdi_delete_dc(nullptr));
}

TEST(GdiDc, PaletteIndexColoursComeFromTheSelectedPalette) {
  gdi_canvas canvas(4, 1);
  std::vector<gdi_palette_entry> entries(8, gdi_palette_entry{0, 0, 0, GDI_PC_NOCOLLAPSE});
  entries[5] = {10, 20, 30, GDI_PC_NOCOLLAPSE};
  gdi_palette* pal = gdi_create_palette(entries.data(), 8);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(gdi_select_palette(canvas.dc, pal, true), gdi_get_stock_object(GDI_DEFAULT_PALETTE));
  EXPECT_EQ(gdi_realize_palette(canvas.dc), 8);
  gdi_set_pixel(canvas.dc, 0, 0, gdi_palette_index(5));
  EXPECT_EQ(canvas.at(0, 0), gdi_rgb(10, 20, 30));
  // A changed entry only affects what is drawn afterwards.
  const gdi_palette_entry red{255, 0, 0, 0};
  EXPECT_EQ(gdi_set_palette_entries(pal, 5, 1, &red), 1);
  gdi_set_pixel(canvas.dc, 1, 0, gdi_palette_index(5));
  EXPECT_EQ(canvas.at(0, 0), gdi_rgb(10, 20, 30));
  EXPECT_EQ(canvas.at(1, 0), kRed);
  // Indexes outside the palette are black; counts are cut to the palette.
  gdi_set_pixel(canvas.dc, 2, 0, gdi_palette_index(0xFFFE));
  EXPECT_EQ(canvas.at(2, 0), 0u);
  EXPECT_EQ(gdi_set_palette_entries(pal, 6, 5, entries.data()), 2);
  EXPECT_EQ(gdi_set_palette_entries(pal, 8, 1, entries.data()), 0);
  EXPECT_EQ(gdi_create_palette(entries.data(), 0), nullptr);
  // The default palette realises nothing.
  gdi_select_palette(canvas.dc, static_cast<gdi_palette*>(gdi_get_stock_object(GDI_DEFAULT_PALETTE)), false);
  EXPECT_EQ(gdi_realize_palette(canvas.dc), 0);
  gdi_delete_object(pal);
}

TEST(GdiDc, ScreenMetricsCapabilitiesAndMappingModes) {
  const gdi_screen screen{1280, 1024, 24, 96};
  gdi_set_screen(&screen);
  gdi_dc* dc = gdi_get_dc(nullptr);
  EXPECT_EQ(gdi_get_system_metric(GDI_SM_CXSCREEN), 1280);
  EXPECT_EQ(gdi_get_system_metric(GDI_SM_CYSCREEN), 1024);
  EXPECT_EQ(gdi_get_system_metric(GDI_SM_CXCURSOR), 32);
  EXPECT_EQ(gdi_get_device_caps(dc, GDI_CAP_BITSPIXEL), 24);
  EXPECT_EQ(gdi_get_device_caps(dc, GDI_CAP_LOGPIXELSX), 96);
  EXPECT_EQ(gdi_get_device_caps(dc, GDI_CAP_HORZSIZE), 339);  // 1280 / 96 inches
  EXPECT_EQ(gdi_get_device_caps(dc, GDI_CAP_RASTERCAPS) & GDI_RC_PALETTE, 0);
  // 100000 thousandths of an inch are 9600 pixels at 96 dpi, y upwards.
  EXPECT_EQ(gdi_set_map_mode(dc, GDI_MM_HIENGLISH), GDI_MM_TEXT);
  gdi_point p{100000, 100000};
  gdi_lp_to_dp(dc, &p, 1);
  EXPECT_EQ(p.x, 9600);
  EXPECT_EQ(p.y, -9600);
  gdi_set_map_mode(dc, GDI_MM_HIMETRIC);
  p = {100000, 0};
  gdi_lp_to_dp(dc, &p, 1);
  EXPECT_EQ(p.x, 3780);  // a metre at 96 dpi
  EXPECT_EQ(gdi_set_map_mode(dc, 42), 0);
  const gdi_screen eight_bit{640, 480, 8, 96};
  gdi_set_screen(&eight_bit);
  EXPECT_EQ(gdi_get_device_caps(dc, GDI_CAP_SIZEPALETTE), 256);
  EXPECT_NE(gdi_get_device_caps(dc, GDI_CAP_RASTERCAPS) & GDI_RC_PALETTE, 0);
  EXPECT_EQ(gdi_get_device_caps(nullptr, GDI_CAP_BITSPIXEL), 0);
  // The screen's context measures but draws nothing.
  EXPECT_FALSE(gdi_pat_blt(dc, 0, 0, 5, 5, GDI_BLACKNESS));
  EXPECT_EQ(gdi_set_pixel(dc, 0, 0, kRed), GDI_CLR_INVALID);
  EXPECT_TRUE(gdi_release_dc(nullptr, dc));
  gdi_set_screen(nullptr);
}

// A window of the window layer, as the hooks see it.
struct fake_window {
  int width, height;
  int presents;
  gdi_rect last;
  gdi_color shown;
};

bool fake_size(void* w, int* width, int* height) {
  auto* f = static_cast<fake_window*>(w);
  *width = f->width;
  *height = f->height;
  return true;
}

void fake_present(void* w, const gdi_bitmap* pixels, const gdi_rect* changed) {
  auto* f = static_cast<fake_window*>(w);
  ++f->presents;
  f->last = *changed;
  const uint32_t p = reinterpret_cast<const uint32_t*>(pixels->data + size_t(changed->top) * size_t(pixels->stride))[changed->left];
  f->shown = gdi_rgb(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
}

TEST(GdiDc, WindowContextsDrawIntoTheWindowBufferAndShowEachChange) {
  const gdi_window_hooks hooks{fake_size, fake_present};
  gdi_set_window_hooks(&hooks);
  fake_window win{40, 30, 0, {}, 0};
  gdi_dc* dc = gdi_get_dc(&win);
  gdi_dc* second = gdi_get_dc(&win);
  gdi_brush* red = gdi_create_solid_brush(kRed);
  gdi_select(dc, red);
  gdi_delete_object(red);  // freed when the context goes
  EXPECT_TRUE(gdi_pat_blt(dc, 5, 6, 10, 4, GDI_PATCOPY));
  EXPECT_EQ(win.presents, 1);
  EXPECT_EQ(win.last.left, 5);
  EXPECT_EQ(win.last.bottom, 10);
  EXPECT_EQ(win.shown, kRed);
  // Both contexts of the window share its pixels.
  EXPECT_EQ(gdi_get_pixel(second, 5, 6), kRed);
  const gdi_bitmap* pixels = gdi_window_pixels(&win);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->width, 40);
  // The buffer follows the window's size and keeps what it can.
  win.width = 60;
  EXPECT_EQ(gdi_get_pixel(dc, 5, 6), kRed);
  EXPECT_EQ(gdi_window_pixels(&win)->width, 60);
  // Changes outside the window are not shown.
  gdi_pat_blt(dc, 100, 100, 5, 5, GDI_PATCOPY);
  EXPECT_EQ(win.presents, 1);
  // A memory context is refused by release; a window context is not deleted.
  EXPECT_FALSE(gdi_release_dc(&win, nullptr));
  EXPECT_TRUE(gdi_release_dc(&win, second));
  EXPECT_TRUE(gdi_release_dc(&win, dc));
  EXPECT_EQ(gdi_window_pixels(&win), nullptr);
  // A bitmap is never selected into a window context.
  gdi_dc* again = gdi_get_dc(&win);
  gdi_bitmap* b = gdi_create_compatible_bitmap(nullptr, 2, 2);
  EXPECT_EQ(gdi_select(again, b), nullptr);
  gdi_delete_object(b);
  gdi_release_dc(&win, again);
  gdi_set_window_hooks(nullptr);
}


// A window that lends its own memory, which it can move (as a resize does)
// or take back; the epoch changes whenever it may have.
struct lending_window {
  fake_window window{40, 30, 0, {}, 0};
  std::vector<uint32_t> memory = std::vector<uint32_t>(40 * 30, 0);
  bool lends = true;
};
uint32_t g_epoch = 0;

bool lent_memory(void* w, uint8_t** data, int* width, int* height, int* stride) {
  auto* l = static_cast<lending_window*>(w);
  if (!l->lends) return false;
  *data = reinterpret_cast<uint8_t*>(l->memory.data());
  *width = l->window.width;
  *height = l->window.height;
  *stride = l->window.width * 4;
  return true;
}
bool lending_size(void* w, int* width, int* height) { return fake_size(&static_cast<lending_window*>(w)->window, width, height); }
void lending_present(void* w, const gdi_bitmap* pixels, const gdi_rect* changed) {
  fake_present(&static_cast<lending_window*>(w)->window, pixels, changed);
}
uint32_t epoch() { return g_epoch; }

// A lending window, a context of it, and a memory context whose bitmap lies
// over the window's memory.
class GdiWindowBitmap : public ::testing::Test {
 protected:
  void SetUp() override {
    gdi_set_window_hooks(&hooks);
    window_dc = gdi_get_dc(&win);
    memory_dc = gdi_create_compatible_dc(window_dc);
    bitmap = gdi_create_window_bitmap(window_dc, 40, 30);
    ASSERT_NE(bitmap, nullptr);
    previous = gdi_select(memory_dc, bitmap);
  }
  void TearDown() override {
    gdi_select(memory_dc, previous);
    gdi_delete_object(bitmap);
    gdi_delete_dc(memory_dc);
    if (window_dc) gdi_release_dc(&win, window_dc);
    gdi_set_window_hooks(nullptr);
  }
  static void fill(gdi_dc* dc, gdi_color color, int x, int y, int w, int h) {
    gdi_brush* b = gdi_create_solid_brush(color);
    gdi_brush* old = gdi_select(dc, b);
    EXPECT_TRUE(gdi_pat_blt(dc, x, y, w, h, GDI_PATCOPY));
    gdi_select(dc, old);
    gdi_delete_object(b);
  }
  uint32_t in_memory(int x, int y) const { return win.memory[size_t(y) * size_t(win.window.width) + size_t(x)]; }
  // Moves the window's memory to a new place of a new size, freeing the old.
  void move_memory(int width, int height) {
    win.window.width = width;
    win.window.height = height;
    std::vector<uint32_t>(size_t(width) * size_t(height), 0).swap(win.memory);
    ++g_epoch;
  }

  const gdi_window_hooks hooks{lending_size, lending_present, lent_memory, epoch};
  lending_window win;
  gdi_dc* window_dc = nullptr;
  gdi_dc* memory_dc = nullptr;
  gdi_bitmap* bitmap = nullptr;
  gdi_bitmap* previous = nullptr;
};

TEST_F(GdiWindowBitmap, CopyingItToTheWindowOnlyShowsIt) {
  // One bitmap at a time, of the window's size.
  EXPECT_EQ(gdi_create_window_bitmap(window_dc, 40, 30), nullptr);
  EXPECT_EQ(gdi_create_window_bitmap(memory_dc, 40, 30), nullptr);
  fill(memory_dc, kRed, 5, 6, 10, 4);
  EXPECT_EQ(in_memory(5, 6), 0xFF0000u);
  EXPECT_EQ(win.window.presents, 0);
  std::fill(win.memory.begin(), win.memory.begin() + 40, 0x123456u);
  // Shown in full; the window's context was not drawn in, or the bitmap
  // would have memory of its own now.
  EXPECT_TRUE(gdi_bit_blt(window_dc, 0, 0, 40, 30, memory_dc, 0, 0, GDI_SRCCOPY));
  EXPECT_EQ(win.window.presents, 1);
  EXPECT_EQ(win.window.last.right, 40);
  EXPECT_EQ(win.window.last.bottom, 30);
  EXPECT_NE(bitmap->window_buffer, nullptr);
  // Elsewhere on the window it is a copy: the window's context is drawn in,
  // and the bitmap keeps its own pixels from then on.
  EXPECT_TRUE(gdi_bit_blt(window_dc, 20, 0, 10, 10, memory_dc, 5, 6, GDI_SRCCOPY));
  EXPECT_EQ(bitmap->window_buffer, nullptr);
  EXPECT_EQ(in_memory(20, 0), 0xFF0000u);
  EXPECT_EQ(gdi_get_pixel(memory_dc, 5, 6), kRed);
  EXPECT_EQ(gdi_get_pixel(memory_dc, 20, 0), 0x563412u);  // what the window held then
  fill(memory_dc, kBlue, 0, 0, 40, 30);
  EXPECT_EQ(in_memory(0, 29), 0u);
  // The window can lend its memory again.
  gdi_bitmap* again = gdi_create_window_bitmap(window_dc, 40, 30);
  EXPECT_NE(again, nullptr);
  gdi_delete_object(again);
}

TEST_F(GdiWindowBitmap, AFillLeftForLaterIsMadeBeforeTheBitmapIsShown) {
  gdi_brush* red = gdi_create_solid_brush(kRed);
  gdi_brush* old = gdi_select(memory_dc, red);
  EXPECT_TRUE(gdi_pat_blt_later(memory_dc, 0, 0, 40, 30));
  gdi_select(memory_dc, old);
  gdi_delete_object(red);
  EXPECT_EQ(in_memory(3, 3), 0u);
  EXPECT_TRUE(gdi_bit_blt(window_dc, 0, 0, 40, 30, memory_dc, 0, 0, GDI_SRCCOPY));
  EXPECT_EQ(in_memory(3, 3), 0xFF0000u);
  EXPECT_EQ(win.window.shown, kRed);
}

TEST_F(GdiWindowBitmap, DrawingOnTheWindowLeavesTheBitmapsPixelsAlone) {
  fill(memory_dc, kBlue, 0, 0, 40, 30);
  fill(window_dc, kRed, 10, 10, 5, 5);
  EXPECT_EQ(in_memory(12, 12), 0xFF0000u);
  EXPECT_EQ(gdi_get_pixel(memory_dc, 12, 12), kBlue);
  // Copied to the window now, the bitmap's pixels go there.
  EXPECT_TRUE(gdi_bit_blt(window_dc, 0, 0, 40, 30, memory_dc, 0, 0, GDI_SRCCOPY));
  EXPECT_EQ(in_memory(12, 12), 0x0000FFu);
}

TEST_F(GdiWindowBitmap, ItFollowsTheWindowsMemoryWhereverItMoves) {
  fill(memory_dc, kBlue, 0, 0, 40, 30);
  // The old memory is freed here: drawing through the bitmap must not touch it.
  move_memory(50, 40);
  fill(memory_dc, kRed, 45, 35, 2, 2);
  EXPECT_EQ(in_memory(45, 35), 0xFF0000u);
  int w = 0, h = 0;
  EXPECT_TRUE(gdi_get_bitmap_size(bitmap, &w, &h, nullptr));
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 40);
  EXPECT_TRUE(gdi_bit_blt(window_dc, 40, 30, 10, 10, memory_dc, 40, 30, GDI_SRCCOPY));
  EXPECT_EQ(win.window.presents, 1);
  EXPECT_NE(bitmap->window_buffer, nullptr);
  // Taken back: the bitmap has memory of its own, and the window's is left.
  win.lends = false;
  ++g_epoch;
  fill(memory_dc, kBlue, 0, 0, 50, 40);
  EXPECT_EQ(bitmap->window_buffer, nullptr);
  EXPECT_EQ(in_memory(45, 35), 0xFF0000u);
  EXPECT_EQ(gdi_get_pixel(memory_dc, 45, 35), kBlue);
}

TEST_F(GdiWindowBitmap, TheBitmapKeepsItsPixelsWhenTheWindowsContextGoes) {
  fill(memory_dc, kRed, 0, 0, 40, 30);
  EXPECT_TRUE(gdi_release_dc(&win, window_dc));
  window_dc = nullptr;
  std::fill(win.memory.begin(), win.memory.end(), 0u);
  EXPECT_EQ(bitmap->window_buffer, nullptr);
  EXPECT_EQ(gdi_get_pixel(memory_dc, 39, 29), kRed);
}

TEST_F(GdiWindowBitmap, WithoutAnEpochOrOfAnotherSizeThereIsNone) {
  gdi_select(memory_dc, previous);
  gdi_delete_object(bitmap);
  bitmap = gdi_create_window_bitmap(window_dc, 41, 30);
  EXPECT_EQ(bitmap, nullptr);
  const gdi_window_hooks no_epoch{lending_size, lending_present, lent_memory, nullptr};
  gdi_set_window_hooks(&no_epoch);
  EXPECT_EQ(gdi_create_window_bitmap(window_dc, 40, 30), nullptr);
  gdi_set_window_hooks(&hooks);
  bitmap = gdi_create_window_bitmap(window_dc, 40, 30);
  ASSERT_NE(bitmap, nullptr);
  previous = gdi_select(memory_dc, bitmap);
}

}  // namespace
