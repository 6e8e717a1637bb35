/*
 * Tests the locator routines on four locators of an instrument fixture. jump and narrow are in
 * jumping mode and follow follows the motion; narrow's right x limit is 500, and scale's sensitive
 * area moves with its part's scale. The plug record gathers every send, and sent() reads on from
 * where its last look stopped, while reports and traces are read and cleared on their own. Fatal
 * messages are caught, so the bad-action test can read them. With the fixture's mapping, a drag to
 * value (10, -20) puts a part at (600, 300).
 */
#include "actions/locator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "actions/core/routine_test_support.h"
#include "display/classes/locator.h"
#include "display/model/node_tree.h"
#include "display/test_support/class_objects_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

using lines = std::vector<std::string>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One rectangle from 480 to 520 on each axis around the part at 500, 500, closed by KX_AREA_END.
const input_area around_part[] = {{KX_AREA_RECTANGLE, {480, 480, 520, 520}}, {KX_AREA_END, {}}};

// The sensitive area is 40 x 40 about the moving part.
locator_desc describe(const char* name, int32_t motion_mode) {
  return test_locator_desc(name, around_part, KX_LOCATOR_ABSOLUTE_POINTER, motion_mode);
}

using point = std::pair<float, float>;

class LocatorRoutines : public RoutineTest<InstrumentTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // Fatal messages are recorded, for fatals() to read, so the test can check them.
    catch_fatals();
    // Set before load, so narrow is made with its right limit at 500.
    narrow_desc.limit_x2 = 500;
    // Set before load, so scale's sensitive area follows its part's scale, as the scaling test
    // shows.
    scaling_desc.move_area = 1;
    load([&] {
      for (auto [o, d] : {std::pair{jumping.get(), &jumping_desc}, {following.get(), &following_desc},
                          {narrow.get(), &narrow_desc}, {scaling.get(), &scaling_desc}}) {
        // Each init is followed by end_object_with_moving_part, in the same order as the
        // descriptions.
        KX_locator_init(o, d);
        end_object_with_moving_part();
      }
    });
    // The plugs are attached only after loading; then setup output, reports and the sends so far
    // are put aside, so each test sees only its own.
    for (gobject* o : {jumping.get(), following.get(), narrow.get(), scaling.get()}) o->plugs = &plugs;
    forget_printed();
    clear_reports();
    seen = probe_sent().size();
  }
  void TearDown() override {
    // Detached before the members go, so no object keeps a pointer to this fixture's plug record.
    for (gobject* o : {jumping.get(), following.get(), narrow.get(), scaling.get()}) o->plugs = nullptr;
    RoutineTest::TearDown();
  }
  static point part(const test_object& o) {
    // The moving part's transform gives its position.
    const node_transform& t = test_moving_transform(o.get());
    return {t.x, t.y};
  }
  static locator_view view(const test_object& o) { return KX_locator_get_view(o.get()); }
  static std::vector<float> area(const test_object& o) {
    const locator_view v = view(o);
    return std::vector<float>(v.area.v, v.area.v + 4);
  }
  // The sends since the last look; the report log keeps its own count.
  lines sent() {
    lines out;
    const std::vector<probe_send>& all = probe_sent();
    for (; seen < all.size(); ++seen) {
      char text[64];
      // Each send is written as plug=value with one decimal; adding 0.0 turns -0.0 into 0.0 and
      // promotes the float to double for printf.
      snprintf(text, sizeof text, "%d=%.1f", all[seen].plug, all[seen].value + 0.0);
      out.push_back(text);
    }
    return out;
  }
  size_t seen = 0;
  static lines event_lines() {
    lines out;
    for (const std::string& r : reports()) {
      // Only lines that start with "event:" are kept, without those six characters, and the log is
      // cleared so each look starts empty.
      if (r.rfind("event:", 0) == 0) out.push_back(r.substr(6));
    }
    clear_reports();
    return out;
  }
  std::string traced() {
    std::string all;
    for (const std::string& t : captured_traces) all += t;
    captured_traces.clear();
    return all;
  }

  // Members are initialised before SetUp runs, so SetUp's changes to narrow_desc and scaling_desc
  // are in place when load runs.
  locator_desc jumping_desc = describe("jump", KX_LOCATOR_JUMPS), following_desc = describe("follow", KX_LOCATOR_FOLLOWS),
               narrow_desc = describe("narrow", KX_LOCATOR_JUMPS), scaling_desc = describe("scale", KX_LOCATOR_JUMPS);
  test_object jumping = test_locator_object(), following = test_locator_object(),
              narrow = test_locator_object(), scaling = test_locator_object();
  Plug_Record plugs = probe_sends();
};

