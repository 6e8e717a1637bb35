/*
 * Tests the CRT routines on a display whose root CRT holds the BAY frame; viewer is the CRT inside
 * BAY. SetUp registers the frame templates, loads BAY, saves the viewer's design rectangle and
 * forgets what loading printed. TearDown writes the rectangle back, because Set_Crt_Display
 * changes the template's description, which each later load of BAY shares. Each test reads only
 * its own calls' errors and traces, through take_errors and all_traces.
 */
#include "actions/crt_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "actions/actions.h"
#include "actions/core/ar_table.h"
#include "actions/core/routine_test_support.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

// These values fail every finiteness check and are fed to each routine that takes floats.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

class CrtView : public RoutineTest<DisplayTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // The list ends with a null entry.
    static frame_template* const templates[] = {&panel_template, &bay_template, nullptr};
    KX_register_frame_templates(templates);
    // The empty name is the root CRT; BAY goes into its foreground.
    KX_get_frame("", "BAY", 0, FOREGROUND_FRAME);
    viewer = &bay()->viewer;
    // Four floats, the rectangle Set_Crt_Display rewrites.
    std::memcpy(saved_design, KX_crt_description(viewer)->design, sizeof saved_design);
    // Loading may print; the tests count errors from here on.
    forget_printed();
  }
  void TearDown() override {
    // The viewer's description is the template's: put it back for the next
    // test.
    std::memcpy(const_cast<crt_desc*>(KX_crt_description(viewer))->design, saved_design, sizeof saved_design);
    RoutineTest::TearDown();
  }
  // The viewer's range and world position, x then y.
  std::pair<float, float> ranges() const { return {viewer->range_x, viewer->range_y}; }
  std::pair<float, float> position() const { return {viewer->world_x, viewer->world_y}; }
  // Builds a pair to compare with ranges() and position().
  static std::pair<float, float> xy(float x, float y) { return {x, y}; }
  crt_record* viewer = nullptr;
  float saved_design[4];
};

// The root and the viewer are both driven, to show that the empty name reaches the root.
TEST_F(CrtView, TheDrivesConvertUnitsAndChooseTheirPartOfTheView) {
  Drive_Crt_Azi("", 12.34f);
  EXPECT_EQ(root->rotation, 123) << "tenths of a degree, truncated";
  Drive_Crt_Pos("BAY.viewer", 3, 4);
  EXPECT_EQ(position(), xy(3, 4));
  Drive_Crt_Range("BAY.viewer", 2, 3);
  EXPECT_EQ(ranges(), xy(2, 3));
  Drive_Crt_X_Range("BAY.viewer", 7);
  // X_Range sets range_x only: the range goes from (2, 3) to (7, 3).
  EXPECT_EQ(ranges(), xy(7, 3)) << "the other range stays";
  Drive_Crt_Y_Range("BAY.viewer", 9);
  EXPECT_EQ(ranges(), xy(7, 9));
  EXPECT_TRUE(take_errors().empty());
}

// With factor 10, a range of (2, 3) is stored as (20, 30), while 90 degrees stays 900 tenths.
TEST_F(CrtView, AUnitFactorOtherThanOneScalesRangesAndPositionsButNotTheAzimuth) {
  Set_Crt_Unit("BAY.viewer", "NM", 10.0f);
  // The test expects world_units to be 0 under a factor of 10 and 1 under a factor of 1.
  EXPECT_EQ(viewer->world_units, 0);
  Drive_Crt_Range("BAY.viewer", 2, 3);
  EXPECT_EQ(ranges(), xy(20, 30));
  Drive_Crt_Azi("BAY.viewer", 90);
  EXPECT_EQ(viewer->rotation, 900);
  Set_Crt_Unit("BAY.viewer", "m", 1.0f);
  EXPECT_EQ(viewer->world_units, 1);
  Drive_Crt_Range("BAY.viewer", 2, 3);
  EXPECT_EQ(ranges(), xy(2, 3));
}

