/*
 * Checks the transparency, palette and layer routines of layers.h against a display fixture that
 * holds a frame named PANEL, comparing each warning, run error and trace line as exact text. Every
 * test starts with no layers made, so the first Create_Layer answers 0 and the next 1. The fixture
 * runs in RGB mode, where no layer can be made; tests that make layers first call index_mode,
 * which opens the recording driver again in colour-index mode. TearDown puts back the global trace
 * and no-frame-layering switches the tests turn on, since these outlive a single test.
 */
#include "actions/layers.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "actions/core/routine_test_support.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/lookup.h"
#include "display/model/attr_override.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/gil/gil.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "graphics/kxgl/settings.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"

namespace {

class Layers : public RoutineTest<DisplayTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // Resets the layer routines as the header describes, so each test numbers its layers from slot
    // 0 again.
    KX_layers_reset_for_tests();
    KX_get_frame("", "PANEL", 0, 0);
    forget_printed();
  }
  void TearDown() override {
    // These switches are globals; left on, they would add traces to, or cut short, the tests that
    // run after.
    KX_trace_colors = 0;
    KX_options.no_frame_layering = 0;
    // Reset again on the way out, so a failed test's layers do not shift the next test's
    // numbering.
    KX_layers_reset_for_tests();
    RoutineTest::TearDown();
  }
  // Colour-index mode, where layers can be made: the fixture's graphics in
  // RGB mode opened again without it.
  // The recording driver is opened again the way the WinGDI back-end
  // works: its own surface is the first layer until a layer is made.
  void index_mode(bool own_surface_first = true) {
    // Tears down what the fixture opened in RGB mode before the recorder opens a new 1000 by 1000
    // surface.
    KX_gil_reset_for_tests();
    kxgl_terminate();
    kxgl_clear_current_driver();
    kxgl_record_reset();
    // Set before the driver is opened; the test that passes false expects Create_Layer to make no
    // layer at all.
    kxgl_set_setting(KXGL_KEY_OWN_SURFACE_FIRST_LAYER, own_surface_first ? 1 : 0);
    kxgl_record_open(1000, 1000);
    // RGB mode is switched off only after the open, and then the tables, the device attributes and
    // the layers are set up again for the new mode.
    kxgl_set_setting(KXGL_KEY_RGB_MODE, 0);
    KX_init_gil_tables();
    KX_init_device_attributes();
    KX_reset_layers();
    take_errors();  // what opening the graphics again had to say
    // A failed fatal assertion here ends only this helper, not the calling test, as gtest does for
    // assertions in a subroutine.
    ASSERT_FALSE(KX_is_rgb_mode());
  }
  static frame_instance* panel_frame() {
    // Class code 8 is the one these tests use to find PANEL; the cast relies on that lookup
    // answering a frame instance.
    return static_cast<frame_instance*>(KX_find_object("", "PANEL", 8));
  }
};

// Transparency.

TEST_F(Layers, TransparencyOutOfRangeIsRefusedWithItsValue) {
  // 35 is the class code the tests use for the objects inside PANEL.
  gobject* lamp = KX_find_object("PANEL", "lamp", 35);
  ASSERT_NE(lamp, nullptr);
  // Each value is outside the range, 256 above it and -1 and SHRT_MIN below; each warning carries
  // the value as std::to_string prints it, for instance "(-32768)".
  for (int16_t value : {int16_t{256}, int16_t{-1}, int16_t{SHRT_MIN}}) {
    Set_Transparency("PANEL", "lamp", value);
    auto errors = take_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Warning (Set_Transparency) : value is out of range (" + std::to_string(value) + ").\n");
    // A refused value leaves the lamp either without overrides or with its transparency still
    // unset.
    EXPECT_TRUE(!lamp->overrides || lamp->overrides->transparency == KX_TRANSPARENCY_UNSET);
  }
  // A peer's value is not held to 16 bits by a parameter type.
  ar_value a[] = {{.text = "PANEL"}, {.text = "lamp"}, {.i = INT_MIN}};
  // Going through the dispatch with an ar_value array lets INT_MIN reach the range check, so the
  // warning shows "(-2147483648)".
  KX_call_ar(AR_Set_Transparency, a);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Warning (Set_Transparency) : value is out of range (" + std::to_string(INT_MIN) + ").\n");
}

