/*
 * Drives pointer input through real button events over a panel of probe objects. The fixture
 * registers the probe classes, loads the PROBES frame, creates the root CRT's input context and
 * redraws, so clip rectangles and viewports are set before any event. at converts a point of an
 * object's frame to pixels and sends a button event with a drag margin of 2. Expected lines read:
 * name, notify/active/end flags, x, y, and part.
 */
#include "display/input/pointer_input.h"

#include <string>
#include <vector>

#include "display/model/class_record.h"
#include "display/input/help_mode.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg_capture.h"

namespace {

using lines = std::vector<std::string>;

lines helped;

class PointerInput : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    register_probes();
    KX_get_frame("", "PROBES", 0, FOREGROUND_FRAME);
    b = probes();
    ASSERT_NE(b, nullptr);
    KX_init_input_context(root);
    redraw(root);
    helped.clear();
  }
  // The SELECT button held (or up) over a point of an object's frame.
  int at(uint8_t held, gobject* o, float x, float y) {
    int px = 0, py = 0;
    probe_pixel(o, x, y, &px, &py);
    return KX_pointer_button_event(root, held, px, py, 2);
  }
  probe_block* b = nullptr;
};

TEST_F(PointerInput, APressOnAButtonIsOneCallWithEverythingAndTheReleaseCallsNothing) {
  // The press lies in the button's notify, active and end masks, so one call does everything and
  // drops the record.
  EXPECT_EQ(at(1, &b->button, 20, 25), 1);
  // The release still returns 1 because the button is under the pointer, but it produces no call.
  EXPECT_EQ(at(0, &b->button, 20, 25), 1);
  EXPECT_EQ(probe_calls, lines{"button 1/1/1 20 25 1"});
}

TEST_F(PointerInput, APressInsideACrtObjectReachesTheObjectShownInIt) {
  static frame_template* const templates[] = {&probe_template, &bay_template, nullptr};
  KX_register_frame_templates(templates);
  KX_get_frame("", "BAY", 0, FOREGROUND_FRAME);
  KX_get_frame("BAY.viewer", "PROBES", 0, FOREGROUND_FRAME);
  probe_block* inner = probes(&bay()->viewer);
  ASSERT_NE(inner, nullptr);
  redraw(root);
  // The press lands inside the CRT object's viewport, so the search descends into the BAY viewer's
  // frame and reaches its inner button.
  EXPECT_EQ(at(1, &inner->button, 20, 25), 1);
  EXPECT_EQ(at(0, &inner->button, 20, 25), 1);
  // Outside the CRT object the frame under it takes the press.
  at(1, &b->knob, 70, 20);
  at(0, &b->knob, 70, 20);
  EXPECT_EQ(probe_calls, (lines{"button 1/1/1 20 25 1", "knob 1/1/0 70 20 1", "knob 1/1/1 70 20 1"}));
  KX_remove_named_frame("", "BAY");
}

TEST_F(PointerInput, AKnobDraggedOffOntoNothingEndsWithoutALeave) {
  at(1, &b->knob, 70, 20);
  at(1, &b->knob, 72, 21);
  // The knob is neither hit nor clamping here, so no object is under the pointer. No leave is
  // sent, and current becomes null.
  at(1, &b->knob, 50, 50);  // off the knob, over nothing
  at(0, &b->knob, 50, 50);
  // The release finds nothing under the pointer; the knob's record is ended by the END event with
  // zero coordinates.
  EXPECT_EQ(probe_calls, (lines{"knob 1/1/0 70 20 1", "knob 1/1/0 72 21 1", "knob 0/0/1 0 0 0"}));
}

TEST_F(PointerInput, DraggingFromNothingOntoASwitchEntersItAndLeavingEndsIt) {
  // The press over nothing returns 0 and creates no record.
  EXPECT_EQ(at(1, &b->sw, 50, 50), 0);
  at(1, &b->sw, 20, 70);  // enter
  at(1, &b->sw, 21, 70);  // drag
  at(1, &b->pot, 75, 65);  // onto the potentiometer: the switch takes no leave
  at(0, &b->pot, 75, 65);
  // The potentiometer's release ends it; the switch ends with the button.
  EXPECT_EQ(probe_calls, (lines{"sw 1/1/0 20 70 1", "sw 1/1/0 21 70 1", "pot 1/1/0 75 65 1", "pot 1/1/1 75 65 1",
                                "sw 0/0/1 0 0 0"}));
}

