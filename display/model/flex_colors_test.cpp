/*
 * Tests the three flex-colour setters on a hand-built object. Lamp wires one gobject to its own
 * frame_instance, whose animation layer is 3, and to its own override record, and redraw_asked
 * reads the full-redraw flag and then clears it. The fixture opens a 200 by 100 graphics session
 * before each test. The cases cover role separation, skipped repeats, the last-user-colour
 * exception, range and parent refusals, the layer warning and its absence in RGB mode, and the
 * allocation of a missing override record.
 */
#include <gtest/gtest.h>

#include <memory>

#include "display/model/frame_instance.h"
#include "display/model/gnode.h"
#include "display/model/attr_override.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "graphics/gil/gil_test_support.h"
#include "support/util/mem.h"
#include "support/util/msg_capture.h"

namespace {

// An object of a frame whose animation layer is 3, its own overrides unset.
struct Lamp {
  std::unique_ptr<frame_instance> frame = std::make_unique<frame_instance>();
  gobject object{};
  Attr_Override overrides{};

  explicit Lamp(uint32_t layer_mask) {
    // Only layers[1] takes part in the layer check; the other two are kept out of the way.
    frame->layers[0] = frame->layers[2] = KX_LAYER_NONE;
    frame->layers[1] = 3;
    object.kind = KX_NODE_OBJECT;
    object.name = "lamp";
    object.parent = frame.get();
    object.frame = frame.get();
    object.layer_mask = layer_mask;
    // Starting every role unset lets a test see which slot a call wrote.
    overrides.fill_color = overrides.pen_color = overrides.haloing_color = KX_OVERRIDE_UNSET;
    object.overrides = &overrides;
  }
  // True when a full redraw was asked for since the last call.
  bool redraw_asked() {
    // Clearing both draw_flags and dirty makes each call report only what happened since the
    // previous one.
    const bool asked = object.draw_flags & KX_DRAW_FULL_REDRAW;
    object.draw_flags = 0;
    object.dirty = 0;
    return asked;
  }
};

class FlexColors : public gil_test::GilTest {
 protected:
  void SetUp() override {
    GilTest::SetUp();
    open(200, 100);
    start_graphics();
    KX_gopen("");
  }
};

TEST_F(FlexColors, EachRoleSetsItsOwnOverrideAndAsksForAFullRedraw) {
  Lamp lamp(1u << 3);
  KX_set_obj_flex_color(&lamp.object, 5);
  EXPECT_TRUE(lamp.redraw_asked());
  KX_set_obj_flex_pen_color(&lamp.object, 6);
  KX_set_obj_flex_haloing_color(&lamp.object, 7);
  EXPECT_EQ(lamp.overrides.fill_color, 5);
  EXPECT_EQ(lamp.overrides.pen_color, 6);
  EXPECT_EQ(lamp.overrides.haloing_color, 7);
  lamp.redraw_asked();
  // The colour it already has changes nothing...
  KX_set_obj_flex_color(&lamp.object, 5);
  EXPECT_FALSE(lamp.redraw_asked());
  // ...unless it is the display's last user colour, which a full table
  // hands out for other colours too.
  const int32_t last = kxgl_get_last_user_color();
  KX_def_color(static_cast<int16_t>(last), 1, 2, 3);
  // This call moves fill from 5 to the last user colour, and its flags are then cleared. The
  // second call therefore shows that a repeat of that colour alone asks for a redraw.
  KX_set_obj_flex_color(&lamp.object, last);
  lamp.redraw_asked();
  KX_set_obj_flex_color(&lamp.object, last);
  EXPECT_TRUE(lamp.redraw_asked());
}

TEST_F(FlexColors, OutOfRangeColoursAndLoneObjectsAreRefused) {
  Lamp lamp(1u << 3);
  msg_capture errors(msg_error_hook);
  KX_set_obj_flex_color(&lamp.object, -1);
  KX_set_obj_flex_pen_color(&lamp.object, KX_color_table_size());
  // The pen setter reports under the fill setter's name because the helper's message is shared.
  // The table size shows here as 512.
  EXPECT_EQ(errors.text(),
            "KX_set_obj_flex_color(-1): color index out of range\nKX_set_obj_flex_color(512): color index out of range\n");
  EXPECT_EQ(lamp.overrides.fill_color, KX_OVERRIDE_UNSET);
  // With its range check passed, a parentless object is still left untouched.
  lamp.object.parent = nullptr;
  KX_set_obj_flex_color(&lamp.object, 5);
  EXPECT_EQ(lamp.overrides.fill_color, KX_OVERRIDE_UNSET);
}

TEST_F(FlexColors, AnObjectOutsideTheAnimationLayerIsChangedWithAWarning) {
  // The mask has bits 3 and 0, so it is not exactly the animation-layer bit.
  Lamp lamp(1u << 3 | 1u);
  msg_capture errors(msg_error_hook);
  KX_set_obj_flex_color(&lamp.object, 9);
  EXPECT_EQ(errors.text(), "KX_set_obj_flex_color(9): Object [lamp] is not entirely in animation layer\n");
  EXPECT_EQ(lamp.overrides.fill_color, 9);
  // RGB mode has no layers to be outside of.
  KX_set_rgb_mode();
  errors.clear();
  KX_set_obj_flex_color(&lamp.object, 10);
  EXPECT_TRUE(errors.text().empty());
}

TEST_F(FlexColors, AnObjectWithoutOverridesGetsItsRecord) {
  // With a mask of 0 and no frame, the expected mask is also 0, so no warning is printed.
  Lamp lamp(0);
  lamp.object.overrides = nullptr;
  lamp.object.frame = nullptr;  // its record then comes from the allocator
  KX_set_obj_flex_pen_color(&lamp.object, 4);
  ASSERT_NE(lamp.object.overrides, nullptr);
  EXPECT_EQ(lamp.object.overrides->pen_color, 4);
  EXPECT_EQ(lamp.object.overrides->fill_color, KX_OVERRIDE_UNSET);
  // The record came from the allocator through the setter, so the test frees it with its size.
  mem_free(lamp.object.overrides, sizeof(Attr_Override));
}

}  // namespace