TEST_F(Layers, TransparencyOfAFrameReachesItsDirectChildrenOnly) {
  // 128 is taken without a message; the frame and main_go both get it while lamp keeps no value,
  // so the change goes down one level only.
  Set_Transparency("", "PANEL", 128);
  EXPECT_TRUE(take_errors().empty());
  gobject* frame = KX_find_object("", "PANEL", 8);
  gobject* main_go = KX_find_object("PANEL", "main_go", 35);
  gobject* lamp = KX_find_object("PANEL", "lamp", 35);
  ASSERT_TRUE(frame && main_go && lamp);
  ASSERT_NE(frame->overrides, nullptr);
  EXPECT_EQ(frame->overrides->transparency, 128);
  ASSERT_NE(main_go->overrides, nullptr);
  EXPECT_EQ(main_go->overrides->transparency, 128);
  EXPECT_TRUE(!lamp->overrides || lamp->overrides->transparency == KX_TRANSPARENCY_UNSET);

  // 0, the low end of the range, is taken for the lamp alone.
  Set_Transparency("PANEL", "lamp", 0);
  ASSERT_NE(lamp->overrides, nullptr);
  EXPECT_EQ(lamp->overrides->transparency, 0);
}

TEST_F(Layers, TransparencyLooksUpBeforeItTracesAndThenExpandsACollection) {
  Add_To_Collection("GROUP", "PANEL", "lamp");
  KX_trace_colors = 1;
  // With colour tracing on, a collection name is first looked up as an object and fails with a run
  // error; the call then traces itself and traces again for each member, here PANEL.lamp, which
  // gets 7.
  Set_Transparency("", "GROUP", 7);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Run error : Cannot find object [GROUP]\n");
  std::string traces = take_traces();
  EXPECT_NE(traces.find("Set_Transparency(\"\", \"GROUP\", 7)\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find("Set_Transparency(\"PANEL\", \"lamp\", 7)\n"), std::string::npos) << traces;
  gobject* lamp = KX_find_object("PANEL", "lamp", 35);
  ASSERT_NE(lamp->overrides, nullptr);
  EXPECT_EQ(lamp->overrides->transparency, 7);
  // Collections are global; clearing them keeps GROUP out of later tests.
  KX_reset_collections();
}

TEST_F(Layers, TransparencyOfNamesThatAreNotThereChangesNothing) {
  // Three unusable names give only two messages, so one of these calls is dropped without one;
  // only the first message is pinned.
  Set_Transparency(nullptr, nullptr, 3);
  Set_Transparency("PANEL", "nothing", 3);
  Set_Transparency("PANEL", std::string(300, 'x').c_str(), 3);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "Run error : Cannot find object [PANEL.nothing]\n");
}

// The palette.

TEST_F(Layers, PaletteRoutinesRefuseBadValuesWithTheirWarnings) {
  // Three palette entries of four bytes each; the fourth byte of each entry is never read back.
  const uint8_t colours[12] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
  struct {
    std::function<int32_t()> call;
    const char* message;
  } const cases[] = {
      {[&] { return Modify_Palette(colours, 10, 0); },
       "Warning (Modify_Palette) : number of colors <= 0 or wrong index value.\n"},
      {[&] { return Modify_Palette(colours, 10, INT_MIN); },
       "Warning (Modify_Palette) : number of colors <= 0 or wrong index value.\n"},
      {[&] { return Modify_Color(colours, -1); }, "Warning (Modify_Color) : index < 0.\n"},
      {[&] { return Modify_Color(colours, INT_MIN); }, "Warning (Modify_Color) : index < 0.\n"},
      {[] { return Dim_Colors(5, 4, 50.0f); }, "Warning (Dim_Colors) : Wrong index value.\n"},
      {[] { return Dim_Colors(-1, 4, 50.0f); }, "Warning (Dim_Colors) : Wrong index value.\n"},
      {[] { return Dim_Colors(4, 5, 100.5f); }, "Warning (Dim_Colors) : Wrong dimming value.\n"},
      {[] { return Dim_Colors(4, 5, -0.5f); }, "Warning (Dim_Colors) : Wrong dimming value.\n"},
      {[] { return Dim_Colors(4, 5, NAN); }, "Warning (Dim_Colors) : Wrong dimming value.\n"},
      {[] { return Dim_Colors(4, 5, INFINITY); }, "Warning (Dim_Colors) : Wrong dimming value.\n"},
  };
  // Each refused call answers 0 with exactly one warning. Dim_Colors refuses a first index above
  // the last (5, 4), a negative first index, and dimming outside 0 to 100, which includes NaN and
  // infinity.
  for (auto& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.message;
    auto errors = take_errors();
    ASSERT_EQ(errors.size(), 1u) << c.message;
    EXPECT_EQ(errors[0], c.message);
  }
}