// Each pass makes three calls and expects three errors, the first naming Drive_Crt_Azi, with the
// rotation and ranges unchanged.
TEST_F(CrtView, NaNInfiniteAndHugeValuesAreRefusedOrKeptWithinATurn) {
  const int16_t before = root->rotation;
  for (float bad : {NaN, INF, -INF}) {
    Drive_Crt_Azi("", bad);
    EXPECT_EQ(root->rotation, before);
    Drive_Crt_Range("", bad, 1);
    Drive_Crt_Pos("", 1, bad);
    EXPECT_FALSE(std::isnan(root->range_x));
    EXPECT_FALSE(std::isnan(root->world_y));
    auto errors = take_errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Drive_Crt_Azi"), std::string::npos) << errors[0];
  }
  // 1e30 degrees is finite but far beyond a 16-bit integer of tenths.
  Drive_Crt_Azi("", 1e30f);
  EXPECT_GE(root->rotation, -3599);
  EXPECT_LE(root->rotation, 3599);
  // -5000 degrees is -50000 tenths, which fits in 16 bits but is many turns; the test expects the
  // result within one turn.
  Drive_Crt_Azi("", -5000.0f);
  EXPECT_GE(root->rotation, -3599);
  EXPECT_LE(root->rotation, 3599);
  EXPECT_TRUE(take_errors().empty());
}

// Six routines, six lookup errors with the same text, and every output keeps the value it had
// before.
TEST_F(CrtView, UnknownAndWrongClassNamesGiveTheLookupsMessageAndChangeNothing) {
  float ortho[4] = {-1, -1, -1, -1};
  char unit[16] = "untouched";
  float factor = -1;
  const float range = viewer->range_x;
  Drive_Crt_Range("NOPE", 5, 5);
  Get_Ortho("NOPE", &ortho[0], &ortho[1], &ortho[2], &ortho[3]);
  Get_Crt_Unit("NOPE", unit, &factor);
  Set_Crt_Unit("NOPE", "km", 2);
  Set_Crt_Display("NOPE", 0, 10, 0, 10);
  Remove_Frames("NOPE");
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 6u);
  for (auto& e : errors) EXPECT_EQ(e, "Run error : Cannot find object [NOPE.]\n");
  EXPECT_EQ(ortho[0], -1);
  EXPECT_STREQ(unit, "untouched");
  EXPECT_EQ(factor, -1);
  // A frame is no CRT.
  Drive_Crt_Range("BAY", 5, 5);
  errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("[BAY.]"), std::string::npos) << errors[0];
  // A wrong class gives a message of its own that names the object, not the lookup's message.
  EXPECT_EQ(errors[0].find("Cannot find"), std::string::npos) << errors[0];
  EXPECT_EQ(viewer->range_x, range);
  // The refused call must not remove or replace the BAY frame.
  EXPECT_NE(panel("BAY"), nullptr);
}

TEST_F(CrtView, GetOrthoAnswersTheWindowTheCrtShows) {
  // The window's width and height follow the ranges: 80 by 40.
  Drive_Crt_Range("BAY.viewer", 80, 40);
  Drive_Crt_Pos("BAY.viewer", 100, 200);
  float l, r, b, t;
  Get_Ortho("BAY.viewer", &l, &r, &b, &t);
  EXPECT_FLOAT_EQ(r - l, 80);
  EXPECT_FLOAT_EQ(t - b, 40);
  EXPECT_FLOAT_EQ(l, viewer->map_window[0]);
  EXPECT_FLOAT_EQ(t, viewer->map_window[3]);
}

