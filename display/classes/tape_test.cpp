/*
 * Tests Tapes built from vertical, clipped descriptions taken from three panel tapes, one over a
 * range and two periodic. Each case checks the y translation against the expected offset times a
 * factor recomputed from the description, as well as the stored unclamped value and the redraw
 * notes. Other tests check the culling of children inside and outside the window, and zero periods
 * and flat ranges. Tests that build more than once call KX_remove_named_frame before the next
 * build.
 */
#include "display/classes/tape_private.h"

#include <cmath>

#include "display/classes/graphic_object_private.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"

namespace {

using lines = std::vector<std::string>;

const tape_range altitude_range = {0, 1000};
const tape_period ten = {10};
const tape_period hundred = {100};

// Every description is vertical, has clipped children and has no transform, so offsets show on y
// from a base of 0 and the window follows each move.
tape_desc describe(const char* name, const tape_range* range, const tape_period* period, float x1, float x2, float y1,
                   float y2, float a, float b) {
  tape_desc d{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.range = range;
  d.period = period;
  d.window[0] = x1;
  d.window[1] = x2;
  d.window[2] = y1;
  d.window[3] = y2;
  d.vertical = 1;
  d.clipped_children = 1;
  d.extent_a = a;
  d.extent_b = b;
  return d;
}

// As the panel describes its altitude, altimeter and air speed tapes.
const tape_desc alt_tp1 =
    describe("alt_tp1", &altitude_range, nullptr, 893.645f, 949.022f, 650.298f, 772.289f, 921.728f, 603.337f);
// Period 100: factor 148.204 / 100 = 1.48204.
const tape_desc altimeter_tp3 =
    describe("altimeter_tp3", nullptr, &hundred, 1111.76f, 1133.23f, 669.71f, 689.462f, 678.438f, 530.234f);
// Period 10: factor 141.36 / 10 = 14.136.
const tape_desc air_spd_tp3 =
    describe("air_spd_tp3", nullptr, &ten, 379.257f, 391.235f, 709.429f, 742.43f, 733.574f, 592.214f);

class Tape : public InstrumentTest {
 protected:
  // Copied into the fixture because the tape keeps a pointer to its description.
  void build(const tape_desc& d) {
    description = d;
    load_moving_object([&] { KX_tape_create(&tape, &description); });
  }
  tape_desc description{};
  tape_object tape{};
};

TEST_F(Tape, ValuesSlideTheTapeByTheirOffsets) {
  struct offset_case {
    const tape_desc* desc;
    float value;
    float offset;  // in units of the tape's factor
  };
  // 1200 and -5 clamp to 1000 and 0; 250 and 130 wrap to 50 and 30; -30 wraps to 70; 123.5 wraps
  // to 3.5.
  const offset_case cases[] = {
      {&alt_tp1, 500, 500},       {&alt_tp1, 1200, 1000},    {&alt_tp1, -5, 0},
      {&altimeter_tp3, 130, 30},  {&altimeter_tp3, 250, 50}, {&altimeter_tp3, 50, 50},
      {&altimeter_tp3, -30, 70},  {&air_spd_tp3, 123.5f, 3.5f},
  };
  for (const offset_case& c : cases) {
    tape = tape_object{};
    build(*c.desc);
    KX_tape_set_value(&tape, c.value);
    // The factor is recomputed as extent_a - extent_b over the period or the range span.
    const float factor = (c.desc->extent_a - c.desc->extent_b) /
                         (c.desc->period ? c.desc->period->period : c.desc->range->maximum - c.desc->range->minimum);
    EXPECT_NEAR(tape.moving.transform.y, c.offset * factor, 1e-3) << c.desc->head.name << " " << c.value;
    EXPECT_FLOAT_EQ(tape.value, c.value) << "stored unclamped";
    // Removes the built frame before the next case builds again.
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Tape, OnlyTheTapeIsRedrawnAndNotWhenItStaysPut) {
  build(alt_tp1);
  EXPECT_FLOAT_EQ(tape.value, 0);
  // Offset 1000 * 0.318391 = 318.391 from 0, so the moving part is redrawn.
  KX_tape_set_value(&tape, 1200);
  EXPECT_EQ(redraw_notes(), lines{"draw:alt_tp1/moving"});
  KX_tape_set_value(&tape, 1100);  // clamped to the same offset
  KX_tape_set_value(&tape, std::nanf(""));
  EXPECT_EQ(redraw_notes(), lines{});
  // The value is stored before the offset is checked, and NaN is refused before storing, so 1100
  // remains.
  EXPECT_FLOAT_EQ(tape.value, 1100);
}

TEST_F(Tape, ChildrenOutsideTheWindowAreNotDrawn) {
  static graphic_desc near_desc{}, far_desc{};
  near_desc.head.name = "near";
  // near lies inside the window's y range 650.298..772.289; far lies at 500..510, below it.
  near_desc.head.box[0] = 900, near_desc.head.box[1] = 940, near_desc.head.box[2] = 700, near_desc.head.box[3] = 710;
  far_desc.head.name = "far";
  far_desc.head.box[0] = 900, far_desc.head.box[1] = 940, far_desc.head.box[2] = 500, far_desc.head.box[3] = 510;
  graphic_object near{}, far{};
  description = alt_tp1;
  load([&] {
    KX_tape_create(&tape, &description);
    KX_begin_moving_gnode();
    KX_graphic_create(&near, &near_desc, nullptr);
    add_static(1);
    KX_end_object_gnode();
    KX_graphic_create(&far, &far_desc, nullptr);
    add_static(1);
    KX_end_object_gnode();
    KX_end_moving_gnode();
    KX_end_object_gnode();
  });
  EXPECT_EQ(far.clip_rect, &tape.window.rect);
  // Value 1 moves the tape by 0.318; only near, inside the window, is drawn, and far is culled.
  KX_tape_set_value(&tape, 1);
  EXPECT_EQ(redraw_notes(), lines{"draw:near"});
  EXPECT_TRUE(far.state_flags & KX_CULLED);
  KX_tape_set_value(&tape, 628.28f);  // the far child slides up into the window
  EXPECT_EQ(redraw_notes(), lines{"draw:far"});
}

TEST_F(Tape, AZeroPeriodOrRangeLeavesTheTapeWhereItIs) {
  // A zero period returns before any offset is set; a flat range gives factor 0, so the offset
  // equals the base. Both still store 42.
  const tape_period none = {0};
  const tape_range flat = {5, 5};
  for (const tape_desc& d : {describe("p", nullptr, &none, 0, 10, 0, 10, 100, 0),
                             describe("r", &flat, nullptr, 0, 10, 0, 10, 100, 0)}) {
    tape = tape_object{};
    build(d);
    KX_tape_set_value(&tape, 42);
    EXPECT_FLOAT_EQ(tape.moving.transform.y, 0) << d.head.name;
    EXPECT_FLOAT_EQ(tape.value, 42) << d.head.name;
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Tape, AWindowOutsideTheViewportDrawsNothing) {
  // The window 2000..2100 lies outside the panel's box, so the moved tape draws nothing and its
  // window is left unshown.
  build(describe("off", &altitude_range, nullptr, 2000, 2100, 2000, 2100, 100, 0));
  KX_tape_set_value(&tape, 10);
  EXPECT_EQ(redraw_notes(), lines{});
  EXPECT_EQ(tape.window.shown, 0);
}

}  // namespace
