/*
 * Exercises the CRT surface through the DisplayTest fixture, whose root is the window's root CRT:
 * driving rotation, ranges and positions, naming units, fitting windows to a design, reading
 * receive plugs, the drawing order of frame lists, layer release, and CRT objects nested inside a
 * frame. Drawing is observed through a shared drawing log, read with notes() and emptied with
 * clear_drawing_log(), so a test clears it before the redraw whose output it checks. Reported
 * errors collect in a shared list that take_errors() empties.
 */
#include "display/frames/crt.h"

#include <cmath>

#include "display/model/attr_override.h"
#include "display/model/class_record.h"
#include "display/plugs/collectors.h"
#include "display/test_support/display_links_test_support.h"
#include "display/model/display_watch.h"
#include "display/update/flashing.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "support/util/mem.h"

namespace {

using Crt = DisplayTest;

// The arguments after the mask are rotation, x range, y range, x position and y position, as the
// other tests use them. Rotation is kept in tenths of a degree: 450.7 is cut to 450, a NaN or
// infinite value leaves it as it was, and a huge value of either sign ends up strictly between
// -3600 and 3600.
TEST_F(Crt, ARotationThatIsNoNumberIsIgnoredAndAHugeOneKeptWithinATurn) {
  KX_drive_crt(root, KX_DRIVE_ROTATION, 450.7f, 0, 0, 0, 0);
  EXPECT_EQ(root->rotation, 450);
  KX_drive_crt(root, KX_DRIVE_ROTATION, std::nanf(""), 0, 0, 0, 0);
  KX_drive_crt(root, KX_DRIVE_ROTATION, INFINITY, 0, 0, 0, 0);
  EXPECT_EQ(root->rotation, 450);
  for (float huge : {1e20f, -1e20f, 32768.0f, -40000.0f}) {
    KX_drive_crt(root, KX_DRIVE_ROTATION, huge, 0, 0, 0, 0);
    EXPECT_GT(root->rotation, -3600) << huge;
    EXPECT_LT(root->rotation, 3600) << huge;
  }
}

// The record holds 16 bytes, so 15 characters survive beside the terminating zero:
// "a_unit_name_of_twenty" keeps "a_unit_name_of_". A null name empties it.
TEST_F(Crt, TheUnitNameIsCutToTheRoomTheRecordHas) {
  KX_set_crt_unit_name(root, "a_unit_name_of_twenty");
  EXPECT_STREQ(root->unit_name, "a_unit_name_of_");
  KX_set_crt_unit_name(root, nullptr);
  EXPECT_STREQ(root->unit_name, "");
}

// The range is stored positive and its sign goes to that axis's view scale, -1 when mirrored;
// KX_VIEW_MIRRORED stays set while either axis is still mirrored, so making y positive with x at
// -10 keeps the flag.
TEST_F(Crt, ANegativeRangeMirrorsAndAPositiveOneUndoesIt) {
  KX_drive_crt(root, KX_DRIVE_RANGE_Y, 0, 0, -50, 0, 0);
  EXPECT_FLOAT_EQ(root->range_y, 50);
  EXPECT_FLOAT_EQ(root->view_scale_y, -1);
  EXPECT_TRUE(root->view_flags & KX_VIEW_MIRRORED);
  KX_drive_crt(root, KX_DRIVE_RANGE_Y, 0, 0, 50, 0, 0);
  EXPECT_FLOAT_EQ(root->view_scale_y, 1);
  EXPECT_FALSE(root->view_flags & KX_VIEW_MIRRORED);
  // With the other axis mirrored the flag stays.
  KX_drive_crt(root, KX_DRIVE_RANGE_X | KX_DRIVE_RANGE_Y, 0, -10, -20, 0, 0);
  KX_drive_crt(root, KX_DRIVE_RANGE_Y, 0, 0, 20, 0, 0);
  EXPECT_TRUE(root->view_flags & KX_VIEW_MIRRORED);
  EXPECT_FLOAT_EQ(root->view_scale_x, -1);
}

// A position of 100 with an x range of 500 gives map window edges 100 and 600 and marks a full
// update. A second drive with the same position changes nothing, so no dirty bit is left after the
// redraw that cleared them. With world_units cleared, a position is multiplied by unit_factor: 7
// at factor 2 becomes 14.
TEST_F(Crt, DrivingMovesTheMapWindowAndRedrawsOnlyOnChange) {
  redraw(root);
  KX_drive_crt(root, KX_DRIVE_POSITION_X | KX_DRIVE_RANGE_X, 0, 500, 0, 100, 0);
  // Design 0..1000 about the reference point 0, at half the range.
  EXPECT_FLOAT_EQ(root->map_window[0], 100);
  EXPECT_FLOAT_EQ(root->map_window[1], 600);
  EXPECT_TRUE(root->draw_flags & KX_DRAW_FULL_UPDATE);
  redraw(root);
  KX_drive_crt(root, KX_DRIVE_POSITION_X, 0, 0, 0, 100, 0);
  EXPECT_EQ(root->dirty, 0u);
  // Values not in world units are scaled by the unit factor.
  root->world_units = 0;
  root->unit_factor = 2;
  KX_drive_crt(root, KX_DRIVE_POSITION_Y, 0, 0, 0, 0, 7);
  EXPECT_FLOAT_EQ(root->world_y, 14);
}

// With keep_aspect on, the y range follows the x range in the design's proportion: with the design
// height set to 500, an x range of 300 gives 150. A design height of 0 makes the drive stop before
// changing anything, so nothing is dirty after the preceding redraw.
TEST_F(Crt, KeepingTheAspectFollowsOneRangeWithTheOther) {
  auto* desc = const_cast<crt_desc*>(KX_crt_description(root));
  desc->keep_aspect = 1;
  desc->design[3] = 500;
  KX_drive_crt(root, KX_DRIVE_RANGE_X, 0, 300, 0, 0, 0);
  EXPECT_FLOAT_EQ(root->range_y, 150);
  desc->design[3] = 0;  // degenerate: the drive stops without effect
  redraw(root);
  KX_drive_crt(root, KX_DRIVE_RANGE_X, 0, 800, 0, 0, 0);
  EXPECT_EQ(root->dirty, 0u);
}

// The 100 by 50 window is widened to the design's square aspect: x keeps its span and gains 1 on
// each side, while y grows about its centre 25 to run from -25.5 to 75.5. A design of height 0
// gives the edges 0.01 and 0.02 checked below.
TEST_F(Crt, FittingWidensToTheDesignAspectWithAOnePercentMargin) {
  const float design[4] = {0, 1000, 0, 1000};
  const float wide[4] = {0, 100, 0, 50};
  float out[4];
  KX_fit_window(design, wide, out);
  EXPECT_FLOAT_EQ(out[0], -1);
  EXPECT_FLOAT_EQ(out[1], 101);
  EXPECT_FLOAT_EQ(out[2], -25.5f);
  EXPECT_FLOAT_EQ(out[3], 75.5f);
  const float flat[4] = {0, 1000, 0, 0};
  KX_fit_window(flat, wide, out);
  EXPECT_FLOAT_EQ(out[0], 0.01f);
  EXPECT_FLOAT_EQ(out[3], 0.02f);
  // Against the 100 by 50 window, KX_aspect_extent turns the extent 10 into 5 with aspect 2 and
  // into 20 with aspect 1.
  EXPECT_FLOAT_EQ(KX_aspect_extent(2, 10, wide), 5);
  EXPECT_FLOAT_EQ(KX_aspect_extent(1, 10, wide), 20);
}

// Plug entries 0, 5 and 6 are the CRT's rotation, alias and key plugs. A rotation of -90 reaches
// view_rotation as 2700 tenths and 370 as 100, both brought into one turn; the alias "a.b.target"
// selects by its last part "target"; the key count 65 goes to the key_input hook. The statics let
// capture-free lambdas stand in as hook function pointers.
TEST_F(Crt, ReceivePlugsDriveTheViewAndSelectByAlias) {
  probe_channel rotation("Rotation"), alias("Alias"), key("Key");
  rotation.write(-90);
  alias.write_text("a.b.target");
  key.write_count(65);
  Plug_Record plugs = probe_sends();
  Plug_Entry entries[3] = {rotation.entry(0), alias.entry(5, PROBE_TEXT), key.entry(6, PROBE_COUNT)};
  entries[0].next = &entries[1];
  entries[1].next = &entries[2];
  plugs.receive_entries = entries;
  // Texts come from the plug layer's one reusable buffer; one read warms it.
  char* warm = nullptr;
  KX_plug_read_string(&entries[1], -1, &warm);
  KX_plug_free_string(warm, entries[1].element_count + 1);
  root->plugs = &plugs;
  static std::string selected;
  static uint32_t key_value = 0;
  display_test::swapped_display_hooks hooks;
  hooks.record.select_object_by_alias = [](crt_record*, const char* name) { selected = name; };
  hooks.record.key_input = [](gobject*, uint32_t v, int32_t) -> uint8_t {
    key_value = v;
    return 1;
  };
  KX_crt_receive_plugs(root);
  EXPECT_EQ(root->view_rotation, 2700);
  EXPECT_EQ(selected, "target");
  EXPECT_EQ(key_value, 65u);
  // The text the CRT read was given back: the buffer is free again.
  char* again = nullptr;
  KX_plug_read_string(&entries[1], -1, &again);
  EXPECT_EQ(again, warm);
  KX_plug_free_string(again, entries[1].element_count + 1);
  rotation.write(370);
  KX_crt_receive_plugs(root);
  EXPECT_EQ(root->view_rotation, 100);
  // The plug record lives on this test's stack, so the CRT has to drop it before the test returns.
  root->plugs = nullptr;
}

// By default the map frame, given fill 8 through an override, is drawn before the foreground
// frame's fill 1; with foreground_below set the order flips. KX_REDRAW_ERASE makes the second
// redraw draw both frames again.
TEST_F(Crt, ForegroundBelowDrawsTheForegroundFirst) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  KX_get_frame("", "PANEL", 1, MAP_FRAME);
  gobject* map_go = &panel("PANEL#1")->main_go;
  KX_init_attr_override(map_go);
  map_go->overrides->fill_color = 8;
  const std::vector<std::string> map_first = {"draw:main_go fill=8", "draw:main_go fill=1"};
  redraw(root);
  EXPECT_EQ(notes("draw:main_go"), map_first);
  root->foreground_below = 1;
  KX_set_gnode_dirty(root, KX_REDRAW_ERASE);
  clear_drawing_log();
  redraw(root);
  EXPECT_EQ(notes("draw:main_go"), (std::vector<std::string>{map_first[1], map_first[0]}));
}