TEST_F(LocatorRoutines, MappingRoutinesSetWhatTheyNameAndRefuseBadNumbers) {
  struct mapping_case {
    const char* what;
    void (*call)();
    float range_x, range_y, reference_x, reference_y;
    int16_t azimuth;
    lines errors;
  };
  // 12.34 degrees becomes 123 tenths, truncated, and -90 becomes 2700, the same angle; NaN and
  // infinity are refused with a message and leave the mapping as it was reset.
  const mapping_case cases[] = {
      {"x range", [] { Drive_LD_X_Range("INSTR", "jump", 160); }, 160, 80, 0, 0, 0, {}},
      {"y range", [] { Drive_LD_Y_Range("INSTR", "jump", 40); }, 80, 40, 0, 0, 0, {}},
      {"both ranges", [] { Drive_LD_Range("INSTR", "jump", 10, 20); }, 10, 20, 0, 0, 0, {}},
      {"a zero range is taken", [] { Drive_LD_Range("INSTR", "jump", 0, 0); }, 0, 0, 0, 0, 0, {}},
      {"references", [] { Drive_LD_Ref_Value("INSTR", "jump", -3, 4.5f); }, 80, 80, -3, 4.5f, 0, {}},
      {"azimuth in tenths, truncated", [] { Drive_LD_Vertical_Azimuth("INSTR", "jump", 12.34f); }, 80, 80, 0, 0, 123,
       {}},
      {"a negative azimuth is the same angle", [] { Drive_LD_Vertical_Azimuth("INSTR", "jump", -90); }, 80, 80, 0, 0,
       2700, {}},
      {"not a number", [] { Drive_LD_X_Range("INSTR", "jump", kNaN); }, 80, 80, 0, 0, 0,
       {"Run error : Drive_LD_X_Range: nan is not a usable value\n"}},
      {"infinite", [] { Drive_LD_Ref_Value("INSTR", "jump", 1, -kInf); }, 80, 80, 0, 0, 0,
       {"Run error : Drive_LD_Ref_Value: -inf is not a usable value\n"}},
      {"huge azimuth", [] { Drive_LD_Vertical_Azimuth("INSTR", "jump", 3e38f); }, 80, 80, 0, 0, -1, {}},
  };
  for (const mapping_case& c : cases) {
    // Before each case the mapping goes back to azimuth 0, references 0 and ranges 80, so a case
    // sees only its own change.
    KX_locator_set_mapping(jumping.get(),
                           KX_LOCATOR_SET_AZIMUTH | KX_LOCATOR_SET_REFERENCE_X | KX_LOCATOR_SET_REFERENCE_Y |
                               KX_LOCATOR_SET_RANGE_X | KX_LOCATOR_SET_RANGE_Y,
                           0, 0, 0, 80, 80);
    c.call();
    EXPECT_FLOAT_EQ(view(jumping).range_x, c.range_x) << c.what;
    EXPECT_FLOAT_EQ(view(jumping).range_y, c.range_y) << c.what;
    EXPECT_FLOAT_EQ(view(jumping).reference_x, c.reference_x) << c.what;
    EXPECT_FLOAT_EQ(view(jumping).reference_y, c.reference_y) << c.what;
    // A negative expected azimuth means the value is not pinned, only held within 0 to 3599
    // tenths, as for 3e38 degrees.
    if (c.azimuth >= 0) {
      EXPECT_EQ(view(jumping).vertical_azimuth, c.azimuth) << c.what;
    } else {
      EXPECT_TRUE(view(jumping).vertical_azimuth >= 0 && view(jumping).vertical_azimuth < 3600) << c.what;
    }
    EXPECT_EQ(take_errors(), c.errors) << c.what;
  }
  // Mapping changes made by the routines send nothing on the plugs.
  EXPECT_EQ(sent(), lines{}) << "a routine's mapping change sends nothing";
}

