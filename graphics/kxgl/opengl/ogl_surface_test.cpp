/*
 * Tests the OpenGL back-end's surfaces through a driver opened on an off-screen OSMesa window: the
 * front surface's pixel format and buffer swap, the planes that layer surfaces pick, BMP saving at
 * a scale, the per-font display-list cache, the direct renderer, and child rectangles over the
 * pictures shown. Each test first calls open_drawing, which fails unless a cleared pixel really
 * changes. It then draws with points counted from the top row and reads the current read buffer
 * back with shot().
 */
#include "graphics/kxgl/opengl/ogl_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/opengl/ogl_driver.h"
#include "graphics/kxgl/opengl/ogl_test_support.h"
#include "platform/os/file_bytes_test_support.h"

namespace {

using ogl_test::OpenGlTest;

class OglSurface : public OpenGlTest {};

TEST_F(OglSurface, TheDriverDrawsThroughOpenGlSurfaces) {
  ASSERT_TRUE(open_drawing(64, 48));
  ASSERT_NE(ogl_surface_of(driver_->front), nullptr);
  EXPECT_EQ(driver_->front->width, 64);
  EXPECT_EQ(driver_->front->height, 48);
  // Double buffering is open_drawing's default, so the back buffer is a surface of its own.
  EXPECT_NE(driver_->back, driver_->front);
  EXPECT_EQ(driver_->show_back_buffer, ogl_driver_swap_buffers);
  EXPECT_STREQ(glp_drawable_kind(ogl_front_drawable(driver_)), "OSMesa");
  kxgl_set_color(RED);
  polygon({{10, 10}, {30, 10}, {30, 20}, {10, 20}});
  const ogl_test::Picture p = shot();
  EXPECT_EQ(p.at(20, 15), kRed);
  EXPECT_EQ(p.at(5, 5), kBlack);
  // Showing swaps the window's buffers.
  glp_drawable* drawable = ogl_front_drawable(driver_);
  // Flushing the current driver shows its picture with exactly one swap of the window's buffers.
  const int swaps = glp_swap_count(drawable);
  kxgl_flush_current_driver();
  EXPECT_EQ(glp_swap_count(drawable), swaps + 1);
}

TEST_F(OglSurface, PixelFormatAsksForTheBuffersAndAStencil) {
  for (bool double_buffer : {true, false}) {
    SCOPED_TRACE(double_buffer);
    ASSERT_TRUE(open_drawing(32, 32, double_buffer));
    Ogl_Surface* front = ogl_surface_of(driver_->front);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->format.double_buffer, double_buffer ? 1 : 0);
    EXPECT_EQ(front->format.stencil_bits, 8);
    EXPECT_EQ(front->pixel_format, 1);
    // With single buffering the driver draws straight into the front surface.
    EXPECT_EQ(driver_->back == driver_->front, !double_buffer);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // At least 8, since the context may give more stencil bits than the format asked for.
    EXPECT_GE(stencil, 8);
    // A fresh fixture for each pass, so the second open_drawing starts from a new window and
    // system.
    TearDown();
    SetUp();
  }
}

TEST_F(OglSurface, WithoutAWindowTheDriverHasNoFrontSurface) {
  ASSERT_TRUE(open_drawing(16, 16));
  Kxgl_System* system = debugw_get_graphics_system();
  Kxgl_Settings* settings = system->settings;
  // A zero window handle makes the next driver a windowless one.
  settings->set(settings, KXGL_KEY_WINDOW_HANDLE, 0);
  Kxgl_Driver* lone = ogl_driver_new(nullptr, system->display_colors, settings);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->front, nullptr);
  kxgl_ref(lone);
  kxgl_unref(lone);
  // Makes the fixture's driver current again for the teardown.
  kxgl_make_current(driver_);
}

TEST_F(OglSurface, LayerSurfacesTakeTheLowestPlaneOfTheirMask) {
  ASSERT_TRUE(open_drawing(16, 16));
  struct Case {
    uint32_t mask;
    int32_t plane;
  } cases[] = {{0x1, 0}, {0xFF, 0}, {0x4, 2}, {0xC, 2}, {0xA, 1}, {0x10, 4}, {0x0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    Kxgl_Surface* s = driver_->make_surface(driver_, driver_->display_colors, KXGL_SURFACE_LAYER, 0, 0, 16, 16,
                                            c.mask, 0);
    Ogl_Surface* layer = ogl_surface_of(s);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layer_plane, c.plane);
    EXPECT_EQ(layer->layer_bit, 1u << c.plane);
    EXPECT_NE(layer->context, nullptr);
    // Overlay planes are redrawn whole and cleared to their own colour.
    EXPECT_EQ(layer->full_refresh, c.plane != 0 ? 1 : 0);
    kxgl_ref(s);
    kxgl_unref(s);
  }
  // Dropping and restoring the current driver puts the driver's own drawing back in place after
  // the layer surfaces.
  kxgl_make_current(nullptr);
  kxgl_make_current(driver_);
}