// Before any Set_Crt_Unit the unit comes from the description: an empty name and a factor of 1.
TEST_F(CrtView, SetAndGetAgreeOnTheUnitNameWithinItsSixteenBytes) {
  char unit[16];
  float factor = 0;
  Get_Crt_Unit("BAY.viewer", unit, &factor);
  EXPECT_STREQ(unit, "") << "the description's unit";
  EXPECT_FLOAT_EQ(factor, 1.0f);

  // 14 characters fit whole.
  Set_Crt_Unit("BAY.viewer", "nautical_miles", 1852.0f);
  Get_Crt_Unit("BAY.viewer", unit, &factor);
  EXPECT_STREQ(unit, "nautical_miles");
  EXPECT_FLOAT_EQ(factor, 1852.0f);

  // 18 characters and 300 characters: 15 are kept, and a 16-byte buffer
  // with a guard after it is never overrun.
  for (size_t length : {18u, 300u}) {
    const std::string name(length, 'u');
    Set_Crt_Unit("BAY.viewer", name.c_str(), 2.0f);
    // Both members are char arrays, so guard follows unit directly, and filling the block with 'G'
    // shows any write past the 16 bytes.
    struct {
      char unit[16];
      char guard[8];
    } out;
    std::memset(&out, 'G', sizeof out);
    Get_Crt_Unit("BAY.viewer", out.unit, &factor);
    EXPECT_EQ(std::string(out.unit), std::string(15, 'u'));
    EXPECT_EQ(std::string(out.guard, 8), std::string(8, 'G'));
  }
  // A null name is no name.
  Set_Crt_Unit("BAY.viewer", nullptr, 1.0f);
  Get_Crt_Unit("BAY.viewer", unit, &factor);
  EXPECT_STREQ(unit, "");
  EXPECT_TRUE(take_errors().empty());

  // Get_Crt_Unit takes its room from this size, so the row and the header's 16 bytes must agree.
  const ar_row& get = KX_ar_row(AR_Get_Crt_Unit);
  EXPECT_EQ(get.args[1].type, ar_type::out_text);
  EXPECT_EQ(get.args[1].size, 16) << "the row says what the routine writes at most";
  EXPECT_EQ(KX_ar_row(AR_Set_Crt_Unit).args[1].size, 16);
}

// The NaN call is refused whole: the name is kept as well as the factor.
TEST_F(CrtView, SetCrtUnitRefusesAFactorThatIsNoNumber) {
  Set_Crt_Unit("BAY.viewer", "km", 1000.0f);
  Set_Crt_Unit("BAY.viewer", "bad", NaN);
  EXPECT_EQ(take_errors().size(), 1u);
  EXPECT_STREQ(viewer->unit_name, "km");
  EXPECT_FLOAT_EQ(viewer->unit_factor, 1000.0f);
}

TEST_F(CrtView, SetCrtDisplayKeepsTheWorldScaleWhileTheRectangleMoves) {
  // The viewer lies over 20..60 of its frame and shows a world 1000 wide.
  Drive_Crt_Range("BAY.viewer", 1000, 1000);
  const float left = viewer->map_window[0], right = viewer->map_window[1];
  // The width goes from 40 to 50 frame units, while the height stays 20 to 60, so the world height
  // stays 1000.
  Set_Crt_Display("BAY.viewer", 20, 70, 20, 60);
  EXPECT_FLOAT_EQ(viewer->map_window[0], left) << "the left edge stays";
  EXPECT_FLOAT_EQ(viewer->map_window[1], right + 250) << "10 more units of 25 world units each";
  EXPECT_FLOAT_EQ(viewer->map_window[3] - viewer->map_window[2], 1000);
  const float* d = KX_crt_description(viewer)->design;
  EXPECT_FLOAT_EQ(d[0], 20);
  EXPECT_FLOAT_EQ(d[1], 70);
  // Either flag shows that the change waits for a redraw.
  EXPECT_TRUE(viewer->dirty != 0 || viewer->draw_flags != 0);

  // The next draw puts the viewer's viewport over its new rectangle.
  redraw(root);
  EXPECT_GT(viewer->viewport.x2, 650);
  EXPECT_TRUE(take_errors().empty());
}

