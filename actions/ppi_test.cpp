/*
 * Tests the PPI routines on frames built by the test itself. SetUp registers a SCOPE template,
 * whose block holds a frame record followed by a PPI, and a BLIP template for an empty target
 * frame. load_scope and load_blip place these frames. The tests drive the view, sweep and target
 * intensity through the public routines, then read back the PPI's view and each target's polar
 * placement. TearDown removes SCOPE, resets the PPI state and restores the standard panel
 * templates.
 */
#include "actions/ppi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "display/classes/ppi.h"
#include "display/frames/crt.h"
#include "display/model/crt_record.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/test_support/scope_test_support.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

// Frame "SCOPE" holds the PPI "radar" over -50..50 of its -100..100 window,
// which are also the PPI's own coordinates; frame "BLIP" is an empty target.
// The block holds the frame record, then the PPI at an offset any record may
// start at.
constexpr size_t kRadarOffset =
    (sizeof(frame_instance) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

// kRadarOffset rounds the frame record's size up to a multiple of the strictest fundamental
// alignment. For example, a 100-byte record with 16-byte alignment would put the PPI at 112.
crt_record* radar_of(frame_instance* frame) {
  return reinterpret_cast<crt_record*>(reinterpret_cast<char*>(frame) + kRadarOffset);
}

// scope_create reads the descriptor from here; SetUp resets it before each test, and tests may
// change it before loading SCOPE.
ppi_descriptor descriptor;
// Uses the given block, or allocates one from the template. The CRT part is initialised with the
// PPI class before the PPI part is initialised on the same record.
frame_instance* scope_create(frame_instance* block, int32_t kind, int32_t instance) {
  frame_instance* f = block ? block : KX_alloc_frame_instance(&scope_template);
  KX_frame_create(f, &scope_frame_desc, instance, kind, 0, nullptr, nullptr);
  crt_record* radar = radar_of(f);
  radar->cls = &KX_ppi_class;
  KX_crt_init(radar, &scope_radar_desc);
  KX_ppi_init(radar, &descriptor);
  // Two end calls here, compared with one in blip_create, where only the frame is created.
  KX_end_object_gnode();
  KX_end_object_gnode();
  return f;
}

frame_instance* blip_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* f = block ? block : KX_alloc_frame_instance(&scope_blip_template);
  KX_frame_create(f, &scope_blip_desc, instance, kind, 0, nullptr, nullptr);
  KX_end_object_gnode();
  return f;
}

// A rotating sweep with three intensity levels and no transmit range.
ppi_descriptor rotating() {
  ppi_descriptor d{};
  d.sweep_type = KX_PPI_ROTATING;
  d.direction = 1;
  d.sweep_length = 50;
  d.sweep_rate = 0.25f;
  d.decay_rate = 2;
  d.level_count = 3;
  return d;
}

class PpiRoutines : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    KX_reset_collections();
    KX_ppi_reset_for_tests();
    // The SCOPE block is sized for the frame record, its padding and the PPI instance.
    scope_template = test_template("SCOPE", static_cast<uint32_t>(kRadarOffset + KX_ppi_instance_size), scope_create);
    scope_blip_template = test_template("BLIP", sizeof(frame_instance), blip_create);
    static frame_template* const templates[] = {&panel_template, &bay_template, &scope_template, &scope_blip_template,
                                                  nullptr};
    KX_register_frame_templates(templates);
    descriptor = rotating();
  }
  void TearDown() override {
    KX_remove_named_frame("", "SCOPE");
    KX_ppi_reset_for_tests();
    KX_remove_frame_unload_listener(KX_ppi_forget_frame);
    KX_reset_collections();
    KX_trace_logic = 0;
    register_panel();
    DisplayTest::TearDown();
  }

  crt_record* load_scope() {
    KX_get_frame("", "SCOPE", 0, FOREGROUND_FRAME);
    auto* f = static_cast<frame_instance*>(KX_find_in_table(&root->names, "SCOPE"));
    return f ? radar_of(f) : nullptr;
  }

  // Loads BLIP as a child of the radar with the given kind, then places it at (x, y) in PPI
  // coordinates, which moves the target.
  frame_instance* load_blip(crt_record* p, float x, float y, int32_t kind = FIXED_ICON_FRAME | PPI_TARGET_FRAME) {
    KX_get_frame("SCOPE.radar", "BLIP", 0, kind);
    auto* f = static_cast<frame_instance*>(KX_find_in_table(&p->names, "BLIP"));
    if (f) KX_set_frame_transform(f, KX_FRAME_X | KX_FRAME_Y, 0, 1, 1, x, y);
    return f;
  }

  static ppi_target_view target(frame_instance* f) { return KX_ppi_get_target(f); }
};