using os_test::file_bytes;
using os_test::le32;

TEST_F(OglSurface, SavingAtHalfScaleWritesAReducedBmp) {
  ASSERT_TRUE(open_drawing(101, 75));
  kxgl_set_color(RED);
  // The left half red, the right half black.
  polygon({{-1, -1}, {50, -1}, {50, 76}, {-1, 76}});
  const char* name = "ogl_saved_half.bmp";
  ASSERT_EQ(kxgl_save_image_scaled(name, 0.5f, 0.5f), 1);
  const std::vector<uint8_t> b = file_bytes(name);
  remove(name);
  // Half of 101 by 75 is 50 by 37. A row of 50 pixels takes 150 bytes, padded to 152, after the
  // 54-byte headers.
  ASSERT_EQ(b.size(), 54u + 152u * 37u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), 54u + 152u * 37u);
  // BMP fields: pixel-data offset, info-header size, width, height, then bits per pixel at 28.
  EXPECT_EQ(le32(b, 10), 54u);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 18), 50u);
  EXPECT_EQ(le32(b, 22), 37u);
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(le32(b, 38), 2925u);
  // Blue, green, red: the first pixel of a row is red, the last black, the
  // padding zero.
  EXPECT_EQ(b[54 + 0], 0);
  EXPECT_EQ(b[54 + 2], 255);
  EXPECT_EQ(b[54 + 49 * 3 + 2], 0);
  // Bytes 150 and 151 of the first row are its padding.
  EXPECT_EQ(b[54 + 150], 0);
  EXPECT_EQ(b[54 + 151], 0);
}

TEST_F(OglSurface, SavingRefusesScalesThatAreNotPositiveAndFinite) {
  ASSERT_TRUE(open_drawing(20, 20));
  const char* name = "ogl_saved_bad.bmp";
  remove(name);
  for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      1e-6f, 1e9f}) {
    SCOPED_TRACE(scale);
    EXPECT_EQ(kxgl_save_image_scaled(name, scale, 1.0f), 0);
    EXPECT_EQ(kxgl_save_image_scaled(name, 1.0f, scale), 0);
    // No refused call leaves a file behind.
    EXPECT_TRUE(file_bytes(name).empty());
  }
  // A path that cannot be opened for writing also gives 0.
  EXPECT_EQ(kxgl_save_image("/nonexistent-folder/x.bmp"), 0);
}

int lists_made = 0;
// Stands in for the surface's list maker, counting each cache miss and handing back a new block of
// 256 lists.
uint32_t make_lists(Ogl_List_Surface*, Kxgl_Font*) {
  lists_made++;
  return glGenLists(256);
}

TEST_F(OglSurface, TheDisplayListCacheBuildsOncePerFontAndFreesEveryBlock) {
  ASSERT_TRUE(open_drawing(16, 16));
  Kxgl_Surface* s = driver_->make_surface(driver_, driver_->display_colors, KXGL_SURFACE_RENDERER, 0, 0, 16, 16, 0, 0);
  auto* list = static_cast<Ogl_List_Surface*>(ogl_surface_of(s));
  ASSERT_NE(list, nullptr);
  kxgl_ref(s);
  list->make_font_lists = make_lists;
  lists_made = 0;
  // These pointers serve only as cache keys; make_lists never reads them.
  Kxgl_Font* fonts[3] = {reinterpret_cast<Kxgl_Font*>(0x10), reinterpret_cast<Kxgl_Font*>(0x20),
                         reinterpret_cast<Kxgl_Font*>(0x30)};
  uint32_t bases[3] = {};
  for (int i = 0; i < 3; i++) bases[i] = list->get_font_lists(list, fonts[i]);
  // A second lookup of the same font is served from the cache, so no fourth block is built.
  EXPECT_EQ(list->get_font_lists(list, fonts[1]), bases[1]);
  EXPECT_EQ(lists_made, 3);
  // A null font gets no lists.
  EXPECT_EQ(list->get_font_lists(list, nullptr), 0u);
  // glGenLists gives 0 when it cannot make the block, so 0 is accepted.
  for (uint32_t base : bases) EXPECT_TRUE(glIsList(base) || base == 0);
  // Twelve entries grow the cache past its first ten.
  for (int i = 0; i < 9; i++) {
    // Distinct keys with a base of 0, added beside the three real blocks.
    const Ogl_List_Entry e{reinterpret_cast<Kxgl_Font*>(uintptr_t(0x100 + i)), 0};
    EXPECT_TRUE(list->cache_add(&list->cache, &e));
  }
  EXPECT_EQ(list->cache.count, 12);
  EXPECT_EQ(list->cache.capacity, 20);
  kxgl_unref(s);
  // Releasing the surface deletes every cached block.
  for (uint32_t base : bases) EXPECT_FALSE(glIsList(base));
  // The OpenGL surface makes no lists of its own: no font here holds a
  // window-system font.
  Kxgl_Surface* plain = driver_->make_surface(driver_, driver_->display_colors, KXGL_SURFACE_RENDERER, 0, 0, 4, 4, 0, 0);
  auto* plain_list = static_cast<Ogl_List_Surface*>(ogl_surface_of(plain));
  ASSERT_NE(plain_list, nullptr);
  kxgl_ref(plain);
  // The surface's own list maker builds nothing for these keys, and a 0 result is not cached.
  EXPECT_EQ(plain_list->get_font_lists(plain_list, fonts[0]), 0u);
  EXPECT_EQ(plain_list->cache.count, 0);
  kxgl_unref(plain);
}