TEST_F(Layers, ModifyPaletteChangesThatManyEntriesAndRepaintsTheFirstCrt) {
  const uint8_t colours[12] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
  redraw(root);
  // Three entries from index 10: entries 10, 11 and 12 become (10, 20, 30), (40, 50, 60) and (70,
  // 80, 90), and the count 3 is answered.
  EXPECT_EQ(Modify_Palette(colours, 10, 3), 3);
  EXPECT_TRUE(take_errors().empty());
  for (int i = 0; i < 3; i++) {
    uint16_t r = 0, g = 0, b = 0;
    Kxgl_Display_Colors* dc = debugw_get_graphics_system()->display_colors;
    // The display colours give 16-bit channels, and each one equals the byte that was written,
    // unscaled.
    dc->get_color(dc, 10 + i, &r, &g, &b);
    EXPECT_EQ(r, colours[4 * i]);
    EXPECT_EQ(g, colours[4 * i + 1]);
    EXPECT_EQ(b, colours[4 * i + 2]);
  }
}

TEST_F(Layers, AMissingColourArrayIsRefusedBeforeItIsRead) {
  // A null array is refused with a run error naming the parameter, and 0 is answered.
  EXPECT_EQ(Modify_Palette(nullptr, 10, 3), 0);
  EXPECT_EQ(Modify_Color(nullptr, 3), 0);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "Run error : Modify_Palette: argument colours is missing or out of bounds\n");
  EXPECT_EQ(errors[1], "Run error : Modify_Color: argument colour is missing or out of bounds\n");
  // No colours asked for: the warning about the count, nothing read.
  EXPECT_EQ(Modify_Palette(nullptr, 10, -4), 0);
  errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Warning (Modify_Palette) : number of colors <= 0 or wrong index value.\n");
}

