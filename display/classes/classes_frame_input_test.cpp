// The interactive classes side by side in one frame on the root CRT, worked
// through the display's own pointer input and plugs: what each reports, in
// the order plug value, trace, event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/input/pointer_input.h"
#include "display/model/node_tree.h"
#include "display/test_support/classes_frame_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/update/update_cycle.h"

namespace {

using lines = std::vector<std::string>;

// A report's numbers that are not whole go to a multiple of 5, since the
// pointer's pixel grid is about a unit here; whole numbers (states, items)
// stay.
double to_fives(double v) { return v == std::trunc(v) ? v : 5 * std::round(v / 5); }
lines rounded(const lines& in) { return round_values(in, to_fives); }

const std::string kTrace = "trace:== USER INPUT ==> \n";

class ClassesFrame : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    classes_register();
    b = load_classes(root);
    ASSERT_NE(b, nullptr);
    redraw(root);  // the objects' matrices
    KX_init_input_context(root);
    clear_reports();
  }
  void TearDown() override {
    KX_remove_named_frame("", "CLASSES");
    classes_unregister();
    InstrumentTest::TearDown();
  }
  void at(uint8_t held, float x, float y) { classes_pointer_at(root, b, held, x, y); }
  // One iteration's object updates: PPIs, then the receive plugs.
  void iterate() { KX_update_objects(); }
  std::pair<float, float> loc_part() const { return {b->loc.moving.transform.x, b->loc.moving.transform.y}; }
  classes_block* b = nullptr;
};

TEST_F(ClassesFrame, TheLoadedFrameSendsEachObjectsInitialValues) {
  // Load again to see the initial sends: the Locator's value of its part,
  // the Menu's "there is a choice", the Rotor's and the Button's state.
  KX_remove_named_frame("", "CLASSES");
  clear_reports();
  b = load_classes(root);
  ASSERT_NE(b, nullptr);
  lines sent = rounded(reports());
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (lines{"send:0=0", "send:10=1", "send:11=1", "send:1=0", "send:20=1", "send:25=1"}));
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(ClassesFrame, ALocatorThatJumpsReportsPressDragsAndReleaseInOrder) {
  at(1, 300, -20);
  EXPECT_TRUE(near_point(loc_part(), 300, -20, 2));
  at(1, 400, 25);
  at(1, 440, 45);
  at(0, 440, 45);
  EXPECT_TRUE(near_point(loc_part(), 440, 45, 2));
  EXPECT_EQ(rounded(reports()),
            locator_reports("loc", {{"DOWN", -50, 5}, {"DRAG", 50, 50}, {"DRAG", 90, 70}, {"RELEASE", 90, 70}}));
}

TEST_F(ClassesFrame, ALocatorThatFollowsMovesItsPartByTheDragOnly) {
  b->loc.motion_mode = KX_LOCATOR_FOLLOWS;
  at(1, 300, -20);
  EXPECT_TRUE(near_point(loc_part(), 350, -25, 0.01)) << "the press leaves the part where it is";
  at(1, 320, -10);
  EXPECT_TRUE(near_point(loc_part(), 370, -15, 2));
  at(1, 360, 10);
  at(0, 360, 10);
  EXPECT_TRUE(near_point(loc_part(), 410, 5, 2));
  // The values are those of the pointer, wherever the part is.
  EXPECT_EQ(rounded(reports()),
            locator_reports("loc", {{"DOWN", -50, 5}, {"DRAG", -30, 15}, {"DRAG", 10, 35}, {"RELEASE", 10, 35}}));
}

TEST_F(ClassesFrame, AMenuPressedOnItemTwoAndReleasedOnThreeSelectsThree) {
  at(1, -300, -350);
  at(1, -200, -350);
  at(0, -200, -350);
  EXPECT_EQ(b->menu.item, 3);
  EXPECT_EQ(reports(), (lines{"send:10=2", kTrace, "event:MENU_HIGHLIGHT|menu|HDG|2",  //
                              "send:10=3", kTrace, "event:MENU_HIGHLIGHT|menu|NAV|3",  //
                              "send:11=3", kTrace, "event:MENU_SELECT|menu|NAV|3"}));
}

TEST_F(ClassesFrame, AnAbortedMenuGesturePutsTheHighlightBackAndSelectsNothing) {
  KX_menu_set_state(&b->menu, 1, 1);
  // Made active by its release alone, a gesture that never reaches its
  // release over the menu is aborted.
  Define_Class_Input_Behaviour("menu", 26, 3, 7, 0x10, 0x30);
  clear_reports();
  at(1, -300, -350);
  at(1, -200, -350);
  EXPECT_EQ(b->menu.item, 3);
  at(1, -100, -350);  // dragged off the menu, over nothing
  at(0, -100, -350);
  EXPECT_EQ(b->menu.item, 1);
  EXPECT_EQ(std::string(b->menu_flags, b->menu_flags + 3), std::string("\1\0\0", 3));
  // Highlights without their plug values (not active), then no selection.
  EXPECT_EQ(reports(), (lines{kTrace, "event:MENU_HIGHLIGHT|menu|HDG|2", kTrace, "event:MENU_HIGHLIGHT|menu|NAV|3"}));
}

TEST_F(ClassesFrame, ARotorTurnedAQuarterReportsItsNextPosition) {
  at(1, 450, -350);  // at 0 degrees from its centre
  at(1, 350, -250);  // a quarter turn counter-clockwise
  at(0, 350, -250);
  EXPECT_EQ(b->rot.position, 2);
  EXPECT_EQ(b->rot.moving.transform.rotation, 900);
  EXPECT_EQ(reports(), (lines{"send:20=2", kTrace, "event:ROTOR|rot|W|2"}));
}

TEST_F(ClassesFrame, ACursorTriggeredOverTheButtonPressesIt) {
  classes_channels& in = classes_inputs();
  in.pointer_x.write(300);
  in.pointer_y.write(300);
  in.trigger.write(0);
  iterate();
  EXPECT_EQ(b->pointer.state, KX_CURSOR_DESELECTED);
  EXPECT_EQ(reports(), lines{}) << "moved, not triggered: nothing pressed";
  in.trigger.write(1);
  iterate();
  EXPECT_EQ(b->press.state, 2);
  EXPECT_EQ(reports(), (lines{"send:25=2", kTrace, "event:BUTTON|press|ON|2"}));
  clear_reports();
  in.trigger.write(0);
  iterate();
  EXPECT_EQ(b->pointer.state, KX_CURSOR_DESELECTED);
  EXPECT_EQ(reports(), lines{}) << "the release presses nothing more";
}

}  // namespace