TEST_F(OglSurface, TheDirectRendererDrawsOverThePictureLastShown) {
  ASSERT_TRUE(open_drawing(40, 30));
  // 1 means the direct renderer was made.
  ASSERT_EQ(kxgl_create_direct_renderer(), 1);
  kxgl_set_color(RED);
  polygon({{0, 0}, {20, 0}, {20, 30}, {0, 30}});
  kxgl_flush_current_driver();  // shown and kept
  glp_drawable* drawable = ogl_front_drawable(driver_);
  int w = 0, h = 0;
  ASSERT_NE(glp_shown_pixels(drawable, &w, &h), nullptr);
  EXPECT_EQ(w, 40);
  // Whatever the back buffer held after the swap, the direct renderer
  // starts from what was shown.
  kxgl_set_color(0);
  // The back buffer is cleared to black, so any red seen next can only come from the shown
  // picture.
  kxgl_clear_back_buffer();
  kxgl_use_direct_renderer(1);
  ogl_test::Picture p = shot();
  EXPECT_EQ(p.at(5, 15), kRed);
  EXPECT_EQ(p.at(30, 15), kBlack);
  kxgl_set_color(GREEN);
  polygon({{25, 10}, {35, 10}, {35, 20}, {25, 20}});
  p = shot();
  EXPECT_EQ(p.at(30, 15), kGreen);
  // Clearing the direct renderer's layer brings the shown picture back.
  kxgl_clear_layer();
  p = shot();
  EXPECT_EQ(p.at(30, 15), kBlack);
  EXPECT_EQ(p.at(5, 15), kRed);
  // Back to the normal renderers for the teardown.
  kxgl_use_direct_renderer(0);
}

// A window's child rectangle (a video's picture) lies over every picture
// the driver shows; the picture is kept without a direct renderer while
// the rectangle is there, so that a new picture of the rectangle, or its
// hiding, is shown over it without drawing the window again.
TEST_F(OglSurface, ChildRectanglesLieOverThePicturesShown) {
  ASSERT_TRUE(open_drawing(40, 30));
  kxgl_set_color(RED);
  polygon({{0, 0}, {20, 0}, {20, 30}, {0, 30}});
  // Byte order is blue, green, red, so these paint blue and green.
  const uint8_t blue[4] = {255, 0, 0, 0}, green[4] = {0, 255, 0, 0};
  win_show_window(window_, WIN_SW_SHOW);
  // The child covers columns 16 to 23 and rows 4 to 9.
  win_child* child = win_child_create(window_, 16, 4, 8, 6);
  ASSERT_NE(child, nullptr);
  win_child_paint(child, blue, 1, 1);
  win_child_show(child, 1);
  win_child_apply();
  kxgl_flush_current_driver();
  glp_drawable* drawable = ogl_front_drawable(driver_);
  int w = 0, h = 0;
  const uint8_t* kept = glp_shown_pixels(drawable, &w, &h);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(w, 40);
  const size_t under = (size_t(h - 1 - 6) * size_t(w) + 17) * 4;  // (17, 6), rows kept from the bottom
  // The kept pixel at (17, 6) holds the red polygon under the child, not the child's blue, so it
  // can be shown again under a new child picture.
  EXPECT_EQ(kept[under], 255);
  EXPECT_EQ(kept[under + 2], 0);
  ogl_test::Picture p = shot();
  EXPECT_EQ(p.at(17, 6), kBlue);
  EXPECT_EQ(p.at(23, 9), kBlue);
  // Just outside the child: column 15 lies in the red half, and column 24 lies past the red, which
  // ends at column 20.
  EXPECT_EQ(p.at(15, 6), kRed);
  EXPECT_EQ(p.at(24, 6), kBlack);

  // Repainting and applying shows the new colour without a flush.
  win_child_paint(child, green, 1, 1);
  win_child_apply();
  p = shot();
  EXPECT_EQ(p.at(17, 6), kGreen);
  EXPECT_EQ(p.at(23, 9), kGreen);
  EXPECT_EQ(p.at(15, 6), kRed);

  win_child_show(child, 0);
  win_child_apply();
  p = shot();
  // Once the child is hidden, the kept picture shows again: red inside the polygon and black past
  // column 20.
  EXPECT_EQ(p.at(17, 6), kRed);
  EXPECT_EQ(p.at(23, 9), kBlack);
  win_child_destroy(child);
  win_child_apply();
}

}  // namespace
