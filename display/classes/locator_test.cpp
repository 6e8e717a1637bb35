/*
 * Tests the Locator class through each way it is driven: pointer presses over the frame, direct
 * KX_locator_motion calls, KX_locator_input, device reads and received mapping plugs. Most tests
 * build one locator whose limits run from 100 to 900 on both axes. From the expectations, the part
 * starts at (500, 500) and one unit of value spans 10 frame units, so a point at 300 maps to (300
 * - 500) / 10 = -20. The fixture reads two logs: the probe sends as "plug=value", and the report
 * log of sends, traces and events. Plug 0 carries x, plug 1 y, and plug 2 the state: 1 while
 * pressed, 0 on release.
 */
#include "display/classes/locator_private.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "display/input/input_record.h"
#include "display/input/pointer_input.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"

namespace {

using lines = std::vector<std::string>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The limit rectangle is also the sensitive area, so a press anywhere inside the limits reaches
// the locator; the end entry closes the list.
const input_area whole_limit[] = {{KX_AREA_RECTANGLE, {100, 100, 900, 900}}, {KX_AREA_END, {}}};

// Sensitive over the whole of its limits.
locator_desc describe(int32_t value_mode, int32_t motion_mode) {
  return test_locator_desc("loc", whole_limit, value_mode, motion_mode);
}

// A report's values go to whole units.
double whole(double v) { return std::round(v); }
// Rounding lets exact string comparisons pass over float error, so a value such as 19.9999 reads
// as 20.
std::string rounded(const std::string& line) { return round_values(line, whole); }
lines rounded(const lines& in) { return round_values(in, whole); }

class Locator : public InstrumentTest {
 protected:
  // The description is kept in the fixture so it outlasts the call that takes its address. The
  // plugs are attached only after loading, and the logs are cleared and the send count taken
  // afterwards, so each test starts with nothing to read.
  void build(const locator_desc& d) {
    description = d;
    load_moving_object([&] { KX_locator_init(&loc, &description); });
    KX_init_input_context(root);
    loc.plugs = &plugs;
    clear_reports();
    seen = probe_sent().size();
  }
  void TearDown() override {
    loc.plugs = nullptr;
    InstrumentTest::TearDown();
  }
  // The SELECT button held (or up) over a point of the frame.
  void at(uint8_t held, float x, float y) { pointer_at(root, &loc, held, x, y); }
  // The kinds of the events posted since the last look.
  static lines reported_kinds() {
    lines out;
    // Takes the text between "event:" and the first '|', so "event:LOCATOR_DRAG|loc|20|0" gives
    // "LOCATOR_DRAG". Clearing the log means the next call sees only newer events.
    for (const std::string& r : reports()) {
      if (r.rfind("event:", 0) == 0) out.push_back(r.substr(6, r.find('|') - 6));
    }
    clear_reports();
    return out;
  }
  // The moving part's translation, which equals the locator point whenever the description's
  // offset is zero.
  std::pair<float, float> part() const { return {loc.moving.transform.x, loc.moving.transform.y}; }
  // The sends since the last look, as "plug=value".
  lines sent() {
    lines out;
    const std::vector<probe_send>& all = probe_sent();
    // seen moves past each send read, so a call returns only the sends since the previous one. A
    // call whose result is ignored just skips sends.
    for (; seen < all.size(); ++seen) out.push_back(rounded(std::to_string(all[seen].plug) + "=" + std::to_string(all[seen].value)));
    return out;
  }
  size_t seen = 0;  // of the sends; the report log keeps its own count