// An inverted rectangle, and any rectangle for the root, leave everything as it was with no error;
// the trace shows the inverted call was made.
TEST_F(CrtView, SetCrtDisplayLeavesInvertedRectanglesTheRootAndZeroExtentsAlone) {
  KX_trace_logic = 1;
  const float window[4] = {viewer->map_window[0], viewer->map_window[1], viewer->map_window[2],
                           viewer->map_window[3]};
  Set_Crt_Display("BAY.viewer", 60, 20, 20, 60);
  Set_Crt_Display("", 0, 500, 0, 500);
  EXPECT_TRUE(take_errors().empty()) << "nothing beyond the trace";
  EXPECT_NE(all_traces().find("Set_Crt_Display(BAY.viewer,60.000000,20.000000,20.000000,60.000000)\n"),
            std::string::npos)
      << all_traces();
  // The root's design keeps its right edge of 1000.
  EXPECT_FLOAT_EQ(KX_crt_description(root)->design[1], 1000);

  // A rectangle without width would make every later call divide by zero.
  Set_Crt_Display("BAY.viewer", 20, 20, 20, 60);
  Set_Crt_Display("BAY.viewer", 20, 60, 30, 30);
  // One error for a zero width and one for a zero height.
  EXPECT_EQ(take_errors().size(), 2u);
  Set_Crt_Display("BAY.viewer", NaN, 60, 20, 60);
  EXPECT_EQ(take_errors().size(), 1u);
  // None of the three refused calls moves the window or changes the design.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer->map_window[i], window[i]);
  const float* d = KX_crt_description(viewer)->design;
  EXPECT_EQ(d[0], 20);
  EXPECT_EQ(d[1], 60);
}

TEST_F(CrtView, RemoveFramesEmptiesTheCrtAndReplaceFrameLoadsEvenWhenTheOldOneIsMissing) {
  // Loads PANEL into the viewer, so that Remove_Frames has something to remove.
  KX_get_frame("BAY.viewer", "PANEL", 0, FOREGROUND_FRAME);
  ASSERT_NE(viewer->foreground.head, nullptr);
  Remove_Frames("BAY.viewer");
  EXPECT_EQ(viewer->foreground.head, nullptr);
  EXPECT_TRUE(take_errors().empty());

  // GONE is not in the viewer, and PANEL must still arrive.
  Replace_Frame("BAY.viewer", "GONE", "PANEL");
  EXPECT_NE(panel("PANEL", viewer), nullptr);
}

TEST_F(CrtView, TheRootCrtRoutinesPanZoomAndReset) {
  ASSERT_NE(root->window, nullptr);
  // Set 150 gives 1.5; adding 150 next gives 3.0.
  Zoom_Root_Crt(150, 1);
  EXPECT_FLOAT_EQ(root->window->zoom, 1.5f);
  Zoom_Root_Crt(150, 0);
  EXPECT_FLOAT_EQ(root->window->zoom, 3.0f);
  Pan_Root_Crt(0.5f, 0);
  EXPECT_NE(root->window->pan_x, 0);
  // Both bad values are reported, and the zoom stays at 3.0.
  Zoom_Root_Crt(NaN, 1);
  Pan_Root_Crt(INF, 0);
  EXPECT_EQ(take_errors().size(), 2u);
  EXPECT_FLOAT_EQ(root->window->zoom, 3.0f);
  // The reset brings the zoom back to 1 and the pan back to 0.
  Reset_Pan_Zoom_Root_Crt();
  EXPECT_FLOAT_EQ(root->window->zoom, 1.0f);
  EXPECT_EQ(root->window->pan_x, 0);
  Toggle_Real_Size_On_Root_Crt(1);
  EXPECT_EQ(root->window->real_size, 1);
}

TEST_F(CrtView, TheRootCrtRoutinesOnlyTraceBeforeTheWindowExists) {
  // The window is detached so that the routines see no root CRT window, and it is put back before
  // the checks.
  crt_window_info* info = root->window;
  root->window = nullptr;
  KX_trace_logic = 1;
  Zoom_Root_Crt(150, 1);
  Pan_Root_Crt(1, 1);
  Reset_Pan_Zoom_Root_Crt();
  Toggle_Real_Size_On_Root_Crt(1);
  root->window = info;
  EXPECT_FLOAT_EQ(info->zoom, 1.0f);
  EXPECT_EQ(info->pan_x, 0);
  const std::string t = all_traces();
  // ZOOM_SET comes from the mode's word; the numbers print with six decimals.
  for (const char* line : {"Zoom_Root_Crt(150.000000,ZOOM_SET)\n", "Pan_Root_Crt(1.000000,1.000000)\n",
                           "Reset_Pan_Zoom_Root_Crt()\n", "Toggle_Real_Size_On_Root_Crt(1)\n"}) {
    EXPECT_NE(t.find(line), std::string::npos) << line << " in " << t;
  }
  // Clears the trace texts so that the next check sees only the add call's trace.
  captured_traces.clear();
  Zoom_Root_Crt(10, 0);
  EXPECT_NE(all_traces().find("Zoom_Root_Crt(10.000000,ZOOM_ADD)\n"), std::string::npos) << all_traces();
}

