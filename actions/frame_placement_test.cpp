/*
 * Drives the frame placement routines through their public entry points and checks the root CRT's
 * frame lists and transforms. Each test starts with four foreground panels of level 0. frame()
 * reaches a panel's frame directly, and order() walks a list from head to tail while checking its
 * back links and tail. take_errors and the trace capture show what each call reported, which lets
 * the tests pin down the order of checks and lookups as well as the results.
 */
#include "actions/frame_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/core/ar_table.h"
#include "actions/core/routine_test_support.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/object_desc.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Frames PANEL#1 to PANEL#4 on the root CRT's foreground list, in that
// order, all of level 0.
class FramePlacement : public RoutineTest<DisplayTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // forget_printed drops whatever the panels printed while being created, so each test sees only
    // its own messages.
    for (int i = 1; i <= 4; ++i) KX_get_frame("", "PANEL", i, FOREGROUND_FRAME);
    forget_printed();
  }
  static frame_instance* frame(int i) { return &panel(("PANEL#" + std::to_string(i)).c_str())->frame; }
  // The list from head to tail: name and level of each frame.
  static std::vector<std::string> order(const frame_list& list) {
    std::vector<std::string> out;
    const frame_instance* before = nullptr;
    // Only the next_sibling links are followed; the previous link of each frame and the list's
    // tail are checked against what the walk reached.
    for (auto* f = list.head; f; f = static_cast<frame_instance*>(f->next_sibling)) {
      EXPECT_EQ(f->previous, before) << "the links agree";
      out.push_back(std::string(f->name) + ":" + std::to_string(f->level));
      before = f;
    }
    EXPECT_EQ(list.tail, before);
    return out;
  }
  using names = std::vector<std::string>;
};

// The list is kept by level, highest first from the head, and a frame that is given a level goes
// to the tail end of that level's run even if its level is unchanged: setting PANEL#2 to 3 again
// moves it behind PANEL#3 and PANEL#4.
TEST_F(FramePlacement, SetFrameVplPutsTheFrameAtTheEndOfItsLevelsRun) {
  Set_Frame_VPL("", "PANEL#1", 5);
  Set_Frame_VPL("", "PANEL#2", 3);
  Set_Frame_VPL("", "PANEL#3", 3);
  Set_Frame_VPL("", "PANEL#4", 1);
  EXPECT_EQ(order(root->foreground), (names{"PANEL#1:5", "PANEL#2:3", "PANEL#3:3", "PANEL#4:1"}));
  Set_Frame_VPL("", "PANEL#4", 3);
  EXPECT_EQ(order(root->foreground), (names{"PANEL#1:5", "PANEL#2:3", "PANEL#3:3", "PANEL#4:3"}));
  Set_Frame_VPL("", "PANEL#2", 3);
  EXPECT_EQ(order(root->foreground), (names{"PANEL#1:5", "PANEL#3:3", "PANEL#4:3", "PANEL#2:3"}));
  Set_Frame_VPL("", "PANEL#1", 0);
  // Level 0 is below every other level present, so PANEL#1 goes to the tail; at level 9 it then
  // goes to the head.
  EXPECT_EQ(order(root->foreground), (names{"PANEL#3:3", "PANEL#4:3", "PANEL#2:3", "PANEL#1:0"}));
  Set_Frame_VPL("", "PANEL#1", 9);
  EXPECT_EQ(order(root->foreground), (names{"PANEL#1:9", "PANEL#3:3", "PANEL#4:3", "PANEL#2:3"}));
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, SetFrameVplRefusesLevelsOutsideTheRangeBeforeAnyLookup) {
  // The CRT name NOPE does not exist, so a single level message shows that the level check comes
  // before the lookup; the lowest int32_t is tried because a negative value must not wrap into
  // range.
  for (int32_t level : {256, -1, std::numeric_limits<int32_t>::min()}) {
    Set_Frame_VPL("NOPE", "PANEL#1", level);
    auto errors = take_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Set_Frame_VPL : Invalid visual priority level\n");
  }
  EXPECT_EQ(frame(1)->level, 0);
  // 255 is the top of the range and is accepted.
  Set_Frame_VPL("", "PANEL#1", 255);
  EXPECT_EQ(frame(1)->level, 255);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, PopAndPushMoveAFrameWithinItsLevelOnly) {
  Set_Frame_VPL("", "PANEL#4", 7);  // 4:7 1:0 2:0 3:0
  // Pop moves a frame to the tail end of its level's run and Push to the head end, never past a
  // frame of another level, so PANEL#4 at level 7 stays first.
  Pop_Frame("", "PANEL#1");
  EXPECT_EQ(order(root->foreground), (names{"PANEL#4:7", "PANEL#2:0", "PANEL#3:0", "PANEL#1:0"}));
  Push_Frame("", "PANEL#1");
  EXPECT_EQ(order(root->foreground), (names{"PANEL#4:7", "PANEL#1:0", "PANEL#2:0", "PANEL#3:0"}));
  Push_Frame("", "PANEL#3");
  EXPECT_EQ(order(root->foreground), (names{"PANEL#4:7", "PANEL#3:0", "PANEL#1:0", "PANEL#2:0"}));
  // Already at the end of its run, or alone: nothing moves.
  Pop_Frame("", "PANEL#2");
  Push_Frame("", "PANEL#3");
  Pop_Frame("", "PANEL#4");
  Push_Frame("", "PANEL#4");
  EXPECT_EQ(order(root->foreground), (names{"PANEL#4:7", "PANEL#3:0", "PANEL#1:0", "PANEL#2:0"}));
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, PushAndPopForegroundSetTheFlagOnce) {
  Pop_Foreground("");
  EXPECT_EQ(root->foreground_below, 0);
  Push_Foreground("");
  EXPECT_EQ(root->foreground_below, 1);
  // The redraws and the cleared dirty fields give a known starting point, so a repeated Push that
  // changes nothing can be seen to leave the CRT unmarked.
  for (int i = 0; i < 3; ++i) redraw(root);
  root->dirty = root->dirty_next = 0;
  Push_Foreground("");
  EXPECT_EQ(root->foreground_below, 1);
  EXPECT_EQ(root->dirty, 0u) << "no second redraw";
  Pop_Foreground("");
  EXPECT_EQ(root->foreground_below, 0);
  // Changing the flag back marks the CRT again.
  EXPECT_NE(root->dirty, 0u);
}