  locator_desc description{};
  locator_object loc{};
  Plug_Record plugs = probe_sends();
};

using part_at = std::pair<float, float>;

// The press at (300, 500) reports (-20, 0). The drag to (400, 600) reports ((400 - 500) / 10, (600
// - 500) / 10) = (-10, 10), and the release repeats that pair.
TEST_F(Locator, APressDragAndReleaseJumpTheMovingPartAndReportInOrder) {
  build(describe(KX_LOCATOR_ABSOLUTE_POINTER, KX_LOCATOR_JUMPS));
  at(1, 300, 500);
  EXPECT_NEAR(part().first, 300, 3);
  at(1, 400, 600);
  at(0, 400, 600);
  EXPECT_TRUE(near_point(part(), 400, 600, 3));
  EXPECT_EQ(rounded(reports()), locator_reports("loc", {{"DOWN", -20, 0}, {"DRAG", -10, 10}, {"RELEASE", -10, 10}}));
}

// In follow mode the drag's +100 in x moves the part from (500, 500) to (600, 500), which value
// mode 2 reports as (600 - 500) / 10 = 10.
TEST_F(Locator, InFollowModeThePartMovesByTheDragNotToThePress) {
  build(describe(KX_LOCATOR_ABSOLUTE_PART, KX_LOCATOR_FOLLOWS));
  at(1, 300, 300);
  EXPECT_EQ(part(), part_at(500, 500)) << "a press does not move it";
  at(1, 400, 300);
  EXPECT_TRUE(near_point(part(), 600, 500, 3));
  at(0, 400, 300);
  // Value mode 2 reports where the part is, not the pointer.
  EXPECT_EQ(rounded(reports()), locator_reports("loc", {{"DOWN", 0, 0}, {"DRAG", 10, 0}, {"RELEASE", 10, 0}}));
}

TEST_F(Locator, MotionsOfEachModeMoveAndReportAsTheyShould) {
  struct motion_case {
    const char* what;
    int32_t value_mode, motion_mode;
    float press_x, press_y, drag_x, drag_y;
    part_at part;  // after the drag
    lines sends;  // of the drag
  };
  const motion_case cases[] = {
      {"jump, relative: the drag's offset from the press", KX_LOCATOR_RELATIVE, KX_LOCATOR_JUMPS, 200, 200, 250, 150,
       {250, 150}, {"0=5", "1=-5", "2=1"}},
      {"follow from a press away from the part", KX_LOCATOR_ABSOLUTE_PART, KX_LOCATOR_FOLLOWS, 510, 510, 610, 510,
       {600, 500}, {"0=10", "1=0", "2=1"}},
      {"outside the limits: the part on the edge, the unclamped point mapped", KX_LOCATOR_ABSOLUTE_POINTER,
       KX_LOCATOR_JUMPS, 500, 500, 1500, -300, {900, 100}, {"0=100", "1=-80", "2=1"}},
      {"follow beyond the edge stops there", KX_LOCATOR_ABSOLUTE_PART, KX_LOCATOR_FOLLOWS, 500, 500, 1500, 500,
       {900, 500}, {"0=40", "1=0", "2=1"}},
  };
  // Each case starts from a fresh object and removes the INSTR frame at its end so the next build
  // starts clean. In the third case the drag to (1500, -300) holds the part at the corner (900,
  // 100), yet the raw point is mapped: (1500 - 500) / 10 = 100 and (-300 - 500) / 10 = -80. In the
  // relative case, (250 - 200) / 10 = 5 and (150 - 200) / 10 = -5.
  for (const motion_case& c : cases) {
    loc = locator_object{};
    build(describe(c.value_mode, c.motion_mode));
    KX_locator_motion(&loc, KX_LOCATOR_PRESS, c.press_x, c.press_y, 1, 1);
    // Discards the press's sends so that only the drag's are compared.
    sent();
    KX_locator_motion(&loc, KX_LOCATOR_DRAG, c.drag_x, c.drag_y, 1, 1);
    EXPECT_EQ(part(), c.part) << c.what;
    EXPECT_EQ(sent(), c.sends) << c.what;
    loc.plugs = nullptr;
    KX_remove_named_frame("", "INSTR");
  }
}

// With the down and release events turned off, the press still sends its plugs but posts nothing.
// The drag's event follows its sends and a trace line.
TEST_F(Locator, TheReleaseSendsStateZeroWithoutItsEventAndEventsFollowTheirFlags) {
  locator_desc d = describe(KX_LOCATOR_ABSOLUTE_POINTER, KX_LOCATOR_JUMPS);
  d.down_event = 0;
  d.release_event = 0;
  build(d);
  KX_locator_motion(&loc, KX_LOCATOR_PRESS, 600, 500, 1, 1);
  KX_locator_motion(&loc, KX_LOCATOR_DRAG, 700, 500, 1, 1);
  EXPECT_EQ(rounded(reports()), (lines{"send:0=10", "send:1=0", "send:2=1",  // the press, no event
                                       "send:0=20", "send:1=0", "send:2=1", "trace:== USER INPUT ==> \n",
                                       "event:LOCATOR_DRAG|loc|20|0"}));
  sent();
  // The release still sends its plugs, with state 0.
  KX_locator_motion(&loc, KX_LOCATOR_RELEASE, 700, 500, 1, 1);
  EXPECT_EQ(sent(), (lines{"0=20", "1=0", "2=0"})) << "the release's plugs";
}

TEST_F(Locator, AGestureEndingUnreportedPutsThePartBackSilently) {
  build(describe(KX_LOCATOR_ABSOLUTE_POINTER, KX_LOCATOR_JUMPS));
  KX_locator_send_plugs(&loc);  // the last pointer point is the part's
  sent();
  clear_reports();
  input_record r{};
  r.object = &loc;
  // The two calls with notify set move the part with the pointer. The call with end set and notify
  // clear ends the gesture: it puts the part back at (500, 500) and sends and reports nothing.
  KX_locator_input(&r, 1, 0, 0, 300, 300, 1);
  KX_locator_input(&r, 1, 0, 0, 350, 250, 1);
  EXPECT_EQ(part(), part_at(350, 250));
  KX_locator_input(&r, 0, 0, 1, 0, 0, 0);
  EXPECT_EQ(part(), part_at(500, 500));
  EXPECT_EQ(sent(), lines{});
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Locator, OnlyTheMovingPartIsRedrawnWhenItMoves) {
  build(describe(KX_LOCATOR_ABSOLUTE_POINTER, KX_LOCATOR_JUMPS));
  redraw_notes();
  // Report is 0 here, so the only note expected is the moving part's redraw. Driving it again to
  // the same point, as the next call does, draws nothing.
  KX_locator_motion(&loc, KX_LOCATOR_DRAG, 300, 700, 1, 0);
  EXPECT_EQ(redraw_notes(), lines{"draw:loc/moving"});
  KX_locator_motion(&loc, KX_LOCATOR_DRAG, 300, 700, 1, 0);
  EXPECT_EQ(redraw_notes(), lines{}) << "not moved";
}

TEST_F(Locator, TheSensitiveAreaMovesWithThePartWhenAsked) {
  locator_desc d = describe(KX_LOCATOR_ABSOLUTE_POINTER, KX_LOCATOR_JUMPS);
  // The area is 20 units each way around the part's centre (500, 500). The drag by (+100, -50)
  // shifts it to 580, 430, 620, 470.
  const input_area around_part[] = {{KX_AREA_RECTANGLE, {480, 480, 520, 520}}, {KX_AREA_END, {}}};
  d.head.input_areas = around_part;
  d.move_area = 1;
  build(d);
  EXPECT_TRUE(loc.cls->pointer_area_moves(&loc));
  KX_locator_motion(&loc, KX_LOCATOR_DRAG, 600, 450, 1, 0);
  const input_area* a = loc.cls->pointer_area(&loc);
  EXPECT_EQ(std::vector<float>(a->v, a->v + 4), (std::vector<float>{580, 430, 620, 470}));
  // The pointer finds it where it went, not where it was.
  at(1, 600, 450);
  at(0, 600, 450);
  EXPECT_EQ(reported_kinds(), (lines{"LOCATOR_DOWN", "LOCATOR_RELEASE"}));
}

TEST_F(Locator, ReceivedMappingChangesResendTheValue) {
  struct plug_case {
    const char* what;
    int32_t value_mode;
    uint8_t keep_aspect;
    std::vector<std::pair<int32_t, float>> plugs;
    lines sends;
    float range_x, range_y;
    int16_t azimuth;
  };
  // From the cases, plug 3 sets the azimuth in degrees (90 is stored as 900 tenths), plug 4
  // reference x, plug 6 range x and plug 7 range y. With the press at (600, 500), range x 160 and
  // reference 1, x maps to 100 * 160 / 800 + 1 = 21. The limits are square, so keep_aspect copies
  // a changed range to the other axis; with range y 40, x maps to 100 * 40 / 800 = 5. A 90-degree
  // azimuth turns the 100 offset in x into -10 on y.
  const plug_case cases[] = {
      {"relative: 0, 0", KX_LOCATOR_RELATIVE, 0, {{6, 160}}, {"0=0", "1=0"}, 160, 80, 0},
      {"absolute from the pointer", KX_LOCATOR_ABSOLUTE_POINTER, 0, {{6, 160}, {4, 1}}, {"0=21", "1=0"}, 160, 80,
       0},
      {"keep aspect derives y", KX_LOCATOR_ABSOLUTE_POINTER, 1, {{6, 160}}, {"0=20", "1=0"}, 160, 160, 0},
      {"keep aspect derives x", KX_LOCATOR_ABSOLUTE_POINTER, 1, {{7, 40}}, {"0=5", "1=0"}, 40, 40, 0},
      {"azimuth turns the axes", KX_LOCATOR_ABSOLUTE_POINTER, 0, {{3, 90}}, {"0=0", "1=-10"}, 80, 80, 900},
      {"the same value again: nothing", KX_LOCATOR_ABSOLUTE_POINTER, 0, {{6, 80}}, {}, 80, 80, 0},
      {"not a number: nothing", KX_LOCATOR_ABSOLUTE_POINTER, 0, {{6, kNaN}, {5, kInf}}, {}, 80, 80, 0},
  };
  for (const plug_case& c : cases) {
    loc = locator_object{};
    locator_desc d = describe(c.value_mode, KX_LOCATOR_JUMPS);
    d.keep_aspect = c.keep_aspect;
    build(d);
    KX_locator_motion(&loc, KX_LOCATOR_PRESS, 600, 500, 1, 0);  // the last pointer point
    std::vector<std::unique_ptr<probe_channel>> channels;
    std::vector<Plug_Entry> entries;
    entries.reserve(c.plugs.size());
    for (const auto& [plug, value] : c.plugs) {
      channels.push_back(std::make_unique<probe_channel>("Plug"));
      entries.push_back(channels.back()->entry(plug));
      channels.back()->write(value);
    }
    // The entries are chained through next so one receive_plugs call walks every plug of the case.
    // The chain is detached afterwards because its entries and channels end with the loop
    // iteration.
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i].next = &entries[i + 1];
    plugs.receive_entries = entries.data();
    loc.cls->receive_plugs(&loc);
    plugs.receive_entries = nullptr;
    EXPECT_EQ(sent(), c.sends) << c.what;
    EXPECT_FLOAT_EQ(loc.range_x, c.range_x) << c.what;
    EXPECT_FLOAT_EQ(loc.range_y, c.range_y) << c.what;
    EXPECT_EQ(loc.vertical_azimuth, c.azimuth) << c.what;
    loc.plugs = nullptr;
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Locator, BadNumbersAndEmptyLimitsPutNothingUnboundedAnywhere) {
  locator_desc d = describe(KX_LOCATOR_ABSOLUTE_POINTER, KX_LOCATOR_JUMPS);
  d.limit_x2 = d.limit_x1;  // no width
  build(d);
  for (float bad : {kNaN, kInf, -kInf}) {
    KX_locator_motion(&loc, KX_LOCATOR_DRAG, bad, 500, 1, 1);
    KX_locator_motion(&loc, KX_LOCATOR_DRAG, 500, bad, 1, 1);
    // Mask 31 selects all five mapping changes, and every bad value must leave each of them
    // unchanged.
    EXPECT_FALSE(KX_locator_set_mapping(&loc, 31, bad, bad, bad, bad, bad));
  }
  EXPECT_EQ(part(), part_at(500, 500));
  EXPECT_EQ(sent(), lines{});
  EXPECT_FLOAT_EQ(loc.range_x, 80);
  // Neither NaN nor 7 is a press, release or drag, so these reads send nothing.
  device_read(&loc, kNaN, 0.5f, 0.5f);
  device_read(&loc, 7, 0.5f, 0.5f);
  EXPECT_EQ(sent(), lines{}) << "not an action";
  // A zero-width limit maps x onto the reference and holds the part on it.
  KX_locator_motion(&loc, KX_LOCATOR_DRAG, 700, 600, 1, 1);
  EXPECT_EQ(part(), part_at(100, 600));
  EXPECT_EQ(sent(), (lines{"0=0", "1=10", "2=1"}));
  loc.range_y = 0;
  KX_locator_motion(&loc, KX_LOCATOR_DRAG, 700, 650, 1, 1);
  EXPECT_EQ(sent(), (lines{"0=0", "1=0", "2=1"}));
}

TEST_F(Locator, ADeviceReadIsAMotionOverTheLimits) {
  build(describe(KX_LOCATOR_ABSOLUTE_POINTER, KX_LOCATOR_JUMPS));
  // The read gives fractions of the limits: 100 + 0.5 * 800 = 500 and 100 + 0.25 * 800 = 300, so y
  // maps to (300 - 500) / 10 = -20.
  device_read(&loc, KX_LOCATOR_PRESS, 0.5f, 0.25f);
  EXPECT_EQ(part(), part_at(500, 300));
  EXPECT_EQ(rounded(reports()), (lines{"send:0=0", "send:1=-20", "send:2=1", "trace:== USER INPUT ==> \n",
                                       "event:LOCATOR_DOWN|loc|0|-20"}));
}

TEST_F(Locator, InitialPlugsAndPositionIncludeTheOffset) {
  locator_desc d = describe(KX_LOCATOR_ABSOLUTE_POINTER, KX_LOCATOR_JUMPS);
  d.offset_x = 10;
  d.offset_y = -20;
  d.reference_x = 1;
  build(d);
  // The point is the part's (500, 500) plus the offset, which is (510, 480). It maps to (10 / 10 +
  // 1, -20 / 10) = (2, -2), and that pair is kept as value_x and value_y.
  float x = 0, y = 0;
  KX_locator_get_position(&loc, &x, &y);
  EXPECT_EQ(part_at(x, y), part_at(510, 480));
  KX_locator_send_plugs(&loc);
  EXPECT_EQ(sent(), (lines{"0=2", "1=-2"}));
  EXPECT_EQ(part_at(loc.value_x, loc.value_y), part_at(2, -2));
  KX_locator_motion(&loc, KX_LOCATOR_DRAG, 600, 600, 1, 0);
  EXPECT_EQ(part(), part_at(590, 620)) << "the locator point is at (600, 600)";
}

TEST_F(Locator, WithoutADescriptionItIsReportedAndInert) {
  load([&] {
    KX_locator_init(&loc, nullptr);
    KX_end_object_gnode();
  });
  const std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("of class LOCATOR has no description"), std::string::npos) << errors[0];
  // With no description each call must do nothing, and set_mapping must report no change.
  KX_locator_motion(&loc, KX_LOCATOR_PRESS, 1, 1, 1, 1);
  KX_locator_send_plugs(&loc);
  EXPECT_FALSE(KX_locator_set_mapping(&loc, 31, 1, 1, 1, 1, 1));
}

}  // namespace
