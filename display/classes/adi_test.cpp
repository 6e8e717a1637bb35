#include "display/classes/adi_private.h"

#include <cmath>

#include "display/test_support/instrument_panel_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"

namespace {

using lines = std::vector<std::string>;

const node_transform ball_at = {666.336f, 713.89f, 1, 1, 0, KX_TRANSFORM_TRANSLATE};

// As the panel describes its ADI.
adi_desc adi_adi(float roll_period = 90, float reference_pitch = 90, uint8_t clipped = 1) {
  adi_desc d{};
  d.head = object_head("adi_adi", 0, 1000, 0, 1000);
  d.transform = &ball_at;
  d.window[0] = 569.192f;
  d.window[1] = 763.48f;
  d.window[2] = 617.908f;
  d.window[3] = 812.653f;
  d.centre_x = 666.336f;
  d.centre_y = 713.89f;
  d.reference_line_y = 928.98f;
  d.reference_pitch = reference_pitch;
  d.roll_period = roll_period;
  d.ball_length = 587.4f;
  d.clipped_children = clipped;
  return d;
}

class Adi : public InstrumentTest {
 protected:
  void build(const adi_desc& d) {
    description = d;
    load_moving_object([&] { KX_adi_create(&adi, &description); });
  }
  adi_desc description{};
  adi_object adi{};
};

TEST_F(Adi, RollTurnsTheBallModuloItsPeriod) {
  struct roll_case {
    float period, roll;
    int16_t angle;
  };
  const roll_case cases[] = {
      {90, 45, 1800}, {90, 100, 400}, {360, 370, 100}, {360, -10, 3500}, {360, 720, 0}, {0, 45, 0},
  };
  for (const roll_case& c : cases) {
    adi = adi_object{};
    build(adi_adi(c.period));
    KX_adi_set_attitude(&adi, 0, c.roll);
    EXPECT_EQ(adi.roll_angle, c.angle) << c.period << " " << c.roll;
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Adi, PitchShiftsTheBallModuloTwiceTheReferencePitch) {
  build(adi_adi(360, 90, 0));
  const float factor = (713.89f - 928.98f) / 90;
  EXPECT_FLOAT_EQ(adi.pitch_factor, factor);
  // The offset is where drawing starts: one ball length lower when a copy
  // below the main one is needed.
  struct pitch_case {
    float pitch, offset;
    int16_t copies;
  };
  const pitch_case cases[] = {
      {200, 20 * factor, 1},
      {-200, -20 * factor, 1},
      {100, 100 * factor, 2},
      {-100, -100 * factor - 587.4f, 2},
      {10, 10 * factor, 1},
  };
  for (const pitch_case& c : cases) {
    KX_adi_set_attitude(&adi, c.pitch, 1);
    EXPECT_NEAR(adi.offset, c.offset, 1e-3) << c.pitch;
    EXPECT_EQ(adi.copies, c.copies) << c.pitch;
  }
}

TEST_F(Adi, TheCopiesCoverTheWindow) {
  build(adi_adi());
  EXPECT_NEAR(adi.radius, std::hypot(97.144f, 98.763f), 1e-3);
  EXPECT_EQ(adi.copies, 1);
  EXPECT_FLOAT_EQ(adi.offset, 0);
  // An offset of 250 (near half a ball length) needs a copy below.
  KX_adi_set_attitude(&adi, 250 / adi.pitch_factor, 0);
  EXPECT_EQ(adi.copies, 2);
  EXPECT_NEAR(adi.offset, 250 - 587.4f, 1e-3);
  EXPECT_EQ(redraw_notes(), (lines{"draw:adi_adi/moving", "draw:adi_adi/moving"}));
}

// Each copy spans half a ball length either side of its origin, the first at
// the offset and the others a ball length above one another: whatever the
// pitch, together they cover the circle about the window. Once with the ball
// length the panel's description carries, once with the height of the
// picture its ball routine draws.
TEST_F(Adi, WhateverThePitchTheCopiesCoverTheCircleAboutTheWindow) {
  for (const float length : {587.4f, 480.0f}) {
    adi_desc d = adi_adi(360, 90, 0);
    d.ball_length = length;
    adi = adi_object{};
    build(d);
    for (float pitch = -359.5f; pitch < 360; pitch += 0.5f) {
      KX_adi_set_attitude(&adi, pitch, 0);
      ASSERT_GE(adi.copies, 1) << length << " " << pitch;
      ASSERT_LE(adi.copies, 3) << length << " " << pitch;
      const float bottom = adi.offset - length / 2;
      const float top = adi.offset + static_cast<float>(adi.copies - 1) * length + length / 2;
      ASSERT_LE(bottom, -adi.radius) << length << " " << pitch;
      ASSERT_GE(top, adi.radius) << length << " " << pitch;
    }
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Adi, AnUnchangedAttitudeRedrawsNothing) {
  build(adi_adi());
  KX_adi_set_attitude(&adi, 10, 20);
  EXPECT_EQ(redraw_notes(), lines{"draw:adi_adi/moving"});
  KX_adi_set_attitude(&adi, 10, 20);
  KX_adi_set_attitude(&adi, 10, 110);  // the same roll angle
  KX_adi_set_attitude(&adi, std::nanf(""), 20);
  EXPECT_EQ(redraw_notes(), lines{});
}

TEST_F(Adi, ABallFarOutsideTheWindowIsNotDrawn) {
  adi_desc d = adi_adi(360, 90, 0);
  d.ball_length = 20;  // a short ball: most pitches leave it outside the circle
  build(d);
  KX_adi_set_attitude(&adi, 80, 0);
  EXPECT_EQ(adi.copies, 0);
  EXPECT_EQ(redraw_notes(), lines{});
  KX_adi_set_attitude(&adi, 75, 0);  // from 0 copies to 0 copies: no redraw
  EXPECT_EQ(adi.copies, 0);
  EXPECT_EQ(redraw_notes(), lines{});
  KX_adi_set_attitude(&adi, 0, 0);
  EXPECT_EQ(adi.copies, 3);
  EXPECT_EQ(redraw_notes(), lines(3, "draw:adi_adi/moving"));
}

TEST_F(Adi, TheRelativeWindowFollowsRollAndOffset) {
  build(adi_adi(360));
  const float* w = adi.window.relative;
  EXPECT_NEAR(w[KX_WINDOW_X1], -97.144f, 1e-3);
  EXPECT_NEAR(w[KX_WINDOW_Y2], 98.763f, 1e-3);
  KX_adi_set_attitude(&adi, 0, 90);  // a quarter turn: the window turned back
  EXPECT_NEAR(w[KX_WINDOW_X1], -95.982f, 1e-2);
  EXPECT_NEAR(w[KX_WINDOW_X2], 98.763f, 1e-2);
  EXPECT_NEAR(w[KX_WINDOW_Y1], -97.144f, 1e-2);
  EXPECT_NEAR(w[KX_WINDOW_Y2], 97.144f, 1e-2);
  KX_adi_set_attitude(&adi, 20, 90);
  EXPECT_NEAR(w[KX_WINDOW_Y1], -97.144f - adi.offset, 1e-2);
}

}  // namespace

namespace {

TEST_F(Adi, RollAndPitchComeFromPlugsZeroAndOne) {
  build(adi_adi());
  probe_channel roll("Roll"), pitch("Pitch");
  pitch.write(10);
  Plug_Record plugs = probe_sends();
  probe_seen(plugs);
  roll.write(45);  // pitch did not change since, roll did
  Plug_Entry roll_entry = roll.entry(0), pitch_entry = pitch.entry(1);
  roll_entry.next = &pitch_entry;
  plugs.receive_entries = &roll_entry;
  adi.plugs = &plugs;
  KX_adi_receive_plugs(&adi);
  EXPECT_EQ(adi.roll_angle, 1800);
  EXPECT_FLOAT_EQ(adi.pitch, 10) << "both are read when either changed";
  probe_seen(plugs);
  roll.poke(60);
  KX_adi_receive_plugs(&adi);
  EXPECT_EQ(adi.roll_angle, 1800) << "nothing changed: nothing applied";
  pitch_entry.channel = nullptr;  // a plug not connected holds the attitude
  roll.write(60);
  KX_adi_receive_plugs(&adi);
  EXPECT_EQ(adi.roll_angle, 1800);
  plugs.receive_entries = &pitch_entry;  // pitch alone: roll 0
  pitch_entry.channel = pitch.record();
  pitch.write(20);
  KX_adi_receive_plugs(&adi);
  EXPECT_EQ(adi.roll_angle, 0);
  EXPECT_FLOAT_EQ(adi.pitch, 20);
  adi.plugs = nullptr;
}

}  // namespace