TEST_F(FramePlacement, RotateNormalisesAngles) {
  Rotate_Frame("", "PANEL#1", -10);
  EXPECT_EQ(frame(1)->frame_transform.rotation, 3590);
  // -32768 % 3600 is -368, so the stored angle is 3600 - 368 = 3232.
  Rotate_Frame("", "PANEL#1", std::numeric_limits<int16_t>::min());
  EXPECT_EQ(frame(1)->frame_transform.rotation, 3600 - 32768 % 3600);
  // 360.5 degrees are 3605 tenths, one turn plus 5; -90 degrees are -900 tenths, which becomes
  // 2700.
  Rotate_Frame_Float("", "PANEL#2", 360.5f);
  EXPECT_EQ(frame(2)->frame_transform.rotation, 5);
  Rotate_Frame_Float("", "PANEL#2", -90.0f);
  EXPECT_EQ(frame(2)->frame_transform.rotation, 2700);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, RotateFrameFloatRefusesNaNAndInfinityAndKeepsHugeAnglesWithinATurn) {
  // 45 degrees give 450 tenths; every bad value after that must leave 450 in place and give
  // exactly one message.
  Rotate_Frame_Float("", "PANEL#2", 45.0f);
  // 3.0e38 is finite, but ten times it overflows float and so is refused like infinity.
  for (float bad : {NaN, INF, -INF, 3.0e38f}) {
    Rotate_Frame_Float("", "PANEL#2", bad);
    EXPECT_EQ(frame(2)->frame_transform.rotation, 450);
    EXPECT_EQ(take_errors().size(), 1u) << bad;
  }
  // These stay finite in tenths, and each must still land in 0..3599; -0.00001 is the case where
  // the remainder rounds up to a full turn.
  for (float huge : {1e30f, -1e30f, 1e9f, -0.00001f}) {
    Rotate_Frame_Float("", "PANEL#2", huge);
    EXPECT_GE(frame(2)->frame_transform.rotation, 0) << huge;
    EXPECT_LE(frame(2)->frame_transform.rotation, 3599) << huge;
  }
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, ScaleFrameSetsBothScalesAndRefusesNaN) {
  Scale_Frame("", "PANEL#1", 2, 3);
  EXPECT_FLOAT_EQ(frame(1)->frame_transform.scale_x, 2);
  EXPECT_FLOAT_EQ(frame(1)->frame_transform.scale_y, 3);
  // A NaN in either scale refuses the whole call, so scale_x keeps the 2 set before.
  Scale_Frame("", "PANEL#1", NaN, 1);
  EXPECT_EQ(take_errors().size(), 1u);
  EXPECT_FLOAT_EQ(frame(1)->frame_transform.scale_x, 2);
}