TEST_F(LocatorRoutines, EveryRoutineTracesItsCall) {
  KX_trace_logic = 1;
  struct trace_case {
    void (*call)();
    const char* line;
  };
  const trace_case cases[] = {
      {[] { Drive_LD_X_Range("INSTR", "jump", 1.5f); }, "Drive_LD_X_Range( \"INSTR\", \"jump\", 1.500000 )\n"},
      {[] { Drive_LD_Y_Range("INSTR", "jump", 2); }, "Drive_LD_Y_Range( \"INSTR\", \"jump\", 2.000000 )\n"},
      {[] { Drive_LD_Range("INSTR", "jump", 1, 2); }, "Drive_LD_Range( \"INSTR\", \"jump\", 1.000000, 2.000000 )\n"},
      {[] { Drive_LD_Ref_Value("INSTR", "jump", 1, 2); },
       "Drive_LD_Ref_Value( \"INSTR\", \"jump\", 1.000000, 2.000000 )\n"},
      {[] { Drive_LD_Vertical_Azimuth("INSTR", "jump", 3); },
       "Drive_LD_Vertical_Azimuth( \"INSTR\", \"jump\", 3.000000 )\n"},
      {[] { Drive_Locator("INSTR", "jump", AR_LOCATOR_PRESS, 1, 2, 0); },
       "Drive_Locator( \"INSTR\", \"jump\", AR_LOCATOR_PRESS, 1.000000, 2.000000, 0 )\n"},
      {[] { Drive_Locator("INSTR", "jump", AR_LOCATOR_RELEASE, 1, 2, 1); },
       "Drive_Locator( \"INSTR\", \"jump\", AR_LOCATOR_RELEASE, 1.000000, 2.000000, 1 )\n"},
      {[] { Drive_Locator("INSTR", "jump", AR_LOCATOR_DRAG, 1, 2, 16); },
       "Drive_Locator( \"INSTR\", \"jump\", AR_LOCATOR_DRAG, 1.000000, 2.000000, 16 )\n"},
      {[] { Scale_Loc_Moving_Part("INSTR", "jump", 1, 1); },
       "Scale_Loc_Moving_Part( \"INSTR\", \"jump\", 1.000000, 1.000000)\n"},
      {[] { Align_Locators("INSTR", "jump", "narrow"); }, "Align_Locators( \"INSTR\", \"jump\", \"narrow\" )\n"},
  };
  // Each routine traces its call with floats to six decimals; Scale_Loc_Moving_Part has no space
  // before its closing parenthesis, and Drive_Locator names its action.
  for (const trace_case& c : cases) {
    c.call();
    const std::string all = traced();
    EXPECT_NE(all.find(c.line), std::string::npos) << c.line << " in " << all;
  }
}

