/*
 * Tests WinGDI kept pictures through the flat API on a cleared 40 x 30 back buffer, all built on
 * one scene: a red quadrilateral under a blue line. The probe must leave the buffer, dirty box and
 * stamp untouched while its sum changes with each single input that scene_change alters. A picture
 * recorded under damage must show the same pixels, dirty box and tracked boxes as direct drawing,
 * and only on surfaces of the driver it was recorded on. Palette colours, images and masked layers
 * make the probe refuse, and a probe still ends when another driver became current meanwhile.
 */
#include "graphics/kxgl/wingdi/dc_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/object.h"
#include "graphics/kxgl/picture.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"

namespace {

using dc_test::WinGdiTest;

// What a test scene changes from the first.
enum change { NONE, COLOUR, POINT, WIDTH, MATRIX, CLIP };

class DcPicture : public WinGdiTest {
 protected:
  // NONE draws the base scene; every other value alters exactly one input of it.
  change scene_change = NONE;

  // A red quadrilateral and a blue line over it.
  void scene() {
    // Pushed and popped so the MATRIX translation never reaches the next probe or scene.
    kxgl_push_matrix();
    if (scene_change == MATRIX) kxgl_translate(1, 0, 0);
    // Narrowing the clip from 40 to 30 cuts the blue line, which reaches x 35, so the drawn pixels
    // differ.
    kxgl_set_clip(0, 0, scene_change == CLIP ? 30 : 40, 30);
    kxgl_set_color(scene_change == COLOUR ? GREEN : RED);
    // POINT moves one vertex's x from 6 to 7.
    polygon({{5, 5}, {25, 6}, {24, 20}, {scene_change == POINT ? 7 : 6, 18}});
    kxgl_set_color(BLUE);
    kxgl_set_line_width(scene_change == WIDTH ? 3.0f : 1.0f);
    polyline({{2, 25}, {35, 3}});
    // Reset so a WIDTH scene does not leave width 3 for the scenes that follow.
    kxgl_set_line_width(1.0f);
    kxgl_pop_matrix();
  }
  // Adapts the scene to the void(*)(void*) routine kxgl_picture_record calls, with the test as
  // argument.
  static void scene_of(void* test) { static_cast<DcPicture*>(test)->scene(); }

  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> out;
    for (int y = 0; y < back()->height; ++y)
      for (int x = 0; x < back()->width; ++x) out.push_back(dc_test::pixel(back(), x, y));
    return out;
  }

  // False when the probe cannot begin; otherwise the sum is written whether or not the result is
  // keepable.
  bool probe(uint64_t* sum) {
    if (!kxgl_probe_begin()) return false;
    scene();
    return kxgl_probe_end(sum);
  }
};

TEST_F(DcPicture, AProbeDrawsNothingAndItsSumFollowsWhatWouldBeDrawn) {
  ASSERT_TRUE(open_cleared(40, 30));
  back()->clear_dirty(back());
  const uint32_t stamp = kxgl_last_stamp();
  Kxgl_Renderer* r = kxgl_current_driver()->current_renderer;
  const Kxgl_Renderer_Ops* ops = r->ops;
  uint64_t first = 0, again = 0;
  ASSERT_TRUE(probe(&first));
  ASSERT_TRUE(probe(&again));
  // The same scene probed twice must give the same sum.
  EXPECT_EQ(first, again);
  // Nothing was drawn: every pixel is still black, nothing is dirty and no stamp was taken.
  EXPECT_EQ(dc_test::count(back(), kBlack), 40 * 30);
  EXPECT_FALSE(back()->dirty.valid);
  EXPECT_EQ(kxgl_last_stamp(), stamp);
  for (change c : {COLOUR, POINT, WIDTH, MATRIX, CLIP}) {
    scene_change = c;
    uint64_t other = 0;
    ASSERT_TRUE(probe(&other)) << c;
    // Each one-input change must change the sum.
    EXPECT_NE(other, first) << c;
  }
  // After the probe the renderer draws again, with its own record.
  EXPECT_EQ(r->ops, ops);
  scene_change = NONE;
  scene();
  EXPECT_GT(dc_test::count(back(), kRed), 100);
}

