// The interactive classes side by side in one frame, drawn on pixels through
// the WinGDI back-end, off-screen: the PPI's sweep, mask and targets, and the
// moving and highlighted parts of the others.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "display/input/pointer_input.h"
#include "display/model/node_tree.h"
#include "display/test_support/classes_frame_test_support.h"
#include "display/test_support/gil_pixels_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/update/update_cycle.h"
#include "display/update/update_state.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/settings.h"

namespace {

constexpr int kSize = 1000;

gdi_color rgb_of(classes_color_row row) {
  static const int rgb[kClassesColorRows][3] = {
      {255, 255, 0}, {0, 0, 96},    {255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {0, 255, 255}, {255, 0, 255},
      {128, 128, 128}, {255, 128, 0}, {128, 0, 255}, {0, 128, 0}, {255, 255, 255}, {128, 64, 0}};
  return gdi_rgb(rgb[row][0], rgb[row][1], rgb[row][2]);
}

class ClassesPixels : public GilPixelsTest {
 protected:
  void SetUp() override {
    GilPixelsTest::SetUp();
    ASSERT_TRUE(open_gil(kSize, define_classes_colors));
    probe_install();
    classes_register();
    root = make_root_crt(kSize);
    KX_iteration_time = time_val{100, 0};
    b = load_classes(root);
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override {
    if (KX_root_crt) KX_free_root_crt(KX_root_crt);
    classes_unregister();
    display_modules_reset_for_tests();
    probe_remove();
    GilPixelsTest::TearDown();
  }
  // One iteration `seconds` after the last: the clock moves, the objects
  // update (the PPIs ask for their redraw, the plugs are read) and the root
  // CRT is drawn.
  void iterate(double seconds = 0) {
    const int64_t us = static_cast<int64_t>(KX_iteration_time.sec) * 1000000 + KX_iteration_time.usec +
                       static_cast<int64_t>(std::llround(seconds * 1e6));
    KX_iteration_time = time_val{static_cast<int32_t>(us / 1000000), static_cast<int32_t>(us % 1000000)};
    KX_update_objects();
    redraw(root);
  }
  // The colour where a point of the frame is shown (pixels are counted from
  // the bottom row).
  gdi_color at(double x, double y) {
    int px = 0, py = 0;
    probe_pixel(&b->press, static_cast<float>(x), static_cast<float>(y), &px, &py);
    return dc_test::pixel(back(), px, kSize - 1 - py);
  }
  // Whether the colour is within a unit of (x, y): a thin line may fall
  // either side of the exact point.
  bool near(double x, double y, gdi_color color) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (at(x + dx, y + dy) == color) return true;
      }
    }
    return false;
  }
  // A point of the radar at a distance and angle (degrees) from its origin,
  // which is the frame's.
  static std::pair<double, double> polar(double distance, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {distance * std::cos(a), distance * std::sin(a)};
  }
  bool sweep_at(double degrees) {
    for (double d : {40.0, 90.0, 140.0}) {
      const auto [x, y] = polar(d, degrees);
      if (!near(x, y, rgb_of(kSweepRow))) return false;
    }
    return true;
  }
  classes_block* b = nullptr;
};

TEST_F(ClassesPixels, TheSweepStandsAtTheClocksAngle) {
  iterate();
  EXPECT_TRUE(sweep_at(0));
  // A quarter turn a second.
  const struct {
    double seconds, degrees, gone;
  } steps[] = {{0.5, 45, 0}, {0.5, 90, 45}, {1.0, 180, 90}, {1.5, 315, 180}, {0.25, 337.5, 315}};
  for (const auto& s : steps) {
    iterate(s.seconds);
    EXPECT_TRUE(sweep_at(s.degrees)) << s.degrees;
    EXPECT_FALSE(sweep_at(s.gone)) << s.degrees << ": the last one is gone";
  }
}