TEST_F(LocatorRoutines, DriveLocatorMovesAndReportsAsItsActionAndFlagsSay) {
  struct drive_case {
    const char* what;
    int32_t action, flags;
    point part;
    lines sends, events;
  };
  // Report bits 1 and 4 send x, y and then 1.0 for a press or drag or 0.0 for a release, with one
  // event line each; a release without report bits leaves the part at 500, 500, and flags 48 are
  // only mode bits.
  const drive_case cases[] = {
      {"drag, no report flags: moved only", AR_LOCATOR_DRAG, 0, {600, 300}, {}, {}},
      {"press, no report flags: moved only", AR_LOCATOR_PRESS, 0, {600, 300}, {}, {}},
      {"drag reported", AR_LOCATOR_DRAG, 1, {600, 300}, {"0=10.0", "1=-20.0", "2=1.0"},
       {"LOCATOR_DRAG|jump|10.000000|-20.000000"}},
      {"press reported", AR_LOCATOR_PRESS, 4, {600, 300}, {"0=10.0", "1=-20.0", "2=1.0"},
       {"LOCATOR_DOWN|jump|10.000000|-20.000000"}},
      {"release, no report flags: nothing", AR_LOCATOR_RELEASE, 0, {500, 500}, {}, {}},
      {"release reported", AR_LOCATOR_RELEASE, 1, {600, 300}, {"0=10.0", "1=-20.0", "2=0.0"},
       {"LOCATOR_RELEASE|jump|10.000000|-20.000000"}},
      {"the mode bits alone report nothing", AR_LOCATOR_DRAG, 48, {600, 300}, {}, {}},
  };
  for (const drive_case& c : cases) {
    // Each case starts with the part at 500, 500 and no reports.
    KX_locator_move_part(jumping.get(), 500, 500);
    clear_reports();
    Drive_Locator("INSTR", "jump", c.action, 10, -20, c.flags);
    EXPECT_EQ(part(jumping), c.part) << c.what;
    EXPECT_EQ(sent(), c.sends) << c.what;
    EXPECT_EQ(event_lines(), c.events) << c.what;
  }
  EXPECT_EQ(fatals(), lines{});
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(LocatorRoutines, DriveLocatorAtAValueReportsThatValueWhateverTheMapping) {
  // Azimuth 30, references (1, 2) and ranges 40 and 160 change where the part goes but not what is
  // reported: the first two sends match the driven values within 1e-3.
  Drive_LD_Vertical_Azimuth("INSTR", "jump", 30);
  Drive_LD_Ref_Value("INSTR", "jump", 1, 2);
  Drive_LD_Range("INSTR", "jump", 40, 160);
  const point values[] = {{3, 4}, {-10, 25}, {1, 2}, {0, 0}};
  for (const point& v : values) {
    Drive_Locator("INSTR", "jump", AR_LOCATOR_DRAG, v.first, v.second, 1);
    const std::vector<probe_send>& s = probe_sent();
    ASSERT_EQ(s.size(), seen + 3);
    EXPECT_NEAR(s[seen].value, v.first, 1e-3);
    EXPECT_NEAR(s[seen + 1].value, v.second, 1e-3);
    seen = s.size();
  }
  // A zero range puts that axis on the origin.
  Drive_LD_Range("INSTR", "jump", 0, 80);
  float x = 0, y = 0;
  // With x range 0, any x value, here 7, maps to 500; a huge value still gives finite coordinates.
  KX_locator_value_to_point(jumping.get(), 7, 2, &x, &y);
  EXPECT_FLOAT_EQ(x, 500);
  KX_locator_value_to_point(jumping.get(), 3e38f, 3e38f, &x, &y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST_F(LocatorRoutines, TheJumpFlagPositionsAFollowingLocatorAbsolutelyForOneCall) {
  // Flags 16 and 48 both make the follower jump: after a press at value (0, 0), a drag to (-10,
  // 10) puts the part at (400, 600), and the follower keeps its own mode.
  for (int32_t flags : {16, 48}) {
    KX_locator_move_part(following.get(), 500, 500);
    Drive_Locator("INSTR", "follow", AR_LOCATOR_PRESS, 0, 0, 0);  // the last pointer point at the origin
    Drive_Locator("INSTR", "follow", AR_LOCATOR_DRAG, -10, 10, flags);
    EXPECT_EQ(part(following), point(400, 600)) << flags;
    EXPECT_EQ(view(following).motion_mode, KX_LOCATOR_FOLLOWS) << flags;
  }
  // The follow flag makes a jumping locator follow for one call.
  KX_locator_move_part(jumping.get(), 500, 500);
  // With the follow bit, the press at 10 leaves the part at 500, and the drag to 20 moves it by
  // the 10-unit difference, 100, to 600; the jumping mode is kept.
  Drive_Locator("INSTR", "jump", AR_LOCATOR_PRESS, 10, 0, 32);
  EXPECT_EQ(part(jumping), point(500, 500));
  Drive_Locator("INSTR", "jump", AR_LOCATOR_DRAG, 20, 0, 32);
  EXPECT_EQ(part(jumping), point(600, 500));
  EXPECT_EQ(view(jumping).motion_mode, KX_LOCATOR_JUMPS);
}

TEST_F(LocatorRoutines, ABadActionEndsALocalRunAndIsAnErrorForAPeer) {
  KX_trace_logic = 1;
  // Action 3 is fatal for a local call and is traced as the number 3.
  Drive_Locator("INSTR", "jump", 3, 10, 10, 1);
  EXPECT_EQ(fatals(), lines{"Run error : Bad action for device [jump]\n"});
  EXPECT_NE(traced().find("Drive_Locator( \"INSTR\", \"jump\", 3, 10.000000, 10.000000, 1 )\n"), std::string::npos);
  fatals().clear();
  ar_value bad[] = {{.text = "INSTR"}, {.text = "jump"}, {.i = -1}, {.f = 10}, {.f = 10}, {.i = 1}};
  // true marks the call as a peer's, so action -1 is an ordinary error, and the next peer call, a
  // drag to (10, 10) without report bits, moves the part to (600, 600) with no sends.
  KX_call_ar_row(KX_ar_row(AR_Drive_Locator), bad, true);
  EXPECT_EQ(fatals(), lines{});
  EXPECT_EQ(take_errors(), lines{"Run error : Bad action for device [jump]\n"});
  ar_value good[] = {{.text = "INSTR"}, {.text = "jump"}, {.i = AR_LOCATOR_DRAG}, {.f = 10}, {.f = 10}, {.i = 0}};
  KX_call_ar_row(KX_ar_row(AR_Drive_Locator), good, true);
  EXPECT_EQ(part(jumping), point(600, 600)) << "the next call still runs";
  EXPECT_EQ(sent(), lines{});
  // NaN or infinity is refused with a message naming Drive_Locator, and the part stays at (600,
  // 600).
  Drive_Locator("INSTR", "jump", AR_LOCATOR_DRAG, kNaN, 0, 1);
  Drive_Locator("INSTR", "jump", AR_LOCATOR_DRAG, 0, kInf, 1);
  EXPECT_EQ(take_errors(), (lines{"Run error : Drive_Locator: nan is not a usable value\n",
                                  "Run error : Drive_Locator: inf is not a usable value\n"}));
  EXPECT_EQ(part(jumping), point(600, 600));
}

TEST_F(LocatorRoutines, ScalingIsRelativeToTheInitialScaleAndCarriesTheAreaWhenAsked) {
  struct scale_case {
    const char* what;
    float sx, sy;
    point scale;
    std::vector<float> area;
    lines errors;
  };
  // The area is 40 by 40 around 500; scale (2, 3) makes its half sizes 40 and 60, giving 460, 440,
  // 540, 560. Asking for (2, 3) again keeps it, (1, 1) restores it, zero or negative scales are
  // ignored silently, and NaN or infinity is refused with a message.
  const scale_case cases[] = {
      {"twice", 2, 3, {2, 3}, {460, 440, 540, 560}, {}},
      {"again: not four times", 2, 3, {2, 3}, {460, 440, 540, 560}, {}},
      {"back", 1, 1, {1, 1}, {480, 480, 520, 520}, {}},
      {"zero: ignored", 0, 2, {1, 1}, {480, 480, 520, 520}, {}},
      {"negative: ignored", 2, -1, {1, 1}, {480, 480, 520, 520}, {}},
      {"not a number", kNaN, 2, {1, 1}, {480, 480, 520, 520}, {"Run error : Scale_Loc_Moving_Part: nan is not a usable value\n"}},
      {"infinite", 2, kInf, {1, 1}, {480, 480, 520, 520}, {"Run error : Scale_Loc_Moving_Part: inf is not a usable value\n"}},
  };
  for (const scale_case& c : cases) {
    Scale_Loc_Moving_Part("INSTR", "scale", c.sx, c.sy);
    const node_transform& t = test_moving_transform(scaling.get());
    EXPECT_EQ(point(t.scale_x, t.scale_y), c.scale) << c.what;
    EXPECT_EQ(area(scaling), c.area) << c.what;
    EXPECT_EQ(take_errors(), c.errors) << c.what;
  }
  // jump's area does not follow the scale, yet its moving transform is marked as scaled.
  Scale_Loc_Moving_Part("INSTR", "jump", 2, 2);
  EXPECT_EQ(area(jumping), (std::vector<float>{480, 480, 520, 520}))
      << "an area that does not follow the scale";
  EXPECT_TRUE(test_moving_transform(jumping.get()).flags & KX_TRANSFORM_SCALE);
  redraw_notes();
  Scale_Loc_Moving_Part("INSTR", "jump", 3, 3);
  const lines notes = redraw_notes();  // the parts overlap: the others may redraw too
  // The parts overlap, so only the presence of jump's moving part among the redraw notes is
  // checked.
  EXPECT_NE(std::find(notes.begin(), notes.end(), "draw:jump/moving"), notes.end());
}

TEST_F(LocatorRoutines, AligningPutsTheSecondPartWhereTheFirstIsInsideItsOwnLimits) {
  struct align_case {
    const char* what;
    point first, second;  // the parts before
    const char* other;
    point after;
  };
  // A part inside the limits is put in the same place; narrow's limits pull an x of 880 to 460 and
  // push a y of 110 up to 140, and a follower takes the position absolutely while keeping its
  // mode.
  const align_case cases[] = {
      {"inside: the same place", {300, 400}, {500, 500}, "narrow", {300, 400}},
      {"right of a narrower area: pulled left", {880, 500}, {200, 200}, "narrow", {460, 500}},
      {"near the bottom: pushed up", {300, 110}, {200, 200}, "narrow", {300, 140}},
      {"into a follower, positioned absolutely", {300, 400}, {500, 500}, "follow", {300, 400}},
  };
  for (const align_case& c : cases) {
    const test_object& second = std::string(c.other) == "follow" ? following : narrow;
    KX_locator_move_part(jumping.get(), c.first.first, c.first.second);
    KX_locator_move_part(second.get(), c.second.first, c.second.second);
    // A press that neither moves nor reports sets the pointer point alone.
    KX_locator_motion(second.get(), KX_LOCATOR_PRESS, 0, 0, 0, 0);
    // Aligning reports nothing: there are no sends and no reports.
    Align_Locators("INSTR", "jump", c.other);
    EXPECT_EQ(part(second), c.after) << c.what;
    EXPECT_EQ(view(second).motion_mode, &second == &following ? KX_LOCATOR_FOLLOWS : KX_LOCATOR_JUMPS) << c.what;
  }
  EXPECT_EQ(sent(), lines{}) << "nothing reported";
  EXPECT_EQ(reports(), lines{});
  // The same locator, nothing to correct: not even its pointer point changes.
  KX_locator_move_part(jumping.get(), 300, 400);
  // A press at x 7 with y unchanged sets only the pointer point; aligning jump with itself when
  // nothing needs moving leaves last_x at 7.
  KX_locator_motion(jumping.get(), KX_LOCATOR_PRESS, 7, view(jumping).last_y, 0, 0);
  Align_Locators("INSTR", "jump", "jump");
  EXPECT_FLOAT_EQ(view(jumping).last_x, 7);
  // The same locator off its own right edge is pulled in.
  KX_locator_move_part(jumping.get(), 890, 400);
  // jump at x 890 is pulled in to 860 by its own limits.
  Align_Locators("INSTR", "jump", "jump");
  EXPECT_EQ(part(jumping), point(860, 400));
  // A missing name on either side changes nothing.
  Align_Locators("INSTR", "jump", "missing");
  Align_Locators("INSTR", "missing", "jump");
  EXPECT_EQ(part(jumping), point(860, 400));
}

TEST_F(LocatorRoutines, ACollectionDrivesEachLocator) {
  Add_To_Collection("both", "INSTR", "jump");
  Add_To_Collection("both", "INSTR", "narrow");
  // A collection name with an empty frame reaches each member, so both locators get x range 20.
  Drive_LD_X_Range("", "both", 20);
  EXPECT_FLOAT_EQ(view(jumping).range_x, 20);
  EXPECT_FLOAT_EQ(view(narrow).range_x, 20);
  // With x range 20 a value of 10 moves jump by 400, to 900, while y range 80 moves it by 100, to
  // 600; narrow stops at its x limit of 500.
  Drive_Locator("", "both", AR_LOCATOR_DRAG, 10, 10, 0);
  EXPECT_EQ(part(jumping), point(900, 600));
  EXPECT_EQ(part(narrow), point(500, 600)) << "held inside its own limits";
  KX_reset_collections();
}

}  // namespace
