// A Button pressed through the CRT's pointer input sends its event to an
// ATN whose transition attaches two data sets to a Plot and stacks the
// second on the first with a filled area, all through the action routines;
// what the plot shows is read on pixels of the WinGDI back-end, off-screen.
#include <gtest/gtest.h>

#include <memory>

#include "actions/core/hook_texts_test_support.h"
#include "actions/data_sets.h"
#include "display/classes/button_test_support.h"
#include "display/classes/plot/plot.h"
#include "display/classes/plot/plot_pixels_test_support.h"
#include "display/classes/plot/plot_routines_test_support.h"
#include "display/input/pointer_input.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "kernel/atn/atn_test_support.h"
#include "kernel/events/events.h"

namespace {

// Colour words: attribute row 0 (red lines, blue fill) or row 1 (blue
// lines, green fill), no marker.
constexpr int32_t kRow0 = 1 << 16, kRow1 = 2 << 16;
constexpr int32_t kRelativeValues = 1, kUseFilledAreas = 8;

// The Button sits in the frame's corner, outside the plot's data area.
const input_area press_areas[] = {{KX_AREA_RECTANGLE, {2, 2, 16, 16}}, {KX_AREA_END, {}}};
const char* const press_names[] = {"OFF", "ON"};

bslite_test_object_ptr describe_press() {
  bslite_test_object_ptr press = bslite_test_make("press", 2, 1, press_names);
  object_desc& head = bslite_test_head(press.get());
  head.box[0] = head.box[2] = 2;
  head.box[1] = head.box[3] = 16;
  head.input_areas = press_areas;
  return press;
}

class PlotByButton : public plot_pixels_test {
 protected:
  void SetUp() override {
    plot_pixels_test::SetUp();
    KX_gil_reset_for_tests();
    ASSERT_NE(open(kSize, kSize), nullptr);
    plot_test_define_colours();
    probe_install();
    register_instrument_frame();
    root = make_root_crt(kSize);
    // 16 pixels a unit on both axes; only the traces draw.
    f = plot_test_make(20, 180, 20, 180);
    plot_test_plain(f.get());
    frame_instance* frame = load_instrument_frame(
        root,
        [&] {
          plot_test_build(f.get());
          bslite_test_create_button(press.get(), press_states);
          for (int32_t k = 1; k <= 2; ++k) {
            KX_begin_state_gnode(k, nullptr);
            KX_end_state_gnode();
          }
          KX_end_object_gnode();
        },
        kSize);
    ASSERT_NE(frame, nullptr);
    plot_test_colour_frame(f.get(), frame);
    KX_init_input_context(root);

    // A flat set at 2, and one of 3 to be stacked on it.
    lower = Create_Data_Set(0, 0, 0, 8);
    upper = Create_Data_Set(0, 0, 0, 8);
    const float x[2] = {0, 10}, lower_y[2] = {2, 2}, upper_y[2] = {3, 3};
    const int32_t lower_c[2] = {kRow0, kRow0}, upper_c[2] = {kRow1, kRow1};
    Drive_Data_Set_Add_Data(lower, 2, x, lower_y, lower_c);
    Drive_Data_Set_Add_Data(upper, 2, x, upper_y, upper_c);

    // The ATN: in Idle, the Button's ON attaches both sets and links them.
    atn_descriptor* atn = atns.atn(
        "MAIN", {{"Idle", {{{"BUTTON", "press", "ON"}, 1, 0, 1, ATN_NO_CHANGE}}}},
        [this](atn_context*, int32_t, int32_t index) -> intptr_t {
          if (index != 1) return 0;
          Attach_Data_Set(lower, "INSTR", "plot");
          Attach_Data_Set(upper, "INSTR", "plot");
          Link_Data_Sets(upper, "INSTR", "plot", lower, kRelativeValues, kUseFilledAreas);
          return 0;
        });
    atns.register_units({atns.unit("U", "F", {atn})}, {"F"});
    KX_init_load_atns();
    KX_execute_actions();
    // The graphics system's start looks for a services file the test data
    // does not have; only what the click prints is this test's.
    hook_texts::errors().clear();
  }
  void TearDown() override {
    for (int32_t s : {upper, lower}) {
      if (s) Detach_Data_Set(s, "INSTR", "plot");
      Delete_Data_Set(s);
    }
    __atn_reset_for_tests();
    KX_atn_units = nullptr;
    KX_atn_init_list = nullptr;
    kx_atn_engine = nullptr;
    KX_atn_unit_count = 0;
    atn_globals_reset_for_tests();
    KX_events_reset_for_tests();
    if (KX_root_crt) KX_free_root_crt(KX_root_crt);
    f.reset();
    display_modules_reset_for_tests();
    probe_remove();
    KX_gil_reset_for_tests();
    plot_pixels_test::TearDown();
  }
  // The SELECT button pressed and released over the Button.
  void click() {
    int px = 0, py = 0;
    probe_pixel(bslite_test_node(press.get()), 9, 9, &px, &py);
    KX_pointer_button_event(root, 1, px, py, 2);
    KX_pointer_button_event(root, 0, px, py, 2);
  }
  int attached() const { return plot_test_attached_count(f.get()); }

  hook_texts hooks;
  atn_test::tables atns;
  crt_record* root = nullptr;
  plot_fixture_ptr f;
  bslite_test_object_ptr press = describe_press();
  sub_gnode press_states[2]{};
  int32_t lower = 0, upper = 0;
};

TEST_F(PlotByButton, AClickStacksTheSecondSetOnTheFirstAndFillsBetween) {
  ASSERT_NE(lower, 0);
  ASSERT_NE(upper, 0);
  redraw(root);
  EXPECT_EQ(attached(), 0);
  for (gdi_color c : {kRed, kGreen, kBlue}) EXPECT_EQ(dc_test::count(back(), c), 0) << "nothing drawn before the click";

  click();
  EXPECT_EQ(bslite_test_state(press.get()), 2);
  KX_execute_actions();
  EXPECT_EQ(attached(), 2);
  redraw(root);

  for (float x : {1.0f, 5.0f, 9.0f}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(near(px(x), px(2), kRed)) << "the lower set's line where it stands";
    EXPECT_TRUE(near(px(x), px(5), kBlue)) << "the upper set's line at 2 + 3";
    EXPECT_EQ(at(px(x), px(3)), kGreen) << "where the upper set alone would stand: filled, no line";
    EXPECT_EQ(at(px(x), px(4)), kGreen) << "filled in the upper set's row colour";
    EXPECT_FALSE(near(px(x), px(6), kGreen)) << "nothing filled above the upper set";
    EXPECT_FALSE(near(px(x), px(1), kGreen)) << "nor below the lower one";
  }
  EXPECT_EQ(hook_texts::errors(), "");

  // The second click steps the Button to OFF: the transition waits for ON.
  click();
  KX_execute_actions();
  EXPECT_EQ(attached(), 2);
}

}  // namespace
