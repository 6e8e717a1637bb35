/*
 * Checks the Cursor class against a button loaded into the same instrument. build() loads the
 * button with its input area and then the cursor with two representations. With a window of 1000
 * and ranges of 1000, a data unit is a frame unit. The tests call the cursor's routines directly
 * and read the object's fields, the visible representation, the redraw notes, and what the button
 * sends, traces and reports as events when the cursor presses it.
 */
#include "display/classes/cursor_private.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "display/classes/button_private.h"
#include "display/input/pointer_input.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"

namespace {

using lines = std::vector<std::string>;

// Inputs that the cursor must ignore or refuse to map.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const char* const button_names[] = {"OFF", "ON"};
// The button's input area: (150, 150) falls inside it and (600, 600) does not.
const input_area button_area[] = {{KX_AREA_RECTANGLE, {100, 100, 200, 200}}, {KX_AREA_END, {}}};

object_desc head(const char* name, const input_area* areas = nullptr) {
  return object_head(name, 0, 1000, 0, 1000, areas);
}

// Data units are the frame's: a window over the whole frame, ranges of its
// size, references at the origin.
cursor_desc describe(int32_t mode, uint8_t clamp = 0, uint8_t keep_aspect = 0) {
  cursor_desc d{};
  d.head = head("cur");
  d.window_x1 = 0;
  d.window_x2 = 1000;
  d.window_y1 = 0;
  d.window_y2 = 1000;
  d.input_owner = 0;
  d.trigger_mode = mode;
  // Matches the two elements of reps.
  d.representation_count = 2;
  d.clamp = clamp;
  d.keep_aspect = keep_aspect;
  return d;
}

class Cursor : public InstrumentTest {
 protected:
  // Loads the button first, then the cursor with reference 0, ranges of `range`, selection
  // representation 1, deselection representation 2 and azimuth 0.
  void build(const cursor_desc& d, float range = 1000) {
    description = d;
    button_desc = bslite_desc{head("btn", button_area), 2, 1, button_names, nullptr};
    load([&] {
      KX_button_create(&button, &button_desc, button_states);
      add_states(2);
      KX_end_object_gnode();
      KX_cursor_init(&cursor, &description, reps, 0, 0, range, range, 1, 2, 0);
      add_states(2);
      end_object_with_moving_part();
    });
    // Set after loading, so the button's sends go to the probe.
    button.plugs = &sends;
    redraw_notes();  // the objects' matrices
    // So that a test sees only its own reports.
    clear_reports();
  }
  void TearDown() override {
    // The plug records belong to the fixture or the test, so they are detached before the base
    // teardown.
    button.plugs = nullptr;
    cursor.plugs = nullptr;
    InstrumentTest::TearDown();
  }
  // Which representation shows: "1", "2" or "-" (none).
  std::string shown() const {
    std::string s;
    for (const sub_gnode& r : reps) {
      if (!(r.state_flags & KX_HIDDEN)) s += std::to_string(&r - reps + 1);
    }
    return s.empty() ? "-" : s;
  }
  // Whether the moving part appears among the redraw notes.
  bool drawn(const lines& notes) const {
    return std::find(notes.begin(), notes.end(), "draw:cur/moving") != notes.end();
  }
  cursor_desc description{};
  cursor_object cursor{};
  sub_gnode reps[2]{};
  bslite_desc button_desc{};
  bslite_object button{};
  sub_gnode button_states[2]{};
  Plug_Record sends = probe_sends();
};

TEST_F(Cursor, StartsDeselectedShowingItsDeselectionRepresentation) {
  build(describe(KX_CURSOR_RISING_EDGE));
  EXPECT_EQ(cursor.state, KX_CURSOR_DESELECTED);
  EXPECT_EQ(shown(), "2");
  int deselection = -1;
  // Representation 2 is the deselection one, 1 is not, and 3 is beyond the count of 2.
  EXPECT_EQ(KX_cursor_get_state_node(&cursor, 2, &deselection), &reps[1]);
  EXPECT_EQ(deselection, 1);
  EXPECT_EQ(KX_cursor_get_state_node(&cursor, 1, &deselection), &reps[0]);
  EXPECT_EQ(deselection, 0);
  EXPECT_EQ(KX_cursor_get_state_node(&cursor, 3, &deselection), nullptr);
  EXPECT_EQ(KX_cursor_get_moving_part(&cursor), &cursor.moving);
}

// Per mode, the trigger values given one after another and the state each
// leaves ('S' selected, 'D' deselected).
TEST_F(Cursor, EachTriggerModeSelectsOnItsOwnValues) {
  struct mode_case {
    int32_t mode;
    std::vector<float> values;
    std::string states;
  };
  // Rising edge: 0 does not rise (D), 1 rises (S), 1 again does not (D), 0 (D), and 0.7 counts as
  // high and rises (S). While high, 0.5 is high and 0.49 is low. Mode 7 never selects.
  const mode_case cases[] = {
      {KX_CURSOR_RISING_EDGE, {0, 1, 1, 0, 0.7f}, "DSDDS"},
      {KX_CURSOR_FALLING_EDGE, {1, 0, 0, 1, 0.2f}, "DSDDS"},
      {KX_CURSOR_WHILE_HIGH, {0, 1, 0.5f, 0.49f}, "DSSD"},
      {KX_CURSOR_WHILE_LOW, {0, 1, 0, 0}, "SDSS"},
      {7, {0, 1, 0}, "DDD"},
  };
  build(describe(KX_CURSOR_RISING_EDGE));
  for (const mode_case& c : cases) {
    // The description is read in place: each case starts deselected.
    description.trigger_mode = c.mode;
    cursor.last_trigger = 0;
    cursor.state = KX_CURSOR_DESELECTED;
    KX_cursor_show_rep(&cursor, 2);
    std::string states;
    for (float v : c.values) {
      KX_cursor_trigger(&cursor, v);
      states += cursor.state == KX_CURSOR_SELECTED ? 'S' : 'D';
      EXPECT_EQ(shown(), cursor.state == KX_CURSOR_SELECTED ? "1" : "2") << "mode " << c.mode;
    }
    EXPECT_EQ(states, c.states) << "mode " << c.mode;
  }
}

// The rising edge presses what lies under the cursor and the next update
// releases it: the button reports plug value, trace and event, once.
TEST_F(Cursor, ATriggeredCursorPressesTheButtonUnderIt) {
  build(describe(KX_CURSOR_RISING_EDGE));
  KX_cursor_move(&cursor, 150, 150, false);
  EXPECT_EQ(reports(), lines{}) << "a deselected cursor reports nothing";
  // 0 then 1 is a rising edge: the cursor is selected and presses the button, which turns ON
  // (state 2).
  KX_cursor_trigger(&cursor, 0);
  KX_cursor_trigger(&cursor, 1);
  EXPECT_EQ(button.state, 2);
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|ON|2"}));
  clear_reports();
  // 1 again is no edge, so the cursor is deselected and the release goes out. The 0 after it finds
  // the cursor already deselected and reports nothing.
  KX_cursor_trigger(&cursor, 1);  // released
  KX_cursor_trigger(&cursor, 0);
  EXPECT_EQ(button.state, 2);
  EXPECT_EQ(reports(), lines{});
  // Away from the button nothing is pressed.
  KX_cursor_move(&cursor, 600, 600, false);
  KX_cursor_trigger(&cursor, 1);
  KX_cursor_trigger(&cursor, 0);
  EXPECT_EQ(button.state, 2);
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Cursor, WhileSelectedItsMovesDragWhatItHolds) {
  build(describe(KX_CURSOR_WHILE_HIGH));
  KX_cursor_move(&cursor, 600, 600, false);
  // While high the cursor stays selected, so each move is reported like a drag with the button
  // down.
  KX_cursor_trigger(&cursor, 1);  // pressed on nothing
  KX_cursor_move(&cursor, 150, 150, false);  // dragged onto the button: entered
  EXPECT_EQ(button.state, 2);
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|ON|2"}));
  // Deselecting sends the release.
  KX_cursor_trigger(&cursor, 0);
}

TEST_F(Cursor, AMoveRedrawsItsMovingPartAtTheMappedPosition) {
  // A range of 500 over a window of 1000: (100, 50) maps to (200, 100).
  build(describe(KX_CURSOR_RISING_EDGE), 500);  // two units of the window a data unit
  KX_cursor_move(&cursor, 100, 50, false);
  EXPECT_FLOAT_EQ(cursor.moving.transform.x, 200);
  EXPECT_FLOAT_EQ(cursor.moving.transform.y, 100);
  EXPECT_TRUE(cursor.moving.transform.flags & KX_TRANSFORM_TRANSLATE);
  EXPECT_TRUE(drawn(redraw_notes()));
  // The second redraw finds nothing dirty.
  EXPECT_FALSE(drawn(redraw_notes())) << "nothing moved: nothing redrawn";
  KX_cursor_move(&cursor, 100, 50, false);
  EXPECT_FALSE(drawn(redraw_notes()));
  // Deselected, so no move reached the button.
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Cursor, TheMappingTurnsShiftsAndScalesTheDataPoint) {
  struct mapping_case {
    int16_t azimuth;
    float ref_x, ref_y, x_range, y_range;
    float x, y;
    float want_x, want_y;
  };
  // (300, 400) less the reference (100, 200) is (200, 200). A range of 100 scales by 10 and one of
  // 2000 by 0.5, giving (300, 200). 1800 tenths is a half turn and negates both coordinates.
  const mapping_case cases[] = {
      {0, 0, 0, 1000, 1000, 300, 400, 300, 400},
      {0, 100, 200, 1000, 1000, 300, 400, 200, 200},
      {0, 0, 0, 100, 2000, 30, 400, 300, 200},
      {900, 0, 0, 1000, 1000, 300, 0, 0, 300},  // a quarter turn counter-clockwise
      {1800, 0, 0, 1000, 1000, 300, 100, -300, -100},
  };
  build(describe(KX_CURSOR_RISING_EDGE));
  for (const mapping_case& c : cases) {
    KX_cursor_set_mapping(&cursor, c.azimuth, c.ref_x, c.ref_y, c.x_range, c.y_range);
    KX_cursor_move(&cursor, c.x, c.y, true);
    EXPECT_NEAR(cursor.position_x, c.want_x, 1e-3) << c.azimuth << " " << c.x;
    EXPECT_NEAR(cursor.position_y, c.want_y, 1e-3) << c.azimuth << " " << c.y;
  }
}

TEST_F(Cursor, AChangedMappingMovesTheCursorAgainToItsLastPoint) {
  build(describe(KX_CURSOR_RISING_EDGE));
  KX_cursor_move(&cursor, 100, 100, false);
  // No new move: the mapping change maps the last point (100, 100) again, now at 2 window units
  // per data unit in x.
  KX_cursor_set_mapping(&cursor, 0, 0, 0, 500, 1000);
  EXPECT_FLOAT_EQ(cursor.position_x, 200);
  EXPECT_FLOAT_EQ(cursor.position_y, 100);
}

TEST_F(Cursor, ClampedItStaysOnTheWindowsEdge) {
  build(describe(KX_CURSOR_RISING_EDGE, 1));
  // Held in the window 0..1000 on both axes.
  KX_cursor_move(&cursor, 5000, -300, false);
  EXPECT_FLOAT_EQ(cursor.position_x, 1000);
  EXPECT_FLOAT_EQ(cursor.position_y, 0);
}

TEST_F(Cursor, KeepingTheAspectOneRangeFollowsTheOther) {
  cursor_desc d = describe(KX_CURSOR_RISING_EDGE, 0, 1);
  // Width 1000 and height 500: the y range is half the x range.
  d.window_y2 = 500;  // twice as wide as high
  build(d);
  KX_cursor_set_mapping(&cursor, 0, 0, 0, 10, cursor.y_range);
  EXPECT_FLOAT_EQ(cursor.x_range, 10);
  EXPECT_FLOAT_EQ(cursor.y_range, 5);
  KX_cursor_set_mapping(&cursor, 0, 0, 0, cursor.x_range, 20);
  EXPECT_FLOAT_EQ(cursor.x_range, 40);
  EXPECT_FLOAT_EQ(cursor.y_range, 20);
}

TEST_F(Cursor, NewRepresentationsShowWhenTheyAreTheCurrentStates) {
  build(describe(KX_CURSOR_WHILE_HIGH));
  // The cursor is deselected, so the new deselection representation 1 shows at once.
  KX_cursor_set_reps(&cursor, 2, 1);
  EXPECT_EQ(shown(), "1") << "deselected shows its new deselection representation";
  KX_cursor_trigger(&cursor, 1);
  EXPECT_EQ(shown(), "2");
  // The selected representation 3 is beyond the count of 2, so none shows.
  KX_cursor_set_reps(&cursor, 3, 1);
  EXPECT_EQ(shown(), "-") << "a representation it does not have hides them all";
  KX_cursor_trigger(&cursor, 0);
}

TEST_F(Cursor, ItFollowsItsPlugs) {
  build(describe(KX_CURSOR_WHILE_HIGH));
  probe_channel x("X"), y("Y"), trigger("Trig"), azimuth("Azi"), x_range("XR");
  Plug_Record plugs = probe_sends();
  probe_seen(plugs);
  x.write(150);
  y.write(150);
  trigger.write(1);
  // The receive entries are chained through next. Their numbers are the plug numbers: data x and
  // y, trigger, azimuth and x range.
  Plug_Entry e[] = {x.entry(0), y.entry(1), trigger.entry(2), azimuth.entry(5), x_range.entry(8)};
  for (size_t i = 0; i + 1 < std::size(e); ++i) e[i].next = &e[i + 1];
  plugs.receive_entries = e;
  cursor.plugs = &plugs;
  KX_cursor_receive_plugs(&cursor);
  EXPECT_FLOAT_EQ(cursor.position_x, 150);
  EXPECT_FLOAT_EQ(cursor.position_y, 150);
  EXPECT_EQ(cursor.state, KX_CURSOR_SELECTED);
  // The move runs before the trigger, so the press falls at (150, 150), on the button.
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|ON|2"}))
      << "moved first, then triggered: the press lands on the button";
  probe_seen(plugs);
  azimuth.write(45.06f);
  x_range.write(500);
  KX_cursor_receive_plugs(&cursor);
  EXPECT_EQ(cursor.vertical_azimuth, 450);
  EXPECT_FLOAT_EQ(cursor.x_range, 500);
  EXPECT_FLOAT_EQ(cursor.y_range, 1000) << "an unread plug keeps its value";
  // With an x range of 500 the last point (150, 150) becomes (300, 150), and 450 tenths turns it
  // by 45 degrees.
  EXPECT_NEAR(cursor.position_x, 300 * std::cos(M_PI / 4) - 150 * std::sin(M_PI / 4), 0.5);
  probe_seen(plugs);
  x.poke(900);
  KX_cursor_receive_plugs(&cursor);
  EXPECT_NE(cursor.last_x, 900) << "an unchanged plug is not read";
  trigger.write(0);
  KX_cursor_receive_plugs(&cursor);
  // While high, 0 deselects.
  EXPECT_EQ(cursor.state, KX_CURSOR_DESELECTED);
}

// Values that would put an infinite or undefined coordinate into the
// drawing or the pointer input change nothing.
TEST_F(Cursor, UnusableValuesLeaveItWhereItIs) {
  build(describe(KX_CURSOR_WHILE_HIGH));
  KX_cursor_move(&cursor, 300, 300, false);
  KX_cursor_trigger(&cursor, 1);
  struct bad_case {
    const char* what;
    float x, y;
    float x_range, y_range;
  };
  // 3e38 over an x range of 1e-3 on a window of 1000 is about 3e44, beyond the float range. A zero
  // range cannot be mapped at all.
  const bad_case cases[] = {
      {"NaN x", kNaN, 10, 1000, 1000},        {"NaN y", 10, kNaN, 1000, 1000},
      {"infinite x", kInf, 10, 1000, 1000},   {"huge over a small range", 3e38f, 10, 1e-3f, 1000},
      {"zero x range", 10, 10, 0, 1000},      {"zero y range", 10, 10, 1000, 0},
  };
  for (const bad_case& c : cases) {
    KX_cursor_set_mapping(&cursor, 0, 0, 0, c.x_range, c.y_range);
    const float x = cursor.position_x, y = cursor.position_y;
    KX_cursor_move(&cursor, c.x, c.y, false);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << c.what;
    EXPECT_FLOAT_EQ(cursor.position_x, x) << c.what;
    EXPECT_FLOAT_EQ(cursor.position_y, y) << c.what;
    EXPECT_FLOAT_EQ(cursor.moving.transform.x, x) << c.what;
    EXPECT_FLOAT_EQ(cursor.moving.transform.y, y) << c.what;
    // Restores the mapping and forces the cursor back to (300, 300) for the next case.
    KX_cursor_set_mapping(&cursor, 0, 0, 0, 1000, 1000);
    KX_cursor_move(&cursor, 300, 300, true);
  }
  KX_cursor_trigger(&cursor, kNaN);
  EXPECT_EQ(cursor.state, KX_CURSOR_SELECTED) << "NaN is no trigger value";
  // NaN arguments keep the reference and the ranges as they were.
  KX_cursor_set_mapping(&cursor, 0, kNaN, kNaN, kNaN, kNaN);
  EXPECT_FLOAT_EQ(cursor.x_range, 1000);
  EXPECT_FLOAT_EQ(cursor.reference_x, 0);
  EXPECT_EQ(KX_cursor_azimuth_tenths(1e30), INT16_MAX);
  EXPECT_EQ(KX_cursor_azimuth_tenths(-1e30), INT16_MIN);
  EXPECT_EQ(KX_cursor_azimuth_tenths(std::nan("")), 0);
  // -0.5 tenths truncates to 0.
  EXPECT_EQ(KX_cursor_azimuth_tenths(-0.05), 0);
  KX_cursor_trigger(&cursor, 0);
}

TEST_F(Cursor, WithoutADescriptionItIsInert) {
  load([&] {
    // A null description is refused: no descriptor is kept and no input context is made.
    KX_cursor_init(&cursor, nullptr, nullptr, 0, 0, 1, 1, 1, 2, 0);
    KX_end_object_gnode();
  });
  take_errors();
  KX_cursor_move(&cursor, 1, 1, false);
  KX_cursor_trigger(&cursor, 1);
  KX_cursor_set_reps(&cursor, 1, 1);
  KX_cursor_set_mapping(&cursor, 1, 1, 1, 1, 1);
  // Every call returned early, so the cursor stays deselected and has no input context.
  EXPECT_EQ(cursor.state, KX_CURSOR_DESELECTED);
  EXPECT_EQ(cursor.input, nullptr);
}

}  // namespace
