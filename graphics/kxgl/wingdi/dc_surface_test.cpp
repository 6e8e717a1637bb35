/*
 * Checks the WinGDI surface functions against real bitmaps through the WinGdiTest fixture, reading
 * stored pixels back with pixel and count. Each test starts from a double-buffered 100 by 50
 * driver whose back buffer is black. Surfaces come from the driver's make_surface slot and are
 * released with kxgl_unref. Expectations concern stored colours, dirty rectangles, companion masks
 * and the bytes of saved BMP files.
 */
#include "graphics/kxgl/wingdi/dc_surface.h"

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "platform/os/file_bytes_test_support.h"
#include "platform/os/hostile_files_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

namespace {

using dc_test::count;
using dc_test::picture;
using dc_test::pixel;
using dc_test::WinGdiTest;

class DcSurface : public WinGdiTest {
 protected:
  void SetUp() override {
    WinGdiTest::SetUp();
    // A known black back buffer lets tests count colours over all 100 * 50 = 5000 pixels.
    ASSERT_TRUE(open_cleared(100, 50));
  }
  Kxgl_Surface* make(uint8_t kind, int32_t w, int32_t h) {
    // Goes through the driver's slot rather than dc_surface_new, so kind checks and companion
    // setup run as in real use; the reference taken here is dropped by each test's kxgl_unref.
    Kxgl_Surface* s = driver_->make_surface(driver_, colors(), kind, 0, 0, w, h, 0, 0);
    kxgl_ref(s);
    return s;
  }
  // Paints the whole surface straight through its DC, bypassing the renderer, so dirty rectangles
  // and stamps stay as they were.
  void fill(Kxgl_Surface* s, gdi_color c) {
    gdi_brush* b = gdi_create_solid_brush(c);
    gdi_brush* old = gdi_select(dc_surface_of(s)->dc, b);
    gdi_pat_blt(dc_surface_of(s)->dc, 0, 0, s->width, s->height, GDI_PATCOPY);
    // The previous brush is selected back before the new one is deleted, so the DC never holds a
    // deleted brush.
    gdi_select(dc_surface_of(s)->dc, old);
    gdi_delete_object(b);
  }
};

// Each row gives, for one kind, whether it gets its own bitmap, a companion, full refresh, and the
// companion's kind.
TEST_F(DcSurface, KindsAndTheirCompanions) {
  struct Case {
    uint8_t kind;
    bool bitmap, companion, full_refresh;
    uint8_t companion_kind;
  } cases[] = {
      {KXGL_SURFACE_BACK, true, false, false, 0},
      {KXGL_SURFACE_RENDERER, true, true, true, KXGL_SURFACE_MASK},
      {KXGL_SURFACE_LAYER, true, true, true, KXGL_SURFACE_MASK},
      {KXGL_SURFACE_MASK, true, false, false, 0},
      {KXGL_SURFACE_PATTERN, false, true, false, KXGL_SURFACE_PATTERN_MASK},
      {KXGL_SURFACE_PATTERN_MASK, false, false, false, 0},
  };
  for (const Case& c : cases) {
    Kxgl_Surface* k = make(c.kind, 20, 10);
    Dc_Surface* s = dc_surface_of(k);
    ASSERT_NE(s, nullptr) << int(c.kind);
    EXPECT_EQ(s->own_bitmap != nullptr, c.bitmap) << int(c.kind);
    EXPECT_EQ(s->companion != nullptr, c.companion) << int(c.kind);
    EXPECT_EQ(s->full_refresh != 0, c.full_refresh) << int(c.kind);
    if (c.companion) {
      EXPECT_EQ(s->companion->kind, c.companion_kind);
    }
    // Only the mask kind is one-bit, and its bitmap must then be one bit per pixel.
    EXPECT_EQ(s->one_bit, c.kind == KXGL_SURFACE_MASK ? 1 : 0);
    if (c.kind == KXGL_SURFACE_MASK) {
      EXPECT_EQ(s->own_bitmap->bits_per_pixel, 1);
    }
    kxgl_unref(k);
  }
  // Kinds outside 1 to 7 make no surface.
  EXPECT_EQ(dc_surface_new(driver_, colors(), 8, 0, 0, 4, 4, 0, 0), nullptr);
  EXPECT_EQ(dc_surface_new(driver_, colors(), 0, 0, 0, 4, 4, 0, 0), nullptr);
}

// The return value tells whether a new bitmap was made, so the bitmap pointer is compared across
// calls.
TEST_F(DcSurface, ResizeMakesANewBitmapOnlyForANewSize) {
  Kxgl_Surface* k = make(KXGL_SURFACE_BACK, 30, 20);
  Dc_Surface* s = dc_surface_of(k);
  gdi_bitmap* first = s->own_bitmap;
  EXPECT_EQ(dc_surface_resize(k, 0, 0, 30, 20, 0), 0);
  EXPECT_EQ(s->own_bitmap, first);
  EXPECT_EQ(dc_surface_resize(k, 5, 6, 30, 20, 0), 0);  // moved only
  EXPECT_EQ(k->x, 5);
  EXPECT_EQ(s->own_bitmap, first);
  EXPECT_EQ(dc_surface_resize(k, 5, 6, 40, 10, 0), 1);
  EXPECT_EQ(s->own_bitmap->width, 40);
  EXPECT_EQ(k->height, 10);
  // A zero or negative width makes nothing and reports 0.
  EXPECT_EQ(dc_surface_resize(k, 0, 0, 0, 10, 0), 0);
  EXPECT_EQ(dc_surface_resize(k, 0, 0, -5, 10, 0), 0);
  kxgl_unref(k);
  // A layer's mask follows it.
  Kxgl_Surface* layer = make(KXGL_SURFACE_LAYER, 30, 20);
  // Resizing a layer must resize its mask companion as well, both its surface size and its bitmap.
  EXPECT_EQ(dc_surface_resize(layer, 0, 0, 50, 40, 0), 1);
  EXPECT_EQ(dc_surface_of(layer)->companion->width, 50);
  EXPECT_EQ(dc_surface_of(dc_surface_of(layer)->companion)->own_bitmap->height, 40);
  kxgl_unref(layer);
}

// A rectangle that covers the whole 100 by 50 surface, even by overhanging it, leaves clip null;
// one that leaves any part uncovered makes a region.
TEST_F(DcSurface, ClipRectanglesBecomeRegionsTopDown) {
  Dc_Surface* s = dc_surface_of(back());
  struct Case {
    int32_t x, y, w, h;
    bool region;
  } cases[] = {{0, 0, 100, 50, false}, {-5, -5, 200, 200, false}, {-10, 0, 100, 50, true}, {10, 20, 30, 40, true}};
  for (const Case& c : cases) {
    dc_surface_set_clip_region(back(), c.x, c.y, c.w, c.h);
    EXPECT_EQ(s->clip != nullptr, c.region) << c.x << "," << c.y;
  }
  // (10, 20, 30, 40) on a surface 100 pixels high... here 50 high: rows
  // 50 - 20 - 40 = -10 to 30, columns 10 to 40.
  gdi_rect box;
  gdi_get_region_box(s->clip, &box);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 40);
  EXPECT_EQ(box.top, -10);
  EXPECT_EQ(box.bottom, 30);
  // A rectangle that leaves columns uncovered keeps them clipped.
  dc_surface_set_clip_region(back(), -10, 0, 100, 50);
  // With x = -10 and width 100 the clip covers columns 0 to 89, so column 90 keeps the black from
  // SetUp.
  fill(back(), kRed);
  EXPECT_EQ(pixel(back(), 89, 10), kRed);
  EXPECT_EQ(pixel(back(), 90, 10), kBlack);
  dc_surface_set_clip_region(back(), 0, 0, 100, 50);
  // Returning to the full surface must drop the region again.
  EXPECT_EQ(s->clip, nullptr);
}