TEST_F(PpiRoutines, ViewDrivesPlaceEveryTargetAnew) {
  crt_record* p = load_scope();
  ASSERT_NE(p, nullptr);
  frame_instance* blip = load_blip(p, 10, 0);
  ASSERT_NE(blip, nullptr);
  // A target at (10,0) lies at azimuth 0; azimuths are in tenths of a degree.
  EXPECT_EQ(target(blip).azimuth, 0);

  // Rotating the view by 45 degrees, or 450 tenths, turns the target with it.
  Drive_Ppi_Azi("SCOPE.radar", 45);
  EXPECT_EQ(p->rotation, 450);
  EXPECT_EQ(target(blip).azimuth, 450);
  Drive_Ppi_Azi("SCOPE.radar", 0);
  // The world window moves under the target: it now lies straight above.
  Drive_Ppi_Pos("SCOPE.radar", 10, -10);
  EXPECT_FLOAT_EQ(p->world_x, 10);
  EXPECT_EQ(target(blip).azimuth, 900);
  Drive_Ppi_Pos("SCOPE.radar", 0, 0);
  // Half the range doubles every distance; a rotating PPI keeps no scan.
  KX_set_frame_transform(blip, KX_FRAME_X | KX_FRAME_Y, 0, 1, 1, 10, 20);
  // (10,20) lies at atan(20/10), about 63.4 degrees, stored as 634.
  EXPECT_EQ(target(blip).azimuth, 634);
  // Halving the x range from 100 to 50 doubles x, giving (20,20) at 450. Halving y as well gives
  // (20,40), back at 634. Ranges of 100 and 200 then give (10,10), 450 again.
  Drive_Ppi_X_Range("SCOPE.radar", 50);
  EXPECT_FLOAT_EQ(p->range_x, 50);
  EXPECT_EQ(target(blip).azimuth, 450) << "x doubled";
  Drive_Ppi_Y_Range("SCOPE.radar", 50);
  EXPECT_EQ(target(blip).azimuth, 634);
  Drive_Ppi_Range("SCOPE.radar", 100, 200);
  EXPECT_EQ(target(blip).azimuth, 450);
  EXPECT_EQ(KX_ppi_get_view(p).scan_scale, 0.0f);
  for (const std::string& e : take_errors()) ADD_FAILURE() << e;
}

TEST_F(PpiRoutines, ALinearScanRecomputesItsScaleBeforeItsTargets) {
  descriptor.sweep_type = KX_PPI_LINEAR_SCAN;
  descriptor.transmit_range = 20;
  crt_record* p = load_scope();
  frame_instance* blip = load_blip(p, 3, 4);
  // (3,4) lies at range 5. A transmit range of 20 at a view range of 100 gives a scan length of
  // 20.
  EXPECT_FLOAT_EQ(target(blip).range, 5);
  EXPECT_FLOAT_EQ(KX_ppi_get_view(p).scan_length, 20);
  // At range 50 every length doubles: the scan becomes 40 and the target 10.
  Drive_Ppi_Range("SCOPE.radar", 50, 50);
  EXPECT_FLOAT_EQ(KX_ppi_get_view(p).scan_scale, 0.8f);
  EXPECT_FLOAT_EQ(KX_ppi_get_view(p).scan_length, 40);
  EXPECT_FLOAT_EQ(target(blip).range, 10);
  // Scan length follows the x range: 20 * 100 / 200 = 10. Doubling the transmit range then doubles
  // it to 20.
  Drive_Ppi_X_Range("SCOPE.radar", 200);
  EXPECT_FLOAT_EQ(KX_ppi_get_view(p).scan_length, 10);
  Drive_Ppi_Transmit_Range("SCOPE.radar", 40);
  EXPECT_FLOAT_EQ(KX_ppi_get_view(p).transmit_range, 40);
  EXPECT_FLOAT_EQ(KX_ppi_get_view(p).scan_length, 20);
}

