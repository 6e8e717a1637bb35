#include "display/classes/rotor_private.h"

#include <limits>

#include "display/input/input_record.h"
#include "display/input/pointer_input.h"
#include "display/model/class_record.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/plugs/system_plugs.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/update/redraw.h"

namespace {

using lines = std::vector<std::string>;

// Four positions a quarter turn apart; a release on the third settles on
// the fourth.
const rotor_position quarters[] = {{1, "N", 0}, {2, "W", 900}, {4, "S", 1800}, {4, "E", 2700}};
const input_area rotor_area[] = {{KX_AREA_CIRCLE, {500, 500, 200, 0}}, {KX_AREA_END, {}}};

rotor_desc describe(const rotor_position* positions, int32_t count, int32_t initial) {
  rotor_desc d{};
  d.head = object_head("rot", 0, 1000, 0, 1000, rotor_area);
  d.centre_x = d.centre_y = 500;
  d.position_count = count;
  d.initial_position = initial;
  d.positions = positions;
  return d;
}

class Rotor : public InstrumentTest {
 protected:
  void build(const rotor_desc& d) {
    rotor.plugs = nullptr;
    reload([&] {
      description = d;
      rotor = rotor_object{};
      KX_rotor_init(&rotor, &description);
      KX_rotor_init_moving_part(&rotor, &description);
      end_object_with_moving_part();
    });
    KX_init_input_context(root);
    rotor.plugs = &plugs;
  }
  void TearDown() override {
    rotor.plugs = nullptr;
    InstrumentTest::TearDown();
  }
  // The SELECT button held (or up) over a point of the frame.
  void at(uint8_t held, float x, float y) { pointer_at(root, &rotor, held, x, y); }
  // A peer writes value to the rotor's system plug and the rotor reads its
  // plugs once.
  void receive_state(float value) {
    rotor.plugs = &state_plugs;
    state_channel.write(value);
    KX_rotor_receive_plugs(&rotor);
    rotor.plugs = &plugs;
  }
  rotor_desc description{};
  rotor_object rotor{};
  Plug_Record plugs = probe_sends();
  probe_channel state_channel{"Plug"};
  Plug_Entry state_entry = state_channel.entry(KX_PLUG_STATE);
  Plug_Record state_plugs = [this] {
    Plug_Record r = probe_sends();
    r.receive_entries = &state_entry;
    return r;
  }();
};

TEST_F(Rotor, ItStartsAtItsInitialPositionTurnedAboutItsCentre) {
  build(describe(quarters, 4, 2));
  EXPECT_EQ(rotor.position, 2);
  EXPECT_EQ(rotor.moving.transform.rotation, 900);
  EXPECT_EQ(rotor.moving.transform.flags & (KX_TRANSFORM_ROTATE | KX_TRANSFORM_TRANSLATE),
            KX_TRANSFORM_ROTATE | KX_TRANSFORM_TRANSLATE);
  EXPECT_FLOAT_EQ(rotor.moving.transform.x, 500);
  KX_rotor_send_plugs(&rotor);
  EXPECT_EQ(reports(), lines{"send:0=2"});
}

TEST_F(Rotor, TurnedAQuarterItStepsToTheNextPositionAndReportsInOrder) {
  build(describe(quarters, 4, 1));
  at(1, 600, 500);  // at 0 degrees: where the turn starts
  at(1, 500, 600);  // a quarter turn counter-clockwise
  EXPECT_EQ(rotor.position, 2);
  EXPECT_EQ(rotor.moving.transform.rotation, 900);
  at(0, 500, 600);
  EXPECT_EQ(rotor.position, 2);
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:ROTOR|rot|W|2"}));
}

TEST_F(Rotor, AReleaseOnAPositionWithAnotherTargetSettlesThere) {
  build(describe(quarters, 4, 2));
  at(1, 500, 600);  // at 90 degrees, position 2
  at(1, 400, 500);  // turned to 180: position 3, whose target is 4
  at(0, 400, 500);
  EXPECT_EQ(rotor.position, 4);
  EXPECT_EQ(rotor.moving.transform.rotation, 2700);
  EXPECT_EQ(reports(), (lines{"send:0=3", "trace:== USER INPUT ==> \n", "event:ROTOR|rot|S|3",  //
                              "send:0=4", "trace:== USER INPUT ==> \n", "event:ROTOR|rot|E|4"}));
}

TEST_F(Rotor, AnAbortedTurnGoesBackSilently) {
  build(describe(quarters, 4, 1));
  input_record r{};
  r.object = &rotor;
  KX_rotor_input(&r, 1, 0, 0, 600, 500, 1);  // the start, notified only
  KX_rotor_input(&r, 1, 0, 0, 500, 600, 1);
  EXPECT_EQ(rotor.position, 2);
  KX_rotor_input(&r, 0, 0, 1, 0, 0, 0);
  EXPECT_EQ(rotor.position, 1);
  EXPECT_EQ(rotor.moving.transform.rotation, 0);
  EXPECT_EQ(reports(), lines{});
}

// The rotor is set from outside while the pointer holds it: a turn of
// nothing would take it back to the position the gesture started from, so
// only the rule keeps it where it was set.
TEST_F(Rotor, ADragOfLessThanATenthIsIgnored) {
  build(describe(quarters, 4, 1));
  input_record r{};
  r.object = &rotor;
  KX_rotor_input(&r, 1, 1, 0, 600, 500, 1);  // at 0 degrees, on N
  KX_rotor_set_position(&rotor, 2);
  reports();
  KX_rotor_input(&r, 1, 1, 0, 600, 500.08f, 1);  // less than a tenth further
  EXPECT_EQ(rotor.position, 2);
  EXPECT_EQ(reports(), lines{});
  KX_rotor_input(&r, 1, 1, 0, 600, 500.26f, 1);  // a tenth and a half: a turn
  EXPECT_EQ(rotor.position, 1);
  EXPECT_EQ(reports(), (lines{"send:0=1", "trace:== USER INPUT ==> \n", "event:ROTOR|rot|N|1"}));
}

TEST_F(Rotor, TheNearestPositionIsMeasuredAroundTheCircle) {
  build(describe(quarters, 4, 1));
  struct nearest_case {
    int32_t angle, position;
  };
  const nearest_case cases[] = {{3500, 1}, {100, 1}, {2800, 4}, {1350, 2}, {1351, 3}, {0, 1}, {1800, 3}};
  for (const nearest_case& c : cases) EXPECT_EQ(KX_rotor_nearest_position(&rotor, c.angle), c.position) << c.angle;
}

TEST_F(Rotor, SetPositionsOutsideTheRangeOrAtTheShownAngleChangeNothing) {
  static const rotor_position twins[] = {{1, "A", 450}, {2, "B", 450}, {3, "C", 900}};
  build(describe(twins, 3, 1));
  for (int32_t n : {0, 4, -1, INT32_MIN, INT32_MAX}) {
    KX_rotor_set_position(&rotor, n);
    EXPECT_EQ(rotor.position, 1) << n;
  }
  KX_rotor_set_position(&rotor, 2);
  EXPECT_EQ(rotor.position, 1) << "its twin at the same angle does not become current";
  KX_rotor_set_position(&rotor, 3);
  EXPECT_EQ(rotor.position, 3);
  EXPECT_EQ(rotor.moving.transform.rotation, 900);
  EXPECT_EQ(reports(), lines{}) << "a set reports nothing";
}

TEST_F(Rotor, TheSystemPlugAndADeviceReadSetThePosition) {
  build(describe(quarters, 4, 1));
  receive_state(3.7f);
  EXPECT_EQ(rotor.position, 3) << "truncated";
  EXPECT_EQ(reports(), lines{});
  device_read(&rotor, 2);
  EXPECT_EQ(rotor.position, 2);
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:ROTOR|rot|W|2"}));
}

TEST_F(Rotor, ABadInitialPositionOrNoPositionsLeaveItUsable) {
  build(describe(quarters, 4, 9));
  EXPECT_EQ(rotor.position, 1);
  EXPECT_FALSE(take_errors().empty());
  build(describe(nullptr, 0, 1));
  EXPECT_FALSE(take_errors().empty());
  KX_rotor_set_position(&rotor, 1);
  KX_rotor_select(&rotor, 1, 1, 1);
  device_read(&rotor, 1);
  EXPECT_EQ(reports(), lines{});
}


// Values that are no number, or beyond any position, leave it where it is.
TEST_F(Rotor, UnusableValuesFromItsPlugOrADeviceChangeNothing) {
  build(describe(quarters, 4, 2));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf, 1e20f, -1e20f, 4294967298.0f}) {
    receive_state(bad);
    device_read(&rotor, bad);
    EXPECT_EQ(rotor.position, 2) << bad;
    EXPECT_EQ(rotor.moving.transform.rotation, 900) << bad;
  }
  const lines r = reports();
  // A device read reports the position it leaves, as any selection does.
  for (const std::string& line : r) EXPECT_TRUE(line.find("|W|2") != std::string::npos || line.rfind("event:", 0) != 0) << line;
}

}  // namespace