// Once the button is held, the margin of 2 is applied and the potentiometer clamps its drag. The
// second move lies inside its clip rectangle; the third is pulled to the clip edge, which is 101
// in its own coordinates.
TEST_F(PointerInput, APotentiometerKeepsItsInteractionOutsideItWithTheDragMargin) {
  at(1, &b->pot, 80, 65);
  at(1, &b->pot, 95, 65);  // outside its area, inside its clip rectangle
  at(1, &b->pot, 400, 65);  // outside the CRT: clamped to its edge
  at(0, &b->pot, 400, 65);
  // Its release ends it (the end mask holds the release).
  EXPECT_EQ(probe_calls,
            (lines{"pot 1/1/0 80 65 1", "pot 1/1/0 95 65 1", "pot 1/1/0 101 65 1", "pot 1/1/1 101 65 1"}));
}

TEST_F(PointerInput, AButtonWinsOverALocatorWhoseAreaMovesWhateverTheListOrder) {
  at(1, &b->button, 15, 15);
  at(0, &b->button, 15, 15);
  EXPECT_EQ(probe_calls, lines{"button 1/1/1 15 15 1"});
  probe_calls.clear();
  // Only the Locator covers this point, so it takes the press as the fallback.
  at(1, &b->button, 35, 35);  // the Locator alone
  EXPECT_EQ(probe_calls, lines{"loc 1/1/0 35 35 1"});
}

TEST_F(PointerInput, ClassBehaviourCanBeChangedOnlyForClassesThatHaveIt) {
  Define_Class_Input_Behaviour("window", 2, 0x3F, 0x3F, 0x3F, 0x3F);  // P_WINDOW: no class
  Define_Class_Input_Behaviour("light", 15, 0x3F, 0x3F, 0x3F, 0x3F);  // P_LIGHT: no row
  EXPECT_FALSE(KX_class_input_defined(KX_CLASS_LIGHT));
  // The button's masks, grab 0x7F and notify 0x3F, are stored as 0x17. With active 1 and end 0x20,
  // only the press is active and only the END event ends the interaction.
  Define_Class_Input_Behaviour("button", 5, 0x7F, 0x3F, 1, 0x20);
  const class_behaviour* row = KX_class_behaviour(KX_CLASS_BUTTON);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->grab, 0x17);
  EXPECT_EQ(row->notify, 0x17);
  EXPECT_EQ(row->active, 1);
  EXPECT_EQ(row->end, 0x20);
  at(1, &b->button, 20, 20);
  at(0, &b->button, 20, 20);
  // The press gives 1/1/0. The release is notified but not active, giving 1/0/0. END gives 0/0/1
  // at zero coordinates.
  EXPECT_EQ(probe_calls, (lines{"button 1/1/0 20 20 1", "button 1/0/0 20 20 1", "button 0/0/1 0 0 0"}));
  EXPECT_EQ(KX_class_behaviour(KX_CLASS_LIGHT), nullptr);
}

// Event Label, Key and Select Object build no objects, yet their rows are
// changed and reported as those of any class.
TEST_F(PointerInput, ClassesWithoutObjectsKeepTheirRowsForDefineClassInputBehaviour) {
  const struct {
    class_code code;
    int32_t p_code;
    const char* p_name;
    std::vector<int> masks;  // grab, notify, active, end
  } cases[] = {
      {KX_CLASS_EVENT_LABEL, 23, "P_EVENTLABEL", {3, 3, 3, 3}},
      {KX_CLASS_KEY, 7, "P_KEY", {3, 7, 7, 0x38}},
      {KX_CLASS_SELECT_OBJECT, 8, "P_SELECT", {3, 7, 7, 0x38}},
  };
  auto masks_of = [](class_code code) {
    const class_behaviour* row = KX_class_behaviour(code);
    return row ? std::vector<int>{row->grab, row->notify, row->active, row->end} : std::vector<int>{};
  };
  msg_hook_scope<int32_t> traced{KX_trace_logic, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p_name);
    EXPECT_TRUE(KX_class_input_defined(c.code));
    EXPECT_EQ(masks_of(c.code), c.masks);
    captured_traces.clear();
    // The trace shows the grab cut to 0x3F. The stored grab and notify are cut further to 0x17.
    Define_Class_Input_Behaviour("label", c.p_code, 0x7F, 0x3F, 0x21, 0x10);
    const std::string line = std::string("Define_Class_Input_Behaviour(\"label\", ") + c.p_name;
    EXPECT_EQ(captured_traces, lines{line + ", 0x3F, 0x3F, 0x21, 0x10)\n"});
    EXPECT_EQ(masks_of(c.code), (std::vector<int>{0x17, 0x17, 0x21, 0x10}));
  }
}