TEST_F(DcPicture, AShownPictureGivesWhatDrawingGivesUnderTheDamage) {
  ASSERT_TRUE(open_cleared(40, 30));
  Kxgl_Damage damage{};
  damage.count = 1;
  // Damage from (3, 4) to (20, 15), the last field marking the rectangle valid.
  damage.rects[0] = Kxgl_Rect{3, 4, 20, 15, 1};
  // Drawn straight away, under the damage.
  kxgl_set_damage(&damage);
  back()->clear_dirty(back());
  Kxgl_Rect tracked_drawn{};
  // Boxes are tracked into a local and the outer tracker restored, as the picture code does.
  Kxgl_Rect* outer = kxgl_track_boxes(&tracked_drawn);
  scene();
  kxgl_track_boxes(outer);
  const Kxgl_Rect dirty_drawn = back()->dirty;
  const std::vector<uint32_t> drawn = pixels();
  kxgl_set_damage(nullptr);

  // Back to all black before the probe, so the picture's pixels are compared from the same start.
  kxgl_set_color(0);
  kxgl_clear_back_buffer();
  uint64_t sum = 0;
  ASSERT_TRUE(probe(&sum));
  // Damage is set again so the test checks that recording ignores it and puts it back.
  kxgl_set_damage(&damage);
  Kxgl_Picture* picture = kxgl_picture_record(scene_of, this);
  ASSERT_NE(picture, nullptr);
  // Recorded aside, the damage as it was.
  EXPECT_EQ(dc_test::count(back(), kBlack), 40 * 30);
  ASSERT_NE(kxgl_damage(), nullptr);
  EXPECT_EQ(kxgl_damage()->count, 1);
  back()->clear_dirty(back());
  const uint32_t stamp = back()->stamp;
  Kxgl_Rect tracked_shown{};
  outer = kxgl_track_boxes(&tracked_shown);
  EXPECT_TRUE(kxgl_picture_show(picture));
  kxgl_track_boxes(outer);
  kxgl_set_damage(nullptr);

  // Pixel for pixel what direct drawing under the same damage gave.
  EXPECT_EQ(pixels(), drawn);
  EXPECT_GT(dc_test::count(back(), kRed), 50);
  EXPECT_EQ(dc_test::pixel(back(), 22, 10), kBlack) << "outside the damage";
  EXPECT_NE(back()->stamp, stamp);
  ASSERT_TRUE(back()->dirty.valid);
  EXPECT_EQ(std::memcmp(&back()->dirty, &dirty_drawn, sizeof dirty_drawn), 0);
  // The shown picture reports the same tracked boxes and dirty rectangle as the direct drawing.
  EXPECT_EQ(std::memcmp(&tracked_shown, &tracked_drawn, sizeof tracked_drawn), 0);
  EXPECT_GT(kxgl_picture_bytes(picture), 0u);
  kxgl_picture_free(picture);
}

TEST_F(DcPicture, APictureShowsOnlyWhereItWasRecorded) {
  ASSERT_TRUE(open_cleared(40, 30));
  Kxgl_Driver* first = driver_;
  uint64_t sum = 0;
  ASSERT_TRUE(probe(&sum));
  Kxgl_Picture* picture = kxgl_picture_record(scene_of, this);
  ASSERT_NE(picture, nullptr);
  // Another window's driver: the picture's surface is none of its renderer's.
  ASSERT_TRUE(open_cleared(40, 30));
  // A second driver is now current, so the picture's surface is none of its renderer's.
  ASSERT_NE(driver_, first);
  EXPECT_FALSE(kxgl_picture_show(picture));
  // The refused show draws nothing on the second buffer.
  EXPECT_EQ(dc_test::count(back(), kBlack), 40 * 30);
  kxgl_make_current(first);
  driver_ = first;
  EXPECT_TRUE(kxgl_picture_show(picture));
  EXPECT_GT(dc_test::count(back(), kRed), 50);
  kxgl_picture_free(picture);
}

// Through a palette a colour is an index whose colour the palette gives when
// it is drawn: redefining it would leave a kept picture behind.
TEST_F(DcPicture, DrawingThroughAPaletteIsNotKept) {
  kxgl_terminate();
  // The back end is reinstalled with pseudo colour so colours go through a palette.
  kxgl_test::ScopedEnv pseudo("KIVO_PSEUDO_COLOR", "1");
  dc_install_backend();
  ASSERT_TRUE(open_cleared(40, 30));
  ASSERT_NE(colors()->palette, nullptr);
  uint64_t sum = 0;
  EXPECT_FALSE(probe(&sum));
  // The refused probe leaves no probed surface, so recording fails as well.
  EXPECT_EQ(kxgl_picture_record(scene_of, this), nullptr);
}

TEST_F(DcPicture, AProbeEndsEvenWhenTheRoutineMovedToAnotherDriver) {
  ASSERT_TRUE(open_cleared(40, 30));
  Kxgl_Driver* first = driver_;
  ASSERT_TRUE(kxgl_probe_begin());
  // Another window's driver made current, of a back-end that keeps no
  // pictures.
  ASSERT_TRUE(open_cleared(40, 30));
  // The second driver keeps no pictures, so ending the probe through it fails, yet the first
  // renderer must get its own drawing slots back.
  driver_->picture_ops = nullptr;
  uint64_t sum = 0;
  EXPECT_FALSE(kxgl_probe_end(&sum));
  // The first driver's renderer draws again, and probes again.
  kxgl_make_current(first);
  driver_ = first;
  scene();
  EXPECT_GT(dc_test::count(back(), kRed), 100);
  // A new probe succeeds, so the failed end left no probe running.
  EXPECT_TRUE(probe(&sum));
}

TEST_F(DcPicture, ImagesAndMaskedLayersAreNotKept) {
  ASSERT_TRUE(open_cleared(40, 30));
  // A 2 x 2, 24-bit image.
  struct {
    gdi_dib_header h;
    uint8_t rows[2][8];
  } image{};
  // Rows are 8 bytes: two 3-byte pixels padded to a 4-byte multiple.
  image.h.size = sizeof image.h;
  image.h.width = 2;
  image.h.height = 2;
  image.h.planes = 1;
  image.h.bit_count = 24;
  uint64_t sum = 0;
  ASSERT_TRUE(kxgl_probe_begin());
  kxgl_draw_image(3, 3, 2, 2, &image);
  // The image slot marks the probe unkeepable.
  EXPECT_FALSE(kxgl_probe_end(&sum));
  EXPECT_EQ(kxgl_picture_record(scene_of, this), nullptr);

  // Drawing then goes through the mask pass on a second surface, which a picture does not hold.
  ASSERT_NE(draw_on_masked_layer(), nullptr);
  EXPECT_FALSE(probe(&sum));
}

}  // namespace