// A map rotation of 900 tenths, a quarter turn, leaves the fixed icon's matrix unrotated (b near
// 0, a positive) while the rotating icon's a goes to about 0.
TEST_F(Crt, FixedIconsStayUprightRotatingIconsTurnWithTheMap) {
  KX_get_frame("", "PANEL", 1, FIXED_ICON_FRAME);
  KX_get_frame("", "PANEL", 2, ROTATING_ICON_FRAME);
  KX_drive_crt(root, KX_DRIVE_ROTATION, 900, 0, 0, 0, 0);
  redraw(root);
  const Matrix_2D& fixed = panel("PANEL#1")->frame.matrix;
  const Matrix_2D& turning = panel("PANEL#2")->frame.matrix;
  EXPECT_NEAR(fixed.b, 0, 1e-6);
  EXPECT_GT(fixed.a, 0);
  EXPECT_NEAR(turning.a, 0, 1e-6);
  EXPECT_GT(std::fabs(turning.b), 0);
  // An empty map window draws none of them.
  root->range_x = 0;
  // Setting range_x directly does not go through the drive, so the map window is recomputed here
  // by hand before the redraw.
  KX_compute_map_window(root);
  KX_set_gnode_dirty(root, KX_REDRAW_ERASE);
  clear_drawing_log();
  redraw(root);
  EXPECT_TRUE(notes().empty());
}

