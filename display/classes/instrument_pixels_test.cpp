// Instruments drawn on pixels through the WinGDI back-end, off-screen: where
// a dial's needle points and what a tape's window lets through.
#include <gtest/gtest.h>

#include "display/classes/barchart_private.h"
#include "display/classes/dial_private.h"
#include "display/test_support/gil_pixels_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "display/classes/tape_private.h"
#include "graphics/gil/gil.h"
#include "support/util/mem.h"

namespace {

constexpr int kSize = 200;
// The colour table rows the needle and the strip are filled with.
constexpr int16_t kNeedleColor = 1, kStripColor = 3;

// A needle from the pivot along +x, and a tape strip wider than the window
// and 60 high.
void draw_needle(gnode*) {
  KX_set_fill_color(kNeedleColor);
  KX_prim_fill_rect(0, -2, 60, 2);
}
// The same needle drawn pointing left (along -x).
void draw_left_needle(gnode*) {
  KX_set_fill_color(kNeedleColor);
  KX_prim_fill_rect(-60, -2, 0, 2);
}
void draw_strip(gnode*) {
  KX_set_fill_color(kStripColor);
  KX_prim_fill_rect(60, 0, 140, 60);
}

class InstrumentPixels : public GilPixelsTest {
 protected:
  void SetUp() override {
    GilPixelsTest::SetUp();
    ASSERT_TRUE(open_instr(kSize, {{kNeedleColor, 255, 0, 0}, {kStripColor, 0, 0, 255}}));
  }
  void draw() { redraw(root); }
  // A dial about (100, 100) whose moving part is the needle routine.
  void load_dial(const dial_range* range, int16_t drawn, int16_t initial, uint8_t reversed, gnode_draw_fn needle) {
    static const node_transform centre = {100, 100, 1, 1, 0, KX_TRANSFORM_TRANSLATE};
    desc = dial_desc{};
    desc.head.name = "dial";
    desc.head.box[1] = desc.head.box[3] = kSize;
    desc.transform = &centre;
    desc.range = range;
    desc.centre_x = desc.centre_y = 100;
    desc.drawn_angle = drawn;
    desc.initial_angle = initial;
    desc.reversed = reversed;
    load_instr([&] {
      KX_dial_create(&dial, &desc);
      KX_begin_moving_gnode();
      add_static(1, needle);
      KX_end_moving_gnode();
      KX_end_object_gnode();
    });
  }
  dial_desc desc{};
  // The objects a frame shows must outlive it: TearDown frees the frame.
  dial_object dial{};
  tape_object tape{};
  barchart_object bar{};
};

TEST_F(InstrumentPixels, TheNeedlePointsAtItsValue) {
  static const dial_range quarter = {0, 90, {}, 0, 900};
  load_dial(&quarter, 0, 0, 0, draw_needle);
  draw();
  EXPECT_EQ(at(140, 100), kRed) << "at 0 the needle points right";
  EXPECT_NE(at(100, 140), kRed);
  KX_dialknob_set_value(&dial, 90);
  draw();
  EXPECT_EQ(at(100, 140), kRed) << "at 90 it points up";
  EXPECT_NE(at(140, 100), kRed) << "the old needle is gone";
  KX_dialknob_set_value(&dial, 45);
  draw();
  EXPECT_EQ(at(128, 128), kRed) << "halfway it points up and right";
  EXPECT_NE(at(100, 140), kRed);
}

// As the panel's air speed needle: drawn at one angle, shown from creation at
// another, and turning clockwise. Drawn pointing left (1800), it starts
// turned to point up (900), and 0 to 90 turns it clockwise to point right.
TEST_F(InstrumentPixels, AClockwiseNeedleDrawnElsewhereStartsAtItsInitialAngle) {
  static const dial_range quarter = {0, 90, {}, 900, 0};
  load_dial(&quarter, 1800, 900, 1, draw_left_needle);
  draw();
  EXPECT_FLOAT_EQ(dial.value, 0);
  EXPECT_EQ(at(100, 140), kRed) << "at creation it points up";
  EXPECT_NE(at(60, 100), kRed) << "not where it is drawn";
  struct needle_case {
    float value;
    int x, y;  // a pixel on the needle
    int off_x, off_y;  // one on the needle of the case before
  };
  const needle_case cases[] = {
      {90, 140, 100, 100, 140},  // the quarter turn clockwise: right
      {45, 128, 128, 140, 100},  // halfway: up and right
      {200, 140, 100, 128, 128},  // beyond the range: held at its end
  };
  for (const needle_case& c : cases) {
    KX_dialknob_set_value(&dial, c.value);
    draw();
    EXPECT_EQ(at(c.x, c.y), kRed) << c.value;
    EXPECT_NE(at(c.off_x, c.off_y), kRed) << c.value << ": the old needle is gone";
  }
}

TEST_F(InstrumentPixels, TheTapeShowsOnlyWhatLiesInItsWindow) {
  static const tape_range range = {0, 100};
  static tape_desc desc{};
  desc.head.name = "tape";
  desc.head.box[1] = desc.head.box[3] = kSize;
  desc.range = &range;
  desc.window[0] = 80, desc.window[1] = 120, desc.window[2] = 80, desc.window[3] = 120;
  desc.vertical = 1;
  desc.extent_a = 100;  // one unit a value
  load_instr([&] {
    KX_tape_create(&tape, &desc);
    KX_begin_moving_gnode();
    add_static(1, draw_strip);
    KX_end_moving_gnode();
    KX_end_object_gnode();
  });
  draw();
  EXPECT_NE(at(100, 30), kBlue) << "the strip lies below the window";
  KX_tape_set_value(&tape, 50);  // the strip now covers y 50 to 110
  draw();
  EXPECT_EQ(at(100, 100), kBlue) << "inside the window";
  EXPECT_EQ(at(85, 85), kBlue);
  EXPECT_NE(at(100, 115), kBlue) << "in the window above the strip";
  EXPECT_NE(at(100, 60), kBlue) << "the strip below the window is clipped";
  EXPECT_NE(at(70, 100), kBlue) << "and beside it";
  EXPECT_NE(at(130, 100), kBlue);
}

// A bar 100 long along x from its origin.
void draw_bar(gnode*) {
  KX_set_fill_color(kNeedleColor);
  KX_prim_fill_rect(0, 90, 100, 110);
}

TEST_F(InstrumentPixels, ABarchartAtHalfItsRangeShowsHalfItsBar) {
  static const node_transform at_left = {20, 0, 1, 1, 0, KX_TRANSFORM_TRANSLATE};
  static barchart_desc desc{};
  desc.head.name = "bar";
  desc.head.box[1] = desc.head.box[3] = kSize;
  desc.transform = &at_left;
  desc.extent_start = 20;
  desc.extent_end = 180;  // the full bar is 160 long
  desc.base_point = 20;
  desc.part_end = 100;
  desc.range_second = 100;
  load_instr([&] {
    KX_barchart_init(&bar, &desc);
    KX_barchart_init_scale(&bar, &desc);
    KX_begin_moving_gnode();
    add_static(1, draw_bar);
    KX_end_moving_gnode();
    KX_end_object_gnode();
  });
  KX_barchart_set_value(&bar, 50);
  draw();
  EXPECT_EQ(at(22, 100), kRed) << "the bar starts at its origin";
  EXPECT_EQ(at(95, 100), kRed);
  EXPECT_NE(at(105, 100), kRed) << "and ends halfway along its 160";
  KX_barchart_set_value(&bar, 100);
  draw();
  EXPECT_EQ(at(175, 100), kRed) << "the whole range fills it";
  EXPECT_NE(at(185, 100), kRed);
}

}  // namespace