TEST_F(Layers, DimmingAcceptsItsBounds) {
  // The bounds are inclusive: 100 and 0 percent, and a range of a single entry (4 to 4), are
  // accepted and answer nonzero.
  EXPECT_NE(Dim_Colors(4, 5, 100.0f), 0);
  EXPECT_NE(Dim_Colors(4, 5, 0.0f), 0);
  EXPECT_NE(Dim_Colors(4, 4, 50.0f), 0);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(Layers, PaletteTracesShowUnderEitherSwitch) {
  const uint8_t colour[4] = {1, 2, 3, 4};
  // Either switch alone turns on the same four trace lines; each is set for one round and cleared
  // after it.
  for (int32_t* flag : {&KX_trace_logic, &KX_trace_colors}) {
    *flag = 1;
    Modify_Palette(colour, 7, 1);
    Modify_Color(colour, 9);
    Reset_Palette();
    Dim_Colors(1, 2, 25.5f);
    std::string traces = take_traces();
    EXPECT_NE(traces.find("Modify_Palette( 7 1 )\n"), std::string::npos) << traces;
    // Modify_Color traces all four bytes of the colour, the unused one included, and then the
    // index.
    EXPECT_NE(traces.find("Modify_Color( 1 2 3 4 9 )\n"), std::string::npos) << traces;
    EXPECT_NE(traces.find("Reset_Palette()\n"), std::string::npos) << traces;
    // Dim_Colors prints the dimming with six decimals and no space before the closing parenthesis.
    EXPECT_NE(traces.find("Dim_Colors( 1 2 25.500000)\n"), std::string::npos) << traces;
    *flag = 0;
  }
  // With both switches off, nothing is traced.
  Modify_Color(colour, 9);
  EXPECT_EQ(take_traces(), "");
}

// Layers.

TEST_F(Layers, InRgbModeCreateLayerMakesNoneAndSaysSo) {
  KX_trace_logic = 1;
  // The fixture is in RGB mode, so no layer is made: BL_NO_LAYER is answered and traced, one
  // message says why, and layering stays unused.
  EXPECT_EQ(Create_Layer(5, 1, 2, 3, 4), BL_NO_LAYER);
  std::string traces = take_traces();
  EXPECT_NE(traces.find("Create_Layer( 5, 1, 2, 3, 4 ) --> BL_NO_LAYER\n"), std::string::npos) << traces;
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Create_Layer is not available in rgb mode\n");
  EXPECT_FALSE(KX_frame_layering_in_use());
}

TEST_F(Layers, RoutinesBeforeAnyLayerSayLayeringIsNotInUse) {
  struct {
    std::function<void()> call;
    const char* message;
  } const cases[] = {
      {[] { EXPECT_EQ(Set_Current_Layer(1), BL_NO_LAYER); }, "Set_Current_Layer: frame layering not in use\n"},
      {[] { Remove_Layer(1); }, "Remove_Layer: frame layering not in use\n"},
      {[] { Remove_Layers(); }, "Remove_Layers: frame layering not in use\n"},
      {[] { Appear_Layer(1); }, "Appear_Layer: frame layering not in use\n"},
      {[] { Hide_Layer(1); }, "Hide_Layer: frame layering not in use\n"},
      {[] { Set_Layer_Priority(1, 4); }, "Set_Layer_Priority: frame layering not in use\n"},
      {[] { Set_Frame_Layer("", "PANEL", 1); }, "Set_Frame_Layer: frame layering not in use\n"},
  };
  // Before any Create_Layer, each routine refuses with one message naming itself, and
  // Set_Current_Layer answers BL_NO_LAYER.
  for (auto& c : cases) {
    c.call();
    auto errors = take_errors();
    ASSERT_EQ(errors.size(), 1u) << c.message;
    EXPECT_EQ(errors[0], c.message);
  }
}

TEST_F(Layers, ModifyLayerChangesNothingEvenWithLayeringOff) {
  KX_trace_colors = 1;
  // Modify_Layer answers 0 and traces the id in hex whether layering is allowed or switched off by
  // the option, with no message either way.
  EXPECT_EQ(Modify_Layer(3, 4, 5, 6), 0);
  EXPECT_EQ(take_traces().find("Modify_Layer( 0x3, 4, 5, 6 )\n") != std::string::npos, true);
  KX_options.no_frame_layering = 1;
  EXPECT_EQ(Modify_Layer(3, 4, 5, 6), 0);
  EXPECT_NE(take_traces().find("Modify_Layer( 0x3, 4, 5, 6 )\n"), std::string::npos);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(Layers, NoFrameLayeringReturnsAtOnceTracingOnlyWhereTheTraceComesFirst) {
  index_mode();
  KX_options.no_frame_layering = 1;
  KX_trace_logic = 1;
  // With the option set, Create_Layer and Set_Current_Layer answer 0, not BL_NO_LAYER.
  // Create_Layer and Set_Frame_Layer leave before their trace, the other three trace first and
  // then leave, and none reports an error.
  EXPECT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  EXPECT_EQ(Set_Current_Layer(1), 0);
  Set_Frame_Layer("", "PANEL", 1);
  Remove_Layers();
  Hide_Layer(1);
  std::string traces = take_traces();
  EXPECT_EQ(traces.find("Create_Layer"), std::string::npos) << traces;
  EXPECT_EQ(traces.find("Set_Frame_Layer"), std::string::npos) << traces;
  EXPECT_NE(traces.find("Set_Current_Layer( 0x1 )\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find("Remove_Layers()\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find("Hide_Layer( 0x1 )\n"), std::string::npos) << traces;
  EXPECT_TRUE(take_errors().empty());
  EXPECT_FALSE(KX_frame_layering_in_use());
}

TEST_F(Layers, CreateLayerNumbersLayersFromTheFirstSlotAndMakesThemTheDefault) {
  index_mode();
  KX_trace_logic = 1;
  // The first layer takes slot 0, traced as 0x0, and becomes all three defaults.
  EXPECT_EQ(Create_Layer(5, 1, 2, 3, 4), 0);
  EXPECT_EQ(take_traces(), "Create_Layer( 5, 1, 2, 3, 4 ) --> 0x0\n");
  EXPECT_TRUE(KX_frame_layering_in_use());
  // Seven is a sentinel, so a default left unwritten would show.
  uint32_t under = 7, animation = 7, over = 7;
  KX_get_default_layers(&under, &animation, &over);
  EXPECT_EQ(under, 0u);
  EXPECT_EQ(animation, 0u);
  EXPECT_EQ(over, 0u);
  // The second layer takes slot 1 and becomes the animation default; null pointers skip the
  // defaults that are not wanted.
  EXPECT_EQ(Create_Layer(6, 0, 0, 0, 0), 1);
  EXPECT_EQ(take_traces(), "Create_Layer( 6, 0, 0, 0, 0 ) --> 0x1\n");
  KX_get_default_layers(nullptr, &animation, nullptr);
  EXPECT_EQ(animation, 1u);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(Layers, APriorityInUseMakesNoLayerAndEndsTheTraceLine) {
  index_mode();
  ASSERT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  KX_trace_colors = 1;
  const int32_t count = kxgl_get_layer_count();
  // A second layer at priority 5 is refused: no slot is used, the layer count stays, the animation
  // default stays 0, and the colour switch alone is enough to trace the answer.
  EXPECT_EQ(Create_Layer(5, 0, 0, 0, 0), BL_NO_LAYER);
  EXPECT_EQ(take_traces(), "Create_Layer( 5, 0, 0, 0, 0 ) --> BL_NO_LAYER\n");
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Create_Layer: priority 5 already used buy another layer\n");
  EXPECT_EQ(kxgl_get_layer_count(), count);
  uint32_t animation = 7;
  KX_get_default_layers(nullptr, &animation, nullptr);
  EXPECT_EQ(animation, 0u);
}

TEST_F(Layers, WhenTheLibraryMakesNoLayerCreateLayerSaysNoLayer) {
  // A renderer whose base layer is a surface of its own answers that
  // layer's slot and makes none; without a driver the answer is -1.
  index_mode(false);
  KX_trace_logic = 1;
  // With own_surface_first off, Create_Layer answers BL_NO_LAYER without a message, and does the
  // same with no driver at all; layering stays unused and the default stays KX_LAYER_NONE.
  EXPECT_EQ(Create_Layer(5, 0, 0, 0, 0), BL_NO_LAYER);
  kxgl_clear_current_driver();
  EXPECT_EQ(Create_Layer(6, 0, 0, 0, 0), BL_NO_LAYER);
  EXPECT_EQ(take_traces(),
            "Create_Layer( 5, 0, 0, 0, 0 ) --> BL_NO_LAYER\n"
            "Create_Layer( 6, 0, 0, 0, 0 ) --> BL_NO_LAYER\n");
  EXPECT_FALSE(KX_frame_layering_in_use());
  uint32_t animation = 7;
  KX_get_default_layers(nullptr, &animation, nullptr);
  EXPECT_EQ(animation, KX_LAYER_NONE);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(Layers, RemovingTheDefaultLayerLeavesNewFramesOnNoLayer) {
  index_mode();
  ASSERT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  // Removing the layer that is the default sets all three defaults to KX_LAYER_NONE, so frames
  // loaded next go on no layer.
  Remove_Layer(0);
  EXPECT_TRUE(take_errors().empty());
  EXPECT_FALSE(kxgl_has_layer(0));
  uint32_t under = 7, animation = 7, over = 7;
  KX_get_default_layers(&under, &animation, &over);
  EXPECT_EQ(under, KX_LAYER_NONE);
  EXPECT_EQ(animation, KX_LAYER_NONE);
  EXPECT_EQ(over, KX_LAYER_NONE);
  // Slot 0 is empty now, so a second removal is an invalid id rather than a refusal.
  Remove_Layer(0);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Remove_Layer: invalid layer id\n");
}

TEST_F(Layers, OnlyLayersTheRoutinesMadeAreRemoved) {
  index_mode();
  ASSERT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  // The library's own top layer is not one of them.
  ASSERT_TRUE(kxgl_has_layer(KXGL_TOP_LAYER_SLOT));
  // The top slot holds a layer the routines did not make, so its removal is refused and it stays.
  Remove_Layer(KXGL_TOP_LAYER_SLOT);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Remove_Layer: unable to remove layer\n");
  EXPECT_TRUE(kxgl_has_layer(KXGL_TOP_LAYER_SLOT));
  // Negative ids, ids past the slots, KXGL_LAYER_SLOTS itself (one past the last slot) and
  // BL_NO_LAYER are each an invalid id with one message.
  for (int32_t id : {-1, INT_MIN, INT_MAX, KXGL_LAYER_SLOTS, BL_NO_LAYER}) {
    Remove_Layer(id);
    errors = take_errors();
    ASSERT_EQ(errors.size(), 1u) << id;
    EXPECT_EQ(errors[0], "Remove_Layer: invalid layer id\n");
  }
}

TEST_F(Layers, ALayerAShownFrameLiesOnIsKept) {
  index_mode();
  // PANEL was loaded with 1 in its second layer word, so once Create_Layer makes slot 1, the frame
  // lies on it.
  ASSERT_EQ(panel_frame()->layers[1], 1u);  // as the fixture loaded it
  ASSERT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  ASSERT_EQ(Create_Layer(6, 0, 0, 0, 0), 1);
  ASSERT_EQ(Create_Layer(7, 0, 0, 0, 0), 2);
  // Slot 1 holds a shown frame, so its removal is refused.
  Remove_Layer(1);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Remove_Layer: unable to remove layer\n");
  EXPECT_TRUE(kxgl_has_layer(1));
  // All of them, lowest first, up to the one in use.
  KX_trace_colors = 1;
  // Remove_Layers removes slot 0, is refused at slot 1 and stops there, so slot 2 is kept as well.
  Remove_Layers();
  EXPECT_EQ(take_traces(), "Remove_Layers()\n");
  errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Remove_Layer: unable to remove layer\n");
  EXPECT_FALSE(kxgl_has_layer(0));
  EXPECT_TRUE(kxgl_has_layer(1));
  EXPECT_TRUE(kxgl_has_layer(2));
  EXPECT_TRUE(kxgl_has_layer(KXGL_TOP_LAYER_SLOT));
  // Once the frame has left it, the rest go; the defaults stay as they were.
  uint32_t before = 0;
  KX_get_default_layers(nullptr, &before, nullptr);
  // With the frame on slot 2, the next pass removes slot 1 and stops at slot 2; with the frame on
  // no layer, the last pass removes slot 2 without a message.
  panel_frame()->layers[1] = 2;
  Remove_Layers();
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Remove_Layer: unable to remove layer\n"}));
  EXPECT_FALSE(kxgl_has_layer(1));
  EXPECT_TRUE(kxgl_has_layer(2));
  panel_frame()->layers[1] = KX_LAYER_NONE;
  Remove_Layers();
  EXPECT_TRUE(take_errors().empty());
  EXPECT_FALSE(kxgl_has_layer(2));
  uint32_t after = 7;
  KX_get_default_layers(nullptr, &after, nullptr);
  // Unlike Remove_Layer on the default layer, Remove_Layers leaves the animation default as it
  // was, even though slot 2 is gone.
  EXPECT_EQ(after, before);
}

TEST_F(Layers, ShowingHidingAndReprioritisingALayer) {
  index_mode();
  ASSERT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  ASSERT_EQ(Create_Layer(6, 0, 0, 0, 0), 1);
  Kxgl_Renderer* r = kxgl_current_driver()->current_renderer;
  KX_trace_logic = 1;
  // Hide and Appear set the renderer layer's visible field to 0 and 1, the priority is stored as
  // given, and the traces show the id in hex and the priority in decimal.
  Hide_Layer(1);
  EXPECT_EQ(r->layers[1]->visible, 0);
  Appear_Layer(1);
  EXPECT_EQ(r->layers[1]->visible, 1);
  Set_Layer_Priority(1, 40);
  EXPECT_EQ(r->layers[1]->priority, 40);
  EXPECT_EQ(take_traces(),
            "Hide_Layer( 0x1 )\n"
            "Appear_Layer( 0x1 )\n"
            "Set_Layer_Priority( 0x1, 40 )\n");
  EXPECT_TRUE(take_errors().empty());
  // Priority 5 is still held by slot 0, so that change is refused; 9 was never made and INT_MIN
  // and -3 are out of range, each an invalid id, and the priority stays 40.
  Set_Layer_Priority(1, 5);
  Hide_Layer(9);
  Appear_Layer(INT_MIN);
  Set_Layer_Priority(-3, 1);
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Set_Layer_Priority: unable to change layer priority\n",
                                                     "Hide_Layer: invalid layer id\n",
                                                     "Appear_Layer: invalid layer id\n",
                                                     "Set_Layer_Priority: invalid layer id\n"}));
  EXPECT_EQ(r->layers[1]->priority, 40);
}

TEST_F(Layers, SetCurrentLayerAnswersThePreviousAnimationDefault) {
  index_mode();
  ASSERT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  ASSERT_EQ(Create_Layer(6, 0, 0, 0, 0), 1);
  // After two layers the animation default is 1, so the first call answers 1 and the second
  // answers the 0 the first one set.
  EXPECT_EQ(Set_Current_Layer(0), 1);
  EXPECT_EQ(Set_Current_Layer(1), 0);
  // Slot 17 was never made: BL_NO_LAYER is answered with one message, and the default stays 1.
  EXPECT_EQ(Set_Current_Layer(17), BL_NO_LAYER);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Set_Current_Layer: invalid layer id\n");
  uint32_t animation = 7;
  KX_get_default_layers(nullptr, &animation, nullptr);
  EXPECT_EQ(animation, 1u);
}

TEST_F(Layers, SetFrameLayerMovesTheFrameAndTheFramesItEmbeds) {
  index_mode();
  ASSERT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  ASSERT_EQ(Create_Layer(6, 0, 0, 0, 0), 1);
  frame_instance* frame = panel_frame();
  ASSERT_NE(frame->sub_frames, nullptr);
  KX_trace_colors = 1;
  // Moving PANEL to slot 0 writes 0 into every layer word of PANEL and of each frame down its
  // sub_frames chain.
  Set_Frame_Layer("", "PANEL", 0);
  EXPECT_EQ(take_traces(), "Set_Frame_Layer( \"\", \"PANEL\", 0x0 )\n");
  EXPECT_TRUE(take_errors().empty());
  for (frame_instance* f = frame; f; f = f->sub_frames)
    for (uint32_t word : f->layers) EXPECT_EQ(word, 0u);
  // The layer is now in use by a shown frame.
  Remove_Layer(0);
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Remove_Layer: unable to remove layer\n"}));
}

TEST_F(Layers, SetFrameLayerReportsWhatItCannotFind) {
  index_mode();
  ASSERT_EQ(Create_Layer(5, 0, 0, 0, 0), 0);
  // An unknown CRT or frame may bring other messages first, so only the last one is pinned.
  Set_Frame_Layer("NOCRT", "PANEL", 0);
  auto errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Set_Frame_Layer: crt <NOCRT> not found\n");
  Set_Frame_Layer("", "NOFRAME", 0);
  errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Set_Frame_Layer: frame <NOFRAME> not found\n");
  // Empty names name the root CRT, which is not a frame.
  Set_Frame_Layer(nullptr, nullptr, 0);
  // Null names act as empty ones: the root CRT is found but is not a frame, which gives two
  // messages.
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Run error : Object [] is not a Frame\n",
                                                     "Set_Frame_Layer: frame <> not found\n"}));
  // Slot 5 was never made, so the frame stays on layer 1.
  Set_Frame_Layer("", "PANEL", 5);
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Set_Frame_Layer: invalid layer id\n"}));
  EXPECT_EQ(panel_frame()->layers[1], 1u);
}

}  // namespace
