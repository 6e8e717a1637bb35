/*
 * Checks Dials and Knobs built from descriptions shaped like a panel's air speed, vertical speed
 * and ADF needles, plus a plain 0..100 knob. The InstrumentTest fixture loads each object, and
 * most checks compare its report, redraw and error logs. build keeps the description in the
 * fixture for as long as the dial points at it. turn feeds a press, a drag and a release through
 * KX_knob_input. Checks that build more than once remove the INSTR frame and reset the dial in
 * between.
 */
#include "display/classes/dial_private.h"

#include <cmath>

#include "display/model/class_record.h"
#include "display/input/input_record.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"

namespace {

using lines = std::vector<std::string>;

// Moving parts as the frame MAIN of the panel describes them.
node_transform pivot(float x, float y) { return {x, y, 1, 1, 0, KX_TRANSFORM_TRANSLATE}; }
// Translation-only pivots, whose offsets describe copies as the centres.
const node_transform air_speed_pivot = pivot(367.51f, 674.099f);
const node_transform vertical_speed_pivot = pivot(942.046f, 429.398f);
const node_transform adf_pivot = pivot(1162.05f, 430.909f);
// Air speed runs 0..450 between angles 913 and 1299. Reversed, its sweep is the long clockwise way
// round, 3214 tenths.
const dial_range air_speed_range = {0, 450, {}, 913, 1299};
// Reversed, -6..6 sweeps 1572 - 59 = 1513 tenths clockwise, about 126 per unit.
const dial_range vertical_speed_range = {-6, 6, {}, 1572, 59};
// Base angle 903, base value 0 and 33 per turn; reversed, that is about -109 tenths per unit.
const dial_period adf_period = {903, 0, 33};

dial_desc describe(const char* name, const node_transform* t, const dial_range* range, const dial_period* period,
                   int16_t drawn, int16_t initial, uint8_t reversed) {
  dial_desc d{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.transform = t;
  d.range = range;
  d.period = period;
  // Without a transform the centre stays at 0, 0.
  if (t) {
    d.centre_x = t->x;
    d.centre_y = t->y;
  }
  d.drawn_angle = drawn;
  d.initial_angle = initial;
  d.reversed = reversed;
  return d;
}

const dial_desc air_spd_dl1 = describe("air_spd_dl1", &air_speed_pivot, &air_speed_range, nullptr, 1793, 913, 1);
const dial_desc vert_spd_dl1 =
    describe("vert_spd_dl1", &vertical_speed_pivot, &vertical_speed_range, nullptr, 1803, 1572, 1);
// The drawn and initial angles are equal, so the ADF needle starts unrotated at value 0.
const dial_desc adf_dl1 = describe("ADF_dl1", &adf_pivot, nullptr, &adf_period, 903, 903, 1);

// The angle at which the needle shows: its rotation plus the drawn angle.
int shown_angle(const dial_object& d, const dial_desc& desc) {
  // Adding 7200 keeps the sum non-negative for %, since rotations can be negative, such as -880 at
  // creation.
  return (d.moving.transform.rotation + desc.drawn_angle + 7200) % 3600;
}

class Dial : public InstrumentTest {
 protected:
  // The dial with a face on the under layer and a needle in its moving part.
  void build(void (*create)(gobject*, const dial_desc*), const dial_desc& d) {
    // The object keeps a pointer to its description, so the description is copied into the fixture
    // rather than left in the caller's temporary.
    description = d;
    load_moving_object([&] { create(&dial, &description); });
  }
  // The points lie at radius from the centre, and only their angle matters. The release repeats
  // the drag point, so it makes no step, and because it is active it keeps the committed value.
  void turn(float from_degrees, float to_degrees, float radius = 10) {
    input_record r{};
    r.object = &dial;
    auto at = [&](float degrees, int notify, int active, int end) {
      const float a = degrees * static_cast<float>(M_PI) / 180;
      KX_knob_input(&r, notify, active, end, description.centre_x + radius * std::cos(a),
                    description.centre_y + radius * std::sin(a), 1);
    };
    at(from_degrees, 1, 1, 0);  // press
    at(to_degrees, 1, 1, 0);  // drag
    at(to_degrees, 1, 1, 1);  // release
  }
  dial_desc description{};
  dial_object dial{};
};

TEST_F(Dial, TheAirSpeedNeedleStartsAtZeroTurnedBackByItsDrawnAngle) {
  build(KX_dial_create, air_spd_dl1);
  EXPECT_FLOAT_EQ(dial.value, 0);
  // 913 - 1793.
  EXPECT_EQ(dial.moving.transform.rotation, -880);
  EXPECT_EQ(dial.moving.transform.flags, KX_TRANSFORM_TRANSLATE | KX_TRANSFORM_ROTATE);
  EXPECT_FLOAT_EQ(dial.moving.transform.x, 367.51f);
  KX_dialknob_set_value(&dial, 450);
  EXPECT_EQ(shown_angle(dial, air_spd_dl1), 1299);
  EXPECT_EQ((913 - 1299 + 3600) % 3600, 3214) << "clockwise from 913 to 1299";
  EXPECT_LT(dial.factor, 0) << "clockwise";
  EXPECT_NEAR(dial.factor * 450, -3214, 0.01);
}

TEST_F(Dial, ValuesTurnTheNeedleToTheirAngles) {
  struct angle_case {
    const char* what;
    const dial_desc* desc;
    float value;
    int angle;
  };
  // Air speed 225 gives 225 × -7.142 + 913 = -694, shown as 2906. Vertical speed 0 gives 6 ×
  // -126.08 + 1572 ≈ 815. ADF 11 gives 11 × -109.09 + 903 = -297, shown as 3303. An angle of -1
  // asks only for some angle in 0..3599.
  const angle_case cases[] = {
      {"air speed 225 halfway along the clockwise turn", &air_spd_dl1, 225, 2906},
      {"air speed above the range stops at the end", &air_spd_dl1, 600, 1299},
      {"air speed below the range stops at the start", &air_spd_dl1, -50, 913},
      {"vertical speed 0 midway along its clockwise turn", &vert_spd_dl1, 0, 815},
      {"vertical speed 6 at its end", &vert_spd_dl1, 6, 59},
      {"a period on from 0", &adf_dl1, 33, 903},
      {"a third of a period clockwise", &adf_dl1, 11, 3303},
      {"negative values wrap", &adf_dl1, -11, 2103},
      {"many periods on", &adf_dl1, 11 + 33 * 1000, 3303},
      {"a huge value still gives an angle", &adf_dl1, 1e30f, -1},
  };
  for (const angle_case& c : cases) {
    dial = dial_object{};
    build(KX_dial_create, *c.desc);
    KX_dialknob_set_value(&dial, c.value);
    EXPECT_FLOAT_EQ(dial.value, c.value) << c.what << ": stored unclamped";
    const int angle = shown_angle(dial, *c.desc);
    if (c.angle >= 0) {
      // Within one tenth, allowing for single-precision rounding.
      EXPECT_NEAR(angle, c.angle, 1) << c.what;
    } else {
      EXPECT_TRUE(angle >= 0 && angle < 3600) << c.what;
    }
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Dial, EqualEndAnglesMakeAFullTurnOrNothing) {
  const dial_range full = {0, 10, {}, 900, 900};
  build(KX_dial_create, describe("full", &air_speed_pivot, &full, nullptr, 0, 900, 0));
  // 3600 / 10 = 360, so 5 lands at 900 + 1800 = 2700.
  EXPECT_FLOAT_EQ(dial.factor, 360);
  KX_dialknob_set_value(&dial, 5);
  EXPECT_EQ(dial.moving.transform.rotation, 2700);
  KX_remove_named_frame("", "INSTR");
  dial = dial_object{};
  // Reversed with equal ends gives factor 0, so any value shows the minimum angle, 900, whatever
  // the initial angle of 1500.
  build(KX_dial_create, describe("stuck", &air_speed_pivot, &full, nullptr, 0, 1500, 1));
  EXPECT_FLOAT_EQ(dial.factor, 0);
  EXPECT_FLOAT_EQ(dial.value, 0) << "the minimum";
  KX_dialknob_set_value(&dial, 7);
  EXPECT_EQ(dial.moving.transform.rotation, 900);
}

TEST_F(Dial, OnlyTheMovingPartIsRedrawnAndAnUnchangedValueNotAtAll) {
  build(KX_dial_create, vert_spd_dl1);
  // Creation requests no redraw.
  EXPECT_EQ(redraw_notes(), lines{});
  KX_dialknob_set_value(&dial, 3);
  EXPECT_EQ(redraw_notes(), lines{"draw:vert_spd_dl1/moving"});
  KX_dialknob_set_value(&dial, 3);
  // Neither the unchanged value nor NaN redraws anything or changes the value.
  KX_dialknob_set_value(&dial, std::nanf(""));
  EXPECT_EQ(redraw_notes(), lines{});
  EXPECT_FLOAT_EQ(dial.value, 3);
}

TEST_F(Dial, ResetGoesBackToTheValueOfCreation) {
  build(KX_dial_create, adf_dl1);
  const float initial = dial.initial_value;
  KX_dialknob_set_value(&dial, 20);
  // Because the drawn angle equals the initial angle, the value of creation means rotation 0.
  KX_dialknob_set_value(&dial, initial);
  EXPECT_EQ(dial.moving.transform.rotation, 0);
}

// 3000 tenths over 100 units gives factor 30, so a quarter turn is worth 30.
const dial_range knob_range = {0, 100, {}, 0, 3000};
const node_transform knob_centre = pivot(500, 500);
const dial_desc turning_knob = describe("knob", &knob_centre, &knob_range, nullptr, 0, 0, 0);

TEST_F(Dial, TurningAKnobReportsEveryStep) {
  build(KX_knob_create, turning_knob);
  Plug_Record plugs = probe_sends();
  // Plugs are attached only for the turn, so its send lands in the probe.
  dial.plugs = &plugs;
  turn(0, 90);
  dial.plugs = nullptr;
  EXPECT_FLOAT_EQ(dial.value, 30);
  // There is one set of reports, because the drag is the only step and it is committed.
  EXPECT_EQ(reports(), (lines{"send:0=30", "trace:== USER INPUT ==> \n", "event:KNOB|knob|30.000000"}));
}

TEST_F(Dial, TurningAcrossZeroIsASmallStep) {
  build(KX_knob_create, turning_knob);
  KX_dialknob_set_value(&dial, 50);
  // From 10° to 350° is 200 tenths clockwise, -20/3 units, and not 3400 tenths the other way.
  turn(10, 350);
  EXPECT_NEAR(dial.value, 50 - 20.0f / 3, 0.1) << "not almost a full turn the other way";
}

TEST_F(Dial, APressWithoutMovementReportsNothing) {
  build(KX_knob_create, turning_knob);
  // Press and drag at the same angle give delta 0.
  turn(45, 45);
  EXPECT_EQ(reports(), lines{});
  EXPECT_FLOAT_EQ(dial.value, 0);
}

TEST_F(Dial, LeavingWithoutAReportedStepPutsTheKnobBack) {
  build(KX_knob_create, turning_knob);
  input_record r{};
  r.object = &dial;
  // The pointer moves from angle 0 to 900. Notify without active moves the value to 30 without
  // reporting it.
  KX_knob_input(&r, 1, 0, 0, 510, 500, 1);
  KX_knob_input(&r, 1, 0, 0, 500, 510, 1);  // turned, not committed
  EXPECT_FLOAT_EQ(dial.value, 30);
  // End without active, on a turn never handled: the value goes back to 0.
  KX_knob_input(&r, 0, 0, 1, 500, 510, 1);  // leave
  EXPECT_FLOAT_EQ(dial.value, 0);
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Dial, DeviceInputReportsAndDriveDoesNot) {
  build(KX_knob_create, turning_knob);
  KX_dialknob_set_value(&dial, 40);  // Drive_Knob
  KX_knob_push(&dial, 60, 1, 1);
  // The held 60 is reported, not 70.
  KX_knob_push(&dial, 70, 0, 1);  // commit alone reports the value it has
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:KNOB|knob|60.000000",
                               "trace:== USER INPUT ==> \n", "event:KNOB|knob|60.000000"}));
}