// KX_layer_in_use answers true for a null CRT and false for layer 9 on the root. The watch records
// which CRT KX_free_root_crt releases; the path set beforehand shows that the release also clears
// the path node, and KX_root_crt is left null.
TEST_F(Crt, LayerInUseAndRelease) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  EXPECT_TRUE(KX_layer_in_use(nullptr, 1));
  EXPECT_FALSE(KX_layer_in_use(root, 9));
  static crt_record* freed = nullptr;
  static constexpr kx_display_watch_service watch = {
      .load_frame_file = [](const char*, const char*, int32_t, int32_t) -> frame_instance* { return nullptr; },
      .after_frame_load = [] {},
      .frame_loaded = [](const char*, const char*, int32_t, frame_instance*) {},
      .frame_removed = [](frame_instance*) {},
      .crt_freed = [](crt_record* crt) { freed = crt; },
      .path_changed = [](const char*) {},
  };
  kx_display_watch = &watch;
  Set_Path("");
  crt_record* released = root;
  KX_free_root_crt(root);
  // Reset before the checks, so no later test reaches this test's service.
  kx_display_watch = nullptr;
  EXPECT_EQ(freed, released);
  EXPECT_EQ(KX_root_crt, nullptr);
  EXPECT_EQ(KX_get_path_node(), nullptr);
}

// With viewport_valid cleared, KX_crt_draw draws no frame at all.
TEST_F(Crt, AnInvalidViewportDrawsNoFrames) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  root->viewport_valid = 0;
  KX_crt_draw(root);
  EXPECT_TRUE(notes().empty());
}

// Registers the BAY template, whose CRT object viewer can show other frames, beside the panel.
// Registering replaces the whole registry, so TearDown puts the panel registration back for later
// tests.
class NestedCrt : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    static frame_template* const templates[] = {&panel_template, &bay_template, nullptr};
    KX_register_frame_templates(templates);
  }
  void TearDown() override {
    register_panel();
    DisplayTest::TearDown();
  }
};