// The layer's colour is copied only where its mask is white; elsewhere the destination shows
// through.
TEST_F(DcSurface, CopiesThroughTheLayerMask) {
  Kxgl_Surface* layer = make(KXGL_SURFACE_LAYER, 100, 50);
  Dc_Surface* l = dc_surface_of(layer);
  fill(layer, kBlack);
  fill(l->companion, kBlack);
  fill(back(), kBlue);
  // Drawn on the layer: a red pixel (in the mask) and a black one (in the mask).
  gdi_set_pixel(l->dc, 3, 3, kRed);
  gdi_set_pixel(dc_surface_of(l->companion)->dc, 3, 3, kWhite);
  gdi_set_pixel(dc_surface_of(l->companion)->dc, 4, 3, kWhite);
  // Kxgl_Rect holds inclusive corners and a valid flag, so 0..99 by 0..49 is the whole surface.
  const Kxgl_Rect all{0, 0, 99, 49, 1};
  dc_surface_copy_area(back(), 0, 0, renderer(), layer, &all);
  EXPECT_EQ(pixel(back(), 3, 3), kRed);
  EXPECT_EQ(pixel(back(), 4, 3), kBlack);  // drawn black: covers
  EXPECT_EQ(pixel(back(), 5, 3), kBlue);   // not drawn: shows through
  // Exactly the two masked pixels change; every other pixel stays blue.
  EXPECT_EQ(count(back(), kBlue), 100 * 50 - 2);
  kxgl_unref(layer);
}