TEST_F(Dial, ADeviceValueCoversTheKnobsRangeOrOnePeriodFromTheBase) {
  const dial_desc periodic = describe("knob", &knob_centre, nullptr, &adf_period, 903, 903, 1);
  const dial_period shifted = {903, 5, 33};
  const dial_desc ranged_and_periodic = describe("knob", &knob_centre, &knob_range, &shifted, 903, 903, 1);
  const struct {
    const dial_desc* desc;
    float read;
    const char* event;
  } cases[] = {
      {&turning_knob, 0.25f, "event:KNOB|knob|25.000000"},
      {&turning_knob, 1, "event:KNOB|knob|100.000000"},
      {&periodic, 0.5f, "event:KNOB|knob|16.500000"},
      {&ranged_and_periodic, 0.5f, "event:KNOB|knob|50.000000"},  // the range wins
  };
  for (const auto& c : cases) {
    build(KX_knob_create, *c.desc);
    clear_reports();
    // knob_device_value ignores the readings 7 and 9.
    device_read(&dial, c.read, 7, 9);
    EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", c.event})) << c.read;
    KX_remove_named_frame("", "INSTR");
    dial = dial_object{};
  }
  // A Dial has no device handler.
  build(KX_dial_create, air_spd_dl1);
  clear_reports();
  device_read(&dial, 0.5f);
  EXPECT_EQ(reports(), lines{}) << "a Dial takes no device input";
}