// Memory use is compared before the load and after the removal, so two full rounds first warm
// every buffer and free list that grows on first use.
TEST_F(NestedCrt, FramesShownInACrtObjectAreFoundDrawnAndGoWithTheOuterFrame) {
  // Warm the growing buffers and free lists so they do not count below: the
  // second round also clears the layers the first one left to repaint.
  for (int round = 0; round < 2; ++round) {
    KX_get_frame("", "BAY", 0, FOREGROUND_FRAME);
    KX_get_frame("BAY.viewer", "PANEL", 0, FOREGROUND_FRAME);
    Set_Path(".BAY.viewer.PANEL");
    KX_start_flash(KX_find_object(".BAY.viewer.PANEL", "needle", KX_CLASS_ANY), 100, 50);
    redraw(root);
    KX_remove_named_frame("", "BAY");
    Set_Path("*");
    redraw(root);
  }
  clear_drawing_log();
  for (const std::string& e : take_errors()) ADD_FAILURE() << e;
  const int32_t before = mem_current_usage();

  KX_get_frame("", "BAY", 0, FOREGROUND_FRAME);
  bay_block* b = bay();
  ASSERT_NE(b, nullptr);
  // The viewer's parent is BAY's frame, so the nested CRT belongs to that frame and not to the
  // root.
  crt_record* viewer = &b->viewer;
  EXPECT_EQ(viewer->parent, &b->frame);
  KX_get_frame("BAY.viewer", "PANEL", 0, FOREGROUND_FRAME);
  panel_block* p = panel("PANEL", viewer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(panel("PANEL"), nullptr) << "not on the root CRT";
  EXPECT_EQ(KX_find_object("BAY.viewer.PANEL", "needle", KX_CLASS_GRAPHIC), &p->needle);
  EXPECT_EQ(KX_find_object(".BAY.viewer", "", KX_CLASS_CRT), viewer);
  EXPECT_EQ(KX_get_enclosing_crt(&p->needle), viewer);
  EXPECT_TRUE(take_errors().empty());

  // The CRT object takes its viewport from where the frame puts it, and
  // then draws the frame shown in it.
  redraw(root);
  EXPECT_TRUE(viewer->viewport_valid);
  EXPECT_GT(viewer->viewport.x1, 150);
  EXPECT_LT(viewer->viewport.x2, 650);
  EXPECT_EQ(notes("draw:needle"), std::vector<std::string>{"draw:needle fill=1"});
  clear_drawing_log();
  KX_set_gnode_dirty(&p->lamp, KX_REDRAW_LAYERS);
  redraw(root);
  EXPECT_EQ(notes(), std::vector<std::string>{"draw:lamp fill=1"}) << "a change inside redraws that object only";
  // Moving the outer frame moves the CRT object's viewport and what it shows.
  const int16_t x1 = viewer->viewport.x1;
  clear_drawing_log();
  // KX_FRAME_X of 0.2 on a FOREGROUND frame is a fraction of the root CRT's reference window; here
  // it moves the viewer's viewport about 196 pixels, and the redraw logs four draws.
  KX_set_frame_transform(&b->frame, KX_FRAME_X, 0, 1, 1, 0.2f, 0);
  redraw(root);
  EXPECT_NEAR(viewer->viewport.x1 - x1, 196, 2);
  EXPECT_EQ(notes().size(), 4u);

  Set_Path(".BAY.viewer.PANEL");
  KX_start_flash(&p->needle, 100, 50);
  // The loads into the viewer left no node of BAY current: a declaration
  // outside a build is refused, and never reaches the freed viewer.
  EXPECT_EQ(KX_get_current_gnode(), nullptr);
  // Removing BAY empties the viewer first: the checks below find no stray declaration, a cleared
  // path, a stopped flash and memory back at its starting level.
  KX_remove_named_frame("", "BAY");
  EXPECT_EQ(bay(), nullptr);
  collector c{};
  KX_init_coll(&c, 0, nullptr);
  // KX_init_coll outside a frame build reports this error, which shows that no node is current.
  EXPECT_EQ(take_errors(), std::vector<std::string>{"KX_init_coll: called outside of init function\n"});
  EXPECT_EQ(KX_get_path_node(), nullptr);
  int32_t on = 0, off = 0;
  EXPECT_FALSE(KX_get_flash_times(&p->needle, &on, &off));
  EXPECT_EQ(mem_current_usage(), before) << "the inner frame went with the outer one";
  EXPECT_EQ(KX_find_object("BAY.viewer.PANEL", "needle", KX_CLASS_ANY), nullptr);
  take_errors();
}

}  // namespace