TEST_F(ClassesPixels, TheMaskCoversTheSquareOutsideTheSweepCircle) {
  iterate();
  const gdi_color mask = rgb_of(kMaskRow);
  struct spot {
    double distance, degrees;
    bool masked;
  } spots[] = {
      {200, 45, true},  {190, 135, true}, {200, 225, true}, {165, 300, true},  // corners of the square
      {145, 100, false}, {100, 200, false}, {20, 290, false},  // inside the circle
      {170, 0, false},  {170, 90, false},  {170, 180, false},  // beyond the square's sides
  };
  for (const spot& s : spots) {
    const auto [x, y] = polar(s.distance, s.degrees);
    EXPECT_EQ(at(x, y) == mask, s.masked) << s.distance << " at " << s.degrees;
  }
}

// Where the back-end fills convex pieces only, the mask is drawn as strips;
// elsewhere as two polygons: the same pixels either way.
TEST_F(ClassesPixels, TheMaskCoversTheSamePixelsWhetherDrawnInStripsOrHalves) {
  const gdi_color mask = rgb_of(kMaskRow);
  auto masked = [&] {
    std::string rows;
    for (int y = -160; y <= 160; y += 2) {
      for (int x = -160; x <= 160; ++x) rows += at(x, y) == mask ? 'X' : '.';
      rows += '\n';
    }
    return rows;
  };
  iterate();
  const std::string halves = masked();
  kxgl_set_setting(KXGL_KEY_QUAD_SPLIT, 1);
  ASSERT_EQ(kxgl_get_setting(KXGL_KEY_QUAD_SPLIT), 1);
  iterate();
  kxgl_set_setting(KXGL_KEY_QUAD_SPLIT, 0);
  const std::string strips = masked();
  EXPECT_NE(halves.find('X'), std::string::npos);
  int differ = 0;
  for (size_t i = 0; i < halves.size(); ++i) differ += halves[i] != strips[i];
  EXPECT_LE(differ, 0) << halves << "\n" << strips;
}

TEST_F(ClassesPixels, ATargetShowsEachLevelsColourAfterTheSweepPassesThenHides) {
  frame_instance* blip = load_blip(b, 60, 60);  // 45 degrees
  ASSERT_NE(blip, nullptr);
  KX_set_target_intensity(blip, 1);
  const double px = 60, py = 60;
  iterate(0.25);  // the sweep at 22.5 degrees: not found yet
  EXPECT_EQ(at(px, py), kBlack);
  iterate(0.25);  // at 45: found, shown from the next drawing on
  // Half a second a level: red, green, blue, then hidden.
  for (classes_color_row level : {kLevel0Row, kLevel1Row, kLevel2Row}) {
    iterate(0.5);
    EXPECT_EQ(at(px, py), rgb_of(level)) << level;
    EXPECT_EQ(at(px + 6, py - 6), rgb_of(level)) << level;
    EXPECT_NE(at(px + 10, py), rgb_of(level)) << level << ": a square of 16";
  }
  iterate(0.5);
  EXPECT_EQ(at(px, py), kBlack);
  // The next turn lights it again.
  iterate(3.0);
  iterate(0.5);
  EXPECT_EQ(at(px, py), rgb_of(kLevel0Row));
}

TEST_F(ClassesPixels, ABarchartAtHalfItsRangeFillsHalfItsExtent) {
  classes_inputs().bar.write(50);
  iterate();
  const gdi_color bar = rgb_of(kBarRow);
  EXPECT_EQ(at(-447, -455), bar) << "from the extent's start";
  EXPECT_EQ(at(-254, -455), bar);
  EXPECT_NE(at(-246, -455), bar) << "to half its 400";
  EXPECT_NE(at(-300, -420), bar) << "along x only";
  classes_inputs().bar.write(100);
  iterate();
  EXPECT_EQ(at(-54, -455), bar);
  EXPECT_NE(at(-46, -455), bar);
  classes_inputs().bar.write(0);
  iterate();
  EXPECT_NE(at(-447, -455), bar) << "at the base value there is no bar";
}