TEST_F(Dial, APointerOnTheCentreHasAngleZero) {
  build(KX_knob_create, turning_knob);
  EXPECT_EQ(KX_knob_pointer_angle(&dial, 500, 500), 0);
  // 100 smaller in y is -900 from atan2, which wraps to 2700.
  EXPECT_EQ(KX_knob_pointer_angle(&dial, 500, 400), 2700);
  EXPECT_EQ(KX_knob_pointer_angle(&dial, 400, 500), 1800);
}

TEST_F(Dial, ADialReadsPlugZeroAndAKnobItsStatePlug) {
  probe_channel member;
  for (auto create : {KX_dial_create, KX_knob_create}) {
    dial = dial_object{};
    build(create, turning_knob);
    Plug_Record plugs = probe_sends();
    // Both entries read the same probe member. The Dial takes the first entry, and the Knob looks
    // up its state-plug entry.
    Plug_Entry zero = member.entry(0), state = member.entry(-14);
    zero.next = &state;
    plugs.receive_entries = &zero;
    dial.plugs = &plugs;
    // Each class gets its own value, so a value left from the previous build cannot pass.
    const float value = create == KX_dial_create ? 20 : 40;
    member.write(value);
    dial.cls->receive_plugs(&dial);
    EXPECT_FLOAT_EQ(dial.value, value) << dial.cls->class_name;
    dial.plugs = nullptr;
    KX_remove_named_frame("", "INSTR");
  }
  // Receiving goes through set_value, which reports nothing.
  EXPECT_EQ(reports(), lines{}) << "received values are not reported";
}

TEST_F(Dial, DescriptionsWithoutARangeOrPeriodAreReported) {
  const dial_desc neither = describe("bare", &knob_centre, nullptr, nullptr, 0, 0, 0);
  build(KX_knob_create, neither);
  EXPECT_EQ(take_errors(), lines{"Object <bare> of class Knob has an incomplete description\n"});
  // With a null descriptor, setting, turning and sending plugs all do nothing.
  KX_dialknob_set_value(&dial, 5);
  turn(0, 90);
  KX_knob_send_plugs(&dial);
  EXPECT_EQ(reports(), lines{});
  KX_remove_named_frame("", "INSTR");
  load([&] {
    // A null description is reported as missing rather than as incomplete.
    KX_dial_create(&dial, nullptr);
    KX_end_object_gnode();
  });
  EXPECT_EQ(take_errors(), lines{"Object <> of class Dial has no description\n"});
}

}  // namespace