TEST_F(FramePlacement, TheLevelRangeRoutinesActOnTheFramesOfTheKindBetweenTheLevels) {
  Set_Frame_VPL("", "PANEL#1", 20);
  Set_Frame_VPL("", "PANEL#2", 15);
  Set_Frame_VPL("", "PANEL#3", 10);
  Set_Frame_VPL("", "PANEL#4", 5);
  // first below last is refused with a level message, and nothing is scaled.
  Scale_VPL("", 2, 2, 10, 20, FOREGROUND_FRAME);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Scale_VPL : Invalid visual priority level\n");
  // Levels 20 down to 10 take in PANEL#1 to PANEL#3; PANEL#4 at level 5 keeps a scale of 1.
  Scale_VPL("", 2, 2, 20, 10, FOREGROUND_FRAME);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(frame(i)->frame_transform.scale_x, i < 4 ? 2 : 1) << i;
  // Levels 15 down to 5 take in PANEL#2 to PANEL#4, and -10 tenths is stored as 3590.
  Rotate_VPL("", -10, 15, 5, FOREGROUND_FRAME);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(frame(i)->frame_transform.rotation, i > 1 ? 3590 : 0) << i;
  // A range of one level, 5, moves only PANEL#4.
  Move_VPL("", 0.5f, 0.5f, 5, 5, FOREGROUND_FRAME);
  EXPECT_NE(frame(4)->frame_transform.x, 0);
  EXPECT_EQ(frame(3)->frame_transform.x, 0);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, TheLevelRangeRoutinesSkipOtherKindsOfTheSameList) {
  // Both icon kinds share the root's icons list, so the kind argument alone decides which of them
  // a routine touches.
  KX_get_frame("", "PANEL", 5, FIXED_ICON_FRAME);
  KX_get_frame("", "PANEL", 6, ROTATING_ICON_FRAME);
  ASSERT_EQ(order(root->icons), (names{"PANEL#5:0", "PANEL#6:0"}));
  // The full range 255..0 with FIXED_ICON_FRAME rotates only PANEL#5; the rotating icon and the
  // foreground frames stay at 0.
  Rotate_VPL("", 900, 255, 0, FIXED_ICON_FRAME);
  EXPECT_EQ(frame(5)->frame_transform.rotation, 900);
  EXPECT_EQ(frame(6)->frame_transform.rotation, 0);
  EXPECT_EQ(frame(1)->frame_transform.rotation, 0);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, TheLevelRangeRoutinesReportBadLevelsAndKinds) {
  struct bad {
    int32_t first, last, kind;
    const char* rotate;
    const char* scale;
    const char* move;
  };
  // Levels 256 and -1 fail the level check, and kinds 5 and -1 pass it but are unknown, so each
  // case gives exactly one message from each of the three routines, in call order.
  for (auto b : {bad{256, 0, 0, "Rotate_VPL : Invalid visual priority level\n",
                     "Scale_VPL : Invalid visual priority level\n", "Move_VPL : Invalid visual priority level\n"},
                 bad{10, -1, 0, "Rotate_VPL : Invalid visual priority level\n",
                     "Scale_VPL : Invalid visual priority level\n", "Move_VPL : Invalid visual priority level\n"},
                 bad{10, 0, 5, "Rotate_VPL : Invalid frame type", "Scale_VPL : Invalid frame type",
                     "Move_VPL : Invalid frame type"},
                 bad{10, 0, -1, "Rotate_VPL : Invalid frame type", "Scale_VPL : Invalid frame type",
                     "Move_VPL : Invalid frame type"}}) {
    Rotate_VPL("", 10, b.first, b.last, b.kind);
    Scale_VPL("", 2, 2, b.first, b.last, b.kind);
    Move_VPL("", 1, 1, b.first, b.last, b.kind);
    EXPECT_EQ(take_errors(), (names{b.rotate, b.scale, b.move}));
  }
  // None of the refused calls changed any frame.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(frame(i)->frame_transform.rotation, 0);
    EXPECT_FLOAT_EQ(frame(i)->frame_transform.scale_x, 1);
  }
  // NaN and infinity in the values are refused by the finiteness check, one message for each call.
  Scale_VPL("", NaN, 1, 255, 0, FOREGROUND_FRAME);
  Move_VPL("", 1, INF, 255, 0, FOREGROUND_FRAME);
  EXPECT_EQ(take_errors().size(), 2u);
}

