/*
 * Tests Scales and Potentiometers built from small descriptions with no transform, so the moving
 * part's base is 0 and its coordinate is simply the value's offset from the minimum times the
 * factor. The fixture creates the object inside a loaded moving object, then drives it through
 * set, push, pointer and device calls. Each test checks the stored value, the transform, the
 * redraw notes, and the reports of sends, traces and events. Pointer drags are fed as a
 * press-and-move sequence ending in an end event, using the notify, active and end flags the way
 * KX_pot_input reads them.
 */
#include "display/classes/scale_private.h"

#include <cmath>

#include "display/input/input_record.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"

namespace {

using lines = std::vector<std::string>;

// Leaves the transform null, so the base is 0 and positions read directly as offsets; the head box
// spans 0 to 1000 on both axes.
scale_desc describe(const char* name, uint8_t vertical, float at_minimum, float at_maximum, float minimum,
                    float maximum) {
  scale_desc d{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.vertical = vertical;
  d.position_at_minimum = at_minimum;
  d.position_at_maximum = at_maximum;
  d.minimum = minimum;
  d.maximum = maximum;
  return d;
}

// As the panel's ADI describes its pitch scale: it moves down as the value grows.
const scale_desc adi_sc1 = describe("adi_sc1", 1, 764.328f, 638.688f, 0, 10);
// Horizontal, positions 100 to 300 over values 0 to 10: factor 20, so pointer x 100 is value 0 and
// x 300 is value 10.
const scale_desc slider = describe("pot", 0, 100, 300, 0, 10);

class Scale : public InstrumentTest {
 protected:
  // The description is copied into the fixture because the object keeps a pointer to it for its
  // whole life.
  void build(void (*create)(gobject*, const scale_desc*), const scale_desc& d) {
    description = d;
    load_moving_object([&] { create(&scale, &description); });
  }
  // A press at the first x, drags to the others, a release at the last.
  void drag(std::initializer_list<float> xs) {
    // Every step is both notify and active, so each one commits and the final end event cannot put
    // anything back.
    input_record r{};
    r.object = &scale;
    float last = 0;
    for (float x : xs) {
      KX_pot_input(&r, 1, 1, 0, x, 0, 1);
      last = x;
    }
    KX_pot_input(&r, 1, 1, 1, last, 0, 1);
  }
  scale_desc description{};
  scale_object scale{};
};

TEST_F(Scale, ValuesShiftTheMovingPartAlongItsAxis) {
  build(KX_scale_create, adi_sc1);
  EXPECT_FLOAT_EQ(scale.value, 0);
  EXPECT_EQ(scale.moving.transform.flags, KX_TRANSFORM_TRANSLATE);
  struct offset_case {
    float value;
    float y;
    float stored;
  };
  // 12 and -3 are clamped to the ends; each y is the stored value times -12.564.
  const offset_case cases[] = {
      {5, 5 * -12.564f, 5}, {10, -125.64f, 10}, {12, -125.64f, 10}, {-3, 0, 0}, {2.5f, 2.5f * -12.564f, 2.5f},
  };
  for (const offset_case& c : cases) {
    KX_potscale_set_value(&scale, c.value);
    EXPECT_NEAR(scale.moving.transform.y, c.y, 1e-3) << c.value;
    EXPECT_FLOAT_EQ(scale.value, c.stored) << c.value;
    EXPECT_FLOAT_EQ(scale.moving.transform.x, 0) << c.value;
  }
}

TEST_F(Scale, OnlyTheMovingPartIsRedrawnAndOnlyWhenItMoves) {
  build(KX_scale_create, adi_sc1);
  KX_potscale_set_value(&scale, 12);
  EXPECT_EQ(redraw_notes(), lines{"draw:adi_sc1/moving"});
  // After the first call stores 10, every later call returns early: 12 and 11 clamp to 10, 10 is
  // equal, and NaN is refused.
  KX_potscale_set_value(&scale, 12);
  KX_potscale_set_value(&scale, 10);
  KX_potscale_set_value(&scale, 11);
  KX_potscale_set_value(&scale, std::nanf(""));
  EXPECT_EQ(redraw_notes(), lines{}) << "the maximum is shown already";
}

TEST_F(Scale, DraggingFollowsThePointerAndStopsAtTheEnds) {
  build(KX_pot_create, slider);
  Plug_Record plugs = probe_sends();
  scale.plugs = &plugs;
  // 200 gives 5 and 400 clamps to 10; 500 and the end event also clamp to 10, equal to the current
  // value, so only two rounds of send, trace and event appear.
  drag({200, 400, 500});
  scale.plugs = nullptr;
  // At value 10 the slider stands at 10 * 20 = 200 from its base.
  EXPECT_FLOAT_EQ(scale.moving.transform.x, 200);
  EXPECT_EQ(reports(), (lines{"send:0=5", "trace:== USER INPUT ==> \n", "event:POTENTIOMETER|pot|5.000000",
                               "send:0=10", "trace:== USER INPUT ==> \n", "event:POTENTIOMETER|pot|10.000000"}));
}

TEST_F(Scale, ADeviceValueCoversThePotentiometersRange) {
  build(KX_pot_create, describe("pot", 0, 100, 300, 2, 10));
  // 0.25 over 2..10 gives 4; no plugs are attached, so only the trace and the event are reported.
  device_read(&scale, 0.25f, 7, 9);
  EXPECT_FLOAT_EQ(scale.value, 4);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:POTENTIOMETER|pot|4.000000"}));
  KX_remove_named_frame("", "INSTR");
  scale = scale_object{};
  build(KX_scale_create, adi_sc1);
  // The Scale class record has no device handler, so the read leaves the value at its minimum.
  device_read(&scale, 0.5f);
  EXPECT_FLOAT_EQ(scale.value, 0) << "a Scale takes no device input";
}

TEST_F(Scale, APressAtTheCurrentPositionReportsNothing) {
  build(KX_pot_create, slider);
  // x 100 is value 0, the current value, so KX_pot_push returns before changing or reporting.
  drag({100});
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Scale, AnUncommittedDragIsPutBack) {
  build(KX_pot_create, slider);
  input_record r{};
  r.object = &scale;
  // notify without active moves the value to 7.5 but does not commit.
  KX_pot_input(&r, 1, 0, 0, 250, 0, 1);
  EXPECT_FLOAT_EQ(scale.value, 7.5f);
  // The end event finds started set and handled clear, so the value goes back to 0.
  KX_pot_input(&r, 0, 0, 1, 250, 0, 1);
  EXPECT_FLOAT_EQ(scale.value, 0);
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Scale, TheInitialOutputAndResetAreTheMinimum) {
  build(KX_pot_create, describe("pot", 0, 100, 300, 2, 10));
  Plug_Record plugs = probe_sends();
  scale.plugs = &plugs;
  KX_pot_push(&scale, 6, 1, 1);
  // Sends the minimum 2 even though the value is now 6.
  KX_pot_send_plugs(&scale);
  scale.plugs = nullptr;
  KX_potscale_set_value(&scale, 2);  // Reset_Scale
  // Value 2 is the minimum, so the slider is back at its base of 0.
  EXPECT_FLOAT_EQ(scale.moving.transform.x, 0);
  EXPECT_EQ(reports(), (lines{"send:0=6", "trace:== USER INPUT ==> \n", "event:POTENTIOMETER|pot|6.000000",
                               "send:0=2"}));
}

TEST_F(Scale, EqualEndsKeepTheSliderAtItsBase) {
  build(KX_pot_create, describe("pot", 0, 100, 300, 4, 4));
  EXPECT_FLOAT_EQ(scale.factor, 0);
  // Factor 0 makes KX_pot_value_at return the current 4, so the push returns early and nothing is
  // reported.
  drag({250});
  EXPECT_FLOAT_EQ(scale.value, 4);
  EXPECT_EQ(reports(), lines{});
}

}  // namespace