TEST_F(ClassesPixels, AMenuFillsTheRectangleBehindTheHighlightedItemOnly) {
  iterate();
  const gdi_color rect = rgb_of(kMenuRectRow), contents = rgb_of(kMenuContentsRow),
                  highlight = rgb_of(kMenuHighlightRow);
  // Item k (0-based) lies over -450 + 100 k .. -350 + 100 k.
  for (int item = 0; item < 3; ++item) {
    EXPECT_NE(at(-440 + 100 * item, -390), rect) << item;
    EXPECT_EQ(at(-400 + 100 * item, -350), contents) << item;
  }
  KX_menu_set_state(&b->menu, 2, 1);
  iterate();
  EXPECT_EQ(at(-340, -390), rect);
  EXPECT_EQ(at(-260, -310), rect);
  EXPECT_EQ(at(-300, -350), highlight) << "the contents take the highlight colour";
  for (int x : {-440, -240}) EXPECT_NE(at(x, -390), rect) << x;
  for (int x : {-400, -200}) EXPECT_EQ(at(x, -350), contents) << x;
  KX_menu_set_state(&b->menu, 2, 0);
  iterate();
  EXPECT_NE(at(-340, -390), rect) << "without its highlight the item has no rectangle";
  EXPECT_EQ(at(-300, -350), contents);
}

TEST_F(ClassesPixels, ARotorsPointerShowsItsPosition) {
  iterate();
  const gdi_color pointer = rgb_of(kRotorRow);
  struct position_case {
    int32_t position;
    int x, y;  // a pixel on the pointer
  } cases[] = {{1, 410, -350}, {2, 350, -290}, {3, 290, -350}, {4, 350, -410}};
  for (const position_case& c : cases) {
    KX_rotor_set_position(&b->rot, c.position);
    iterate();
    for (const position_case& other : cases) {
      EXPECT_EQ(at(other.x, other.y) == pointer, other.position == c.position) << c.position << " " << other.position;
    }
  }
}

TEST_F(ClassesPixels, ALocatorsPartFollowsItsMotions) {
  iterate();
  const gdi_color part = rgb_of(kLocatorRow);
  EXPECT_EQ(at(350, -25), part);
  EXPECT_EQ(at(358, -33), part);
  EXPECT_NE(at(363, -25), part) << "a square of 20";
  KX_locator_motion(&b->loc, KX_LOCATOR_PRESS, 300, -80, 1, 0);
  iterate();
  EXPECT_EQ(at(300, -80), part);
  EXPECT_NE(at(350, -25), part) << "gone from where it was";
  KX_locator_motion(&b->loc, KX_LOCATOR_DRAG, 2000, -2000, 1, 0);
  iterate();
  EXPECT_EQ(at(445, -95), part) << "held in its limits' corner";
  EXPECT_NE(at(300, -80), part);
}

TEST_F(ClassesPixels, ACursorShowsTheRepresentationOfItsStateWhereItsDataPutIt) {
  classes_channels& in = classes_inputs();
  in.pointer_x.write(-300);
  in.pointer_y.write(300);
  iterate();
  const gdi_color idle = rgb_of(kCursorIdleRow), selected = rgb_of(kCursorSelectedRow);
  EXPECT_EQ(at(-300, 300), idle);
  EXPECT_EQ(at(-296, 296), idle);
  EXPECT_NE(at(-291, 300), idle) << "the deselected one is 12 wide";
  in.trigger.write(1);
  iterate();
  EXPECT_EQ(at(-300, 300), selected);
  EXPECT_EQ(at(-291, 291), selected) << "the selected one is 24 wide";
  in.pointer_x.write(-100);
  iterate();
  EXPECT_NE(at(-300, 300), selected) << "gone from where it was";
  EXPECT_EQ(at(-91, 291), selected) << "selected until the next trigger update";
  in.trigger.write(1);  // no new edge: deselected
  iterate();
  EXPECT_EQ(at(-100, 300), idle);
  EXPECT_NE(at(-91, 291), selected);
}

}  // namespace