TEST_F(CrtView, TracesUnderTraceLogicWithTheCrtName) {
  KX_trace_logic = 1;
  float l, r, b, t, factor;
  char unit[16];
  Drive_Crt_Azi("BAY.viewer", 1.5f);
  Drive_Crt_Pos("BAY.viewer", 1, 2);
  Drive_Crt_Range("BAY.viewer", 3, 4);
  Drive_Crt_X_Range("BAY.viewer", 5);
  Drive_Crt_Y_Range("BAY.viewer", 6);
  Get_Ortho("BAY.viewer", &l, &r, &b, &t);
  Set_Crt_Unit("BAY.viewer", "km", 2);
  Get_Crt_Unit("BAY.viewer", unit, &factor);
  Replace_Frame("BAY.viewer", "PANEL", "PANEL");
  Remove_Frames("BAY.viewer");
  const std::string all = all_traces();
  // Set_Crt_Unit and Get_Crt_Unit trace only the CRT's name; Get_Ortho traces its outputs by name.
  for (const char* line :
       {"Drive_Crt_Azi(\"BAY.viewer\", 1.500000)\n", "Drive_Crt_Pos(\"BAY.viewer\", 1.000000, 2.000000)\n",
        "Drive_Crt_Range(\"BAY.viewer\", 3.000000, 4.000000)\n", "Drive_Crt_X_Range(\"BAY.viewer\", 5.000000)\n",
        "Drive_Crt_Y_Range(\"BAY.viewer\", 6.000000)\n",
        "Get_Ortho(\"BAY.viewer\", &left, &right , &bottom , &top )\n", "Set_Crt_Unit(\"BAY.viewer\")\n",
        "Get_Crt_Unit(\"BAY.viewer\")\n", "Replace_Frame(\"BAY.viewer\", \"PANEL\", \"PANEL\")\n",
        "Remove_Frames(\"BAY.viewer\")\n"}) {
    EXPECT_NE(all.find(line), std::string::npos) << line << " in " << all;
  }
  captured_traces.clear();
  // With the trace off, the same kind of call prints nothing.
  KX_trace_logic = 0;
  Drive_Crt_Azi("BAY.viewer", 2.5f);
  EXPECT_TRUE(captured_traces.empty());
}

TEST_F(CrtView, ACollectionOfCrtsIsDrivenMemberByMember) {
  Add_To_Collection("SCREENS", "BAY", "viewer");
  // The empty names add the root CRT, so the one drive reaches both the viewer and the root.
  Add_To_Collection("SCREENS", "", "");
  Drive_Crt_Range("SCREENS", 11, 12);
  EXPECT_FLOAT_EQ(viewer->range_x, 11);
  EXPECT_FLOAT_EQ(root->range_x, 11);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(CrtView, TheRowsCarryTheirNumbersAndForwardOnlyTheDrives) {
  // Only the five drives forward their calls, each under its own number.
  expect_row_numbering({{AR_Drive_Crt_Azi, 56, true}, {AR_Drive_Crt_Pos, 54, true}, {AR_Drive_Crt_Range, 55, true},
                        {AR_Drive_Crt_X_Range, 84, true}, {AR_Drive_Crt_Y_Range, 85, true},
                        {AR_Remove_Frames, 3, false}, {AR_Replace_Frame, 6, false}, {AR_Get_Ortho, 37, false},
                        {AR_Set_Crt_Unit, 165, false}, {AR_Get_Crt_Unit, 181, false},
                        {AR_Set_Crt_Display, 216, false}, {AR_Pan_Root_Crt, 210, false},
                        {AR_Zoom_Root_Crt, 209, false}, {AR_Reset_Pan_Zoom_Root_Crt, 211, false},
                        {AR_Toggle_Real_Size_On_Root_Crt, 212, false}});
}

}  // namespace