TEST_F(PointerInput, AClassThatNeverEndsStillLetsGoWithTheButton) {
  // The knob's notify and active masks hold the release, so the release calls 1/1/0. END lies in
  // no mask and makes no call, yet the record is dropped anyway.
  Define_Class_Input_Behaviour("knob", 10, 3, 0x17, 0x17, 0);  // P_KNOB without any end event
  at(1, &b->knob, 70, 20);
  ASSERT_NE(root->input->active, nullptr);
  at(0, &b->knob, 70, 20);
  EXPECT_EQ(probe_calls, (lines{"knob 1/1/0 70 20 1", "knob 1/1/0 70 20 1"}));
  EXPECT_EQ(root->input->active, nullptr);
  // Dropping the record also clears the grab.
  EXPECT_EQ(root->input->grab, nullptr);
}

TEST_F(PointerInput, InHelpModeTheObjectGoesToHelpInsteadOfItsClass) {
  static const help_row rows[] = {{"button", 1, "button.htm", nullptr}};
  probe_template.help_count = 1;
  probe_template.help_rows = rows;
  KX_remove_named_frame("", "PROBES");
  KX_get_frame("", "PROBES", 0, FOREGROUND_FRAME);
  b = probes();
  redraw(root);
  KX_set_help_display_fct([](const char* document) {
    helped.push_back(document);
    return 0;
  });
  // In help mode the press shows help for the button, and the class handler is never called.
  Enable_Help_Mode(1);
  at(1, &b->button, 20, 20);
  at(0, &b->button, 20, 20);
  // The switch has no help row, so the help module excludes it from the search.
  at(1, &b->sw, 20, 70);  // named by no help row: not picked
  at(0, &b->sw, 20, 70);
  Enable_Help_Mode(0);
  // The template is restored so that later tests load PROBES without help rows.
  probe_template.help_count = 0;
  probe_template.help_rows = nullptr;
  EXPECT_EQ(helped, lines{"button.htm"});
  EXPECT_TRUE(probe_calls.empty());
}

TEST_F(PointerInput, AClassWithoutAnInputHandlerIsReportedEachTime) {
  // The switch gets its own copy of its class, with the handler cleared, so other tests are not
  // affected.
  class_record& silent = keep<class_record>(*b->sw.cls);
  silent.user_input = nullptr;
  b->sw.cls = &silent;
  at(1, &b->sw, 20, 70);
  at(0, &b->sw, 20, 70);
  // One report for the press and one for the release.
  EXPECT_EQ(take_errors(), (lines{"Input handling for <Switch> objects not yet re-integrated\n",
                                  "Input handling for <Switch> objects not yet re-integrated\n"}));
}

TEST_F(PointerInput, RemovingTheFrameUnderAHeldPointerForgetsItsObjects) {
  at(1, &b->knob, 70, 20);
  KX_remove_named_frame("", "PROBES");
  // The unload listener cleared the current object and dropped the knob's record while the button
  // was still held.
  EXPECT_EQ(root->input->current, nullptr);
  EXPECT_EQ(root->input->active, nullptr);
  KX_pointer_button_event(root, 0, 10, 10, 2);  // the release finds nothing to end
  // Only the original press was recorded; the release has nothing left to end.
  EXPECT_EQ(probe_calls.size(), 1u);
}

TEST_F(PointerInput, HiddenObjectsAreNotHit) {
  // The hidden button fails the state-flag check, so the Locator beneath it becomes the fallback
  // and the event still returns 1.
  KX_set_gnode_visible(&b->button, 0);
  EXPECT_EQ(at(1, &b->button, 20, 20), 1);  // the Locator under it
  EXPECT_EQ(probe_calls, lines{"loc 1/1/0 20 20 1"});
}

}  // namespace