TEST_F(FramePlacement, UnknownNamesAndWrongClassesGiveTheLookupsMessageAndChangeNothing) {
  Scale_Frame("", "NOPE", 2, 2);
  Rotate_Frame("", "NOPE", 10);
  Set_Frame_VPL("NOPE", "PANEL#1", 3);
  Pop_Frame("NOPE", "PANEL#1");
  Push_Foreground("NOPE");
  Rotate_VPL("NOPE", 10, 255, 0, 0);
  Swap_Frame("", "PANEL#1", "NOPE");
  Swap_Object("PANEL#1", "main_go", "NOPE");
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 8u);
  // Each of the eight calls gives exactly one lookup message and nothing else.
  for (auto& e : errors) EXPECT_NE(e.find("Run error : Cannot find object ["), std::string::npos) << e;
  EXPECT_EQ(errors[0], "Run error : Cannot find object [NOPE]\n");
  // errors[0] comes from Scale_Frame with the empty CRT and shows only the frame name; errors[2]
  // comes from Set_Frame_VPL, whose CRT NOPE is looked up with an empty frame part.
  EXPECT_EQ(errors[2], "Run error : Cannot find object [NOPE.]\n") << "the CRT is looked up first";
  // An object is not a frame, and a frame is not a CRT.
  Scale_Frame("PANEL#1", "main_go", 2, 2);
  Pop_Foreground("PANEL#1");
  errors = take_errors();
  ASSERT_EQ(errors.size(), 2u);
  for (auto& e : errors) EXPECT_EQ(e.find("Cannot find"), std::string::npos) << e;
  EXPECT_EQ(order(root->foreground), (names{"PANEL#1:0", "PANEL#2:0", "PANEL#3:0", "PANEL#4:0"}));
  EXPECT_EQ(root->foreground_below, 0);
  EXPECT_FLOAT_EQ(frame(1)->frame_transform.scale_x, 1);
  EXPECT_EQ(frame(1)->frame_transform.x, 0);
}

TEST_F(FramePlacement, SwapFrameExchangesPositions) {
  frame(1)->frame_transform.x = 10;
  frame(1)->frame_transform.y = 20;
  frame(2)->frame_transform.x = 30;
  frame(2)->frame_transform.y = 40;
  Swap_Frame("", "PANEL#1", "PANEL#2");
  EXPECT_EQ(frame(1)->frame_transform.x, 30);
  EXPECT_EQ(frame(1)->frame_transform.y, 40);
  EXPECT_EQ(frame(2)->frame_transform.x, 10);
  EXPECT_EQ(frame(2)->frame_transform.y, 20);
  // After a swap both frames carry the translate flag, so the exchanged offsets take effect.
  EXPECT_TRUE(frame(1)->frame_transform.flags & KX_TRANSFORM_TRANSLATE);
  EXPECT_TRUE(frame(2)->frame_transform.flags & KX_TRANSFORM_TRANSLATE);
}