TEST_F(PpiRoutines, RateAndTransmitRangeGoThroughThePpiOperations) {
  crt_record* p = load_scope();
  Drive_Ppi_Sweep_Rate("SCOPE.radar", 2);
  EXPECT_EQ(KX_ppi_get_view(p).sweep_rate, 2.0f);
  // A negative rate is stored as 0.
  Drive_Ppi_Sweep_Rate("SCOPE.radar", -5);
  EXPECT_EQ(KX_ppi_get_view(p).sweep_rate, 0.0f);
  Drive_Ppi_Transmit_Range("SCOPE.radar", 40);
  EXPECT_EQ(KX_ppi_get_view(p).transmit_range, 0.0f) << "a rotating PPI has none";
  // Values that are no number reach nothing.
  Drive_Ppi_Sweep_Rate("SCOPE.radar", 1);
  Drive_Ppi_Sweep_Rate("SCOPE.radar", std::numeric_limits<float>::quiet_NaN());
  Drive_Ppi_Pos("SCOPE.radar", std::numeric_limits<float>::infinity(), 0);
  EXPECT_EQ(KX_ppi_get_view(p).sweep_rate, 1.0f);
  EXPECT_FLOAT_EQ(p->world_x, 0);
  // Only the two non-finite calls produce errors.
  EXPECT_EQ(take_errors().size(), 2u);
}

TEST_F(PpiRoutines, TargetIntensityTakesALevelOrHidesAndRefusesOtherFrames) {
  crt_record* p = load_scope();
  frame_instance* blip = load_blip(p, 10, 0);
  struct level_case {
    int16_t level;
    int32_t stored;
  } cases[] = {{2, 1}, {3, 2}, {0, -1}, {4, -1}, {1, 0}, {-32768, -1}};
  for (const level_case& c : cases) {
    Set_Target_Intensity("SCOPE.radar", "BLIP", c.level);
    EXPECT_EQ(target(blip).set_level, c.stored) << c.level;
  }
  EXPECT_TRUE(take_errors().empty());
  KX_remove_named_frame("SCOPE.radar", "BLIP");
  // Reloaded without PPI_TARGET_FRAME, BLIP is refused with an error.
  load_blip(p, 10, 0, FIXED_ICON_FRAME);
  Set_Target_Intensity("SCOPE.radar", "BLIP", 1);
  EXPECT_EQ(take_errors(), std::vector<std::string>{"Run Error: Frame <BLIP> is not a target frame\n"});
}

TEST_F(PpiRoutines, APlainCrtIsRefusedAndTracesNameTheirArguments) {
  KX_get_frame("", "BAY", 0, FOREGROUND_FRAME);
  // BAY's viewer is a plain CRT, which the PPI drive refuses.
  Drive_Ppi_Pos("BAY.viewer", 1, 2);
  const std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("is not a PPI"), std::string::npos) << errors[0];
  KX_remove_named_frame("", "BAY");

  load_scope();
  KX_trace_logic = 1;
  captured_traces.clear();
  Drive_Ppi_Azi("SCOPE.radar", -90);
  Drive_Ppi_Range("SCOPE.radar", 1.5f, 2);
  Set_Target_Intensity("SCOPE.radar", "BLIP", 2);
  std::string all;
  for (const std::string& t : captured_traces) all += t;
  // Traces have no space after commas and print floats with six decimals.
  EXPECT_NE(all.find("Drive_Ppi_Azi(\"SCOPE.radar\",-90)\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Drive_Ppi_Range(\"SCOPE.radar\",1.500000,2.000000)\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Set_Target_Intensity(\"SCOPE.radar\",\"BLIP\",2)\n"), std::string::npos) << all;
}

}  // namespace
