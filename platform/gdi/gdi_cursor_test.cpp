/*
 * Tests cursor creation from mask and colour bitmaps, the copies handed back by
 * gdi_get_cursor_info, the shared system arrow, the current-cursor bookkeeping, and refused input.
 * Each test paints gdi_canvas bitmaps pixel by pixel, creates a cursor, checks its ARGB image or
 * returned copies, and frees what it made. The current cursor is process-wide state, so the
 * set/destroy test clears it before relying on what gdi_set_cursor returns. In one-bit canvases
 * white is a set bit and black a clear one.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi_test_support.h"

namespace {

constexpr gdi_color kWhite = 0xFFFFFF, kBlack = 0;

TEST(GdiCursor, MaskAndColourMakeTheImage) {
  // Mask 0 shows the colour image; mask 1 over black shows the screen.
  gdi_canvas mask(4, 2, 1, kWhite), color(4, 2, 32, kBlack);
  gdi_set_pixel(mask.dc, 1, 0, kBlack);
  gdi_set_pixel(color.dc, 1, 0, gdi_rgb(1, 2, 3));
  gdi_set_pixel(mask.dc, 2, 1, kBlack);  // mask 0 over black: a black pixel
  gdi_set_pixel(color.dc, 3, 1, gdi_rgb(9, 9, 9));  // mask 1 over colour
  gdi_cursor* c = gdi_create_cursor(1, 0, mask.bitmap, color.bitmap);
  ASSERT_NE(c, nullptr);
  int w, h;
  const uint32_t* argb = gdi_cursor_image(c, &w, &h);
  ASSERT_NE(argb, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  // Pixel (1,0): mask clear over colour 1,2,3 gives opaque 0xFF010203.
  EXPECT_EQ(argb[1], 0xFF010203u);
  // Pixel (0,0): mask set over black is fully transparent.
  EXPECT_EQ(argb[0], 0u);
  // Width 4 puts row 1 at index 4, so this is (2,1): mask clear over black gives opaque black.
  EXPECT_EQ(argb[4 + 2], 0xFF000000u);
  // A set mask bit over a non-black colour shows that colour opaque.
  EXPECT_EQ(argb[4 + 3], 0xFF090909u);
  int hx, hy;
  gdi_bitmap *m, *col;
  EXPECT_TRUE(gdi_get_cursor_info(c, &hx, &hy, &m, &col));
  EXPECT_EQ(hx, 1);
  EXPECT_EQ(m->bits_per_pixel, 1);
  EXPECT_NE(m, mask.bitmap);  // copies, the caller's to delete
  gdi_delete_object(m);
  gdi_delete_object(col);
  EXPECT_TRUE(gdi_destroy_cursor(c));
}

TEST(GdiCursor, SystemArrowIsASharedSilhouette) {
  gdi_cursor* arrow = gdi_load_system_cursor(GDI_CURSOR_ARROW);
  ASSERT_NE(arrow, nullptr);
  // Loading again gives the same pointer, not a new cursor.
  EXPECT_EQ(arrow, gdi_load_system_cursor(GDI_CURSOR_ARROW));
  int hx = -1, hy = -1;
  gdi_bitmap* mask = nullptr;
  ASSERT_TRUE(gdi_get_cursor_info(arrow, &hx, &hy, &mask, nullptr));
  EXPECT_EQ(hx, 0);
  EXPECT_EQ(hy, 0);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->width, gdi_get_system_metric(GDI_SM_CXCURSOR));
  // Read the mask through a context: 0 on the arrow, 1 around it.
  gdi_dc* dc = gdi_create_compatible_dc(nullptr);
  gdi_bitmap* old = gdi_select(dc, mask);
  EXPECT_EQ(gdi_get_pixel(dc, 1, 3), kBlack);
  EXPECT_EQ(gdi_get_pixel(dc, 20, 3), kWhite);
  EXPECT_EQ(gdi_get_pixel(dc, 31, 31), kWhite);
  // The old bitmap goes back in first, so the mask is no longer selected when it is deleted.
  gdi_select(dc, old);
  gdi_delete_dc(dc);
  gdi_delete_object(mask);
  EXPECT_FALSE(gdi_destroy_cursor(arrow));  // shared: stays
}

TEST(GdiCursor, SetReturnsThePreviousAndDestroyForgetsTheCurrent) {
  gdi_canvas mask(16, 16, 1, kWhite), color(16, 16, 32, kBlack);
  gdi_cursor* a = gdi_create_cursor(0, 0, mask.bitmap, color.bitmap);
  gdi_cursor* b = gdi_create_cursor(0, 0, mask.bitmap, color.bitmap);
  // Earlier tests may have left a cursor current; clearing it lets the next set return null.
  gdi_set_cursor(nullptr);
  EXPECT_EQ(gdi_set_cursor(a), nullptr);
  EXPECT_EQ(gdi_set_cursor(b), a);
  EXPECT_TRUE(gdi_destroy_cursor(b));
  // Destroying b, the current cursor, left none current, so setting a returns null.
  EXPECT_EQ(gdi_set_cursor(a), nullptr);
  EXPECT_EQ(gdi_set_cursor(nullptr), a);
  EXPECT_TRUE(gdi_destroy_cursor(a));
  EXPECT_FALSE(gdi_destroy_cursor(nullptr));
}

TEST(GdiCursor, BadInput) {
  gdi_canvas color(8, 8);
  EXPECT_EQ(gdi_create_cursor(0, 0, nullptr, color.bitmap), nullptr);
  EXPECT_EQ(gdi_create_cursor(0, 0, color.bitmap, color.bitmap), nullptr);  // colour mask
  gdi_canvas small(4, 4, 32), mask(8, 8, 1);
  // The 4 x 4 colour image cannot cover the 8 x 8 mask.
  EXPECT_EQ(gdi_create_cursor(0, 0, mask.bitmap, small.bitmap), nullptr);  // colour too small
  // Without a colour image the mask holds AND rows over XOR rows.
  gdi_canvas twice(8, 16, 1, kWhite);
  // (0,0) gets a clear AND bit; its XOR row 8 is white, so the pixel comes out opaque white,
  // 0xFFFFFFFF.
  gdi_set_pixel(twice.dc, 0, 0, kBlack);
  gdi_set_pixel(twice.dc, 0, 8, kWhite);
  gdi_cursor* c = gdi_create_cursor(0, 0, twice.bitmap, nullptr);
  ASSERT_NE(c, nullptr);
  int w, h;
  const uint32_t* argb = gdi_cursor_image(c, &w, &h);
  // Half the 16-row mask.
  EXPECT_EQ(h, 8);
  EXPECT_EQ(argb[0], 0xFFFFFFFFu);
  gdi_set_cursor(c);
  EXPECT_FALSE(gdi_cursor_on_screen(c));  // no video system with cursors here
  gdi_set_cursor(nullptr);
  gdi_destroy_cursor(c);
  EXPECT_EQ(gdi_cursor_image(nullptr, &w, &h), nullptr);
  EXPECT_FALSE(gdi_get_cursor_info(nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