TEST_F(FramePlacement, SwapObjectShowsEachWhereTheOtherWasAndTwiceBringsThemBack) {
  panel_block* p = panel("PANEL#1");
  const auto* d1 = static_cast<const object_desc*>(p->main_go.descriptor);
  const auto* d2 = static_cast<const object_desc*>(p->lamp.descriptor);
  // Neither object has a transform before the first swap; the swap creates both.
  ASSERT_EQ(p->main_go.transform, nullptr);
  ASSERT_EQ(p->lamp.transform, nullptr);
  Swap_Object("PANEL#1", "main_go", "lamp");
  ASSERT_NE(p->main_go.transform, nullptr);
  ASSERT_NE(p->lamp.transform, nullptr);
  // Each object's origin plus its new offset lands on the other's origin, and its scale stays 1.
  EXPECT_FLOAT_EQ(d1->origin_x + p->main_go.transform->x, d2->origin_x);
  EXPECT_FLOAT_EQ(d1->origin_y + p->main_go.transform->y, d2->origin_y);
  EXPECT_FLOAT_EQ(d2->origin_x + p->lamp.transform->x, d1->origin_x);
  EXPECT_FLOAT_EQ(p->main_go.transform->scale_x, 1);
  Swap_Object("PANEL#1", "main_go", "lamp");
  // A second swap brings both offsets back to zero.
  EXPECT_FLOAT_EQ(p->main_go.transform->x, 0);
  EXPECT_FLOAT_EQ(p->main_go.transform->y, 0);
  EXPECT_FLOAT_EQ(p->lamp.transform->x, 0);
  EXPECT_FLOAT_EQ(p->lamp.transform->y, 0);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, TracesUnderTraceLogicPrintTheKindByName) {
  // With KX_trace_logic set, every routine traces its call. The level routines print a known kind
  // by name and the unknown kind 6 as a number.
  KX_trace_logic = 1;
  Scale_Frame("", "PANEL#1", 2, 3);
  Rotate_Frame("", "PANEL#1", 10);
  Rotate_Frame_Float("", "PANEL#1", 1.5f);
  Set_Frame_VPL("", "PANEL#1", 4);
  Pop_Frame("", "PANEL#1");
  Push_Frame("", "PANEL#1");
  Pop_Foreground("");
  Push_Foreground("");
  Rotate_VPL("", 10, 20, 0, MAP_FRAME);
  Scale_VPL("", 1, 2, 20, 0, RASTER_FRAME);
  Move_VPL("", 1, 2, 20, 0, 6);
  Swap_Frame("", "PANEL#1", "PANEL#2");
  Swap_Object("PANEL#1", "main_go", "lamp");
  const std::string all = all_traces();
  for (const char* line : {"Scale_Frame(\"\", \"PANEL#1\", 2.000000, 3.000000 )\n",
                           "Rotate_Frame(\"\", \"PANEL#1\", 10 )\n",
                           "Rotate_Frame_Float(\"\", \"PANEL#1\", 1.500000 )\n",
                           "Set_Frame_VPL(\"\", \"PANEL#1\", 4 )\n", "Pop_Frame(\"\", \"PANEL#1\")\n",
                           "Push_Frame(\"\", \"PANEL#1\")\n", "Pop_Foreground(\"\")\n", "Push_Foreground(\"\")\n",
                           "Rotate_VPL(\"\", 10, 20, 0, MAP_FRAME )\n",
                           "Scale_VPL(\"\", 1.000000, 2.000000, 20, 0, RASTER_FRAME )\n",
                           "Move_VPL(\"\", 1.000000, 2.000000, 20, 0, 6 )\n",
                           "Swap_Frame(\"\", \"PANEL#1\", \"PANEL#2\"  )\n",
                           "Swap_Object(\"PANEL#1\", \"main_go\", \"lamp\"  )\n"}) {
    EXPECT_NE(all.find(line), std::string::npos) << line << " in " << all;
  }
}

TEST_F(FramePlacement, ACollectionOfFramesIsPlacedMemberByMember) {
  // PAIR holds PANEL#1 and PANEL#3, so the routines act on those two frames and leave PANEL#2
  // alone.
  Add_To_Collection("PAIR", "", "PANEL#1");
  Add_To_Collection("PAIR", "", "PANEL#3");
  Scale_Frame("", "PAIR", 4, 4);
  EXPECT_FLOAT_EQ(frame(1)->frame_transform.scale_x, 4);
  EXPECT_FLOAT_EQ(frame(3)->frame_transform.scale_x, 4);
  EXPECT_FLOAT_EQ(frame(2)->frame_transform.scale_x, 1);
  // Set_Frame_VPL expands the collection before its own lookup, so both members get level 8.
  Set_Frame_VPL("", "PAIR", 8);
  EXPECT_EQ(frame(1)->level, 8);
  EXPECT_EQ(frame(3)->level, 8);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(FramePlacement, TheRowsCarryTheirNumbersAndForwardAsTheyShould) {
  // Each entry pairs a row id with a number and a flag, which expect_row_numbering checks against
  // the table.
  expect_row_numbering({{AR_Scale_Frame, 10, true}, {AR_Rotate_Frame, 11, true}, {AR_Rotate_Frame_Float, 161, false},
                        {AR_Set_Frame_VPL, 75, true}, {AR_Pop_Frame, 74, true}, {AR_Push_Frame, 73, true},
                        {AR_Pop_Foreground, 58, true}, {AR_Push_Foreground, 57, true}, {AR_Rotate_VPL, 78, true},
                        {AR_Scale_VPL, 77, true}, {AR_Move_VPL, 76, true}, {AR_Swap_Frame, 0, false},
                        {AR_Swap_Object, 7, false}});
}

}  // namespace