TEST_F(DcSurface, CopyRectanglesAreInclusive) {
  Kxgl_Surface* src = make(KXGL_SURFACE_BACK, 100, 50);
  fill(src, kGreen);
  // Emptying the dirty rectangle first means the checks below see only what these copies add.
  back()->clear_dirty(back());
  // One column: copied (a single point's rectangle must reach the screen).
  const Kxgl_Rect column{7, 2, 7, 9, 1};
  dc_surface_copy_area(back(), 7, 2, renderer(), src, &column);
  // Columns 7 to 7 and rows 2 to 9 inclusive give 1 * 8 = 8 pixels.
  EXPECT_EQ(count(back(), kGreen), 8);
  EXPECT_EQ(back()->dirty.left, 7);
  EXPECT_EQ(back()->dirty.bottom, 9);
  // From a one-bit mask nothing is copied, but the rectangle counts as dirty.
  Kxgl_Surface* mask = make(KXGL_SURFACE_MASK, 100, 50);
  const Kxgl_Rect wide{20, 20, 60, 40, 1};
  // A one-bit source adds nothing, which the unchanged green count of 8 confirms.
  dc_surface_copy_area(back(), 20, 20, renderer(), mask, &wide);
  EXPECT_EQ(count(back(), kGreen), 8);
  EXPECT_EQ(back()->dirty.right, 60);
  // An empty (not valid) rectangle copies nothing.
  const Kxgl_Rect none{0, 0, 99, 49, 0};
  // The valid flag is 0 here, so the corners are ignored.
  dc_surface_copy_area(back(), 0, 0, renderer(), src, &none);
  EXPECT_EQ(count(back(), kGreen), 8);
  kxgl_unref(src);
  kxgl_unref(mask);
}

TEST_F(DcSurface, HiddenLayersCopyNothingAndAHiddenBaseLayerClears) {
  Kxgl_Surface* layer = make(KXGL_SURFACE_LAYER, 100, 50);
  fill(layer, kRed);
  fill(back(), kBlue);
  layer->visible = 0;
  const Kxgl_Rect all{0, 0, 99, 49, 1};
  dc_surface_copy_area(back(), 0, 0, renderer(), layer, &all);
  EXPECT_EQ(count(back(), kBlue), 100 * 50);
  // The renderer's base layer hidden: the back buffer is cleared in colour 0.
  Kxgl_Surface* base = renderer()->layers[0];
  ASSERT_NE(base, nullptr);
  base->visible = 0;
  // The current colour is set to blue to show that the clear ignores it and uses colour 0.
  kxgl_set_color(BLUE);
  Kxgl_Surface* other = make(KXGL_SURFACE_BACK, 100, 50);
  // The target is another surface, yet the expectation is on the back buffer, which the hidden
  // base layer clears.
  dc_surface_copy_area(other, 0, 0, renderer(), base, &all);
  EXPECT_EQ(count(back(), kBlack), 100 * 50);
  base->visible = 1;
  kxgl_unref(layer);
  kxgl_unref(other);
}

TEST_F(DcSurface, ClearingFullRefreshSurfacesAndTheirMasks) {
  Kxgl_Surface* layer = make(KXGL_SURFACE_LAYER, 100, 50);
  Dc_Surface* l = dc_surface_of(layer);
  fill(layer, kRed);
  fill(l->companion, kWhite);
  const Kxgl_Rect part{10, 10, 19, 14, 1};
  // Marks 10..19 by 10..14 inclusive as dirty, 10 * 5 = 50 pixels, the only part a full-refresh
  // clear touches.
  layer->add_dirty_rect(layer, &part);
  const uint32_t stamp = layer->stamp;
  dc_surface_clear(layer, renderer());
  EXPECT_EQ(count(layer, kBlack), 10 * 5);  // only what was dirty
  // The mask is cleared whole, not only in the dirty part.
  EXPECT_EQ(count(l->companion, kBlack), 100 * 50);
  EXPECT_FALSE(layer->dirty.valid);
  // Clearing must advance the stamp and leave nothing dirty.
  EXPECT_GT(layer->stamp, stamp);
  // Other surfaces are filled whole in the current colour and become dirty.
  kxgl_set_color(GREEN);
  dc_surface_clear(back(), renderer());
  EXPECT_EQ(count(back(), kGreen), 100 * 50);
  // A whole-surface clear marks the full width dirty, up to inclusive column 99.
  EXPECT_EQ(back()->dirty.right, 99);
  kxgl_unref(layer);
}

using os_test::file_bytes;
using os_test::le32;

