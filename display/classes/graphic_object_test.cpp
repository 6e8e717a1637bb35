/*
 * Tests Graphical Objects on the shared panel fixture: one selection per press, the mask calls
 * seen on a recording renderer, the box-style highlight with row colours, and a pointer-mode
 * dialog object joining its frame's active list at creation. Each test restores the fixture state
 * it changed, such as plugs, colours, the highlight box and the driver, before its expectations
 * run. A failed check therefore leaves nothing behind for later tests.
 */
#include "display/classes/graphic_object_private.h"

#include "display/input/help_mode.h"
#include "display/input/input_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/recording_atn_test_support.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/record_backend_test_support.h"

namespace {

using lines = std::vector<std::string>;

class GraphicObject : public PanelTest {
 protected:
  // Drawing once and then clearing the log means each test's log holds only what that test
  // triggers.
  void SetUp() override {
    PanelTest::SetUp();
    redraw(root);
    clear_drawing_log();
  }
};

TEST_F(GraphicObject, OnePressGivesOneSelection) {
  Plug_Record plugs = probe_sends();
  p->needle.plugs = &plugs;
  input_record record{};
  record.object = &p->needle;
  KX_graphic_input(&record, 1, 1, 0, 0, 0, 1);
  // A second notifying call on the same record must not select again; the expectations check for
  // one event and one send.
  KX_graphic_input(&record, 1, 1, 0, 0, 0, 1);
  // The probe record is local, so it is detached before any expectation can end the test.
  p->needle.plugs = nullptr;
  EXPECT_EQ(record.handled, 1);
  EXPECT_EQ(atn_record.events, lines{"SELECT  needle"});
  ASSERT_EQ(probe_sent().size(), 1u);
  EXPECT_EQ(probe_sent()[0].plug, 0);
  EXPECT_EQ(probe_sent()[0].value, 1.0);
}

TEST_F(GraphicObject, MaskModesWrapTheChildrenOnTheRenderer) {
  // The current driver is shut down first, so the recording backend becomes the renderer the mask
  // helpers reach.
  kxgl_terminate();
  kxgl_record_reset();
  ASSERT_NE(kxgl_record_open(200, 100), nullptr);
  kxgl_record_clear();
  KX_set_graphic_mask_mode("lamp", 1);
  KX_set_gnode_dirty(&p->lamp, KX_REDRAW_LAYERS);
  redraw(root);
  const lines masking = kxgl_record_lines({"begin_mask", "enable_color_writes", "set_mask_mode", "keep_mask",
                                           "disable_mask"},
                                          false);
  KX_set_graphic_mask_mode("lamp", 3);
  KX_set_gnode_dirty(&p->lamp, KX_REDRAW_LAYERS);
  kxgl_record_clear();
  redraw(root);
  const lines switched_off = kxgl_record_lines({"begin_mask", "disable_mask"}, false);
  kxgl_terminate();
  kxgl_clear_current_driver();
  kxgl_record_reset();
  // Mode 1 opens and closes the mask in order, with set_mask_mode(1); disable_mask is absent.
  EXPECT_EQ(masking, (lines{"begin_mask()", "enable_color_writes()", "set_mask_mode(1)", "keep_mask()"}));
  // One lamp draw for each mode's redraw, because the SetUp draw was cleared from the log.
  EXPECT_EQ(notes("draw:lamp").size(), 2u);
  // Mode 3 yields disable_mask alone, because end_mask does nothing for it.
  EXPECT_EQ(switched_off, lines{"disable_mask()"});
}

TEST_F(GraphicObject, HighlightStyleTwoFillsItsBoxAndPushesItsColour) {
  static const dialog_record box_style = {0, 2, 2, 2};
  static const graphic_highlight box = {11, 12, 19, 18, 1, 0};
  static Frame_Color colors[3] = {{0, 0, 0, 0, 5}, {0, 0, 0, 0, 22}, {0, 0, 0, 0, 33}};
  // RGB mode: the device gets the rows' own colours.
  KX_def_color(22, 22, 0, 0);
  KX_def_color(33, 33, 0, 0);
  auto* g = static_cast<graphic_object*>(&p->lamp);
  g->dialog.record = &box_style;
  p->frame.colors = colors;
  p->frame.color_count = 3;
  lamp_desc.highlight = &box;
  g->dialog.highlighted = 1;
  KX_set_gnode_dirty(g, KX_REDRAW_LAYERS);
  redraw(root);
  lamp_desc.highlight = nullptr;
  p->frame.colors = nullptr;
  p->frame.color_count = 0;
  // Inside the CRT's viewport: the box in colour 22, then the lamp drawn with
  // its highlight colour pushed.
  EXPECT_EQ(drawing_log({"push_clip", "pop_clip", "color", "draw_polygon"}),
            (lines{"push_clip()", "color(22,0,0)", "draw_polygon(layer0; 11,12 11,18 19,18 19,12)", "color(33,0,0)",
                   "draw:lamp fill=33", "pop_clip()"}));
  // -1 shows the pushed colour did not outlive the lamp's draw.
  EXPECT_EQ(KX_get_current_color(), -1) << "the highlight colour was popped";
}

TEST_F(GraphicObject, DialogModeThreeTakesPointerInputFromTheStart) {
  static const dialog_record pointer_mode = {0, 3, 1, 0};
  graphic_desc desc{};
  desc.head.name = "pressable";
  desc.head.receive_period = 2;  // gives it a plug record
  desc.dialog = 1;
  desc.dialog_rec = &pointer_mode;
  KX_set_current_gnode(nullptr);
  auto* frame = static_cast<frame_instance*>(KX_frame_alloc(nullptr, sizeof(frame_instance)));
  KX_frame_create(frame, &inner_desc, 0, FOREGROUND_FRAME, 0, nullptr, nullptr);
  auto* g = KX_frame_new<graphic_object>(frame);
  KX_graphic_create(g, &desc, nullptr);
  KX_end_object_gnode();
  KX_end_object_gnode();
  // Pointer mode makes the object its frame's active object straight after creation.
  EXPECT_EQ(frame->active, g);
  ASSERT_NE(g->plugs, nullptr);
  EXPECT_EQ(g->plugs->period, 2);
  int shown = -1;
  KX_graphic_get_state_node(g, 1, &shown);
  // This record's style is not the node style, so shown is 1.
  EXPECT_EQ(shown, 1);
  // Built outside any CRT, the frame is taken apart by hand: the modules
  // that know its objects are told as an unload would tell them.
  KX_help_forget(g);
  KX_free_frame_pool(frame);
}

}  // namespace