TEST_F(DcSurface, SavesTheBackBufferAsBmp) {
  temp_dir_for_tests dir("dc_surface");
  fill(back(), kBlue);
  gdi_set_pixel(dc_surface_of(back())->dc, 0, 49, kRed);  // bottom-left: the first pixel stored
  const std::string whole = dir.path() + "/whole.bmp", half = dir.path() + "/half.bmp";
  ASSERT_EQ(kxgl_save_image(whole.c_str()), 1);
  std::vector<uint8_t> b = file_bytes(whole);
  // 54 header bytes, then rows of 100 * 3 = 300 bytes, already a multiple of 4, times 50 rows.
  ASSERT_EQ(b.size(), 54u + 300u * 50u);
  EXPECT_EQ(b[0], 'B');
  // The file-size field at offset 2 matches the file's length, pixels start at offset 54, and the
  // width at 18 is 100.
  EXPECT_EQ(le32(b, 2), b.size());
  EXPECT_EQ(le32(b, 10), 54u);
  EXPECT_EQ(le32(b, 18), 100u);
  // Pixels are stored blue, green, red from the bottom row up, so byte 2 is the red of the
  // bottom-left pixel.
  EXPECT_EQ(b[54 + 2], 255);  // red of the first pixel
  EXPECT_EQ(b[54 + 3], 255);  // blue of the second
  ASSERT_EQ(kxgl_save_image_scaled(half.c_str(), 0.5f, 0.5f), 1);
  b = file_bytes(half);
  // Half scale gives 50 by 25; a 150-byte row is padded to a multiple of 4.
  const uint32_t row = (50 * 24 + 31) / 32 * 4;  // 152: padded
  ASSERT_EQ(b.size(), 54u + row * 25);
  EXPECT_EQ(le32(b, 18), 50u);
  EXPECT_EQ(le32(b, 22), 25u);
  EXPECT_EQ(le32(b, 38), 2925u);
  EXPECT_EQ(b[54 + 2], 255);
  // Bytes 150 and 151 of the first row are padding and must be zero.
  EXPECT_EQ(b[54 + 150], 0);  // padding
  // Scales that give no picture leave no file.
  const std::string none = dir.path() + "/none.bmp";
  EXPECT_EQ(kxgl_save_image_scaled(none.c_str(), 0.0f, 1.0f), 0);
  // A scale giving a width under one pixel fails before any file is created.
  EXPECT_EQ(kxgl_save_image_scaled(none.c_str(), 0.001f, 1.0f), 0);
  EXPECT_TRUE(file_bytes(none).empty());
  // An unopenable path returns 0.
  EXPECT_EQ(kxgl_save_image((dir.path() + "/no/such/dir.bmp").c_str()), 0);
}

// A picture saved where a link, a pipe or a directory stands is refused with
// a message naming it, and what stood there is left as it was.
TEST_F(DcSurface, APictureIsNeverSavedThroughALinkOrOverAPipeOrADirectory) {
  temp_dir_for_tests dir("dc_surface");
  msg_capture errors(msg_error_hook);
  for (const hostile_file& h : kx_hostile_outputs) {
    SCOPED_TRACE(h.name);
    const std::string path = dir.path() + "/" + h.name + ".bmp";
    ASSERT_TRUE(make_hostile_output(path, h));
    // Emptying the capture lets each case be compared against exactly one message.
    errors.clear();
    EXPECT_EQ(kxgl_save_image(path.c_str()), 0);
    EXPECT_EQ(errors.text(), path + " is not written (" + h.why + ")\n");
    EXPECT_TRUE(hostile_output_untouched(path, h));
  }
}

TEST_F(DcSurface, PseudoColourDrawsThroughThePalette) {
  // The system is restarted so the backend is installed again with the pseudo-colour variable set.
  kxgl_terminate();
  kxgl_test::ScopedEnv pseudo("KIVO_PSEUDO_COLOR", "1");
  dc_install_backend();
  ASSERT_NE(open(16, 8), nullptr);
  Kxgl_Display_Colors* c = colors();
  ASSERT_NE(c->palette, nullptr);
  EXPECT_EQ(c->color_count, 256);
  // In pseudo-colour the device colour is the palette index with 0x01000000 set.
  EXPECT_EQ(c->device_color(c, RED), 0x01000000u | RED);
  kxgl_set_color(RED);
  polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  EXPECT_EQ(pixel(back(), 1, 1), kRed);
  // A colour defined later reaches the palette when the driver realises it.
  kxgl_define_display_color(RED, 0, 0, 255);
  // RED is redefined as blue; only after the palette is realised do new primitives draw blue.
  kxgl_realize_palette();
  polygon({{5, 0}, {7, 0}, {7, 2}, {5, 2}});
  EXPECT_EQ(pixel(back(), 6, 1), kBlue);
  // Realising the front surface in the foreground reports all 256 entries.
  EXPECT_EQ(dc_surface_realize_palette(driver_->front, 1), 256);
}

}  // namespace
